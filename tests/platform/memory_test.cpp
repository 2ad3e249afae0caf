// System blocks: zero-filled, aligned, independent of each other, whatever their size
// (heap blocks, blocks carved from shared regions, blocks with a mapping of their own) and
// whatever order they go back in, and zero-filled again once their memory was used; spans
// of address space for growing buffers; read-only views of files.
#include "platform/memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Block {
    unsigned char *at;
    std::size_t bytes;
    unsigned char mark;
};

bool all_zero(const unsigned char *p, std::size_t n) {
    return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
}

TEST(SystemBlocks, ZeroFilledAlignedAndApartInEveryOrderOfRelease) {
    // Sizes on either side of where blocks stop coming from the heap, blocks that fill
    // several regions, and blocks too large for one.
    const std::size_t sizes[] = {24, 4096, 262143, 262144, 480000, 480008, 3 << 20, 9 << 20, 40 << 20};
    std::mt19937 rng(7);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<Block> blocks;
        for (int i = 0; i < 45; ++i) {
            const std::size_t bytes = sizes[(i * 7 + round) % (sizeof sizes / sizeof sizes[0])];
            auto *p = static_cast<unsigned char *>(system_block_alloc(bytes));
            ASSERT_NE(p, nullptr) << bytes;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
            // Every byte is zero (the first and last pages checked whole, the rest sampled).
            EXPECT_TRUE(all_zero(p, std::min<std::size_t>(bytes, 8192))) << bytes;
            EXPECT_TRUE(all_zero(p + bytes - std::min<std::size_t>(bytes, 8192), std::min<std::size_t>(bytes, 8192)));
            for (std::size_t k = 0; k < bytes; k += 4099) EXPECT_EQ(p[k], 0) << bytes << " " << k;
            // Each block written whole with its own mark: an overlap shows below.
            const unsigned char mark = static_cast<unsigned char>(1 + i % 250);
            std::memset(p, mark, bytes);
            blocks.push_back({p, bytes, mark});
        }
        // Forward, backward, random.
        if (round == 1) std::reverse(blocks.begin(), blocks.end());
        if (round == 2) std::shuffle(blocks.begin(), blocks.end(), rng);
        for (const Block &b : blocks) {
            EXPECT_EQ(b.at[0], b.mark);
            EXPECT_EQ(b.at[b.bytes - 1], b.mark);
            EXPECT_EQ(b.at[b.bytes / 2], b.mark);
            system_block_free(b.at);
        }
    }
    system_block_free(nullptr);  // ignored
}

#if !defined(__SANITIZE_ADDRESS__)
// Large blocks are handed out with their pages in place, also those carved where a page
// does not start (only the system's refusal of the whole range would leave them to fault).
TEST(SystemBlocks, LargeBlocksHaveTheirPagesInPlace) {
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<void *> blocks;
    for (std::size_t bytes : {std::size_t(480008), std::size_t(1 << 20) + 40, std::size_t(3 << 20)}) {
        auto *p = static_cast<unsigned char *>(system_block_alloc(bytes));
        ASSERT_NE(p, nullptr);
        blocks.push_back(p);
        auto from = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(page - 1);
        auto to = reinterpret_cast<std::uintptr_t>(p) + bytes;
        std::vector<unsigned char> resident((to - from + page - 1) / page);
        ASSERT_EQ(mincore(reinterpret_cast<void *>(from), to - from, resident.data()), 0);
        EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) == 0; }), 0)
            << bytes << " bytes at page offset " << (reinterpret_cast<std::uintptr_t>(p) & (page - 1));
    }
    for (void *p : blocks) system_block_free(p);
}
#endif

// A span is zero-filled as far as it reaches, takes writes anywhere in it, and two spans
// are apart. Under AddressSanitizer none is given: the callers grow heap blocks.
TEST(SystemSpans, ZeroFilledWritableAndApart) {
    const std::size_t bytes = (64 << 20) + 40;
    auto *a = static_cast<unsigned char *>(system_span_reserve(bytes));
    auto *b = static_cast<unsigned char *>(system_span_reserve(bytes));
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
#else
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b >= a + bytes || a >= b + bytes);
    for (std::size_t k = 0; k < bytes; k += (1 << 20) + 7) EXPECT_EQ(a[k], 0) << k;
    EXPECT_TRUE(all_zero(a + bytes - 4096, 4096));
    std::memset(a, 1, 4096);
    std::memset(a + bytes - 4096, 2, 4096);
    std::memset(b + bytes - 4096, 3, 4096);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[bytes - 1], 2);
    EXPECT_EQ(b[bytes - 1], 3);
    EXPECT_EQ(b[0], 0);
#endif
    system_span_release(a, bytes);
    system_span_release(b, bytes);
    system_span_release(nullptr, bytes);  // ignored
    EXPECT_EQ(system_span_reserve(0), nullptr);
    EXPECT_EQ(system_span_reserve(SIZE_MAX), nullptr);
}

TEST(SystemBlocks, RefusalsAsAsked) {
    EXPECT_EQ(system_block_alloc(0), nullptr);
    EXPECT_EQ(system_block_alloc(SIZE_MAX), nullptr);
    system_block_fail_next(2);
    EXPECT_EQ(system_block_alloc(64), nullptr);
    EXPECT_EQ(system_block_alloc(1 << 20), nullptr);
    void *p = system_block_alloc(64);
    EXPECT_NE(p, nullptr);
    system_block_free(p);
}

}  // namespace

// A view of a file from any offset holds the file's bytes there; what cannot be viewed gives
// null, for the caller to read the bytes instead.
TEST(SystemFileViews, HoldTheFilesBytesFromAnyOffset) {
    std::string bytes(3 * 4096 + 123, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    char name[] = "/tmp/file_view_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    unlink(name);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    for (long long offset : {0LL, 1LL, 4095LL, 4096LL, 5000LL}) {
        SCOPED_TRACE(offset);
        const std::size_t n = bytes.size() - static_cast<std::size_t>(offset);
        const void *view = system_file_view(fd, offset, n);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(std::memcmp(view, bytes.data() + offset, n), 0);
        system_file_view_release(view, offset, n);
    }
    EXPECT_EQ(system_file_view(fd, 0, 0), nullptr);
    EXPECT_EQ(system_file_view(-1, 0, 16), nullptr);
    EXPECT_EQ(system_file_view(fd, -1, 16), nullptr);
    close(fd);
    system_file_view_release(nullptr, 0, 16);
}
