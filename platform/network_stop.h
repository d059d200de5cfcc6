#pragma once
#include <atomic>

// A worker's stop for its network calls. Once set on a thread, the HTTP requests, SMTP exchanges
// and echo requests made on it end early (as failed or unanswered) as soon as the flag turns true:
// a program that ends never waits on a slow server. Per thread; null for never.
void stop_network_calls_when(const std::atomic<bool>* flag);
// This thread's flag, null when none was set.
const std::atomic<bool>* network_stop_flag();
bool network_stop_requested();
