// The card-image container: scanning a file for its members and models, and reading the
// directory section of the model being read into the directory table and number map.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "catia/catia_access.h"
#include "catia/catia_model.h"
#include "catia/container.h"
#include "support/files.h"
#include "support/format.h"
#include "support/pool.h"

namespace {

const long HEADER_CARDS = 4 * CATIA_CARD;

// Bytes occupied by a section of n bytes: whole cards.
long section_cards(long n) { return (n + CATIA_CARD - 1) / CATIA_CARD * CATIA_CARD; }

bool read_card(long offset, unsigned char *card) { return catia_read_at(offset, card, CATIA_CARD) != 0; }

// An end card has -1 in one of its first four words.
bool is_end_card(const unsigned char *card) {
    for (int i = 0; i < 4; ++i)
        if (read_int32(card + 4 * i) == -1) return true;
    return false;
}

bool add_model(const CatiaModelInfo &info) {
    CatiaModel *m = catia_model();
    if (m->model_count == m->model_capacity) {
        int capacity = m->model_capacity ? 2 * m->model_capacity : 8;
        std::size_t bytes = sizeof(CatiaModelInfo) * static_cast<std::size_t>(capacity);
        void *grown = m->models ? pool_resize(m->models, bytes) : pool_alloc(bytes);
        if (!grown) return false;
        m->models = static_cast<CatiaModelInfo *>(grown);
        m->model_capacity = capacity;
    }
    m->models[m->model_count++] = info;
    return true;
}

// Reads a model member whose header cards start at `pos`; fills `info` and returns the
// offset after its third section, or -1 (truncated or damaged member: the sections from the
// first that does not fit in the file on are left empty).
long read_model_sections(long pos, const unsigned char *cards, CatiaModelInfo *info) {
    long size = catia_model()->file_size;
    long length = read_int32(cards + 3 * CATIA_CARD);
    long offset = pos + HEADER_CARDS;
    for (int s = 0; s < 3; ++s) {
        if (s > 0) {
            unsigned char card[CATIA_CARD];
            if (!read_card(offset, card)) return -1;
            length = read_int32(card);
            offset += CATIA_CARD;
        }
        if (length < 0 || length > size - offset) return -1;
        info->section_offset[s] = offset;
        info->section_length[s] = length;
        offset += section_cards(length);
    }
    return offset;
}

// Passes over cards from `pos` up to and including an end card; -1 at end of file.
long skip_to_end_card(long pos) {
    unsigned char card[CATIA_CARD];
    for (;;) {
        if (!read_card(pos, card)) return -1;
        pos += CATIA_CARD;
        if (is_end_card(card)) return pos;
    }
}

// A non-model member: its first section, then (length card, section) pairs up to an end
// card. Returns the offset after the end card, -1 when the file ends first.
long skip_member(long pos, const unsigned char *cards) {
    long size = catia_model()->file_size;
    long length = read_int32(cards + 3 * CATIA_CARD);
    pos += HEADER_CARDS;
    unsigned char card[CATIA_CARD];
    for (;;) {
        if (length < 0 || length > size - pos) return -1;
        pos += section_cards(length);
        if (!read_card(pos, card)) return -1;
        pos += CATIA_CARD;
        if (is_end_card(card)) return pos;
        length = read_int32(card);
    }
}

}  // namespace

