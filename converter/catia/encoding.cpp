// Text and number encodings of CATIA model files: EBCDIC names, big-endian integers and
// the two real encodings (IEEE for "ASCI" models, System/360 hexadecimal for "DATA").
#include <cmath>
#include <cstdint>
#include <cstring>

#include "catia/catia_model.h"
#include "catia/container.h"

namespace {

// EBCDIC code -> ASCII character; 0 keeps the byte unchanged.
struct EbcdicTable {
    unsigned char map[256];
    // Zeroing the map first matters, because 0 marks a code with no entry. A code that is not set
    // below, such as 0x81, therefore stays as it is.
    EbcdicTable() : map() {
        static const struct { unsigned char from; char to; } pairs[] = {
            {0x40, ' '}, {0x4B, '.'}, {0x4C, '<'}, {0x4D, '('}, {0x4E, '+'}, {0x50, '&'},
            {0x5A, '!'}, {0x5B, '$'}, {0x5C, '*'}, {0x5D, ')'}, {0x5E, ';'}, {0x60, '-'},
            {0x61, '/'}, {0x6B, ','}, {0x6C, '%'}, {0x6E, '>'}, {0x6F, '?'}, {0x7A, ':'},
            {0x7D, '\''}, {0x7E, '='}, {0x7F, '"'},
        };
        for (const auto &p : pairs) map[p.from] = static_cast<unsigned char>(p.to);
        for (int i = 0; i < 9; ++i) {
            map[0xC1 + i] = static_cast<unsigned char>('A' + i);
            map[0xD1 + i] = static_cast<unsigned char>('J' + i);
        }
        for (int i = 0; i < 8; ++i) map[0xE2 + i] = static_cast<unsigned char>('S' + i);
        for (int i = 0; i < 10; ++i) map[0xF0 + i] = static_cast<unsigned char>('0' + i);
    }
};

const EbcdicTable ebcdic;

// Each byte is widened before its shift, since p[0] << 24 in plain int could run into the sign
// bit. Reading byte by byte also works for unaligned data and any host byte order.
std::uint32_t be32(const unsigned char *p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

std::uint64_t be64(const unsigned char *p) { return (std::uint64_t(be32(p)) << 32) | be32(p + 4); }

// value = (-1)^sign x 0.fraction x 16^(exponent - 64), fraction of `bits` bits
double ibm_to_double(bool negative, int exponent, std::uint64_t fraction, int bits) {
    if (fraction == 0) return 0.0;
    // 16^k is 2^(4k), and the fraction is held as an integer, hence the `- bits`. For 0x42640000
    // the exponent is 66 and the fraction 0x640000 = 6553600, so the result is 6553600 x 2^(8 -
    // 24) = 100.
    double v = std::ldexp(static_cast<double>(fraction), 4 * (exponent - 64) - bits);
    return negative ? -v : v;
}

}  // namespace

// Converts in place. n includes the terminator: the last byte is overwritten, so n = 9 keeps at
// most 8 characters.
void ebcdic_to_ascii(char *bytes, int n) {
    if (!bytes || n <= 0) return;
    for (int i = 0; i < n - 1; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (ebcdic.map[c]) bytes[i] = static_cast<char>(ebcdic.map[c]);
    }
    bytes[n - 1] = '\0';
}

// The cast extends the sign: FF FE gives 0xFFFE, hence -2.
int read_int16(const unsigned char *p) { return static_cast<std::int16_t>((p[0] << 8) | p[1]); }

// Skips the first byte of a four-byte word, so the result is 0 to 16777215 and never negative.
int read_word24(const unsigned char *p) { return (p[1] << 16) | (p[2] << 8) | p[3]; }

int read_int32(const unsigned char *p) { return static_cast<std::int32_t>(be32(p)); }

double decode_real32(const unsigned char *p, int kind) {
    std::uint32_t w = be32(p);
    if (kind == CATIA_KIND_IBM)
        return ibm_to_double(w >> 31, (w >> 24) & 0x7F, w & 0xFFFFFFu, 24);
    float f;
    // be32 has already put the bits in host order; memcpy then reinterprets them without breaking
    // the aliasing rules.
    std::memcpy(&f, &w, sizeof f);
    return f;
}

double decode_real64(const unsigned char *p, int kind) {
    std::uint64_t w = be64(p);
    if (kind == CATIA_KIND_IBM)
        return ibm_to_double(w >> 63, static_cast<int>((w >> 56) & 0x7F), w & 0xFFFFFFFFFFFFFFull, 56);
    double d;
    std::memcpy(&d, &w, sizeof d);
    return d;
}

// The kind is kept in the model, so a change affects later read_real32 and read_real64 calls but
// not the decode functions, which take it as an argument.
void set_real_encoding(int kind) { catia_model()->kind = kind; }

int real_encoding() { return catia_model()->kind; }

double read_real32(const unsigned char *p) { return decode_real32(p, catia_model()->kind); }

double read_real64(const unsigned char *p) { return decode_real64(p, catia_model()->kind); }
