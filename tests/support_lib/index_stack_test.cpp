// The index stack: frames as queues, growth, underflow.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fixtures/test_env.h"
#include "platform/ui.h"
#include "support/files.h"
#include "support/index_stack.h"
#include "support/pool.h"

namespace {

// Checks the index stack from outside, through pushes, pops and frames, against worked values and
// against a simple vector model driven by the same random operations. Entries leave the current
// frame oldest first, while stack_top shows the newest. Opening a frame stores the previous base
// as an ordinary entry, so it adds to the count until the frame closes. The stack is shared global
// state, so the fixture sets it up anew around each test.
class IndexStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool_release_all();
        // The release has to come first: pool_reset refuses and keeps the pool while blocks are
        // still held.
        pool_reset();
        stack_init();
        ui_set_backend(UI_BACKEND_SCRIPT);
        ui_script_reset();
    }
    void TearDown() override {
        stack_release();
        pool_release_all();
    }
};

TEST_F(IndexStackTest, FrameIsAQueueThatClosesItself) {
    stack_push(5);
    stack_open_frame();
    stack_push(7);
    stack_push(8);
    EXPECT_EQ(stack_top(), 8);
    EXPECT_EQ(stack_count(), 4);
    // The base is 2 because entry 0 holds the 5 and entry 1 holds the saved base, 0.
    EXPECT_EQ(stack_frame_base(), 2);
    EXPECT_EQ(stack_pop(), 7);
    EXPECT_EQ(stack_count(), 3);
    EXPECT_EQ(stack_pop(), 8);
    // The emptied frame closed: its saved base is gone too.
    EXPECT_EQ(stack_count(), 1);
    EXPECT_EQ(stack_frame_base(), 0);
    EXPECT_EQ(stack_pop(), 5);
    EXPECT_EQ(stack_count(), 0);
}

TEST_F(IndexStackTest, NestedFramesAndPopsInterleavedWithPushes) {
    // Outer frame: 1, 2; pop 1; a nested frame 3, 4; close it; then 2 and a later 9.
    stack_push(1);
    stack_push(2);
    EXPECT_EQ(stack_pop(), 1);
    stack_open_frame();
    stack_push(3);
    stack_push(4);
    EXPECT_EQ(stack_pop(), 3);
    EXPECT_EQ(stack_pop(), 4);
    EXPECT_EQ(stack_count(), 1);
    stack_push(9);
    EXPECT_EQ(stack_pop(), 2);
    EXPECT_EQ(stack_pop(), 9);
    EXPECT_EQ(stack_count(), 0);
}

TEST_F(IndexStackTest, GrowthKeepsEarlierEntries) {
    for (int i = 0; i < 20; ++i) stack_push(100 + i);
    EXPECT_EQ(stack_capacity(), 20);
    // A push returns the new count; this 21st entry no longer fits in 20, and the capacity
    // doubles.
    EXPECT_EQ(stack_push(120), 21);
    EXPECT_EQ(stack_capacity(), 40);
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(stack_pop(), 100 + i);
}

TEST_F(IndexStackTest, LargeFrameDrainsInOrder) {
    // 200000 entries in one frame, taken oldest first.
    stack_push(-1);
    stack_open_frame();
    // Moving the remaining entries down on each pop would cost about 20 billion moves here, so a
    // slow pop shows as a very long run.
    for (int i = 0; i < 200000; ++i) stack_push(i);
    for (int i = 0; i < 200000; ++i) ASSERT_EQ(stack_pop(), i);
    EXPECT_EQ(stack_pop(), -1);
}

// The stack as described, entries moving down on every pop: random sequences of pushes,
// frames, pops and resets must give the same values, counts, bases and tops.
struct PlainStack {
    std::vector<int> v;
    int base = 0;
    void push(int x) { v.push_back(x); }
    void open_frame() {
        push(base);
        base = static_cast<int>(v.size());
    }
    int pop() {
        // The current frame must hold an entry, or this reads past the end; the caller checks that
        // first.
        int value = v[static_cast<std::size_t>(base)];
        v.erase(v.begin() + base);
        // An empty vector has no saved base to restore. Only one frame closes per pop: if the
        // outer frame was empty when the inner one opened, it stays open and empty.
        if (!v.empty() && static_cast<int>(v.size()) == base) {
            base = v.back();
            v.pop_back();
        }
        return value;
    }
};

TEST_F(IndexStackTest, BehavesAsEntriesMovingDownOnEveryPop) {
    for (unsigned seed = 0; seed < 300; ++seed) {
        stack_reset();
        PlainStack plain;
        std::mt19937 rng(seed);
        for (int op = 0; op < 400; ++op) {
            unsigned what = rng() % 20;
            if (what < 8) {
                int x = static_cast<int>(rng() % 1000);
                plain.push(x);
                ASSERT_EQ(stack_push(x), static_cast<int>(plain.v.size())) << "seed " << seed;
            } else if (what < 10) {
                stack_open_frame();
                plain.open_frame();
            } else if (what == 10) {
                stack_reset();
                plain = PlainStack();
            } else if (!plain.v.empty() && static_cast<int>(plain.v.size()) != plain.base) {
                ASSERT_EQ(stack_pop(), plain.pop()) << "seed " << seed << " op " << op;
            }
            ASSERT_EQ(stack_count(), static_cast<int>(plain.v.size())) << "seed " << seed << " op " << op;
            ASSERT_EQ(stack_frame_base(), plain.base) << "seed " << seed << " op " << op;
            // Right after a frame opens, the top compared here is the saved base itself.
            if (!plain.v.empty()) {
                ASSERT_EQ(stack_top(), plain.v.back()) << "seed " << seed << " op " << op;
            }
        }
    }
    EXPECT_TRUE(ui_script_messages().empty());
}

TEST_F(IndexStackTest, UnderflowReportsAndKeepsTheStackValid) {
    test_env::TempDir dir;
    ASSERT_NE(open_error_log("log"), nullptr);
    stack_push(6);
    EXPECT_EQ(stack_pop(), 6);
    stack_pop();
    close_error_log();
    // The entry at the frame base is the one taken last.
    EXPECT_EQ(test_env::read_file("log"),
              "> ERREUR de pile: ptr pile = -1\n> Dernier indice depile = 6\n>  Erreur de Pile .\n\a\a\n");
    EXPECT_EQ(stack_count(), 0);
    EXPECT_EQ(stack_frame_base(), 0);
    auto boxes = ui_script_messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "  Erreur de Pile .\n\a\a");
    EXPECT_EQ(boxes[0].caption, "Interface VANT");
    // A push and pop after the error show that the failed pop did not leave the count at -1.
    stack_push(3);
    EXPECT_EQ(stack_pop(), 3);
}

}  // namespace