int scan_models(const char *file_name) {
    CatiaModel *m = catia_model();
    catia_forget();
    std::FILE *f = file_name ? std::fopen(file_name, "rb") : nullptr;
    if (!f) {
        st_fprintf(stdout, "ouverture de [%s] impossible \n", file_name ? file_name : "");
        return -1;
    }
    m->file = f;
    m->file_size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) m->file_size = std::ftell(f);
    if (m->file_size < 0) m->file_size = 0;
    std::rewind(f);

    long pos = 0;
    unsigned char cards[HEADER_CARDS];
    while (pos >= 0 && catia_read_at(pos, cards, HEADER_CARDS)) {
        char ident[CATIA_CARD];
        std::memcpy(ident, cards + CATIA_CARD, CATIA_CARD);
        ebcdic_to_ascii(ident, CATIA_CARD);
        if (std::strncmp(ident, "CATIA   ", 8) != 0) {
            pos = skip_member(pos, cards);
            continue;
        }
        CatiaModelInfo info;
        std::memset(&info, 0, sizeof info);
        std::memcpy(info.name, cards, CATIA_CARD);
        ebcdic_to_ascii(info.name, CATIA_CARD);
        int n = static_cast<int>(std::strlen(info.name));
        while (n > 1 && info.name[n - 1] == ' ') info.name[--n] = '\0';
        char kind[5];
        std::memcpy(kind, cards + 2 * CATIA_CARD + 48, 4);
        kind[4] = 0;
        ebcdic_to_ascii(kind, 5);
        info.kind = std::strncmp(kind, "ASCI", 4) == 0   ? CATIA_KIND_IEEE
                    : std::strncmp(kind, "DATA", 4) == 0 ? CATIA_KIND_IBM
                                                         : CATIA_KIND_UNKNOWN;
        long after = read_model_sections(pos, cards, &info);
        // A model whose header cards were read counts, even when its sections run past the
        // end of the file: the sections not found are empty, so that reading it gives the
        // read error. Nothing after it can be found: the scan ends there.
        info.number = m->model_count + 1;
        if (!add_model(info)) break;
        if (after < 0) break;
        pos = skip_to_end_card(after);
    }
    return m->model_count > 0 ? m->model_count : -2;
}

namespace {

const int RECORD_PAD = 48;  // zero bytes after the copy of section 3
// Bytes of a record's fixed fields (links excluded). A record shorter than them does not
// hold its number, ring links or body: it is passed over (it still takes its word positions)
// rather than read from the next record's bytes.
const int RECORD_FIELDS = 40;

// Reads the 8-byte heads of bodies through a window on section 2, so that bodies laid out
// in order cost one file read per window rather than one per body.
struct BodyHeadReader {
    unsigned char *window;
    long window_size;
    long start;   // offset in section 2 of the window
    long filled;  // bytes valid in the window
    // The body length (words) in the head of the body at 1-based word address; 0 when the
    // head lies outside section 2.
    int body_words(int address) {
        CatiaModel *m = catia_model();
        if (address < 1) return 0;
        long at = (static_cast<long>(address) - 1) * 8;
        if (at + 8 > m->body_length) return 0;
        if (at < start || at + 8 > start + filled) {
            long n = std::min(window_size, m->body_length - at);
            if (!catia_read_at(m->body_base + at, window, n)) return 0;
            start = at;
            filled = n;
        }
        return read_word24(window + (at - start) + 4);
    }
};

}  // namespace

