// The formatter: printf conversions one at a time, the "k" real, and the buffer limits.
#include <gtest/gtest.h>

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
