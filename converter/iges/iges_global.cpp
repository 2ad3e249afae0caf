// The run's IGES Global parameters record and the model's colour table pointer: their
// texts come from the pool and go back to it at the end of the run.
#include "iges/iges_global.h"

#include <cstring>

#include "support/pool.h"

namespace {
IgesGlobalParameters globals;
ColourTable *colour_table = nullptr;
}  // namespace

IgesGlobalParameters *iges_global_parameters() { return &globals; }

int iges_set_text(char **slot, const char *text) {
    if (!slot) return -1;
    // The old text goes back to the pool before `text` is read, so `text` must not point into it.
    // Nulling the slot keeps a failed allocation from leaving a freed pointer there.
    pool_free(*slot);
    *slot = nullptr;
    if (!text) text = "";
    std::size_t length = std::strlen(text);
    char *copy = static_cast<char *>(st_malloc(length + 1));
    if (!copy) return -1;
    std::memcpy(copy, text, length + 1);
    *slot = copy;
    return 0;
}

char **iges_new_text_list(int count) {
    if (count <= 0) return nullptr;
    char **list = static_cast<char **>(st_malloc(static_cast<std::size_t>(count) * sizeof(char *)));
    // Slots must start null because iges_set_text frees whatever a slot holds.
    if (list)
        for (int i = 0; i < count; ++i) list[i] = nullptr;
    return list;
}

void iges_set_field(char (&field)[IGES_GLOBAL_FIELD], const char *text) {
    std::size_t n = 0;
    // Stops at 15 characters, keeping the sixteenth byte for the terminator; null text leaves n at
    // 0, giving "".
    if (text)
        for (; n + 1 < IGES_GLOBAL_FIELD && text[n]; ++n) field[n] = text[n];
    field[n] = '\0';
}

static void release_list(char **list, int count) {
    if (!list) return;
    // Texts go before the array that holds their pointers.
    for (int i = 0; i < count; ++i) pool_free(list[i]);
    pool_free(list);
}

void iges_release_global_parameters(IgesGlobalParameters *g) {
    if (!g) return;
    release_list(g->start_texts, g->start_text_count);
    pool_free(g->file_name);
    pool_free(g->native_system);
    pool_free(g->preprocessor_version);
    release_list(g->authors, g->author_count);
    release_list(g->organisations, g->organisation_count);
    // Clears counts and pointers together, so a later release finds no stale pointer to free
    // again.
    std::memset(static_cast<void *>(g), 0, sizeof *g);
}

ColourTable *iges_colour_table() { return colour_table; }
// Swaps the pointer only; the previous table is not freed.
void iges_set_colour_table(ColourTable *table) { colour_table = table; }
