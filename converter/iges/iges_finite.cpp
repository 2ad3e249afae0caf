// The non-finite guard of the entity writers: the held Parameter records of the current
// entity and its mark.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>

#include "iges/iges_finite.h"
#include "iges/iges_sections.h"
#include "support/element_report.h"

namespace {

const int RECORD_BYTES = IGES_RECORD;

struct HeldEntity {
    char *records;  // count x 80 characters (malloc: it outlives the run's pool)
    int count;
    int capacity;
    int non_finite;
    long identifier;
    long last_reported;  // the element reported last, so that its pieces say it once
};

HeldEntity held = {nullptr, 0, 0, 0, -1, -1};

struct ReleaseAtUnload {
    ~ReleaseAtUnload() { std::free(held.records); }
} release_at_unload;

}  // namespace

void finite_reset() {
    held.count = 0;
    held.non_finite = 0;
    held.identifier = -1;
    held.last_reported = -1;
}

void finite_entity_begin() {
    held.count = 0;
    held.non_finite = 0;
}

void finite_entity_identifier(long identifier) { held.identifier = identifier; }

void finite_hold_record(const char *record) {
    if (held.count == held.capacity) {
        int capacity = held.capacity ? 2 * held.capacity : 64;
        void *grown = std::realloc(held.records, static_cast<std::size_t>(capacity) * RECORD_BYTES);
        if (!grown) {
            // Without room the entity cannot be written whole: it is dropped as one that is
            // not written.
            held.non_finite = 1;
            return;
        }
        held.records = static_cast<char *>(grown);
        held.capacity = capacity;
    }
    std::memcpy(held.records + static_cast<std::size_t>(held.count) * RECORD_BYTES, record, RECORD_BYTES);
    ++held.count;
}

void finite_check_parameter(const char *text, int length, int hollerith_prefix) {
    if (hollerith_prefix > 0 || !text) return;
    // Numbers are digits, signs, points and exponent letters: an "inf" or a "nan" is none.
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == 'n' || c == 'N' || c == 'i' || c == 'I') {
            held.non_finite = 1;
            return;
        }
    }
}

void finite_check_real(double value) {
    if (!std::isfinite(value)) held.non_finite = 1;
}

int finite_entity_end(std::FILE *fpar) {
    const int count = held.count;
    held.count = 0;
    if (held.non_finite) {
        held.non_finite = 0;
        if (held.identifier != held.last_reported) {
            held.last_reported = held.identifier;
            element_error(held.identifier > 0 ? static_cast<int>(held.identifier) : 0, 0, REASON_NON_FINITE);
        }
        return 0;
    }
    if (held.identifier != held.last_reported) held.last_reported = -1;
    for (int i = 0; i < count; ++i) iges_write_record(fpar, held.records + static_cast<std::size_t>(i) * RECORD_BYTES);
    return 1;
}
