#pragma once
#include <functional>

// Ends the program at once (third failed login, failed database installation): the exit
// routine runs, no window is closed one by one. Tests replace the ending with a hook.
[[noreturn]] void end_program(int code = 0);
// The hook is called instead of exiting; it must not return (a test throws from it).
void set_end_program_hook(std::function<void(int)> hook);

// What a test's end hook throws, so the code after the ending never runs.
struct ProgramEnded {
  int code;
};
