// What the fuzz targets share: a private working directory for the run's side files, the
// console dialog backend (no windows, nothing queued), and writing an input to a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Once per process: the working directory and the dialog backend.
void initialise();
// Writes the bytes to `name` in the working directory.
void write_file(const char *name, const std::uint8_t *data, std::size_t size);
// The project's settings file.
std::string default_settings();
// A small builder-made model (lines, circles, a curve, a text) for targets that vary
// something else; written once.
const char *fixed_model();

}  // namespace fuzz
