#pragma once

class RangeDownloader;

// The updater's one downloader, made at start-up and destroyed at exit.
extern RangeDownloader* downloader;
void create_downloader();
void destroy_downloader();

// The program `update`: makes the run folder the current folder, shows UpdateWindow and runs
// until the window is gone.
int update_program_entry(int argc, char** argv);
