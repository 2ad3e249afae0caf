// The Directory Entry records of an output part, held as numbers while the part is written
// and laid out as text only when the part is joined: 64 bytes an entity instead of the 162 of
// its two records, within the memory bound of the run's "fdir" section (beyond it the part
// goes on as text, in the section and then its file). The records reach the output exactly
// as records written at once would, and the part's size rule counts them as records.
#pragma once
#include <cstddef>
#include <cstdio>

struct IgesEntityAttributes;
struct DirectoryStore;

// A store for a "fdir" section that holds at most `bound` bytes in memory; null for a bound
// of 0 (the section is a file from its first byte) or without memory.
DirectoryStore *directory_store_create(std::size_t bound);
void directory_store_destroy(DirectoryStore *store);
// Empty, for a new output part.
void directory_store_clear(DirectoryStore *store);
// Holds the entity whose records would be numbered `pointer` and `pointer` + 1, when the
// part's records so far are all held here (`pointer` is one more than twice their count) and
// `text_bytes` (what "fdir" holds as text) plus the records held stay within the bound. False
// otherwise: the caller writes text, after directory_store_write of what is held.
bool directory_store_add(DirectoryStore *store, const IgesEntityAttributes &e, int pointer, int first_parameter,
                         int line_count, std::size_t text_bytes);
// Bytes of the records held, as text.
std::size_t directory_store_text_bytes(const DirectoryStore *store);
// Writes the records held, in order, to `file` (through the run's checked writes) and
// forgets them; the part's further records are not held.
void directory_store_write(DirectoryStore *store, std::FILE *file);
