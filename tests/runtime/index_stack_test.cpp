// The index stack: frames as queues, growth, underflow.
#include <gtest/gtest.h>

#include "platform/ui.h"
#include "support/index_stack.h"
#include "support/pool.h"

namespace {

// Exercises a stack of integers whose pops take the oldest entry of the current frame, while
// stack_top shows the newest. Opening a frame stores the previous base in a slot of its own, which
// counts as an entry until the frame is emptied. The stack is shared state behind free functions,
// so it is set up after the pool is reset and released before the pool is.
class IndexStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool_release_all();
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
    // Four entries: 5, the saved base, 7 and 8. The frame's own entries therefore start at index
    // 2.
    EXPECT_EQ(stack_count(), 4);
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
    // The nested frame has closed itself, so 9 queues behind the 2 still waiting in the outer one.
    stack_push(9);
    EXPECT_EQ(stack_pop(), 2);
    EXPECT_EQ(stack_pop(), 9);
    EXPECT_EQ(stack_count(), 0);
}

TEST_F(IndexStackTest, GrowthKeepsEarlierEntries) {
    for (int i = 0; i < 20; ++i) stack_push(100 + i);
    EXPECT_EQ(stack_capacity(), 20);
    // The push returns the new count, 21, and this first entry beyond 20 raises the capacity to
    // 40.
    EXPECT_EQ(stack_push(120), 21);
    EXPECT_EQ(stack_capacity(), 40);
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(stack_pop(), 100 + i);
}

TEST_F(IndexStackTest, LargeFrameDrainsInOrder) {
    // 200000 entries in one frame, taken oldest first.
    stack_push(-1);
    stack_open_frame();
    for (int i = 0; i < 200000; ++i) stack_push(i);
    // Moving the remaining entries on each pop would cost about 20 billion moves here.
    for (int i = 0; i < 200000; ++i) ASSERT_EQ(stack_pop(), i);
    EXPECT_EQ(stack_pop(), -1);
}

TEST_F(IndexStackTest, UnderflowReportsAndKeepsTheStackValid) {
    // The value returned on underflow is not checked, only the single box and a stack that still
    // works.
    stack_pop();
    EXPECT_EQ(stack_count(), 0);
    EXPECT_EQ(stack_frame_base(), 0);
    auto boxes = ui_script_messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "  Erreur de Pile .\n\a\a");
    EXPECT_EQ(boxes[0].caption, "Interface VANT");
    stack_push(3);
    EXPECT_EQ(stack_pop(), 3);
}

}  // namespace
