/*
 * Sorts a libcurl result code into the kind of failure the shop is told; the HTTP and SMTP
 * transfers call it only with a code other than CURLE_OK.
 */
#include "curl_failure.h"

TransferFailure curl_failure(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return TransferFailure::None;
    case CURLE_COULDNT_CONNECT:
      return TransferFailure::CannotConnect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return TransferFailure::NameNotFound;
    case CURLE_OPERATION_TIMEDOUT:
      return TransferFailure::NoAnswerInTime;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return TransferFailure::ConnectionBroken;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
      return TransferFailure::SecureConnectionFailed;
    case CURLE_LOGIN_DENIED:
      return TransferFailure::LoginRefused;
    case CURLE_USE_SSL_FAILED:
      return TransferFailure::NoEncryptionOffered;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return TransferFailure::BadAddress;
    // Every code not named above, a transfer stopped by a callback among them, is reported as
    // Other.
    default:
      return TransferFailure::Other;
  }
}
