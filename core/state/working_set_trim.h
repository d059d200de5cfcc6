#pragma once

// Once an hour the program gives back to the system the memory its allocator holds free. Linux
// offers no way to trim another process's working set, so only our own process is trimmed.

// One trim: free pages of every heap of this process go back to the system.
void trim_process_working_sets();

// Starts a worker that trims once; true when it was started.
bool start_working_set_trim();

// Trims finished since the program started (tests wait for a run with it).
int working_set_trims_done();
