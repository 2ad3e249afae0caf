// The read driver of a run.
#pragma once

struct IgesGlobalParameters;

// Fills the global parameters from the model read (name, units, author), writes the model's
// information to standard output and the reading report, and builds the colour table when
// the settings element holds one. Returns 0.
int read_model_header(IgesGlobalParameters *globals);
