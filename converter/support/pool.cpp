// The run's memory pool: first fit from a roving position in a circular, address-ordered
// free list, tail-end carving, and coalescing release; system blocks of at least 60000 units.
//
// A block header is one unit of 8 bytes holding the block size in units (header included).
// On this 64-bit platform a free-list link does not fit beside the size in the header, so a
// free block keeps its link in the first word after the header: a free block therefore
// needs two units, and a carve that would leave a single unit hands out the whole block.
#include "support/pool.h"

#include <cstdint>
#include <cstring>

#include "platform/memory.h"
#include "support/files.h"
#include "support/format.h"

namespace {

const std::size_t UNIT = 8;
const std::size_t MIN_SYSTEM_UNITS = 60000;

struct Header {
    std::uint32_t size;  // units, header included
    std::uint32_t unused;
};
static_assert(sizeof(Header) == UNIT, "a pool header is one unit");

struct FreeBlock {
    Header h;
    FreeBlock *next;  // lives in the first payload word; only while the block is free
};

struct ChainNode {
    ChainNode *next;
    void *block;
    std::size_t units;
};

FreeBlock base = {{0, 0}, &base};
FreeBlock *rover = nullptr;
ChainNode *chain = nullptr;

inline Header *header_of(void *p) { return static_cast<Header *>(p) - 1; }
inline char *end_of(FreeBlock *b) { return reinterpret_cast<char *>(b) + std::size_t(b->h.size) * UNIT; }

// Links a block (header filled in) into the free list, merging with its neighbours.
void release_block(FreeBlock *bp) {
    if (!rover) {
        base.next = &base;
        rover = &base;
    }
    FreeBlock *q = rover;
    while (!(bp > q && bp < q->next)) {
        if (q >= q->next && (bp > q || bp < q->next)) break;  // at the wrap-around point
        q = q->next;
    }
    if (reinterpret_cast<char *>(bp) + std::size_t(bp->h.size) * UNIT == reinterpret_cast<char *>(q->next) &&
        q->next != &base) {
        bp->h.size += q->next->h.size;
        bp->next = q->next->next;
    } else {
        bp->next = q->next;
    }
    if (q != &base && end_of(q) == reinterpret_cast<char *>(bp)) {
        q->h.size += bp->h.size;
        q->next = bp->next;
    } else {
        q->next = bp;
    }
    rover = q;
}

// Gets a system block of at least `units` units and releases it into the free list.
bool grow(std::size_t units) {
    if (units < MIN_SYSTEM_UNITS) units = MIN_SYSTEM_UNITS;
    if (units > UINT32_MAX) return false;
    void *block = system_block_alloc(units * UNIT);
    if (!block) return false;
    ChainNode *node = static_cast<ChainNode *>(system_block_alloc(sizeof(ChainNode)));
    if (!node) {
        system_block_free(block);
        return false;
    }
    node->block = block;
    node->units = units;
    node->next = chain;
    chain = node;
    FreeBlock *b = static_cast<FreeBlock *>(block);
    b->h.size = static_cast<std::uint32_t>(units);
    release_block(b);
    return true;
}

}  // namespace

int pool_reset() {
    if (chain) return 0;
    rover = nullptr;
    base.next = &base;
    base.h.size = 0;
    return 1;
}

void *pool_alloc(std::size_t size) {
    if (size == 0) return nullptr;
    if (size > (std::size_t(UINT32_MAX) - 2) * UNIT) return nullptr;
    std::size_t units = (size + 7) / 8 + 1;
    if (units < 2) units = 2;
    if (!rover) {
        base.next = &base;
        rover = &base;
    }
    FreeBlock *prev = rover;
    for (FreeBlock *p = prev->next;; prev = p, p = p->next) {
        if (p->h.size >= units) {
            Header *taken;
            if (p->h.size - units < 2) {
                // Exact fit (or a single unit left, too small to stay on the list).
                prev->next = p->next;
                p->next = nullptr;  // the link word was never the caller's data
                taken = &p->h;
            } else {
                p->h.size -= static_cast<std::uint32_t>(units);
                taken = reinterpret_cast<Header *>(end_of(p));
                taken->size = static_cast<std::uint32_t>(units);
                taken->unused = 0;
            }
            rover = prev;
            return taken + 1;
        }
        if (p == rover) {
            if (!grow(units)) return nullptr;
            p = rover;  // the new block went in after the rover's new position
        }
    }
}

void *st_malloc(std::size_t size) {
    void *p = pool_alloc(size);
    if (!p) st_fprintf(error_log(), "> st_malloc : impossible d'allouer de la memoire\n");
    return p;
}

void *pool_resize(void *block, std::size_t size) {
    void *fresh = pool_alloc(size);
    if (!fresh) return nullptr;
    std::size_t old_usable = std::size_t(header_of(block)->size) * UNIT - UNIT;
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
    release_block(reinterpret_cast<FreeBlock *>(header_of(block)));
}

void pool_release_all() {
    while (chain) {
        ChainNode *n = chain;
        chain = n->next;
        system_block_free(n->block);
        system_block_free(n);
    }
    rover = nullptr;
    base.next = &base;
}

PoolStats pool_stats() {
    PoolStats s{0, 0, 0, 0, true};
    for (ChainNode *n = chain; n; n = n->next) {
        ++s.system_blocks;
        s.system_units += n->units;
    }
    if (!rover) return s;
    // A circular address-ordered list descends once, at its wrap-around point; neighbours
    // never overlap and never touch (touching blocks are merged on release).
    int descents = 0;
    FreeBlock *last = &base;
    FreeBlock *p = base.next;
    std::size_t guard = 0;
    for (;;) {
        if (p < last) ++descents;
        if (p != &base && last != &base && p > last && end_of(last) >= reinterpret_cast<char *>(p))
            s.consistent = false;
        if (p == &base) break;
        ++s.free_blocks;
        s.free_units += p->h.size;
        last = p;
        p = p->next;
        if (++guard > (std::size_t(1) << 32)) {
            s.consistent = false;
            break;
        }
    }
    if (descents > 1) s.consistent = false;
    return s;
}

std::size_t pool_block_units(const void *block) {
    return static_cast<const Header *>(block)[-1].size;
}
