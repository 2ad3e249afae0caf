// System memory blocks for the converter's pool.
//
// Large blocks come from mappings of the system's memory, carved one after the other from
// regions of 32 MiB that are aligned to the large page size and offered to the system for
// large pages, and their pages are put in place as a block is handed out: the pool uses
// every byte of a block before it asks for another, so faulting pages in one by one as the
// records are written would only cost more. A region goes back to the system when its last
// block does. Blocks larger than a region get a mapping of their own. Small blocks, and
// every block under AddressSanitizer (which watches the heap, not mappings), come from the
// heap. Every block is zero-filled: a region's bytes are never handed out twice.
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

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

const std::size_t MAP_FROM = 256 * 1024;          // smaller blocks come from the heap
const std::size_t LARGE_PAGE = 2 * 1024 * 1024;   // the alignment of a region
const std::size_t REGION = 32 * 1024 * 1024;      // bytes of a region

struct Region;

// Before each block: where it came from. Sixteen bytes, so that the block keeps the
// alignment of the heap's blocks.
struct Prefix {
    Region *region;      // the region it was carved from, or null
    std::size_t mapped;  // bytes of its own mapping (prefix included), 0 for a heap block
};
static_assert(sizeof(Prefix) == 16, "blocks stay 16-byte aligned");

struct Region {
    char *base;          // the mapping (REGION bytes, aligned)
    std::size_t used;    // bytes carved so far
    std::size_t blocks;  // blocks carved and not yet given back
};

Region *current = nullptr;  // the region blocks are carved from

// A mapping of `bytes` (a multiple of LARGE_PAGE) aligned to LARGE_PAGE, or null.
char *map_aligned(std::size_t bytes) {
    const std::size_t extra = bytes + LARGE_PAGE;
    void *at = mmap(nullptr, extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    char *start = static_cast<char *>(at);
    char *aligned = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(start) + LARGE_PAGE - 1) &
                                             ~(std::uintptr_t(LARGE_PAGE) - 1));
    // The ends outside the aligned range go back at once.
    if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
    char *end = aligned + bytes;
    char *mapped_end = start + extra;
    if (mapped_end > end) munmap(end, static_cast<std::size_t>(mapped_end - end));
#ifdef MADV_HUGEPAGE
    madvise(aligned, bytes, MADV_HUGEPAGE);
#endif
    return aligned;
}

// Puts the pages of [at, at + bytes) in place now (where the system can), in one call.
// The system takes only whole pages: the range is widened to the pages that hold it, which
// are all of the same mapping.
void populate(char *at, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t page = 4096;
    std::uintptr_t from = reinterpret_cast<std::uintptr_t>(at) & ~(page - 1);
    std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(at) + bytes + page - 1) & ~(page - 1);
    if (madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) == 0) return;
#endif
    (void)at;
    (void)bytes;
}

void *carve(std::size_t total) {
    if (!current || REGION - current->used < total) {
        Region *fresh = static_cast<Region *>(std::malloc(sizeof(Region)));
        if (!fresh) return nullptr;
        fresh->base = map_aligned(REGION);
        if (!fresh->base) {
            std::free(fresh);
            return nullptr;
        }
        fresh->used = 0;
        fresh->blocks = 0;
        // The region it replaces goes back once its blocks have.
        if (current && current->blocks == 0) {
            munmap(current->base, REGION);
            std::free(current);
        }
        current = fresh;
    }
    char *at = current->base + current->used;
    current->used += (total + 63) & ~std::size_t(63);
    current->blocks++;
    populate(at, total);
    Prefix *p = reinterpret_cast<Prefix *>(at);
    p->region = current;
    p->mapped = 0;
    return p + 1;
}

void give_back(Region *r) {
    if (--r->blocks > 0) return;
    if (r == current) {
        // The region stays for the next blocks, but not its pages.
        current = nullptr;
    }
    munmap(r->base, REGION);
    std::free(r);
}
}  // namespace

extern "C" void *system_block_alloc(std::size_t bytes) {
    if (fail_next > 0) {
        --fail_next;
        return nullptr;
    }
    if (bytes == 0 || bytes > SIZE_MAX - sizeof(Prefix) - 2 * LARGE_PAGE) return nullptr;
    const std::size_t total = bytes + sizeof(Prefix);
    if (!PLATFORM_HEAP_ONLY && bytes >= MAP_FROM) {
        if (total <= REGION / 4) {
            if (void *block = carve(total)) return block;
        } else {
            const std::size_t length = (total + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
            if (char *at = map_aligned(length)) {
                populate(at, total);
                Prefix *p = reinterpret_cast<Prefix *>(at);
                p->region = nullptr;
                p->mapped = length;
                return p + 1;
            }
        }
        // A refused mapping may still be served by the heap.
    }
    Prefix *p = static_cast<Prefix *>(std::calloc(1, total));
    if (!p) return nullptr;
    p->region = nullptr;
    p->mapped = 0;
    return p + 1;
}

extern "C" void system_block_free(void *block) {
    if (!block) return;
    Prefix *p = static_cast<Prefix *>(block) - 1;
    if (p->region) give_back(p->region);
    else if (p->mapped) munmap(p, p->mapped);
    else std::free(p);
}

extern "C" void *system_span_reserve(std::size_t bytes) {
    if (PLATFORM_HEAP_ONLY || bytes == 0 || bytes > SIZE_MAX / 2) return nullptr;
    return map_aligned((bytes + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1));
}

extern "C" void system_span_release(void *span, std::size_t bytes) {
    if (span) munmap(span, (bytes + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1));
}

extern "C" void system_block_fail_next(int count) { fail_next = count < 0 ? 0 : count; }

namespace {
std::size_t page_size() {
    static const std::size_t size = [] {
        long n = sysconf(_SC_PAGESIZE);
        return n > 0 ? static_cast<std::size_t>(n) : std::size_t(4096);
    }();
    return size;
}
}  // namespace

const void *system_file_view(int fd, long long offset, std::size_t bytes) {
    if (fd < 0 || offset < 0 || bytes == 0) return nullptr;
    // The system maps from a page boundary: the view starts that far into the mapping.
    const long long lead = offset % static_cast<long long>(page_size());
    const std::size_t length = bytes + static_cast<std::size_t>(lead);
    int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;
#endif
    void *at = mmap(nullptr, length, PROT_READ, flags, fd, static_cast<off_t>(offset - lead));
    if (at == MAP_FAILED) return nullptr;
    return static_cast<const char *>(at) + lead;
}

void system_file_view_release(const void *view, long long offset, std::size_t bytes) {
    if (!view) return;
    const long long lead = offset % static_cast<long long>(page_size());
    munmap(const_cast<char *>(static_cast<const char *>(view) - lead), bytes + static_cast<std::size_t>(lead));
}
