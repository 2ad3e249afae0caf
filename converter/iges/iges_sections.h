// Internal to the IGES writer: the section sequence counters, the record line shared by the
// Global and Parameter sections, and the record emitters. Owned by iges_file.cpp.
#pragma once
#include <cstring>
#include <cstddef>
#include <cstdio>

#include "support/format.h"

enum {
    IGES_RECORD = 80,          // characters of every record before its line end
    IGES_GLOBAL_COLUMNS = 72,  // data columns of a Start or Global record
    IGES_PARAMETER_COLUMNS = 64,
};

struct IgesSections {
    int start, global, directory, parameter;  // next sequence number of each section
    int first_parameter;                      // first Parameter record of the current entity
    char line[IGES_RECORD + 1];               // the record being packed
    int length;                               // characters in line
};

IgesSections &iges_sections();
// Writes `data` (exactly 80 characters, control characters shown as blanks) and "\n".
void iges_write_record(std::FILE *file, const char *data);
// The record's 80 characters as written, control characters made spaces, and its line end:
// IGES_RECORD + 1 bytes at `line`.
void iges_record_line(const char *data, char *line);
// Writes n bytes to one of the writer's files; a failed write stops the writer (failed =
// IGES_WRITE_FAILED) and is noted with the file's name (note_write_failure).
void iges_checked_write(std::FILE *file, const char *data, std::size_t n);
// Writes `value` right-justified in `width` columns at `out` (the rightmost digits when
// it is wider).
void iges_put_number_slow(char *out, int width, long value);
inline void iges_put_number(char *out, int width, long value) {
    static const bool by_library = format_library_only() != 0;
    if (value < 0 || by_library) return iges_put_number_slow(out, width, value);
    // Digits from the right, two at a time, blanks to the left.
    std::memset(out, ' ', static_cast<std::size_t>(width));
    if (value < 10) {
        out[width - 1] = static_cast<char>('0' + value);
        return;
    }
    unsigned long v = static_cast<unsigned long>(value);
    char *p = out + width;
    do {
        if (v >= 10 && p - out >= 2) {
            const char *d = DIGIT_PAIRS + 2 * (v % 100);
            *--p = d[1];
            *--p = d[0];
            v /= 100;
        } else {
            *--p = static_cast<char>('0' + v % 10);
            v /= 10;
        }
    } while (v != 0 && p > out);
}
// Sets every section counter back to 1.
void iges_reset_sections();
// The length of the "<count>H" prefix when `text` begins as a Hollerith string, else 0.
int iges_hollerith_prefix(const char *text, int length);
