// The run's memory pool: first fit from a roving position over the free blocks in address
// order, tail-end carving, and coalescing release; system blocks of at least 60000 units.
//
// A block header is one unit of 8 bytes holding the block size in units (header included).
// The free blocks are indexed outside themselves, in a treap keyed by address whose nodes
// also carry the largest size of their subtree: the first fit from the rover, the wrap
// around and the neighbours of a released block are each found in O(log n) steps, however
// many holes the drawing leaves and whatever order they are released in. A free block
// needs two units (as when its link lived in its first payload word), so a carve that
// would leave a single unit hands out the whole block.
//
// Debug mode gives every pool block its own system allocation of exactly the bytes asked
// for, so that AddressSanitizer sees an overflow past a block and a use after pool_free.
// It is chosen while the pool holds nothing: PLANEX_POOL_DEBUG=1 or 0 in the environment,
// else the build's default (on in sanitizer builds), else off.
#include "support/pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"
#include "support/files.h"
#include "support/format.h"

#ifndef PLANEX_POOL_DEBUG_DEFAULT
#define PLANEX_POOL_DEBUG_DEFAULT 0
#endif

namespace {

const std::size_t UNIT = 8;
const std::size_t MIN_SYSTEM_UNITS = 60000;

struct Header {
    std::uint32_t size;  // units, header included
    std::uint32_t unused;
};
static_assert(sizeof(Header) == UNIT, "a pool header is one unit");

struct ChainNode {
    ChainNode *next;
    void *block;
    std::size_t units;
};

ChainNode *chain = nullptr;
unsigned long generation = 1;  // advanced whenever every block goes back

inline Header *header_of(void *p) { return static_cast<Header *>(p) - 1; }

// ---- the index of free blocks ----

// One free block. Index 0 is "no node".
struct Node {
    char *at;               // the block's first byte (its header)
    std::uint32_t size;     // units
    std::uint32_t largest;  // largest size in this subtree
    std::uint32_t left, right;
    std::uint32_t priority;
    std::uint32_t next_spare;  // link of unused nodes
};

Node *nodes = nullptr;
std::uint32_t node_capacity = 0;  // nodes allocated (node 0 included)
std::uint32_t node_used = 1;      // nodes ever handed out (node 0 included)
std::uint32_t spare = 0;          // released nodes, for reuse
std::uint32_t root = 0;
std::uint32_t free_count = 0;
std::uint32_t seed = 2463534242u;
// Where the next search starts: the first free block at or after this address. Null
// before the first allocation of a run (the search then starts at the lowest block).
char *rover = nullptr;
// The node of the block the last allocation was carved from, while the rover is its start:
// that block is then the first fit whenever it is large enough, with no search.
std::uint32_t rover_node = 0;
// Set while rover_node and the nodes above it may hold a largest size above that of their
// subtree: a carve from the rover's block changes the block's size only. A largest too high never
// changes which block a search finds, it only lets a search look into a subtree for nothing;
// the sizes are made true once, before the index is used in any other way, instead of a
// descent of the index at every carve.
bool rover_stale = false;

std::uint32_t next_priority() {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

inline void refresh(std::uint32_t t) {
    Node &n = nodes[t];
    std::uint32_t m = n.size;
    if (n.left && nodes[n.left].largest > m) m = nodes[n.left].largest;
    if (n.right && nodes[n.right].largest > m) m = nodes[n.right].largest;
    n.largest = m;
}

// A fresh node; 0 when no memory is left for the index.
std::uint32_t new_node(char *at, std::uint32_t size) {
    std::uint32_t t;
    if (spare) {
        t = spare;
        spare = nodes[t].next_spare;
    } else {
        if (node_used >= node_capacity) {
            std::uint32_t grown = node_capacity ? node_capacity * 2 : 1024;
            if (grown < node_capacity) return 0;
            Node *bigger = static_cast<Node *>(std::realloc(nodes, std::size_t(grown) * sizeof(Node)));
            if (!bigger) return 0;
            nodes = bigger;
            node_capacity = grown;
        }
        t = node_used++;
    }
    nodes[t] = Node{at, size, size, 0, 0, next_priority(), 0};
    return t;
}

void drop_node(std::uint32_t t) {
    nodes[t].next_spare = spare;
    spare = t;
}

// Splits t into the nodes below `at` (*lo) and those at or above it (*hi).
void split(std::uint32_t t, const char *at, std::uint32_t *lo, std::uint32_t *hi) {
    if (!t) {
        *lo = *hi = 0;
        return;
    }
    if (nodes[t].at < at) {
        split(nodes[t].right, at, &nodes[t].right, hi);
        *lo = t;
    } else {
        split(nodes[t].left, at, lo, &nodes[t].left);
        *hi = t;
    }
    refresh(t);
}

// Joins two treaps, every node of a below every node of b.
std::uint32_t join(std::uint32_t a, std::uint32_t b) {
    if (!a) return b;
    if (!b) return a;
    if (nodes[a].priority > nodes[b].priority) {
        nodes[a].right = join(nodes[a].right, b);
        refresh(a);
        return a;
    }
    nodes[b].left = join(a, nodes[b].left);
    refresh(b);
    return b;
}

// Inserts a fresh node: down to where its priority puts it, the subtree there split
// around it.
std::uint32_t insert_into(std::uint32_t t, std::uint32_t n) {
    if (!t) return n;
    if (nodes[n].priority > nodes[t].priority) {
        split(t, nodes[n].at, &nodes[n].left, &nodes[n].right);
        refresh(n);
        return n;
    }
    if (nodes[n].at < nodes[t].at) nodes[t].left = insert_into(nodes[t].left, n);
    else nodes[t].right = insert_into(nodes[t].right, n);
    if (nodes[n].size > nodes[t].largest) nodes[t].largest = nodes[n].size;
    return t;
}

void insert_node(std::uint32_t n) {
    root = insert_into(root, n);
    ++free_count;
}

const int MAX_DEPTH = 512;

// The nodes from the root down to the block at `at` (that one last); their count, or 0
// when it is not there or lies deeper than MAX_DEPTH.
int path_to(const char *at, std::uint32_t *path) {
    int depth = 0;
    for (std::uint32_t t = root; t && depth < MAX_DEPTH;) {
        path[depth++] = t;
        if (at == nodes[t].at) return depth;
        t = at < nodes[t].at ? nodes[t].left : nodes[t].right;
    }
    return 0;
}

void refresh_path(const std::uint32_t *path, int depth) {
    while (depth > 0) refresh(path[--depth]);
}

// As refresh_path, after a node's size went down: above the first node whose largest size
// stays the same nothing changes.
void refresh_path_down(const std::uint32_t *path, int depth) {
    while (depth > 0) {
        std::uint32_t t = path[--depth];
        std::uint32_t before = nodes[t].largest;
        refresh(t);
        if (nodes[t].largest == before) return;
    }
}

// The slow forms, for a tree deeper than MAX_DEPTH (which random priorities make
// vanishingly unlikely): recursion instead of a recorded path.
void erase_by_split(const char *at) {
    std::uint32_t lo, mid, hi;
    split(root, at, &lo, &mid);
    split(mid, at + 1, &mid, &hi);
    if (mid) {
        drop_node(mid);
        --free_count;
    }
    root = join(lo, hi);
}

void resize_by_recursion(std::uint32_t t, const char *at, std::uint32_t size) {
    if (!t) return;
    if (at < nodes[t].at) resize_by_recursion(nodes[t].left, at, size);
    else if (at > nodes[t].at) resize_by_recursion(nodes[t].right, at, size);
    else nodes[t].size = size;
    refresh(t);
}

// Takes the last node of a path from the root out of the index.
void erase_on_path(const std::uint32_t *path, int depth) {
    std::uint32_t t = path[depth - 1];
    std::uint32_t merged = join(nodes[t].left, nodes[t].right);
    if (depth == 1) {
        root = merged;
    } else {
        Node &parent = nodes[path[depth - 2]];
        if (parent.left == t) parent.left = merged;
        else parent.right = merged;
    }
    drop_node(t);
    --free_count;
    refresh_path(path, depth - 1);
}

// Takes the node of the block at `at` out of the index.
void erase_at(const char *at) {
    std::uint32_t path[MAX_DEPTH];
    int depth = path_to(at, path);
    if (depth == 0) return erase_by_split(at);
    erase_on_path(path, depth);
}

// A smaller size for the block at `at`.
void shrink_at(const char *at, std::uint32_t size) {
    std::uint32_t path[MAX_DEPTH];
    int depth = path_to(at, path);
    if (depth == 0) return resize_by_recursion(root, at, size);
    nodes[path[depth - 1]].size = size;
    refresh_path_down(path, depth);
}

// A larger size for the node t, whose block now starts at `at` (no other block lies
// between its old and new start, so its place in the order stays).
void grow_node(std::uint32_t t, char *at, std::uint32_t size) {
    nodes[t].at = at;
    nodes[t].size = size;
    for (std::uint32_t n = root; n;) {
        if (nodes[n].largest < size) nodes[n].largest = size;
        if (n == t) break;
        n = at < nodes[n].at ? nodes[n].left : nodes[n].right;
    }
}

// The first block at or after `from` with at least `units` units, or 0.
std::uint32_t first_fit(std::uint32_t t, const char *from, std::uint32_t units) {
    while (t) {
        if (nodes[t].largest < units) return 0;
        if (nodes[t].at < from) {
            t = nodes[t].right;
            continue;
        }
        if (std::uint32_t found = first_fit(nodes[t].left, from, units)) return found;
        if (nodes[t].size >= units) return t;
        t = nodes[t].right;
    }
    return 0;
}

// The sizes above the rover's node made true again (see rover_stale).
void settle_rover() {
    if (!rover_stale) return;
    rover_stale = false;
    if (rover_node && rover_node < node_used) shrink_at(nodes[rover_node].at, nodes[rover_node].size);
}

// Returns the block (header filled in) to the free blocks, merged with the free blocks it
// touches. The next search starts just after the block below it, as it always has.
void release_block(Header *h) {
    settle_rover();
    char *at = reinterpret_cast<char *>(h);
    std::size_t size = h->size;
    // The free blocks on either side, in one descent whose path leads to both of them (the
    // last node passed on the right and the last passed on the left).
    std::uint32_t path[MAX_DEPTH];
    int depth = 0, lo_depth = 0, hi_depth = 0;
    bool recorded = true;
    std::uint32_t lo = 0, hi = 0;
    for (std::uint32_t t = root; t; ++depth) {
        if (depth < MAX_DEPTH) path[depth] = t;
        else recorded = false;
        if (nodes[t].at < at) lo = t, lo_depth = depth + 1, t = nodes[t].right;
        else hi = t, hi_depth = depth + 1, t = nodes[t].left;
    }
    // A node grown in place: every node above it on the path may now hold the largest size.
    auto grow = [&](std::uint32_t n, int n_depth, char *n_at, std::uint32_t n_size) {
        if (!recorded) return grow_node(n, n_at, n_size);
        nodes[n].at = n_at;
        nodes[n].size = n_size;
        for (int i = 0; i < n_depth; ++i)
            if (nodes[path[i]].largest < n_size) nodes[path[i]].largest = n_size;
    };
    char *lo_at = lo ? nodes[lo].at : nullptr;
    bool with_lo = lo && lo_at + std::size_t(nodes[lo].size) * UNIT == at && nodes[lo].size + size <= UINT32_MAX;
    bool with_hi = hi && at + size * UNIT == nodes[hi].at && size + nodes[hi].size <= UINT32_MAX &&
                   (!with_lo || nodes[lo].size + size + nodes[hi].size <= UINT32_MAX);
    if (with_lo && with_hi) {
        const char *hi_at = nodes[hi].at;
        grow(lo, lo_depth, lo_at, static_cast<std::uint32_t>(nodes[lo].size + size + nodes[hi].size));
        if (recorded) erase_on_path(path, hi_depth);
        else erase_at(hi_at);
    } else if (with_lo) {
        grow(lo, lo_depth, lo_at, static_cast<std::uint32_t>(nodes[lo].size + size));
    } else if (with_hi) {
        h->size = static_cast<std::uint32_t>(size + nodes[hi].size);
        grow(hi, hi_depth, at, h->size);
    } else {
        std::uint32_t n = new_node(at, static_cast<std::uint32_t>(size));
        // Without room for the index the block stays out of use until the end of the run.
        if (!n) return;
        insert_node(n);
    }
    rover = lo_at ? lo_at + 1 : nullptr;
    rover_node = 0;
}

// ---- releases waiting to be indexed ----
//
// A block given back is first noted here, as a run of touching blocks when it touches the
// run noted last (a drawing's records go back in creation order, next to each other). The
// runs go into the index together, in address order and merged where they touch, before
// the pool is used in any other way: the free blocks and the next search's start are then
// the same as had each block gone into the index at once, and a drawing's release costs a
// few descents of the index instead of one or more per block.

struct Run {
    char *lo, *hi;  // [lo, hi)
};
// The runs a released block is compared with: the last few noted, as a drawing's records
// go back in creation order but the pieces of one record in an order of their own.
const std::size_t RUN_WINDOW = 4;
const std::size_t RUN_MOST = std::size_t(UINT32_MAX) * UNIT;  // bytes a block can hold
Run *runs = nullptr;
std::size_t run_count = 0, run_capacity = 0;
// The last block given back: the next search starts from where its release left it.
char *last_released = nullptr;

// The free block holding `at`, or 0.
std::uint32_t block_holding(const char *at) {
    std::uint32_t found = 0;
    for (std::uint32_t t = root; t;) {
        if (nodes[t].at <= at) found = t, t = nodes[t].right;
        else t = nodes[t].left;
    }
    if (found && at < nodes[found].at + std::size_t(nodes[found].size) * UNIT) return found;
    return 0;
}

// The free block just below the one starting at `at`, or 0.
std::uint32_t block_below(const char *at) {
    std::uint32_t found = 0;
    for (std::uint32_t t = root; t;) {
        if (nodes[t].at < at) found = t, t = nodes[t].right;
        else t = nodes[t].left;
    }
    return found;
}

void index_runs() {
    if (run_count == 0) return;
    // Already in address order, or in the reverse order, most of the time.
    bool up = true, down = true;
    for (std::size_t i = 1; i < run_count && (up || down); ++i) {
        if (runs[i].lo < runs[i - 1].lo) up = false;
        else down = false;
    }
    if (down && !up) {
        for (std::size_t i = 0, j = run_count - 1; i < j; ++i, --j) std::swap(runs[i], runs[j]);
    } else if (!up) {
        std::sort(runs, runs + run_count, [](const Run &a, const Run &b) { return a.lo < b.lo; });
    }
    std::size_t i = 0;
    while (i < run_count) {
        char *lo = runs[i].lo, *hi = runs[i].hi;
        for (++i; i < run_count && runs[i].lo == hi && std::size_t(runs[i].hi - lo) <= RUN_MOST; ++i) hi = runs[i].hi;
        Header *h = reinterpret_cast<Header *>(lo);
        h->size = static_cast<std::uint32_t>((hi - lo) / UNIT);
        release_block(h);
    }
    run_count = 0;
    // The start of the next search, as the last release set it: just after the free block
    // below that block, which is the block now holding it when the two merged.
    std::uint32_t holder = block_holding(last_released);
    std::uint32_t below = 0;
    if (holder && nodes[holder].at < last_released) below = holder;
    else if (holder) below = block_below(nodes[holder].at);
    rover = below ? nodes[below].at + 1 : nullptr;
    rover_node = 0;
}


// Run j grew: a run of the window it now touches joins it.
void join_touching(std::size_t j) {
    std::size_t first = run_count > RUN_WINDOW ? run_count - RUN_WINDOW : 0;
    for (std::size_t k = first; k < run_count; ++k) {
        if (k == j) continue;
        Run &a = runs[j], &b = runs[k];
        bool touches = b.hi == a.lo || a.hi == b.lo;
        if (!touches || std::size_t((a.hi > b.hi ? a.hi : b.hi) - (a.lo < b.lo ? a.lo : b.lo)) > RUN_MOST) continue;
        if (b.lo < a.lo) a.lo = b.lo;
        if (b.hi > a.hi) a.hi = b.hi;
        runs[k] = runs[--run_count];
        return;
    }
}

void note_release(Header *h) {
    char *at = reinterpret_cast<char *>(h);
    char *end = at + std::size_t(h->size) * UNIT;
    last_released = at;
    std::size_t first = run_count > RUN_WINDOW ? run_count - RUN_WINDOW : 0;
    for (std::size_t j = run_count; j-- > first;) {
        Run &r = runs[j];
        if (end == r.lo && std::size_t(r.hi - at) <= RUN_MOST) {
            r.lo = at;
            return join_touching(j);
        }
        if (r.hi == at && std::size_t(end - r.lo) <= RUN_MOST) {
            r.hi = end;
            return join_touching(j);
        }
    }
    if (run_count == run_capacity) {
        std::size_t grown = run_capacity ? run_capacity * 2 : 4096;
        Run *bigger = static_cast<Run *>(std::realloc(runs, grown * sizeof(Run)));
        if (!bigger) {
            // No room to note it: what is noted goes into the index, then this block.
            index_runs();
            release_block(h);
            return;
        }
        runs = bigger;
        run_capacity = grown;
    }
    runs[run_count++] = Run{at, end};
}

void forget_runs() {
    run_count = 0;
    last_released = nullptr;
    std::free(runs);
    runs = nullptr;
    run_capacity = 0;
}

// Gets a system block of at least `units` units and releases it into the free blocks.
Header *grow(std::size_t units) {
    if (units < MIN_SYSTEM_UNITS) units = MIN_SYSTEM_UNITS;
    if (units > UINT32_MAX) return nullptr;
    void *block = system_block_alloc(units * UNIT);
    if (!block) return nullptr;
    ChainNode *node = static_cast<ChainNode *>(system_block_alloc(sizeof(ChainNode)));
    if (!node) {
        system_block_free(block);
        return nullptr;
    }
    node->block = block;
    node->units = units;
    node->next = chain;
    chain = node;
    Header *h = static_cast<Header *>(block);
    h->size = static_cast<std::uint32_t>(units);
    release_block(h);
    return h;
}

// ---- debug mode: one system allocation per block ----

struct DebugBlock {
    DebugBlock *prev, *next;
    std::size_t bytes;  // as asked for
    Header h;           // right before the caller's bytes
};
static_assert(sizeof(DebugBlock) % 16 == 0, "the caller's bytes stay 16-byte aligned");

DebugBlock debug_list = {&debug_list, &debug_list, 0, {0, 0}};
int debug_blocks = 0;
std::size_t debug_units = 0;
int debug_mode = -1;  // -1 until first decided

bool debugging() {
    if (debug_mode < 0) {
        const char *env = std::getenv("PLANEX_POOL_DEBUG");
        debug_mode = env && env[0] ? (env[0] == '1') : PLANEX_POOL_DEBUG_DEFAULT;
    }
    return debug_mode == 1;
}

inline DebugBlock *debug_of(void *p) {
    return reinterpret_cast<DebugBlock *>(static_cast<char *>(p) - sizeof(DebugBlock));
}

void *debug_alloc(std::size_t size, std::size_t units) {
    DebugBlock *b = static_cast<DebugBlock *>(system_block_alloc(sizeof(DebugBlock) + size));
    if (!b) return nullptr;
    b->bytes = size;
    b->h.size = static_cast<std::uint32_t>(units);
    b->next = debug_list.next;
    b->prev = &debug_list;
    debug_list.next->prev = b;
    debug_list.next = b;
    ++debug_blocks;
    debug_units += units;
    return b + 1;
}

void debug_free(void *p) {
    DebugBlock *b = debug_of(p);
    b->prev->next = b->next;
    b->next->prev = b->prev;
    --debug_blocks;
    debug_units -= b->h.size;
    system_block_free(b);
}

bool pool_empty() { return !chain && debug_blocks == 0; }

// ---- quick lists ----
//
// While they are on, a small block given back is kept on a list of blocks of its size, and
// the next block of that size is taken from there: a record made and given back element
// after element costs two pointer moves, and the same few blocks serve every element. The
// lists are bounded and go back to the free blocks when they are turned off and before the
// pool is inspected.

const std::uint32_t QUICK_MOST_UNITS = 64;  // blocks of up to 504 bytes
const int QUICK_DEPTH = 256;                // blocks kept per size
struct QuickLink {
    QuickLink *next;
};
QuickLink *quick[QUICK_MOST_UNITS + 1];
int quick_count[QUICK_MOST_UNITS + 1];
bool quick_on = false;

void quick_flush() {
    for (std::uint32_t u = 0; u <= QUICK_MOST_UNITS; ++u) {
        while (QuickLink *l = quick[u]) {
            quick[u] = l->next;
            note_release(header_of(l));
        }
        quick_count[u] = 0;
    }
}

void quick_forget() {
    for (std::uint32_t u = 0; u <= QUICK_MOST_UNITS; ++u) {
        quick[u] = nullptr;
        quick_count[u] = 0;
    }
}

}  // namespace

void pool_quick_lists(int on) {
    if (!on) quick_flush();
    quick_on = on != 0 && !debugging();
}

int pool_set_debug_mode(int on) {
    if (!pool_empty()) return 0;
    debug_mode = on ? 1 : 0;
    return 1;
}

int pool_debug_mode() { return debugging() ? 1 : 0; }

unsigned long pool_generation() { return generation; }

int pool_reset() {
    if (!pool_empty()) return 0;
    run_count = 0;
    last_released = nullptr;
    rover = nullptr;
    rover_node = 0;
    rover_stale = false;
    root = 0;
    free_count = 0;
    spare = 0;
    node_used = 1;
    return 1;
}

void *pool_alloc(std::size_t size) {
    if (size == 0) return nullptr;
    if (size > (std::size_t(UINT32_MAX) - 2) * UNIT) return nullptr;
    std::size_t units = (size + 7) / 8 + 1;
    if (units < 2) units = 2;
    if (debugging()) return debug_alloc(size, units);
    if (quick_on && units <= QUICK_MOST_UNITS && quick[units]) {
        QuickLink *l = quick[units];
        quick[units] = l->next;
        --quick_count[units];
        return l;
    }
    if (run_count) index_runs();
    std::uint32_t u = static_cast<std::uint32_t>(units);
    std::uint32_t t = 0;
    if (rover_node && rover_node < node_used && nodes[rover_node].at == rover && nodes[rover_node].size >= u)
        t = rover_node;
    else
        settle_rover();
    const bool again = t != 0;  // carved from the rover's block once more
    for (int attempt = 0; !t; ++attempt) {
        t = first_fit(root, rover, u);
        if (!t && rover) t = first_fit(root, nullptr, u);  // wrapped around
        // A new system block (it may have merged with a free neighbour), then once more.
        if (!t && (attempt > 0 || !grow(units))) return nullptr;
    }
    char *at = nodes[t].at;
    std::uint32_t have = nodes[t].size;
    Header *taken;
    rover_node = 0;
    if (have - u < 2) {
        // Exact fit (or a single unit left, too small to stay free). Taking the node out
        // recomputes every size above it.
        erase_at(at);
        rover_stale = false;
        taken = reinterpret_cast<Header *>(at);
        taken->size = have;
        taken->unused = 0;
    } else {
        if (again) {
            nodes[t].size = have - u;
            rover_stale = true;
        } else {
            shrink_at(at, have - u);
        }
        rover_node = t;
        reinterpret_cast<Header *>(at)->size = have - u;
        taken = reinterpret_cast<Header *>(at + std::size_t(have - u) * UNIT);
        taken->size = u;
        taken->unused = 0;
    }
    rover = at;
    return taken + 1;
}

void *st_malloc(std::size_t size) {
    void *p = pool_alloc(size);
    if (!p) st_fprintf(error_log(), "> st_malloc : impossible d'allouer de la memoire\n");
    return p;
}

void *pool_resize(void *block, std::size_t size) {
    void *fresh = pool_alloc(size);
    if (!fresh) return nullptr;
    std::size_t old_usable = debugging() ? debug_of(block)->bytes : std::size_t(header_of(block)->size) * UNIT - UNIT;
    std::memcpy(fresh, block, old_usable < size ? old_usable : size);
    pool_free(block);
    return fresh;
}

void *st_realloc(void *block, std::size_t size) {
    void *p = pool_resize(block, size);
    if (!p) st_fprintf(error_log(), "> st_realloc : impossible d'allouer de la memoire\n");
    return p;
}

void pool_free(void *block) {
    if (!block) return;
    if (debugging()) {
        debug_free(block);
        return;
    }
    Header *h = header_of(block);
    if (quick_on && h->size <= QUICK_MOST_UNITS && quick_count[h->size] < QUICK_DEPTH) {
        QuickLink *l = static_cast<QuickLink *>(block);
        l->next = quick[h->size];
        quick[h->size] = l;
        ++quick_count[h->size];
        return;
    }
    note_release(h);
}

void pool_release_all() {
    while (chain) {
        ChainNode *n = chain;
        chain = n->next;
        system_block_free(n->block);
        system_block_free(n);
    }
    while (debug_list.next != &debug_list) debug_free(debug_list.next + 1);
    ++generation;
    quick_forget();
    forget_runs();
    // The index goes back too: a loaded module keeps nothing of a finished run.
    std::free(nodes);
    nodes = nullptr;
    node_capacity = 0;
    pool_reset();
}

PoolStats pool_stats() {
    PoolStats s{0, 0, 0, 0, true};
    if (debugging()) {
        // Each block is its own system block; none is free.
        s.system_blocks = debug_blocks;
        s.system_units = debug_units;
        int seen = 0;
        for (DebugBlock *b = debug_list.next; b != &debug_list && seen <= debug_blocks; b = b->next) ++seen;
        s.consistent = seen == debug_blocks;
        return s;
    }
    quick_flush();
    if (run_count) index_runs();
    settle_rover();
    for (ChainNode *n = chain; n; n = n->next) {
        ++s.system_blocks;
        s.system_units += n->units;
    }
    // In address order the free blocks never overlap and never touch (touching blocks are
    // merged on release), and each node's largest size is that of its subtree.
    const char *last_end = nullptr;
    std::uint32_t stack[256];
    int depth = 0;
    std::uint32_t t = root;
    std::uint32_t visited = 0;
    while ((t || depth > 0) && visited <= free_count) {
        while (t) {
            if (depth == 256) return s.consistent = false, s;
            stack[depth++] = t;
            t = nodes[t].left;
        }
        t = stack[--depth];
        const Node &n = nodes[t];
        std::uint32_t m = n.size;
        if (n.left && nodes[n.left].largest > m) m = nodes[n.left].largest;
        if (n.right && nodes[n.right].largest > m) m = nodes[n.right].largest;
        if (m != n.largest || n.size < 2) s.consistent = false;
        if (last_end && n.at <= last_end) s.consistent = false;
        last_end = n.at + std::size_t(n.size) * UNIT;
        ++s.free_blocks;
        s.free_units += n.size;
        ++visited;
        t = n.right;
    }
    if (visited != free_count) s.consistent = false;
    return s;
}

std::size_t pool_block_units(const void *block) {
    return static_cast<const Header *>(block)[-1].size;
}
