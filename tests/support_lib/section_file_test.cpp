// Section files hold what is written, in memory up to their bound and in the named file
// beyond it, and give the same bytes back whichever way they were held: a heap block for
// small bounds, a span of address space for large ones, with or without a file after it.
#include "support/section_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixtures/test_env.h"

namespace {

std::string read_all(std::FILE *f) {
    std::string s;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
    return s;
}

TEST(SectionFile, GivesBackWhatWasWrittenWhereverItIsHeld) {
    test_env::TempDir dir;
    // Records of 81 bytes, each with its own number, so that a byte out of place shows.
    std::string bytes;
    for (int i = 0; bytes.size() < (std::size_t(9) << 20); ++i) {
        std::string r = std::to_string(i);
        r.resize(80, 'x');
        bytes += r + "\n";
    }
    const struct {
        const char *memory;  // PLANEX_SECTION_MEMORY
        bool spills;         // the named file is made
    } cases[] = {{"1000", true}, {"8388608", true}, {"16777216", false}, {nullptr, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.memory ? c.memory : "default");
        if (c.memory) setenv("PLANEX_SECTION_MEMORY", c.memory, 1);
        else unsetenv("PLANEX_SECTION_MEMORY");
        SectionFile *s = section_file_create("fsec");
        ASSERT_NE(s, nullptr);
        // Twice: a second write drops what the first held.
        for (int round = 0; round < 2; ++round) {
            std::FILE *w = section_file_write(s);
            ASSERT_NE(w, nullptr);
            const std::size_t half = bytes.size() / 81 / 2 * 81;
            ASSERT_TRUE(section_file_append(s, bytes.data(), 81));
            ASSERT_EQ(std::fwrite(bytes.data() + 81, 1, half - 81, w), half - 81);
            ASSERT_EQ(std::fflush(w), 0);
            for (std::size_t at = half; at < bytes.size(); at += 81)
                ASSERT_TRUE(section_file_append(s, bytes.data() + at, 81)) << at;
            EXPECT_EQ(section_file_size(s), bytes.size());
            EXPECT_EQ(std::ftell(w), static_cast<long>(bytes.size()));
            EXPECT_EQ(test_env::file_exists("fsec"), c.spills);
            std::FILE *r = section_file_read(s);  // closes the writing stream
            ASSERT_NE(r, nullptr);
            EXPECT_TRUE(read_all(r) == bytes);
        }
        section_file_destroy(s);
        EXPECT_FALSE(test_env::file_exists("fsec"));
    }
    unsetenv("PLANEX_SECTION_MEMORY");
}

}  // namespace
