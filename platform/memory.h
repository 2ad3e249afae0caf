// System memory for the converter: blocks for its pool, zero-filled on allocation and freed
// by address, and spans of address space for buffers that grow.
#pragma once
#include <cstddef>

extern "C" {
// Returns a zero-filled block of `bytes` bytes, or null when the system refuses it.
void *system_block_alloc(std::size_t bytes);
// Returns a block obtained from system_block_alloc; null is ignored.
void system_block_free(void *block);
// Address space for a buffer that grows to at most `bytes` bytes: zero-filled, its pages
// supplied as they are first written (offered for large pages), so that the buffer never
// moves nor is copied as it grows. Null when the system refuses it, and always under
// AddressSanitizer, which watches only the heap: the caller then grows a heap block.
void *system_span_reserve(std::size_t bytes);
// Gives back a span of that many bytes; null is ignored.
void system_span_release(void *span, std::size_t bytes);
// A read-only view of `bytes` bytes of the open file `fd` from `offset`: the file's own
// pages, with no copy and no fresh memory. Null when the system refuses it (the caller then
// reads the bytes). The file must not shrink while it is viewed.
const void *system_file_view(int fd, long long offset, std::size_t bytes);
// Gives back a view with the offset and length it was made with; null is ignored.
void system_file_view_release(const void *view, long long offset, std::size_t bytes);
// Tests only: make the next `count` allocations fail (count 0 restores normal service).
void system_block_fail_next(int count);
}
