// The formatter: printf conversions one at a time, the "k" real, and the buffer limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "settings/settings.h"
#include "support/format.h"
#include "support/pool.h"

namespace {

class FormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool_release_all();
        pool_reset();
        settings_ = settings_create();
        ASSERT_NE(settings_, nullptr);
        // As a run does: "k" reads the decimals of the settings.
        format_use_decimals(&settings_->NB_DECIMALE);
    }
    void TearDown() override {
        format_use_decimals(nullptr);
        pool_release_all();
    }
    Settings *settings_ = nullptr;
};

template <class... A>
std::string fmt(const char *format, A... a) {
    char buf[2048];
    st_sprintf(buf, format, a...);
    return buf;
}

TEST_F(FormatTest, StandardConversions) {
    EXPECT_EQ(fmt("%5d|%-4s|", 42, "ab"), "   42|ab  |");
    EXPECT_EQ(fmt("%d,%i,%u,%x,%X,%o", -3, 4, 5u, 255, 255, 8), "-3,4,5,ff,FF,10");
    EXPECT_EQ(fmt("%ld/%hd/%hu", 7L, 70000, 70000), "7/4464/4464");
    EXPECT_EQ(fmt("%.2f %e %g", 1.005, 1500.0, 0.5), "1.00 1.500000e+03 0.5");
    EXPECT_EQ(fmt("%.3lf %Lf", 2.0, 1.5), "2.000 1.500000");
    EXPECT_EQ(fmt("%5c%c", 'a', 'b'), "ab");
    EXPECT_EQ(fmt("[%q]", 'z'), "[z]");  // any other letter writes its argument's low byte
    EXPECT_EQ(fmt(""), "");
}

TEST_F(FormatTest, IntegersAreTakenAsFourBytesWhateverTheCallerPasses) {
    // A long whose value does not fit in 32 bits reaches "%d" and "%ld" as its low word.
    long big = (1L << 32) + 5;
    EXPECT_EQ(fmt("%d %ld", big, big), "5 5");
    // A real handed to an integer conversion and an integer to a real one are converted.
    EXPECT_EQ(fmt("%d %.1f", 3.9, 2), "3 2.0");
}

TEST_F(FormatTest, RealsWithK) {
    struct Case { int decimals; double value; const char *text; } cases[] = {
        {10, 1.0, "1.0"},        {10, 1.5, "1.5"},          {10, 10.0, "10.0"},
        {10, 123.456, "123.456"}, {10, 1e-11, "0.0"},       {10, -0.25, "-0.25"},
        {10, -1e-12, "-0.0"},    {10, 1e15, "1000000000000000.0"},
        {0, 120.0, "120"},       {0, 0.4, "0"},             {3, 2.0005, "2.001"},
    };
    for (const Case &c : cases) {
        settings_->NB_DECIMALE = c.decimals;
        EXPECT_EQ(fmt("%.10k", c.value), c.text) << c.decimals << " " << c.value;
    }
    settings_->NB_DECIMALE = 10;
    EXPECT_EQ(fmt("%.10k,%.10k", 2.0, -3.25), "2.0,-3.25");
    EXPECT_EQ(fmt("%+12.3k|", 2.0), "2.0|");  // flags and width are ignored
    // Nowhere to read the decimals from (no run has set them): ten.
    settings_->NB_DECIMALE = 2;
    format_use_decimals(nullptr);
    EXPECT_EQ(fmt("%.10k", 1.0 / 3.0), "0.3333333333");
}

