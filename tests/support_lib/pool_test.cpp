// The memory pool: unit arithmetic, system blocks, coalescing and the end-of-run sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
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
        debug_was_ = pool_debug_mode();
        ASSERT_EQ(pool_set_debug_mode(0), 1);  // these tests look at the carving itself
        ASSERT_EQ(pool_reset(), 1);
    }
    void TearDown() override {
        pool_release_all();
        pool_set_debug_mode(debug_was_);
    }
    int debug_was_ = 0;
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

// Views give their entities back in creation order, sweeps in reverse, owners in any order:
// every order must leave the pool whole, and hand the merged space out again.
TEST_F(PoolTest, ReleaseInEveryOrderKeepsThePoolWhole) {
    enum Order { FORWARD, REVERSE, RANDOM, ODD_THEN_EVEN };
    for (Order order : {FORWARD, REVERSE, RANDOM, ODD_THEN_EVEN}) {
        std::vector<void *> blocks;
        // Several system blocks' worth, sizes from one unit to a few hundred bytes.
        for (int i = 0; i < 60000; ++i) blocks.push_back(pool_alloc(static_cast<std::size_t>(1 + (i * 53) % 400)));
        ASSERT_TRUE(std::none_of(blocks.begin(), blocks.end(), [](void *p) { return p == nullptr; }));
        PoolStats full = pool_stats();
        ASSERT_GT(full.system_blocks, 1) << order;
        std::vector<void *> sequence;
        switch (order) {
            case FORWARD: sequence = blocks; break;
            case REVERSE: sequence.assign(blocks.rbegin(), blocks.rend()); break;
            case RANDOM: {
                sequence = blocks;
                std::mt19937 rng(order + 3);
                std::shuffle(sequence.begin(), sequence.end(), rng);
                break;
            }
            case ODD_THEN_EVEN:
                for (std::size_t i = 1; i < blocks.size(); i += 2) sequence.push_back(blocks[i]);
                for (std::size_t i = 0; i < blocks.size(); i += 2) sequence.push_back(blocks[i]);
                break;
        }
        for (std::size_t i = 0; i < sequence.size(); ++i) {
            pool_free(sequence[i]);
            if (i == sequence.size() / 2) {
                ASSERT_TRUE(pool_stats().consistent) << order;
            }
        }
        PoolStats s = pool_stats();
        EXPECT_TRUE(s.consistent) << order;
        EXPECT_EQ(s.free_units, s.system_units) << order;
        EXPECT_EQ(s.free_blocks, s.system_blocks) << order;  // each system block in one piece
        EXPECT_EQ(s.system_blocks, full.system_blocks) << order;
        // The same allocations again fit in what is held.
        for (int i = 0; i < 60000; ++i) ASSERT_NE(pool_alloc(static_cast<std::size_t>(1 + (i * 53) % 400)), nullptr);
        EXPECT_EQ(pool_stats().system_blocks, full.system_blocks) << order;
        pool_release_all();
        ASSERT_EQ(pool_reset(), 1);
    }
}

TEST_F(PoolTest, FirstFitCarvesTailsAndRefillsTheHoleBehindTheRover) {
    char *a = static_cast<char *>(pool_alloc(64));
    char *b = static_cast<char *>(pool_alloc(64));
    char *c = static_cast<char *>(pool_alloc(64));
    // Tail-end carving: each block sits just below the one before.
    EXPECT_EQ(b + 72, a);
    EXPECT_EQ(c + 72, b);
    pool_free(b);
    // A smaller request goes into the hole (the first fit from the rover) ...
    char *d = static_cast<char *>(pool_alloc(40));
    EXPECT_EQ(d, b + 72 - 48);
    // ... and one that no longer fits there is carved below c.
    char *e = static_cast<char *>(pool_alloc(64));
    EXPECT_EQ(e + 72, c);
    EXPECT_TRUE(pool_stats().consistent);
}

