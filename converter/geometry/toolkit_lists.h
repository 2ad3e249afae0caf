// Pointer lists of the geometry model (a count beside a pool array of pointers).
#pragma once
#include "support/pool.h"

#include <cstddef>

// Grows the list by one slot, shifts the entries from `index` on up by one and stores `item`
// at `index` (an index outside 0 .. count is brought to the nearer end). Returns 1, or 0
// when the pool is exhausted (st_malloc or st_realloc has logged it; the list is unchanged).
template <class T>
int insert_pointer(int *count, T ***items, T *item, int index) {
    int n = *count < 0 ? 0 : *count;
    if (n > 0 && *items == nullptr) n = 0;  // a count without its array holds nothing
    std::size_t size = static_cast<std::size_t>(n + 1) * sizeof(T *);
    void *grown = *items == nullptr ? st_malloc(size) : st_realloc(*items, size);
    if (grown == nullptr) return 0;
    T **list = static_cast<T **>(grown);
    if (index < 0) index = 0;
    if (index > n) index = n;
    for (int i = n; i > index; --i) list[i] = list[i - 1];
    list[index] = item;
    *items = list;
    *count = n + 1;
    return 1;
}
