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

int *data = nullptr;
int physical_capacity = 0;
int physical_end = 0;  // one past the newest entry
Frame *frames = nullptr;
int frame_capacity = 0;
int depth = 0;  // frames[depth] is the current frame

int count = 0;     // logical count of integers held
int base = 0;      // logical index of the current frame's first entry
int capacity = 0;  // logical capacity: 20, grown by 20

void clear_state() {
    count = 0;
    base = 0;
    depth = 0;
    physical_end = 0;
    if (frames) frames[0] = Frame{0, 0};
}

// Moves every frame's live entries down over the slots already taken.
void compact() {
    int dst = 0;
    for (int f = 0; f <= depth; ++f) {
        int src = frames[f].head;
        int end = f < depth ? frames[f + 1].start : physical_end;
        int n = end - src;
        if (dst != src && n > 0) std::memmove(data + dst, data + src, sizeof(int) * std::size_t(n));
        frames[f].start = frames[f].head = dst;
        dst += n;
    }
    physical_end = dst;
}

bool ensure_room() {
    if (physical_end < physical_capacity) return true;
    if (physical_end - count >= physical_capacity / 2) compact();
    if (physical_end < physical_capacity) return true;
    if (physical_capacity > INT_MAX / 2) return false;  // counts are ints
    int grown = physical_capacity < 20 ? 20 : physical_capacity * 2;
    int *fresh = static_cast<int *>(data ? st_realloc(data, sizeof(int) * std::size_t(grown))
                                         : st_malloc(sizeof(int) * std::size_t(grown)));
    if (!fresh) return false;
    data = fresh;
    physical_capacity = grown;
    return true;
}

bool ensure_frame_room() {
    if (depth + 1 < frame_capacity) return true;
    if (frame_capacity > INT_MAX / 2) return false;
    int grown = frame_capacity < 8 ? 8 : frame_capacity * 2;
    Frame *fresh = static_cast<Frame *>(frames ? st_realloc(frames, sizeof(Frame) * std::size_t(grown))
                                               : st_malloc(sizeof(Frame) * std::size_t(grown)));
    if (!fresh) return false;
    frames = fresh;
    frame_capacity = grown;
    return true;
}

void underflow() {
    int at_base = 0;
    if (data && frames[depth].head < physical_capacity) at_base = data[frames[depth].head];
    st_fprintf(error_log(), "> ERREUR de pile: ptr pile = -1\n");
    st_fprintf(error_log(), "> Dernier indice depile = %ld\n", at_base);
    report_error(2);
}

}  // namespace

void stack_init() {
    data = static_cast<int *>(st_malloc(80));
    physical_capacity = data ? 20 : 0;
    frames = static_cast<Frame *>(st_malloc(sizeof(Frame) * 8));
    frame_capacity = frames ? 8 : 0;
    capacity = 20;
    clear_state();
}

void stack_reset() { clear_state(); }

int stack_push(int value) {
    if (!frames && !ensure_frame_room()) return count;
    if (count == capacity) capacity += 20;
    if (!ensure_room()) return count;
    data[physical_end++] = value;
    return ++count;
}

void stack_open_frame() {
    if (!ensure_frame_room()) return;
    int before = count;
    stack_push(base);
    if (count == before) return;  // could not store the saved base
    base = count;
    ++depth;
    frames[depth] = Frame{physical_end, physical_end};
}

int stack_pop() {
    if (count == 0 || !frames || frames[depth].head >= physical_end) {
        // Nothing to take in the current frame.
        underflow();
        return 0;
    }
    Frame &f = frames[depth];
    int value = data[f.head++];
    --count;
    if (count == 0) {
        clear_state();
    } else if (count == base) {
        // The frame is empty: it closes and the saved base comes back.
        int saved_at = f.start - 1;
        base = data[saved_at];
        physical_end = saved_at;
        --depth;
        --count;
        if (count == 0) clear_state();
    }
    return value;
}

int stack_top() {
    if (count == 0 || !data || physical_end == 0) return 0;
    return data[physical_end - 1];
}

void stack_release() {
    pool_free(data);
    pool_free(frames);
    data = nullptr;
    frames = nullptr;
    physical_capacity = frame_capacity = 0;
    capacity = 0;
    count = base = depth = physical_end = 0;
}

int stack_count() { return count; }
int stack_frame_base() { return base; }
int stack_capacity() { return capacity; }