// "k" and "d" are written without the library's printf; their digits must be those that
// "%.<n>lf" and "%d" give, for values of every magnitude, the rounding halves included.
TEST_F(FormatTest, FastConversionsGiveTheLibrarysDigits) {
    auto library_k = [](double v, int n) {
        char text[512];
        std::snprintf(text, sizeof text, "%.*f", n, v);
        std::size_t len = std::strlen(text);
        if (len > 1 && text[len - 1] == '0' && std::strchr(text, '.'))
            while (text[len - 1] == '0' && text[len - 2] != '.') text[--len] = '\0';
        return std::string(text);
    };
    std::mt19937_64 rng(5);
    std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 1e-10, 5e-11, 0.05, 0.15, 1e300, -1e22,
                                  std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()};
    for (int i = 0; i < 3000; ++i) {
        std::uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        values.push_back(v);
        values.push_back(std::ldexp(static_cast<double>(bits >> 11), -40));  // drawing-sized values
        values.push_back(std::round(std::ldexp(static_cast<double>(bits >> 20), -20)) / 1000.0);
    }
    // Exact halves at the last decimal written (odd multiples of 2^-(n+1) end in a 5 there),
    // and values on either side of where the scaled value stops fitting 64 bits.
    for (int n : {0, 1, 3, 6, 10, 15})
        for (double odd : {1.0, 3.0, 5.0, 7.0, 12345.0, 999999.0, 1234567891.0})
            for (double sign : {1.0, -1.0}) values.push_back(sign * std::ldexp(odd, -(n + 1)));
    for (double edge : {1.8446744073709551e9, 1.8446744073709553e9, 1.8446744073709551e19, 1.8446744073709553e19,
                        9.2233720368547758e18, 1.8446744073709551e4, 1.8446744073709553e4})
        for (double sign : {1.0, -1.0}) {
            values.push_back(sign * edge);
            values.push_back(sign * std::nextafter(edge, 0.0));
            values.push_back(sign * std::nextafter(edge, HUGE_VAL));
        }
    for (int n : {0, 1, 3, 6, 10, 15}) {
        settings_->NB_DECIMALE = n;
        for (double v : values) {
            std::string expected = library_k(v, n);
            if (expected.size() > 1000) continue;  // beyond what one conversion may write
            ASSERT_EQ(fmt("%.10k", v), expected) << n << " " << v;
        }
    }
    settings_->NB_DECIMALE = 10;
    EXPECT_EQ(fmt("%.10k", std::nan("")), "nan");
    EXPECT_EQ(fmt("%.10k", -HUGE_VAL), "-inf");
    // "%.<n>f" and "%.<n>s" are written directly too.
    for (double v : values) {
        char expected[512];
        std::snprintf(expected, sizeof expected, "%.10f|%.3f|%.0f", v, v, v);
        if (std::strlen(expected) > 240) continue;
        ASSERT_EQ(fmt("%.10f|%.3f|%.0f", v, v, v), expected) << v;
    }
    EXPECT_EQ(fmt("%.8s|%.2s|%s|%.0s|", "ABCDEFGHIJ", "x", "text", "gone"), "ABCDEFGH|x|text||");
    // Widths, left or right, with and without a precision; and those left to the library.
    for (int v : {0, 5, -42, 123456, -2147483647}) {
        char expected[256];
        std::snprintf(expected, sizeof expected, "[%5d|%-6d|%1d|%05d|%+d|%.3d|%12ld|%-3ld]", v, v, v, v, v, v,
                      static_cast<long>(v), static_cast<long>(v));
        EXPECT_EQ(fmt("[%5d|%-6d|%1d|%05d|%+d|%.3d|%12ld|%-3ld]", v, v, v, v, v, v, static_cast<long>(v),
                      static_cast<long>(v)),
                  expected);
    }
    EXPECT_EQ(fmt("[%6s|%-6s|%2s|%-8.3s|%4.1s]", "ab", "ab", "abcd", "abcdef", "xyz"), "[    ab|ab    |abcd|abc     |   x]");
    for (long v : {0L, 7L, -7L, 2147483647L, -2147483648L, 123456789L}) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%d|%ld", static_cast<int>(v), v);
        EXPECT_EQ(fmt("%d|%ld", v, v), expected);
    }
}

// The writers of one real that the IGES parameters use give what st_sprintf gives, cut at
// the same length when the text is longer than one conversion may be.
TEST_F(FormatTest, OneRealWritersMatchTheFormatter) {
    const double values[] = {0.0, -0.0, 2.5, -1e-12, 123.456, 1e15, 1e300, -1e300,
                             std::numeric_limits<double>::denorm_min(), std::nan(""), -HUGE_VAL};
    char text[FORMAT_CONVERSION_LIMIT + 1];
    for (int n : {0, 3, 10, 999}) {
        settings_->NB_DECIMALE = n;
        char spec[16];
        std::snprintf(spec, sizeof spec, "%%.%df", n);
        for (double v : values) {
            int length = format_real(text, v);
            EXPECT_EQ(std::string(text), fmt("%.10k", v)) << n << " " << v;
            EXPECT_EQ(static_cast<std::size_t>(length), std::strlen(text));
            length = format_fixed(text, v, n);
            EXPECT_EQ(std::string(text), fmt(spec, v)) << n << " " << v;
            EXPECT_EQ(static_cast<std::size_t>(length), std::strlen(text));
        }
    }
    // 301 digits and 999 decimals: cut to one conversion.
    EXPECT_EQ(format_fixed(text, 1e300, 999), FORMAT_CONVERSION_LIMIT);
}

TEST_F(FormatTest, FileOutputAndLimits) {
    EXPECT_EQ(st_fprintf(nullptr, "%d", 1), -1);
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(st_fprintf(f, ""), 0);
    EXPECT_EQ(st_fprintf(f, "%s=%d\n", "a", 1), 4);
    // One conversion is cut at 251 characters and one call at 987.
    std::string long_text(600, 'x');
    EXPECT_EQ(st_fprintf(f, "%s", long_text.c_str()), 251);
    EXPECT_EQ(st_fprintf(f, "%s%s%s%s%s", long_text.c_str(), long_text.c_str(), long_text.c_str(),
                         long_text.c_str(), long_text.c_str()),
              987);
    std::fclose(f);
    // A buffer is never written past its size.
    char small[8];
    st_sprintf(small, "%s", "0123456789");
    EXPECT_STREQ(small, "0123456");
    // Width or precision taken from the arguments has no meaning here and reads nothing.
    EXPECT_EQ(fmt("%*d|", 5), "5|");
}

}  // namespace
