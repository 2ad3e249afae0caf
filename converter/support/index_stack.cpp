// The index stack: integers in frames, each frame a queue taken from its oldest entry.
//
// Entries are not moved down on every pop: each frame keeps the physical position of its
// oldest live entry, and the storage is compacted only when it fills up, so a frame of n
// entries costs O(n) to empty rather than O(n^2). What callers see (count, frame base, the
// value popped, the top) is the same as if the entries moved down one by one.
#include "support/index_stack.h"

#include <climits>
#include <cstring>

#include "support/errors.h"
#include "support/files.h"
#include "support/format.h"
#include "support/pool.h"

namespace {

struct Frame {
    int start;  // physical index of the frame's first slot (its saved base sits just before)
    int head;   // physical index of its oldest live entry
};

// The whole state of the stack: set up by stack_init, emptied by stack_reset, freed by
// stack_release.
struct IndexStack {
    int *data;
    int physical_capacity;
    int physical_end;  // one past the newest entry
    Frame *frames;
    int frame_capacity;
    int depth;  // frames[depth] is the current frame

    int count;     // logical count of integers held
    int base;      // logical index of the current frame's first entry
    int capacity;  // logical capacity: 20, grown by 20
};

IndexStack st = {};

void clear_state() {
    st.count = 0;
    st.base = 0;
    st.depth = 0;
    st.physical_end = 0;
    if (st.frames) st.frames[0] = Frame{0, 0};
}

// Moves every frame's live entries down over the slots already taken.
void compact() {
    int dst = 0;
    for (int f = 0; f <= st.depth; ++f) {
        int src = st.frames[f].head;
        int end = f < st.depth ? st.frames[f + 1].start : st.physical_end;
        int n = end - src;
        if (dst != src && n > 0) std::memmove(st.data + dst, st.data + src, sizeof(int) * std::size_t(n));
        st.frames[f].start = st.frames[f].head = dst;
        dst += n;
    }
    st.physical_end = dst;
}

bool ensure_room() {
    if (st.physical_end < st.physical_capacity) return true;
    if (st.physical_end - st.count >= st.physical_capacity / 2) compact();
    if (st.physical_end < st.physical_capacity) return true;
    if (st.physical_capacity > INT_MAX / 2) return false;  // counts are ints
    int grown = st.physical_capacity < 20 ? 20 : st.physical_capacity * 2;
    int *fresh = static_cast<int *>(st.data ? st_realloc(st.data, sizeof(int) * std::size_t(grown))
                                         : st_malloc(sizeof(int) * std::size_t(grown)));
    if (!fresh) return false;
    st.data = fresh;
    st.physical_capacity = grown;
    return true;
}

bool ensure_frame_room() {
    if (st.depth + 1 < st.frame_capacity) return true;
    if (st.frame_capacity > INT_MAX / 2) return false;
    int grown = st.frame_capacity < 8 ? 8 : st.frame_capacity * 2;
    Frame *fresh = static_cast<Frame *>(st.frames ? st_realloc(st.frames, sizeof(Frame) * std::size_t(grown))
                                               : st_malloc(sizeof(Frame) * std::size_t(grown)));
    if (!fresh) return false;
    st.frames = fresh;
    st.frame_capacity = grown;
    return true;
}

void underflow() {
    int at_base = 0;
    if (st.data && st.frames[st.depth].head < st.physical_capacity) at_base = st.data[st.frames[st.depth].head];
    st_fprintf(error_log(), "> ERREUR de pile: ptr pile = -1\n");
    st_fprintf(error_log(), "> Dernier indice depile = %ld\n", at_base);
    report_error(2);
}

}  // namespace

void stack_init() {
    st.data = static_cast<int *>(st_malloc(80));
    st.physical_capacity = st.data ? 20 : 0;
    st.frames = static_cast<Frame *>(st_malloc(sizeof(Frame) * 8));
    st.frame_capacity = st.frames ? 8 : 0;
    st.capacity = 20;
    clear_state();
}

void stack_reset() { clear_state(); }

int stack_push(int value) {
    if (!st.frames && !ensure_frame_room()) return st.count;
    if (st.count == st.capacity) st.capacity += 20;
    if (!ensure_room()) return st.count;
    st.data[st.physical_end++] = value;
    return ++st.count;
}

void stack_open_frame() {
    if (!ensure_frame_room()) return;
    int before = st.count;
    stack_push(st.base);
    if (st.count == before) return;  // could not store the saved base
    st.base = st.count;
    ++st.depth;
    st.frames[st.depth] = Frame{st.physical_end, st.physical_end};
}

int stack_pop() {
    if (st.count == 0 || !st.frames || st.frames[st.depth].head >= st.physical_end) {
        // Nothing to take in the current frame.
        underflow();
        return 0;
    }
    Frame &f = st.frames[st.depth];
    int value = st.data[f.head++];
    --st.count;
    if (st.count == 0) {
        clear_state();
    } else if (st.count == st.base) {
        // The frame is empty: it closes and the saved base comes back.
        int saved_at = f.start - 1;
        st.base = st.data[saved_at];
        st.physical_end = saved_at;
        --st.depth;
        --st.count;
        if (st.count == 0) clear_state();
    }
    return value;
}

int stack_top() {
    if (st.count == 0 || !st.data || st.physical_end == 0) return 0;
    return st.data[st.physical_end - 1];
}

void stack_release() {
    pool_free(st.data);
    pool_free(st.frames);
    st = IndexStack{};
}

int stack_count() { return st.count; }
int stack_frame_base() { return st.base; }
int stack_capacity() { return st.capacity; }
