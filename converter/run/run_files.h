// The files of a run: opening them first of all, naming the first output part, closing them.
#pragma once
#include "run/run_state.h"

// Opens, in this order, the input, the output, the reports, "fdir", "fpar", then the error
// log. Returns 0, or -2 at the first file that cannot be opened.
int open_run_files(RunState &run);
// When the settings ask for split output, the first part is named "%s-1.igs" of the output
// name less its last 4 characters. Returns 0, or -2 when the renamed file cannot be opened.
int rename_first_part(RunState &run);
// Closes the current output file and deletes it when it is a regular file.
void remove_output_file(RunState &run);
// Closes every open file of the run and deletes "fpar" and "fdir".
void close_run_files(RunState &run);
// Before a run reports success: flushes the output, the reports and the error log and
// checks every one of them. Returns 0, or PLANEX_WRITE_FAILED when any write of the run
// failed (the failure is in the error log).
int check_run_files(RunState &run);
// After a failed write: removes the output part being written, when it is a regular file.
void remove_incomplete_output(const RunState &run);
