// Directory Entry records held as numbers until their part is joined.
#include "iges/iges_directory.h"

#include <cstdlib>
#include <cstring>

#include "iges/iges_sections.h"
#include "iges/iges_writer.h"
#include "platform/memory.h"

namespace {

const std::size_t RECORDS_BYTES = 2 * (IGES_RECORD + 1);  // the two records of an entity, as text
// Records for this many bytes and more are held in a span of address space (see
// platform/memory.h), fewer in a heap block.
const std::size_t SPAN_FROM = std::size_t(1) << 20;

struct Packed {
    int type, structure, view, transform, label_display, form, line_font, colour, level, line_weight, subscript;
    int first_parameter, line_count;
    unsigned char blank_status, subordinate, entity_use, hierarchy;
    char label[8];
};
static_assert(sizeof(Packed) == 64, "a held entity stays small");

// A status value as its record shows it, which is all a record needs of it.
unsigned char status_of(int value) { return static_cast<unsigned char>(status_digit(value) - '0'); }

}  // namespace

struct DirectoryStore {
    std::size_t bound;     // the section's bytes in memory at most
    Packed *entries;       // a span, or a heap block
    std::size_t count;
    std::size_t capacity;  // entries
    std::size_t span;      // bytes of the span, 0 for a heap block
    bool holding;          // false once the part's records went on as text
};

DirectoryStore *directory_store_create(std::size_t bound) {
    if (bound == 0) return nullptr;
    DirectoryStore *s = static_cast<DirectoryStore *>(std::calloc(1, sizeof(DirectoryStore)));
    if (!s) return nullptr;
    s->bound = bound;
    s->holding = true;
    const std::size_t most = bound / RECORDS_BYTES + 1;
    void *span = most * sizeof(Packed) >= SPAN_FROM ? system_span_reserve(most * sizeof(Packed)) : nullptr;
    if (span) {
        s->entries = static_cast<Packed *>(span);
        s->capacity = most;
        s->span = most * sizeof(Packed);
    }
    return s;
}

void directory_store_destroy(DirectoryStore *s) {
    if (!s) return;
    if (s->span) system_span_release(s->entries, s->span);
    else std::free(s->entries);
    std::free(s);
}

void directory_store_clear(DirectoryStore *s) {
    if (!s) return;
    s->count = 0;
    s->holding = true;
}

bool directory_store_add(DirectoryStore *s, const IgesEntityAttributes &e, int pointer, int first_parameter,
                         int line_count, std::size_t text_bytes) {
    if (!s || !s->holding) return false;
    if (pointer != static_cast<int>(2 * s->count + 1) ||
        text_bytes + (s->count + 1) * RECORDS_BYTES > s->bound) {
        s->holding = false;
        return false;
    }
    if (s->count == s->capacity) {
        std::size_t grown = s->capacity ? s->capacity * 2 : 256;
        auto *bigger = s->span ? nullptr : static_cast<Packed *>(std::realloc(s->entries, grown * sizeof(Packed)));
        if (!bigger) {
            s->holding = false;
            return false;
        }
        s->entries = bigger;
        s->capacity = grown;
    }
    Packed &p = s->entries[s->count++];
    p.type = e.type;
    p.structure = e.structure;
    p.view = e.view;
    p.transform = e.transform;
    p.label_display = e.label_display;
    p.form = e.form;
    p.line_font = e.line_font;
    p.colour = e.colour;
    p.level = e.level;
    p.line_weight = e.line_weight;
    p.subscript = e.subscript;
    p.first_parameter = first_parameter;
    p.line_count = line_count;
    p.blank_status = status_of(e.blank_status);
    p.subordinate = status_of(e.subordinate);
    p.entity_use = status_of(e.entity_use);
    p.hierarchy = status_of(e.hierarchy);
    std::memcpy(p.label, e.label, sizeof p.label);  // the label holds at most 8 characters
    return true;
}

std::size_t directory_store_text_bytes(const DirectoryStore *s) { return s ? s->count * RECORDS_BYTES : 0; }

void directory_store_write(DirectoryStore *s, std::FILE *file) {
    if (!s) return;
    s->holding = false;
    if (s->count == 0) return;
    // In pieces of whole records, laid out as the records written at once would be.
    const std::size_t PIECE_ENTITIES = 256;
    char piece[PIECE_ENTITIES * RECORDS_BYTES];
    std::size_t at = 0;
    IgesEntityAttributes e{};
    for (std::size_t i = 0; i < s->count; ++i) {
        const Packed &p = s->entries[i];
        e.type = p.type;
        e.structure = p.structure;
        e.view = p.view;
        e.transform = p.transform;
        e.label_display = p.label_display;
        e.form = p.form;
        e.line_font = p.line_font;
        e.colour = p.colour;
        e.level = p.level;
        e.line_weight = p.line_weight;
        e.subscript = p.subscript;
        e.blank_status = p.blank_status;
        e.subordinate = p.subordinate;
        e.entity_use = p.entity_use;
        e.hierarchy = p.hierarchy;
        std::memcpy(e.label, p.label, sizeof p.label);
        e.label[sizeof p.label] = '\0';
        char first[IGES_RECORD + 1], second[IGES_RECORD + 1];
        format_directory_entry(e, static_cast<int>(2 * i + 1), p.first_parameter, p.line_count, first, second);
        iges_record_line(first, piece + at);
        iges_record_line(second, piece + at + IGES_RECORD + 1);
        at += RECORDS_BYTES;
        if (at == sizeof piece) {
            iges_checked_write(file, piece, at);
            at = 0;
        }
    }
    if (at > 0) iges_checked_write(file, piece, at);
    s->count = 0;
}
