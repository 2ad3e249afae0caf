// System memory blocks for the converter's pool.
#include "platform/memory.h"

#include <cstdlib>

namespace {
int fail_next = 0;
}

extern "C" void *system_block_alloc(std::size_t bytes) {
    if (fail_next > 0) {
        --fail_next;
        return nullptr;
    }
    if (bytes == 0) return nullptr;
    return std::calloc(1, bytes);
}

extern "C" void system_block_free(void *block) { std::free(block); }

extern "C" void system_block_fail_next(int count) { fail_next = count < 0 ? 0 : count; }
