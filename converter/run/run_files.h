// The files of a run: opening them first of all, naming the first output part, closing them.
#pragma once
#include "run/run_state.h"

// Opens, in this order, the input, the output, the reports, "fdir", "fpar", then the error
// log. Returns 0, or -2 at the first file that cannot be opened.
int open_run_files(RunState &run);
// When the settings ask for split output, the first part is named "%s-1.igs" of the output
// name less its last 4 characters. Returns 0, or -2 when the renamed file cannot be opened.
int rename_first_part(RunState &run);
// Closes the current output file and deletes it.
void remove_output_file(RunState &run);
// Closes every open file of the run and deletes "fpar" and "fdir".
void close_run_files(RunState &run);