int read_directory() {
    CatiaModel *m = catia_model();
    long length = m->directory_length;
    unsigned char *dir = static_cast<unsigned char *>(pool_alloc(static_cast<std::size_t>(length) + RECORD_PAD));
    if (!dir) return CATIA_BODY_MEMORY;
    std::memset(dir + length, 0, RECORD_PAD);
    if (!catia_read_at(m->directory_offset, dir, length)) {
        pool_free(dir);
        return CATIA_BODY_BAD;
    }

    // First pass: count the records, the link bytes and the largest number.
    int count = 0, largest = 0, short_records = 0;
    long link_total = 0;
    bool positional = false;
    for (long pos = 0; pos + 2 <= length;) {
        long bytes = 8L * read_int16(dir + pos);
        if (bytes < 16 || bytes > length - pos) break;
        if (bytes < RECORD_FIELDS) {
            ++short_records;
            pos += bytes;
            continue;
        }
        int number = read_word24(dir + pos + 36);
        if (number == 0) {
            number = static_cast<int>(pos / 8 + 1);
            positional = true;
        }
        largest = std::max(largest, number);
        if (bytes >= 48) link_total += bytes - 40;
        ++count;
        pos += bytes;
    }

    m->entries = count ? static_cast<DirectoryEntry *>(pool_alloc(sizeof(DirectoryEntry) * count)) : nullptr;
    m->link_store = link_total ? static_cast<unsigned char *>(pool_alloc(static_cast<std::size_t>(link_total))) : nullptr;
    m->map_size = largest + 1;
    // A dense map unless the numbers are far sparser than the directory: a few records
    // naming element 16 million must not cost 64 MB.
    bool dense = m->map_size <= 8L * count + 65536;
    if (dense)
        m->map = static_cast<int *>(pool_alloc(sizeof(int) * static_cast<std::size_t>(m->map_size)));
    else
        m->sorted = static_cast<NumberSlot *>(pool_alloc(sizeof(NumberSlot) * static_cast<std::size_t>(count)));
    if ((count && !m->entries) || (link_total && !m->link_store) || (dense ? !m->map : !m->sorted)) {
        pool_free(dir);
        catia_release_directory();
        return CATIA_BODY_MEMORY;
    }
    if (dense) std::fill(m->map, m->map + m->map_size, -1);

    // Second pass: the entries.
    unsigned char *links = m->link_store;
    long pos = 0;
    for (int i = 0; i < count; ++i) {
        long bytes = 8L * read_int16(dir + pos);
        if (bytes < RECORD_FIELDS) {
            pos += bytes;
            --i;
            continue;
        }
        const unsigned char *r = dir + pos;
        DirectoryEntry &e = m->entries[i];
        e.number = read_word24(r + 36);
        if (e.number == 0) e.number = static_cast<int>(pos / 8 + 1);
        e.next = read_word24(r + 28);
        e.prev = read_word24(r + 24);
        e.type = r[4];
        e.subtype = r[5];
        e.body_words = read_word24(r + 16);
        e.body_address = read_word24(r + 20);
        e.view = r[7];
        e.layer = r[10];
        e.show = r[12];
        e.colour = r[13];
        e.pen = r[14];
        e.font = r[15];
        e.link_bytes = bytes >= 48 ? static_cast<int>(bytes - 40) : 0;
        e.ring_reported = 0;
        e.links = e.link_bytes ? links : nullptr;
        if (e.link_bytes) {
            std::memcpy(links, r + 40, static_cast<std::size_t>(e.link_bytes));
            links += e.link_bytes;
        }
        if (dense)
            m->map[e.number] = i;
        else
            m->sorted[i] = NumberSlot{e.number, i};
        pos += bytes;
    }
    m->entry_count = count;
    pool_free(dir);
    if (short_records)
        st_fprintf(error_log(), "\n> %d enregistrement(s) du repertoire plus court(s) que 5 mots, ignore(s)", short_records);
    // Sparse numbering: sorted by number, the later record of a number wins (as in the map).
    if (!dense)
        std::stable_sort(m->sorted, m->sorted + count,
                         [](const NumberSlot &a, const NumberSlot &b) { return a.number < b.number; });

    if (positional) {
        // One body length per element from its body, the bodies taken in address order so
        // that a 64 KB window serves many of them whatever the order of the records.
        BodyHeadReader reader{nullptr, 65536, 0, 0};
        reader.window = static_cast<unsigned char *>(pool_alloc(static_cast<std::size_t>(reader.window_size)));
        int *order = count ? static_cast<int *>(pool_alloc(sizeof(int) * static_cast<std::size_t>(count))) : nullptr;
        if (!reader.window || (count && !order)) {
            pool_free(reader.window);
            pool_free(order);
            catia_release_directory();
            return CATIA_BODY_MEMORY;
        }
        for (int i = 0; i < count; ++i) order[i] = i;
        std::sort(order, order + count,
                  [m](int a, int b) { return m->entries[a].body_address < m->entries[b].body_address; });
        for (int k = 0; k < count; ++k) {
            DirectoryEntry &e = m->entries[order[k]];
            e.body_words = reader.body_words(e.body_address);
        }
        pool_free(order);
        pool_free(reader.window);
    }
    return 0;
}