TEST_F(PoolTest, DebugModeGivesEachBlockItsOwnSystemAllocation) {
    ASSERT_EQ(pool_set_debug_mode(1), 1);
    EXPECT_EQ(pool_debug_mode(), 1);
    char *p = static_cast<char *>(pool_alloc(10));
    char *q = static_cast<char *>(pool_alloc(100));
    ASSERT_TRUE(p && q);
    EXPECT_EQ(pool_block_units(p), 3u);
    EXPECT_TRUE(std::all_of(q, q + 100, [](char c) { return c == 0; }));
    EXPECT_EQ(pool_set_debug_mode(0), 0);  // refused while blocks are held
    PoolStats s = pool_stats();
    EXPECT_EQ(s.system_blocks, 2);
    EXPECT_EQ(s.system_units, 3u + 14u);
    EXPECT_EQ(s.free_units, 0u);
    std::memcpy(p, "abcdefghi", 10);
    char *r = static_cast<char *>(pool_resize(p, 4));  // copies only what fits
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r, 4), "abcd");
    pool_free(q);
    EXPECT_EQ(pool_stats().system_blocks, 1);
    system_block_fail_next(1);
    EXPECT_EQ(pool_alloc(8), nullptr);  // the system's refusal reaches the caller
    pool_release_all();
    EXPECT_EQ(pool_stats().system_blocks, 0);
    EXPECT_EQ(pool_reset(), 1);
}

#if defined(__SANITIZE_ADDRESS__)
// Only a memory checker can see these: the point of the mode.
TEST_F(PoolTest, DebugModeLetsTheCheckerSeeOverflowsAndUseAfterFree) {
    ASSERT_EQ(pool_set_debug_mode(1), 1);
    EXPECT_DEATH(
        {
            char *p = static_cast<char *>(pool_alloc(10));
            volatile char *v = p;
            v[10] = 1;
        },
        "heap-buffer-overflow");
    EXPECT_DEATH(
        {
            char *p = static_cast<char *>(pool_alloc(10));
            pool_free(p);
            volatile char *v = p;
            v[0] = 1;
        },
        "heap-use-after-free");
}
#endif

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

// The index finds the blocks a plain address-ordered free list finds: first fit from the
// rover (wrapping once), the tail of the block carved, the whole block when one unit would
// be left, neighbours merged on release and the rover then just after the free block below.
// The list here is that of one system block, so the live units stay below its size.
TEST_F(PoolTest, FirstFitsAreThoseOfAPlainFreeList) {
    const std::size_t SYSTEM = 60000;
    std::map<std::uintptr_t, std::size_t> free_list;  // start -> units
    std::uintptr_t rover = 0;                        // 0: the search starts at the lowest block
    bool have_rover = false;
    auto units_of = [](std::size_t n) { return std::max<std::size_t>((n + 7) / 8 + 1, 2); };
    auto model_alloc = [&](std::size_t units) -> std::uintptr_t {
        auto fits = [&](std::map<std::uintptr_t, std::size_t>::iterator from,
                        std::map<std::uintptr_t, std::size_t>::iterator to) {
            for (auto it = from; it != to; ++it)
                if (it->second >= units) return it;
            return free_list.end();
        };
        auto start = have_rover ? free_list.lower_bound(rover) : free_list.begin();
        auto it = fits(start, free_list.end());
        if (it == free_list.end()) it = fits(free_list.begin(), start);
        if (it == free_list.end()) return 0;
        const std::uintptr_t at = it->first;
        const std::size_t have = it->second;
        rover = at;
        have_rover = true;
        if (have - units < 2) {
            free_list.erase(it);
            return at + 8;
        }
        it->second = have - units;
        return at + (have - units) * 8 + 8;
    };
    auto model_free = [&](std::uintptr_t p, std::size_t units) {
        std::uintptr_t at = p - 8;
        const std::uintptr_t end = at + units * 8;
        auto hi = free_list.lower_bound(at);
        auto lo = hi == free_list.begin() ? free_list.end() : std::prev(hi);
        have_rover = lo != free_list.end();
        rover = have_rover ? lo->first + 1 : 0;
        if (lo != free_list.end() && lo->first + lo->second * 8 == at) {
            at = lo->first;
            units += lo->second;
        }
        if (hi != free_list.end() && end == hi->first) {
            units += hi->second;
            free_list.erase(hi);
        }
        free_list[at] = units;
    };

    // The first block carved gives the system block's place.
    const std::size_t first_units = units_of(100);
    char *first = static_cast<char *>(pool_alloc(100));
    ASSERT_NE(first, nullptr);
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(first) - 8 - (SYSTEM - first_units) * 8;
    free_list[base] = SYSTEM - first_units;
    rover = base;
    have_rover = true;

    struct Live {
        void *p;
        std::size_t units;
    };
    std::vector<Live> live = {{first, first_units}};
    std::size_t live_units = first_units;
    std::mt19937 rng(29);
    for (int op = 0; op < 40000; ++op) {
        const std::size_t n = 1 + rng() % (rng() % 8 == 0 ? 2000 : 120);
        const std::size_t units = units_of(n);
        if (rng() % 16 < 9 && live_units + units < SYSTEM / 2) {
            void *p = pool_alloc(n);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p), model_alloc(units)) << "allocation " << op;
            const std::size_t taken = pool_block_units(p);
            live.push_back({p, taken});
            live_units += taken;
        } else if (!live.empty()) {
            // Mostly the newest blocks, as the converter releases its records, sometimes any.
            std::size_t k = rng() % 3 ? live.size() - 1 - rng() % std::min<std::size_t>(live.size(), 4)
                                      : rng() % live.size();
            model_free(reinterpret_cast<std::uintptr_t>(live[k].p), live[k].units);
            pool_free(live[k].p);
            live_units -= live[k].units;
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
        }
        if (op % 4000 == 0) {
            ASSERT_TRUE(pool_stats().consistent) << "op " << op;
        }
    }
    PoolStats s = pool_stats();
    EXPECT_EQ(s.system_blocks, 1);
    EXPECT_TRUE(s.consistent);
    EXPECT_EQ(static_cast<std::size_t>(s.free_blocks), free_list.size());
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

