#pragma once
// libcurl's result codes sorted into the kinds of failure the shop is told, for the devices module.
#include <curl/curl.h>

#include "transfer_failure.h"

TransferFailure curl_failure(CURLcode code);
