// The module's formatter: printf conversions handed one at a time to the library, and "k".
// The conversions that every IGES record is made of ("k", and "d" without flags or width)
// are written with std::to_chars, which gives the same digits as the library's printf.
#include "support/format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "support/files.h"

int format_library_only() {
    static int only = -1;
    if (only < 0) {
        const char *env = std::getenv("PLANEX_FORMAT_LIBRARY");
        only = env && env[0] == '1' ? 1 : 0;
    }
    return only;
}

namespace {

const std::size_t SPEC_LIMIT = 11;          // characters between a "%" and its letter
const std::size_t FILE_CONVERSION = 251;    // characters of one conversion in st_fprintf
const std::size_t FILE_OUTPUT = 987;        // characters of one st_fprintf call

// Appends to a bounded buffer, cutting what does not fit.
struct Out {
    char *buf;
    std::size_t size;  // bytes, terminator included
    std::size_t len;
    void put(const char *s, std::size_t n) {
        if (size == 0) return;
        std::size_t room = size - 1 - len;
        if (n > room) n = room;
        std::memcpy(buf + len, s, n);
        len += n;
        buf[len] = '\0';
    }
    void put(char c) { put(&c, 1); }
};

struct Args {
    const FormatArg *a;
    int count;
    int next;
    const FormatArg *take() { return next < count ? &a[next++] : nullptr; }
    // Integers, characters: a 4-byte int whatever the caller passed.
    int take_int() {
        const FormatArg *x = take();
        if (!x) return 0;
        switch (x->kind) {
            case FormatArg::INTEGER: return static_cast<int>(static_cast<std::uint32_t>(x->i));
            case FormatArg::REAL: return static_cast<int>(x->d);
            case FormatArg::POINTER: return static_cast<int>(reinterpret_cast<std::uintptr_t>(x->p));
            case FormatArg::TEXT: return 0;
        }
        return 0;
    }
    double take_double() {
        const FormatArg *x = take();
        if (!x) return 0.0;
        if (x->kind == FormatArg::REAL) return x->d;
        if (x->kind == FormatArg::INTEGER) return static_cast<double>(x->i);
        return 0.0;
    }
    const char *take_text() {
        const FormatArg *x = take();
        if (!x) return "";
        if (x->kind == FormatArg::TEXT) return x->s ? x->s : "(null)";
        return "";
    }
    const void *take_pointer() {
        const FormatArg *x = take();
        if (!x) return nullptr;
        if (x->kind == FormatArg::POINTER) return x->p;
        if (x->kind == FormatArg::TEXT) return x->s;
        return nullptr;
    }
};

// Where the decimals of "k" are read, or null for 10.
const int *real_decimals = nullptr;

// Writes v's decimal digits, exactly `count` of them (leading zeros kept); returns the end.
char *put_digits(char *at, std::uint64_t v, int count) {
    char *end = at + count;
    char *p = end;
    while (count >= 2) {
        const char *pair = DIGIT_PAIRS + 2 * (v % 100);
        v /= 100;
        *--p = pair[1];
        *--p = pair[0];
        count -= 2;
    }
    if (count) *--p = static_cast<char>('0' + v % 10);
    return end;
}

int digit_count(std::uint64_t v) {
    int n = 1;
    while (v >= 10) v /= 10, ++n;
    return n;
}

const std::uint64_t POWERS_OF_TEN[20] = {1ull,
                                         10ull,
                                         100ull,
                                         1000ull,
                                         10000ull,
                                         100000ull,
                                         1000000ull,
                                         10000000ull,
                                         100000000ull,
                                         1000000000ull,
                                         10000000000ull,
                                         100000000000ull,
                                         1000000000000ull,
                                         10000000000000ull,
                                         100000000000000ull,
                                         1000000000000000ull,
                                         10000000000000000ull,
                                         100000000000000000ull,
                                         1000000000000000000ull,
                                         10000000000000000000ull};

// Fixed notation with `decimals` decimals of a finite value, rounded to nearest from its
// exact binary value with ties to even, as std::to_chars writes it: the value's 53-bit
// significand times ten to the decimals is an exact 128-bit product, shifted down by the
// binary exponent. Null when the scaled value does not fit 64 bits (the caller then uses
// the library); the text is not terminated. `Scale` is 10^decimals (0: read it from the
// table), so that the usual ten decimals divide by a constant.
template <std::uint64_t Scale>
char *fixed_exact_with(char *out, double value, int decimals, bool strip) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t mantissa = bits & ((1ull << 52) - 1);
    if (biased == 0x7ff) return nullptr;
    int exponent;  // value = mantissa * 2^exponent
    if (biased == 0) {
        exponent = -1074;
    } else {
        mantissa |= 1ull << 52;
        exponent = biased - 1075;
    }
    const std::uint64_t scale = Scale ? Scale : POWERS_OF_TEN[decimals];
    unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * scale;
    std::uint64_t scaled;
    if (exponent >= 0) {
        if (exponent >= 64 || (product >> (64 - exponent)) != 0) return nullptr;
        scaled = static_cast<std::uint64_t>(product << exponent);
    } else if (-exponent >= 128) {
        // Below half of the last decimal's unit: the product is under 2^117.
        scaled = 0;
    } else {
        const int shift = -exponent;
        unsigned __int128 q = product >> shift;
        const unsigned __int128 rest = product - (q << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        if (rest > half || (rest == half && (q & 1))) ++q;
        if (q >> 64) return nullptr;
        scaled = static_cast<std::uint64_t>(q);
    }
    char *p = out;
    if (negative) *p++ = '-';
    const std::uint64_t whole = scaled / scale;
    p = put_digits(p, whole, digit_count(whole));
    if (decimals > 0) {
        *p++ = '.';
        std::uint64_t fraction = scaled % scale;
        int digits = decimals;
        if (strip) {
            // Trailing zeros go (one digit stays after the point): dropped from the
            // number, not written and taken back.
            if (fraction == 0) {
                digits = 1;
            } else {
                while (digits >= 2 && fraction % 100 == 0) fraction /= 100, digits -= 2;
                if (digits >= 1 && fraction % 10 == 0) fraction /= 10, digits -= 1;
            }
        }
        p = put_digits(p, fraction, digits);
    }
    return p;
}

// As fixed_exact_with; `strip`: trailing zeros of the decimals removed, one kept.
char *fixed_exact(char *out, double value, int decimals, bool strip) {
    if (decimals == 10) return fixed_exact_with<10000000000ull>(out, value, 10, strip);
    if (decimals < 0 || decimals > 19) return nullptr;
    return fixed_exact_with<0>(out, value, decimals, strip);
}
// The "k" conversion: fixed point with the set decimals, trailing zeros removed.
int convert_real(char *conv, std::size_t size, double value) {
    int n = real_decimals ? *real_decimals : 10;
    if (n < 0) n = 0;
    if (n > 200) n = 200;
    int len;
    // The digits of every coordinate the converter writes, without the library.
    if (size > 64 && !format_library_only()) {
        if (char *end = fixed_exact(conv, value, n, true)) {
            *end = '\0';
            return static_cast<int>(end - conv);
        }
    }
    std::to_chars_result r{conv, std::errc::value_too_large};
    if (std::isfinite(value) && size > 1 && !format_library_only()) r = std::to_chars(conv, conv + size - 1, value, std::chars_format::fixed, n);
    if (r.ec == std::errc()) {
        len = static_cast<int>(r.ptr - conv);
        conv[len] = '\0';
    } else {
        // Not a finite number, or longer than the buffer: the library's text, cut.
        char fmt[16];
        std::snprintf(fmt, sizeof fmt, "%%.%dlf", n);
        len = std::snprintf(conv, size, fmt, value);
        if (len < 0) return 0;
        if (static_cast<std::size_t>(len) >= size) len = static_cast<int>(size - 1);
    }
    if (len > 1 && conv[len - 1] == '0' && conv[len - 2] != 'E' && std::strchr(conv, '.')) {
        while (len > 0 && conv[len - 1] == '0' && conv[len - 2] != '.') --len;
        conv[len] = '\0';
    }
    return len;
}

}  // namespace

