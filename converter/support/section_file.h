// A temporary section file of a run ("fdir", "fpar"): its records are held in memory up to a
// bound and go on in the named file beyond it, so that a part of ordinary size is never
// written to the disk and read back before it is joined into the output. The streams are
// ordinary streams: written, flushed, told (ftell gives the bytes written) and read back.
#pragma once
#include <cstddef>
#include <cstdio>

struct SectionFile;

// A section file of that name (the name of the file it goes on in); null without memory.
// The bytes held in memory are PLANEX_SECTION_MEMORY (a count of bytes) when the
// environment sets it, else 512 MiB (the sections of some three million entities).
SectionFile *section_file_create(const char *name);
// A stream writing the section from its start (what it held is dropped); null without
// memory. Only one stream of a section is open at a time.
std::FILE *section_file_write(SectionFile *section);
// A stream reading what was written, from the start; null when the part beyond the memory
// cannot be opened or without memory.
std::FILE *section_file_read(SectionFile *section);
// Appends bytes to the section past its stream's buffer: a writer that writes only this way
// needs no flush. False on a failure, errno then set.
bool section_file_append(SectionFile *section, const void *data, std::size_t n);
// Bytes written to the section (memory and file), as of the last flush of its stream.
std::size_t section_file_size(const SectionFile *section);
// The bytes it holds in memory at most.
std::size_t section_file_bound(const SectionFile *section);
// Frees the section and removes the file it went on in, if it made one.
void section_file_destroy(SectionFile *section);
