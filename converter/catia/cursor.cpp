// The data cursor: sequential, bounded reads over one element's geometry data or block,
// in the real encoding of the model read.
#include "catia/catia_access.h"

#include <cmath>
#include <cstdint>

#include "catia/container.h"
#include "support/pool.h"

namespace {

struct Cursor {
    const unsigned char *data;
    int size;
    int pos;
    int overrun;
    unsigned char *owned;  // pool buffer loaded for an element, released with it
};

Cursor g_cursor;

// The bytes of a read of n at the cursor, or null (cursor sent to the end) when fewer remain.
const unsigned char *take(int n) {
    Cursor &c = g_cursor;
    if (!c.data || n > c.size - c.pos) {
        c.pos = c.size;
        c.overrun = 1;
        return nullptr;
    }
    const unsigned char *p = c.data + c.pos;
    c.pos += n;
    return p;
}

void skip(long n) {
    Cursor &c = g_cursor;
    if (n < 0) return;
    if (n > c.size - c.pos) {
        c.pos = c.size;
        c.overrun = 1;
    } else {
        c.pos += static_cast<int>(n);
    }
}

}  // namespace

// Hands a pool buffer to the cursor (used by the element loaders).
void cur_adopt(unsigned char *buffer, int size) {
    cur_release();
    g_cursor.owned = buffer;
    cur_set(buffer, size);
}

void cur_drop() { g_cursor = Cursor{nullptr, 0, 0, 0, nullptr}; }

void cur_forget_view(const unsigned char *from, long bytes) {
    const unsigned char *d = g_cursor.data;
    if (!from || !d || g_cursor.owned) return;
    // Compared as addresses: the cursor may read any buffer.
    auto at = reinterpret_cast<std::uintptr_t>(d), start = reinterpret_cast<std::uintptr_t>(from);
    if (at >= start && at - start < static_cast<std::uintptr_t>(bytes)) g_cursor = Cursor{nullptr, 0, 0, 0, nullptr};
}

void cur_release() {
    pool_free(g_cursor.owned);
    g_cursor = Cursor{nullptr, 0, 0, 0, nullptr};
}

void cur_set(const unsigned char *buffer, int size) {
    g_cursor.data = buffer;
    g_cursor.size = buffer && size > 0 ? size : 0;
    g_cursor.pos = 0;
    g_cursor.overrun = 0;
}

int cur_byte() {
    const unsigned char *p = take(1);
    return p ? *p : 0;
}

int cur_int16() {
    const unsigned char *p = take(2);
    return p ? read_int16(p) : 0;
}

int cur_word24() {
    const unsigned char *p = take(4);
    return p ? read_word24(p) : 0;
}

// IEEE models can hold NaN or infinite reals: they are read as 0 and counted, so that no
// such value reaches a record or the IGES file and the decoders' caller can drop the element.
static int nonfinite_reals = 0;

static double finite_or_zero(double v) {
    if (std::isfinite(v)) return v;
    ++nonfinite_reals;
    return 0.0;
}

double cur_real32() {
    const unsigned char *p = take(4);
    return p ? finite_or_zero(read_real32(p)) : 0.0;
}

double cur_real64() {
    const unsigned char *p = take(8);
    return p ? finite_or_zero(read_real64(p)) : 0.0;
}

int cur_nonfinite_reals() { return nonfinite_reals; }
void cur_reset_nonfinite_reals() { nonfinite_reals = 0; }

void cur_skip_bytes(int n) { skip(n); }
void cur_skip_int16(int n) { skip(2L * n); }
void cur_skip_int32(int n) { skip(4L * n); }
void cur_skip_words(int n) { skip(8L * n); }

int cur_close_field(int read, int words) {
    long field = 8L * words;
    if (read > field) return 1;
    skip(field - read);
    return 0;
}

int cur_position() { return g_cursor.pos; }
int cur_size() { return g_cursor.size; }
int cur_overrun() { return g_cursor.overrun; }
