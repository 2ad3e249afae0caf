// System memory blocks for the converter's pool: zero-filled on allocation, freed by address.
#pragma once
#include <cstddef>

extern "C" {
// Returns a zero-filled block of `bytes` bytes, or null when the system refuses it.
void *system_block_alloc(std::size_t bytes);
// Returns a block obtained from system_block_alloc; null is ignored.
void system_block_free(void *block);
// Tests only: make the next `count` allocations fail (count 0 restores normal service).
void system_block_fail_next(int count);
}
