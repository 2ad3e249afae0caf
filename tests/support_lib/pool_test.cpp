// The memory pool: unit arithmetic, system blocks, coalescing and the end-of-run sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "fixtures/test_env.h"
#include "platform/memory.h"
#include "support/files.h"
#include "support/pool.h"

namespace {

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool_release_all();
        ASSERT_EQ(pool_reset(), 1);
    }
    void TearDown() override { pool_release_all(); }
};

TEST_F(PoolTest, UnitArithmetic) {
    struct Case { std::size_t bytes; std::size_t units; } cases[] = {
        {1, 2}, {8, 2}, {9, 3}, {16, 3}, {17, 4}, {480000, 60001},
    };
    for (const Case &c : cases) {
        void *p = pool_alloc(c.bytes);
        ASSERT_NE(p, nullptr) << c.bytes;
        EXPECT_EQ(pool_block_units(p), c.units) << c.bytes;
    }
    EXPECT_EQ(pool_alloc(0), nullptr);
}

TEST_F(PoolTest, SystemBlocksAreAtLeastSixtyThousandUnitsOrExactlyTheRequest) {
    ASSERT_NE(pool_alloc(1), nullptr);
    PoolStats s = pool_stats();
    EXPECT_EQ(s.system_blocks, 1);
    EXPECT_EQ(s.system_units, 60000u);
    // Above 480000 bytes the block is exactly what the request needs.
    void *big = pool_alloc(480001);
    ASSERT_NE(big, nullptr);
    s = pool_stats();
    EXPECT_EQ(s.system_blocks, 2);
    EXPECT_EQ(s.system_units, 60000u + (480001 + 7) / 8 + 1);
    EXPECT_TRUE(s.consistent);
}

TEST_F(PoolTest, FreshBlocksAreZeroFilled) {
    for (int i = 0; i < 100; ++i) {
        unsigned char *p = static_cast<unsigned char *>(pool_alloc(64));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(std::all_of(p, p + 64, [](unsigned char c) { return c == 0; }));
    }
}

TEST_F(PoolTest, ReleaseInAnyOrderMergesBackIntoOneBlock) {
    std::vector<void *> blocks;
    for (int i = 0; i < 2000; ++i) blocks.push_back(pool_alloc(static_cast<std::size_t>(1 + (i * 37) % 300)));
    PoolStats full = pool_stats();
    std::mt19937 rng(7);
    std::shuffle(blocks.begin(), blocks.end(), rng);
    for (void *b : blocks) pool_free(b);
    PoolStats s = pool_stats();
    EXPECT_TRUE(s.consistent);
    EXPECT_EQ(s.system_blocks, full.system_blocks);
    EXPECT_EQ(s.free_units, s.system_units);
    EXPECT_EQ(s.free_blocks, s.system_blocks);
    // The merged space serves a request as large as the whole block, with no new system block.
    void *again = pool_alloc((s.system_units - 1) * 8);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(pool_stats().system_blocks, full.system_blocks);
}

TEST_F(PoolTest, InterleavedUseNeverOverlapsAndGivesEverythingBack) {
    // Each live block holds its own byte; allocations, releases and resizes in random order
    // (now and then one above a system block) must never touch another block's bytes.
    struct Live {
        unsigned char *p;
        std::size_t n;
        unsigned char tag;
    };
    auto intact = [](const Live &b) { return std::all_of(b.p, b.p + b.n, [&](unsigned char c) { return c == b.tag; }); };
    std::mt19937 rng(11);
    std::vector<Live> live;
    for (int op = 0; op < 6000; ++op) {
        unsigned what = rng() % 10;
        if (what < 5 || live.empty()) {
            std::size_t n = rng() % 50 == 0 ? 400000 + rng() % 200000 : 1 + rng() % 200;
            unsigned char *p = static_cast<unsigned char *>(pool_alloc(n));
            ASSERT_NE(p, nullptr);
            Live b{p, n, static_cast<unsigned char>(rng())};
            std::memset(p, b.tag, n);
            live.push_back(b);
            continue;
        }
        std::size_t k = rng() % live.size();
        ASSERT_TRUE(intact(live[k])) << "op " << op;
        if (what < 8) {
            pool_free(live[k].p);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
        } else {
            std::size_t n = 1 + rng() % 300;
            unsigned char *q = static_cast<unsigned char *>(pool_resize(live[k].p, n));
            ASSERT_NE(q, nullptr);
            live[k].p = q;
            live[k].n = std::min(n, live[k].n);
            ASSERT_TRUE(intact(live[k])) << "op " << op;
            std::memset(q, live[k].tag, n);
            live[k].n = n;
        }
    }
    for (const Live &b : live) {
        ASSERT_TRUE(intact(b));
        pool_free(b.p);
    }
    PoolStats s = pool_stats();
    EXPECT_TRUE(s.consistent);
    EXPECT_EQ(s.free_units, s.system_units);
}

TEST_F(PoolTest, ResizeKeepsTheBytesAndFailureLeavesTheOldBlock) {
    char *p = static_cast<char *>(pool_alloc(10));
    std::snprintf(p, 10, "abcdefghi");
    char *q = static_cast<char *>(pool_resize(p, 100));
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q, "abcdefghi");
    char *r = static_cast<char *>(pool_resize(q, 4));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r, 4), "abcd");

    system_block_fail_next(1);
    EXPECT_EQ(st_realloc(r, 2000000), nullptr);
    EXPECT_EQ(std::string(r, 4), "abcd");
    EXPECT_TRUE(pool_stats().consistent);
}

TEST_F(PoolTest, ExhaustionLinesGoToTheErrorLog) {
    test_env::TempDir dir;
    ASSERT_NE(open_error_log("log"), nullptr);
    EXPECT_EQ(pool_alloc(0), nullptr);  // silent
    EXPECT_EQ(st_malloc(0), nullptr);
    void *p = st_malloc(10);
    ASSERT_NE(p, nullptr);
    system_block_fail_next(1);
    EXPECT_EQ(st_realloc(p, 1000000), nullptr);
    close_error_log();
    EXPECT_EQ(test_env::read_file("log"),
              "> st_malloc : impossible d'allouer de la memoire\n"
              "> st_realloc : impossible d'allouer de la memoire\n");
}

TEST_F(PoolTest, RefusedSystemBlockLeavesThePoolUsable) {
    system_block_fail_next(1);
    EXPECT_EQ(st_malloc(100), nullptr);
    EXPECT_EQ(pool_stats().system_blocks, 0);
    EXPECT_NE(pool_alloc(100), nullptr);
    EXPECT_TRUE(pool_stats().consistent);
}

TEST_F(PoolTest, ReleaseAllThenResetStartsAfresh) {
    ASSERT_NE(pool_alloc(100), nullptr);
    EXPECT_EQ(pool_reset(), 0);  // blocks still held: kept
    pool_release_all();
    EXPECT_EQ(pool_stats().system_blocks, 0);
    EXPECT_EQ(pool_reset(), 1);
    EXPECT_NE(pool_alloc(100), nullptr);
}

}  // namespace