int format_real(char *out, double value) { return convert_real(out, FORMAT_CONVERSION_LIMIT + 1, value); }

int format_fixed(char *out, double value, int decimals) {
    const std::size_t size = FORMAT_CONVERSION_LIMIT + 1;
    if (format_library_only()) {
        // The library's text, as the formatter gives it.
        FormatArg arg = format_arg(value);
        char spec[16];
        std::snprintf(spec, sizeof spec, "%%.%df", decimals);
        return format_text(out, size, FORMAT_CONVERSION_LIMIT, spec, &arg, 1);
    }
    if (char *end = fixed_exact(out, value, decimals, false)) {
        *end = '\0';
        return static_cast<int>(end - out);
    }
    std::to_chars_result r{out, std::errc::value_too_large};
    if (std::isfinite(value)) r = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, decimals);
    int n;
    if (r.ec == std::errc()) {
        n = static_cast<int>(r.ptr - out);
    } else {
        char spec[16];
        std::snprintf(spec, sizeof spec, "%%.%df", decimals);
        n = std::snprintf(out, size, spec, value);
        if (n < 0) n = 0;
        if (static_cast<std::size_t>(n) >= size) n = static_cast<int>(size - 1);
    }
    out[n] = '\0';
    return n;
}

int format_text(char *buffer, std::size_t size, std::size_t conversion_limit, const char *format,
                const FormatArg *args, int count) {
    Out out{buffer, size, 0};
    if (size > 0) buffer[0] = '\0';
    if (!format) return 0;
    Args in{args, count, 0};
    char conv[1012];
    std::size_t conv_size = conversion_limit + 1 < sizeof conv ? conversion_limit + 1 : sizeof conv;

    for (const char *p = format; *p;) {
        if (*p != '%') {
            out.put(*p++);
            continue;
        }
        ++p;
        // Flags, width and precision: everything up to the first letter. Width or precision taken from
        // the arguments ('*') or by position ('$') has no place here and is dropped.
        char spec[SPEC_LIMIT + 1];
        std::size_t spec_len = 0;
        while (*p && !std::isalpha(static_cast<unsigned char>(*p))) {
            if (*p != '*' && *p != '$' && spec_len < SPEC_LIMIT) spec[spec_len++] = *p;
            ++p;
        }
        spec[spec_len] = '\0';
        if (!*p) {
            // A "%" without a letter: written as it stands.
            out.put('%');
            out.put(spec, spec_len);
            break;
        }
        char letter = *p++;
        // A conversion of an optional "-", a width and a precision and nothing else (no
        // zero padding, no sign flags) is written here; others go to the library.
        bool left = false, simple = !format_library_only();
        int width = 0, precision = -1;
        {
            std::size_t i = 0;
            if (i < spec_len && spec[i] == '-') left = true, ++i;
            if (i < spec_len && spec[i] == '0') simple = false;
            while (i < spec_len && std::isdigit(static_cast<unsigned char>(spec[i])) && width < 1000)
                width = width * 10 + (spec[i++] - '0');
            if (i < spec_len && spec[i] == '.') {
                precision = 0;
                ++i;
                while (i < spec_len && std::isdigit(static_cast<unsigned char>(spec[i])) && precision < 1000)
                    precision = precision * 10 + (spec[i++] - '0');
            }
            if (i != spec_len || static_cast<std::size_t>(width) >= conv_size) simple = false;
        }
        // Pads the n characters in conv to the width, on the left or the right.
        auto pad = [&](int n) {
            if (n >= width) return n;
            if (left) {
                std::memset(conv + n, ' ', static_cast<std::size_t>(width - n));
            } else {
                std::memmove(conv + (width - n), conv, static_cast<std::size_t>(n));
                std::memset(conv, ' ', static_cast<std::size_t>(width - n));
            }
            return width;
        };
        char std_fmt[SPEC_LIMIT + 8];
        int n = 0;
        auto standard = [&](const char *suffix) {
            std::snprintf(std_fmt, sizeof std_fmt, "%%%s%s", spec, suffix);
        };
        switch (letter) {
            case 'd': case 'i':
                if (simple && precision < 0) {
                    std::to_chars_result r = std::to_chars(conv, conv + conv_size - 1, in.take_int());
                    n = pad(r.ec == std::errc() ? static_cast<int>(r.ptr - conv) : 0);
                    break;
                }
                standard("d");
                n = std::snprintf(conv, conv_size, std_fmt, in.take_int());
                break;
            case 'u': case 'o': case 'x': case 'X': {
                char suffix[2] = {letter, 0};
                standard(suffix);
                n = std::snprintf(conv, conv_size, std_fmt, static_cast<unsigned>(in.take_int()));
                break;
            }
            case 's':
                if (simple) {
                    const char *text = in.take_text();
                    std::size_t len = precision >= 0 ? strnlen(text, static_cast<std::size_t>(precision)) : std::strlen(text);
                    if (len > conv_size - 1) len = conv_size - 1;
                    std::memcpy(conv, text, len);
                    n = pad(static_cast<int>(len));
                    break;
                }
                standard("s");
                n = std::snprintf(conv, conv_size, std_fmt, in.take_text());
                break;
            case 'f': case 'e': case 'g': {
                if (letter == 'f' && simple && precision >= 0 && width == 0 && !left) {
                    double v = in.take_double();
                    std::to_chars_result r{conv, std::errc::value_too_large};
                    if (std::isfinite(v))
                        r = std::to_chars(conv, conv + conv_size - 1, v, std::chars_format::fixed, precision);
                    if (r.ec == std::errc()) {
                        n = static_cast<int>(r.ptr - conv);
                        break;
                    }
                    std::snprintf(std_fmt, sizeof std_fmt, "%%.%df", precision);
                    n = std::snprintf(conv, conv_size, std_fmt, v);
                    break;
                }
                char suffix[2] = {letter, 0};
                standard(suffix);
                n = std::snprintf(conv, conv_size, std_fmt, in.take_double());
                break;
            }
            case 'l': case 'L': case 'h': {
                char second = *p;
                if (letter == 'l' && (second == 'd' || second == 'i') && simple && precision < 0) {
                    ++p;
                    std::to_chars_result r = std::to_chars(conv, conv + conv_size - 1, in.take_int());
                    n = pad(r.ec == std::errc() ? static_cast<int>(r.ptr - conv) : 0);
                } else if (letter == 'l' && (second == 'd' || second == 'i')) {
                    ++p;
                    standard("ld");
                    n = std::snprintf(conv, conv_size, std_fmt, static_cast<long>(in.take_int()));
                } else if (letter == 'l' && (second == 'u' || second == 'x' || second == 'X' || second == 'o')) {
                    ++p;
                    char suffix[3] = {'l', second, 0};
                    standard(suffix);
                    n = std::snprintf(conv, conv_size, std_fmt, static_cast<unsigned long>(static_cast<unsigned>(in.take_int())));
                } else if ((letter == 'l' || letter == 'L') && (second == 'e' || second == 'f' || second == 'g')) {
                    ++p;
                    char suffix[3] = {letter, second, 0};
                    standard(suffix);
                    if (letter == 'l')
                        n = std::snprintf(conv, conv_size, std_fmt, in.take_double());
                    else
                        n = std::snprintf(conv, conv_size, std_fmt, static_cast<long double>(in.take_double()));
                } else if (letter == 'h' && (second == 'd' || second == 'i' || second == 'o' || second == 'u')) {
                    ++p;
                    char suffix[3] = {'h', second == 'i' ? 'd' : second, 0};
                    standard(suffix);
                    int v = in.take_int();
                    if (second == 'd' || second == 'i')
                        n = std::snprintf(conv, conv_size, std_fmt, static_cast<int>(static_cast<short>(v)));
                    else
                        n = std::snprintf(conv, conv_size, std_fmt, static_cast<unsigned>(static_cast<unsigned short>(v)));
                } else {
                    // The size letter alone: the letter itself, as any other letter.
                    n = std::snprintf(conv, conv_size, "%c", static_cast<char>(in.take_int()));
                }
                break;
            }
            case 'c':
                n = std::snprintf(conv, conv_size, "%c", static_cast<char>(in.take_int()));
                break;
            case 'p':
                n = std::snprintf(conv, conv_size, "%p", in.take_pointer());
                break;
            case 'k':
                n = convert_real(conv, conv_size, in.take_double());
                break;
            default:
                n = std::snprintf(conv, conv_size, "%c", static_cast<char>(in.take_int()));
                break;
        }
        if (n < 0) n = 0;
        if (static_cast<std::size_t>(n) >= conv_size) n = static_cast<int>(conv_size - 1);
        // "%c" of a zero byte still counts as one character.
        out.put(conv, static_cast<std::size_t>(n));
    }
    return static_cast<int>(out.len);
}

int st_vfprintf(std::FILE *file, const char *format, const FormatArg *args, int count) {
    if (!file) return -1;
    char text[FILE_OUTPUT + 1];
    int n = format_text(text, sizeof text, FILE_CONVERSION, format, args, count);
    if (n <= 0) return n;
    // The run's reports and log are checked; other streams (the host's standard error) are
    // the host's business.
    const char *name = run_file_name(file);
    if (name[0]) st_fwrite(file, text, static_cast<std::size_t>(n), name);
    else std::fwrite(text, 1, static_cast<std::size_t>(n), file);
    return n;
}

void format_use_decimals(const int *decimals) { real_decimals = decimals; }
