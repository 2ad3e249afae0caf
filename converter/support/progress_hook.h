// How code below the run shows its progress and learns that the run is to stop: the run
// installs its progress protocol when it begins and removes it when it ends. With none
// installed a stage or a report does nothing and never asks to stop.
#pragma once

struct ProgressHook {
    void (*begin_stage)();                // the next progress stage begins
    int (*report)(int total, int done);   // `done` of `total`; 1 when the run is to stop
    int (*step)();                        // one step of the stage's loop; 1 when the run is to stop
};

void install_progress_hook(const ProgressHook &hook);
void remove_progress_hook();

void progress_hook_begin_stage();
int progress_hook_report(int total, int done);
int progress_hook_step();
