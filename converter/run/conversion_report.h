// The conversion report: the machine-readable account of a run, written beside the other run
// files as its last step ("conversion.rap", format in include/planex.h).
#pragma once

// Forgets the output parts of the previous run; the run calls it when it begins.
void conversion_report_reset();
// Remembers the name of an output part whose sections were joined into it (the IGES
// writer's part hook).
void conversion_report_part(const char *name);
// The number of output parts remembered so far.
int conversion_report_part_count();
// The model being converted: its number and name (cut to what fits).
void conversion_report_model(int number, const char *name);
// Writes the report of the run that ends with `result`: the counts read by CATIA type (from
// the inventory) and written by IGES type (from the writer), the parts, the element records
// and the warnings. Returns 0, or -1 when the file could not be written (said in the error
// log).
int write_conversion_report(int result);
