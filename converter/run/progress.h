// The progress protocol: stages (0 the inventory, then one per drawing) and percentages,
// shown in the module's progress window (mode 1) or in host text controls (mode 0).
#pragma once

// Advances the progress stage; in mode 1 the first stage of a run opens the progress window.
void begin_progress_stage();
// Reports `done` of `total`; done = -1 only resets the last percentage. Returns 1 when the
// run is to stop.
int report_progress(int total, int done);
// Closes the progress window and sets the stage back to -1.
void end_progress();
// Adds a line to the progress window's list box (mode 1); hosts' controls have none.
void progress_list_line(const char *text);