namespace {

std::size_t used_units() {
    PoolStats s = pool_stats();
    return s.system_units - s.free_units;
}

}  // namespace

// While quick lists are on, a small block given back serves the next request of its size;
// large blocks and the kept blocks beyond the bound go back to the free blocks at once, and
// turning the lists off gives everything back.
TEST_F(PoolTest, QuickListsServeTheLastBlockOfASizeAndGiveEverythingBack) {
    pool_quick_lists(1);
    void *a = pool_alloc(80), *b = pool_alloc(80), *c = pool_alloc(200), *big = pool_alloc(600);
    ASSERT_TRUE(a && b && c && big);
    pool_free(a);
    pool_free(b);
    pool_free(c);
    EXPECT_EQ(pool_alloc(80), b);  // the last one given back first
    EXPECT_EQ(pool_alloc(80), a);
    EXPECT_EQ(pool_alloc(200), c);
    pool_free(big);  // too large to be kept: free at once
    EXPECT_EQ(pool_stats().free_blocks, 1);
    pool_free(a);
    pool_free(b);
    pool_free(c);

    // More blocks of one size than a list keeps.
    std::vector<void *> many;
    for (int i = 0; i < 1000; ++i) many.push_back(pool_alloc(48));
    for (void *p : many) pool_free(p);
    pool_quick_lists(0);
    PoolStats s = pool_stats();
    EXPECT_TRUE(s.consistent);
    EXPECT_EQ(s.free_units, s.system_units);
    EXPECT_EQ(s.free_blocks, 1);
}

// Blocks of many sizes taken and given back at random with the lists on never overlap, keep
// their bytes, and the pool is whole once the lists are off.
TEST_F(PoolTest, QuickListsNeverHandOutABlockInUse) {
    pool_quick_lists(1);
    std::mt19937 random(7);
    struct Live {
        unsigned char *p;
        std::size_t n;
        unsigned char mark;
    };
    std::vector<Live> live;
    for (int step = 0; step < 20000; ++step) {
        if (live.empty() || random() % 3 != 0) {
            std::size_t n = 1 + random() % 700;
            auto *p = static_cast<unsigned char *>(pool_alloc(n));
            ASSERT_NE(p, nullptr);
            unsigned char mark = static_cast<unsigned char>(step);
            std::memset(p, mark, n);
            live.push_back({p, n, mark});
        } else {
            std::size_t k = random() % live.size();
            const Live &l = live[k];
            ASSERT_TRUE(std::all_of(l.p, l.p + l.n, [&](unsigned char x) { return x == l.mark; })) << "step " << step;
            pool_free(l.p);
            live[k] = live.back();
            live.pop_back();
        }
    }
    for (const Live &l : live) {
        EXPECT_TRUE(std::all_of(l.p, l.p + l.n, [&](unsigned char x) { return x == l.mark; }));
        pool_free(l.p);
    }
    EXPECT_EQ(used_units(), 0u) << "an inspection counts the kept blocks as free";
    pool_quick_lists(0);
    EXPECT_TRUE(pool_stats().consistent);
    EXPECT_EQ(used_units(), 0u);
}

TEST_F(PoolTest, QuickListsLeaveDebugModeAlone) {
    ASSERT_EQ(pool_set_debug_mode(1), 1);
    pool_quick_lists(1);
    void *p = pool_alloc(40);
    pool_free(p);
    EXPECT_EQ(pool_stats().system_blocks, 0);  // given back to the system at once
    pool_quick_lists(0);
    pool_release_all();
}
