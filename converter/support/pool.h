// The run's memory pool: first-fit allocation from a roving position over the free blocks in
// address order (indexed, so no step walks the holes one by one), carved from system blocks
// of at least 60000 units of 8 bytes that go back to the system in one sweep at the end of
// the run.
#pragma once
#include <cstddef>

// If no system block is held, clears the rover and the chain and returns 1; else returns 0.
int pool_reset();
// A block of at least `size` bytes, or null (size 0, or the system refused memory). Silent.
void *pool_alloc(std::size_t size);
// As pool_alloc; on failure writes "> st_malloc : impossible d'allouer de la memoire\n".
void *st_malloc(std::size_t size);
// A new block of `size` bytes holding the old one's bytes (as many as fit); the old block is
// released. Null on failure, the old block then untouched. `block` must not be null.
void *pool_resize(void *block, std::size_t size);
// As pool_resize; on failure writes "> st_realloc : impossible d'allouer de la memoire\n".
void *st_realloc(void *block, std::size_t size);
// Returns a block to the free list; null is ignored.
void pool_free(void *block);
// Quick lists on or off. While on, blocks of up to 504 bytes given back are kept by size
// (a bounded number of each) and handed out again first, for the records a translation
// makes and gives back element after element; turning them off gives the kept blocks back.
// They never change what a block holds or how large it is, only which free block serves an
// allocation. Off by default, and in debug mode.
void pool_quick_lists(int on);
// Frees every system block and chain node; every pool pointer becomes invalid.
void pool_release_all();
// Debug mode: each block is a system allocation of its own (no carving, no free blocks), so
// that a memory checker sees overflows between blocks and uses after pool_free. Changes
// only while the pool holds nothing: returns 1 when the mode is set, 0 when refused.
int pool_set_debug_mode(int on);
// 1 in debug mode (PLANEX_POOL_DEBUG=1, or the build's default), else 0.
int pool_debug_mode();
// A number that changes at every pool_release_all: a block remembered with the generation
// it was taken in is still valid while the generation is the same.
unsigned long pool_generation();

// Typed helpers for the records of the converter (plain structs).
template <class T>
inline T *pool_new_array(std::size_t count) {
    return count ? static_cast<T *>(st_malloc(count * sizeof(T))) : nullptr;
}

// ---- inspection, for tests and benchmarks ----
struct PoolStats {
    int system_blocks;           // system blocks held (debug mode: blocks in use)
    std::size_t system_units;    // units in all system blocks
    int free_blocks;             // blocks in the free list (the base header excluded)
    std::size_t free_units;      // units in the free list
    bool consistent;             // the free list is circular, address-ordered and non-overlapping
};
PoolStats pool_stats();
// The size in units (header included) of a block handed out by the pool.
std::size_t pool_block_units(const void *block);
