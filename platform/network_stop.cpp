/*
 * Keeps each thread's stop flag in a thread-local pointer. The flag is only borrowed and must
 * outlive its use.
 */
#include "network_stop.h"

namespace {
thread_local const std::atomic<bool>* stop_flag = nullptr;
}  // namespace

void stop_network_calls_when(const std::atomic<bool>* flag) { stop_flag = flag; }

const std::atomic<bool>* network_stop_flag() { return stop_flag; }

bool network_stop_requested() { return stop_flag && stop_flag->load(); }
