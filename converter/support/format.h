// The module's formatted output: the printf conversions, handed one at a time to the
// library, plus "k" (a real with the set decimals, trailing zeros removed, one digit kept
// after the point). A type-safe front carries every argument with its real type; the
// formatter then takes integers as 4-byte ints and reals as 8-byte doubles, as its table says.
#pragma once
#include <cstddef>
#include <cstdio>
#include <type_traits>

// Where "k" reads its decimals at each conversion (the run points it at its settings'
// NB_DECIMALE while they are current); null: 10.
void format_use_decimals(const int *decimals);

struct FormatArg {
    enum Kind { INTEGER, REAL, TEXT, POINTER } kind;
    long long i;
    double d;
    const char *s;
    const void *p;
};

template <class T>
inline FormatArg format_arg(T v) {
    if constexpr (std::is_same_v<std::decay_t<T>, const char *> || std::is_same_v<std::decay_t<T>, char *>)
        return FormatArg{FormatArg::TEXT, 0, 0.0, v, nullptr};
    else if constexpr (std::is_floating_point_v<T>)
        return FormatArg{FormatArg::REAL, 0, static_cast<double>(v), nullptr, nullptr};
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return FormatArg{FormatArg::INTEGER, static_cast<long long>(v), 0.0, nullptr, nullptr};
    else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        return FormatArg{FormatArg::POINTER, 0, 0.0, nullptr, static_cast<const void *>(v)};
    else
        static_assert(std::is_pointer_v<T>, "unsupported argument type for st_fprintf/st_sprintf");
}

// 1 when PLANEX_FORMAT_LIBRARY=1 was set when the module first formatted: every conversion
// then goes through the library's printf, the slow path that the fast ones are checked
// against (same bytes).
int format_library_only();

// The two digits of each number below 100, one after the other ("00", "01", ... "99"): the
// writers of integers take two digits at a time from it.
inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Characters of one conversion in st_sprintf (st_fprintf allows fewer).
constexpr int FORMAT_CONVERSION_LIMIT = 1011;

// The "k" conversion of one real (fixed point with NB_DECIMALE decimals, trailing zeros
// removed), written as st_sprintf writes it, into `out` of at least
// FORMAT_CONVERSION_LIMIT + 1 bytes; returns its length.
int format_real(char *out, double value);
// "%.<decimals>f" of one real (decimals 0 to 999), written as st_sprintf writes it, into `out` of at least
// FORMAT_CONVERSION_LIMIT + 1 bytes; returns its length.
int format_fixed(char *out, double value, int decimals);

// The formatter behind the fronts. `out`/`size` receive the text (always terminated, cut
// when too long); returns its length.
int format_text(char *out, std::size_t size, std::size_t conversion_limit, const char *format,
                const FormatArg *args, int count);
// Writes to `file`; returns the characters written, or -1 when file is null.
int st_vfprintf(std::FILE *file, const char *format, const FormatArg *args, int count);

template <class... A>
inline int st_fprintf(std::FILE *file, const char *format, A... a) {
    FormatArg args[sizeof...(A) + 1] = {format_arg(a)...};
    return st_vfprintf(file, format, args, static_cast<int>(sizeof...(A)));
}

// Into a buffer of `size` bytes; the buffer is emptied first. The text is cut to fit.
template <class... A>
inline void st_sprintf_n(char *buffer, std::size_t size, const char *format, A... a) {
    FormatArg args[sizeof...(A) + 1] = {format_arg(a)...};
    format_text(buffer, size, FORMAT_CONVERSION_LIMIT, format, args, static_cast<int>(sizeof...(A)));
}
// Into a character array: its size bounds the text.
template <std::size_t N, class... A>
inline void st_sprintf(char (&buffer)[N], const char *format, A... a) {
    st_sprintf_n(buffer, N, format, a...);
}
