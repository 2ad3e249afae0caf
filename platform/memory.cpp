// System memory blocks for the converter's pool.
//
// Large blocks are mapped from the system directly with their pages put in place at once:
// the pool hands out every byte of a block before it asks for another, so faulting the
// pages in one by one as the records are written into them would only cost more. Small
// blocks, and every block under AddressSanitizer (which watches the heap, not mappings),
// come from the heap.
#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_HEAP_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_HEAP_ONLY 1
#endif
#endif
#ifndef PLATFORM_HEAP_ONLY
#define PLATFORM_HEAP_ONLY 0
#endif

namespace {
int fail_next = 0;

// Before each block: how it was obtained and, for a mapping, its length. Sixteen bytes,
// so that the block keeps the alignment of the heap's blocks.
struct Prefix {
    std::size_t mapped;  // bytes of the mapping, prefix included; 0 for a heap block
    std::size_t unused;
};
static_assert(sizeof(Prefix) == 16, "blocks stay 16-byte aligned");

const std::size_t MAP_FROM = 256 * 1024;
}  // namespace

extern "C" void *system_block_alloc(std::size_t bytes) {
    if (fail_next > 0) {
        --fail_next;
        return nullptr;
    }
    if (bytes == 0 || bytes > SIZE_MAX - sizeof(Prefix) - 4096) return nullptr;
    const std::size_t total = bytes + sizeof(Prefix);
    if (!PLATFORM_HEAP_ONLY && bytes >= MAP_FROM) {
        int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
        flags |= MAP_POPULATE;
#endif
        void *at = mmap(nullptr, total, PROT_READ | PROT_WRITE, flags, -1, 0);
        if (at != MAP_FAILED) {
            Prefix *p = static_cast<Prefix *>(at);
            p->mapped = total;
            return p + 1;
        }
        // A refused mapping may still be served by the heap.
    }
    Prefix *p = static_cast<Prefix *>(std::calloc(1, total));
    if (!p) return nullptr;
    p->mapped = 0;
    return p + 1;
}

extern "C" void system_block_free(void *block) {
    if (!block) return;
    Prefix *p = static_cast<Prefix *>(block) - 1;
    if (p->mapped) munmap(p, p->mapped);
    else std::free(p);
}

extern "C" void system_block_fail_next(int count) { fail_next = count < 0 ? 0 : count; }
