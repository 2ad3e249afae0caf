// Element operations: attributes, names, links, and the body with its blocks and geometry
// data, read from the file one element at a time.
#include <algorithm>
#include <cstring>

#include "catia/catia_access.h"
#include "catia/catia_model.h"
#include "catia/container.h"
#include "catia/element_types.h"
#include "platform/memory.h"
#include "support/pool.h"

namespace {

const int BODY_HEADER = 16;
const int CODE_NAME = 1;
const int CODE_AUXILIARY = 111;

int link_word(const DirectoryEntry *e, int i) {
    if (4 * (i + 1) > e->link_bytes) return 0;
    return read_word24(e->links + 4 * i);
}

struct Body {
    unsigned char *bytes;
    long size;
    int last;    // number of the last block
    bool owned;  // a pool buffer of its own (else a view into the body section)
};

// The model's body section, viewed in the file (or, when the system gives no view, read
// whole) at the first body wanted, so that every body after it costs no read and no
// allocation. Bounded by the file (the section was checked against its size); when it
// cannot be had (memory, a short file) bodies are read one by one.
struct BodySection {
    unsigned char *bytes;
    std::FILE *file;
    long base, length;
    unsigned long generation;  // the pool's, when bytes was taken
    bool tried;
    bool viewed;  // a view of the file, not a pool block
};
BodySection section = {nullptr, nullptr, 0, 0, 0, false, false};

void release_body(Body *body) {
    if (body->owned) pool_free(body->bytes);
    body->bytes = nullptr;
    body->owned = false;
}

bool section_matches(const CatiaModel *m) {
    return section.tried && section.file == m->file && section.base == m->body_base &&
           section.length == m->body_length && section.generation == pool_generation();
}

const unsigned char *body_section(CatiaModel *m) {
    if (section_matches(m)) return section.bytes;
    catia_release_bodies();
    section.tried = true;
    section.file = m->file;
    section.base = m->body_base;
    section.length = m->body_length;
    section.generation = pool_generation();
    // Only what the file really holds is ever allocated.
    if (!m->file || m->body_length <= 0 || m->body_base < 0 || m->body_base > m->file_size ||
        m->body_length > m->file_size - m->body_base)
        return nullptr;
    // The file's own pages: no fresh memory to fill and no copy, for a section that is most
    // of the file.
    if (const void *view = system_file_view(fileno(m->file), m->body_base, static_cast<std::size_t>(m->body_length))) {
        section.bytes = static_cast<unsigned char *>(const_cast<void *>(view));
        section.viewed = true;
        return section.bytes;
    }
    section.bytes = static_cast<unsigned char *>(pool_alloc(static_cast<std::size_t>(m->body_length)));
    if (section.bytes && !catia_read_at(m->body_base, section.bytes, m->body_length)) {
        pool_free(section.bytes);
        section.bytes = nullptr;
    }
    return section.bytes;
}

// One block of a body.
struct BlockView {
    int number;
    int code;
    const unsigned char *data;
    long bytes;
};

// Calls visit(block) for each block in order up to the last one; visit returns false to
// stop. A block of length 0 or running past the body ends the chain: the blocks before it
// stand.
template <class Visit>
void for_each_block(const Body &body, Visit visit) {
    for (long pos = BODY_HEADER; pos + 8 <= body.size;) {
        const unsigned char *b = body.bytes + pos;
        long words = read_word24(b + 4);
        if (words < 1 || words * 8 > body.size - pos) return;
        BlockView v{read_int16(b), read_int16(b + 2), b + 8, (words - 1) * 8};
        if (!visit(v)) return;
        if (v.number == body.last) return;
        pos += words * 8;
    }
}

// The entry whose body `number` uses: its own, or for types 2 and 3 that of the element
// named by its link word 1.
int body_entry(int number, const DirectoryEntry **out, int bad) {
    DirectoryEntry *e;
    *out = nullptr;
    if (find_entry(number, &e)) return bad;
    if (e->type == element_type::line_3d || e->type == element_type::curve_3d) {
        if (e->link_bytes == 0) return CATIA_NO_MARKERS;
        if (find_entry(link_word(e, 1), &e)) return bad;
    }
    *out = e;
    return 0;
}

// An element's body: a view into the body section, or (when the section could not be
// read whole) a pool buffer read from the file; released with release_body.
int load_body(int number, Body *body, int bad, int memory) {
    CatiaModel *m = catia_model();
    body->bytes = nullptr;
    body->size = 0;
    body->last = 0;
    body->owned = false;
    const DirectoryEntry *e;
    int err = body_entry(number, &e, bad);
    if (err) return err;
    long words = e->body_words;
    long at = (static_cast<long>(e->body_address) - 1) * 8;
    if (e->body_address < 1 || words < 2 || at > m->body_length || words * 8 > m->body_length - at) return bad;
    ++m->body_reads;
    if (const unsigned char *all = body_section(m)) {
        body->bytes = const_cast<unsigned char *>(all) + at;
    } else {
        body->bytes = static_cast<unsigned char *>(pool_alloc(static_cast<std::size_t>(words * 8)));
        if (!body->bytes) return memory;
        body->owned = true;
        if (!catia_read_at(m->body_base + at, body->bytes, words * 8)) {
            release_body(body);
            return bad;
        }
    }
    body->size = words * 8;
    body->last = read_int16(body->bytes + 10);
    return 0;
}

bool is_geometry(const BlockView &b) { return b.code != CODE_NAME && b.code != CODE_AUXILIARY; }

long geometry_bytes(const Body &body) {
    long total = 0;
    for_each_block(body, [&](const BlockView &b) {
        if (is_geometry(b)) total += b.bytes;
        return true;
    });
    return total;
}

// Copies at most `limit` bytes of geometry data into out.
void copy_geometry(const Body &body, unsigned char *out, long limit) {
    long done = 0;
    for_each_block(body, [&](const BlockView &b) {
        if (!is_geometry(b)) return true;
        long n = std::min(b.bytes, limit - done);
        std::memcpy(out + done, b.data, static_cast<std::size_t>(n));
        done += n;
        return done < limit;
    });
}

// The one geometry block of a body that has a single one, else false.
bool single_geometry_block(const Body &body, BlockView *found) {
    int count = 0;
    for_each_block(body, [&](const BlockView &b) {
        if (!is_geometry(b)) return true;
        *found = b;
        return ++count < 2;
    });
    return count == 1;
}

bool find_block(const Body &body, int code, BlockView *found) {
    bool hit = false;
    for_each_block(body, [&](const BlockView &b) {
        if (b.code != code) return true;
        *found = b;
        hit = true;
        return false;
    });
    return hit;
}

}  // namespace

void catia_load_bodies() { body_section(catia_model()); }

void catia_release_bodies() {
    const bool live = section.generation == pool_generation();
    // The cursor may be reading a body where it lies.
    if (live || section.viewed) cur_forget_view(section.bytes, section.length);
    if (section.viewed) system_file_view_release(section.bytes, section.base, static_cast<std::size_t>(section.length));
    else if (section.bytes && live) pool_free(section.bytes);
    section = BodySection{nullptr, nullptr, 0, 0, 0, false, false};
}

int elem_index(int number, int *index) {
    DirectoryEntry *e;
    *index = -1;
    int err = find_entry(number, &e);
    if (!err) *index = static_cast<int>(e - catia_model()->entries);
    return err;
}

int elem_type(int number, int *type, int *second) {
    DirectoryEntry *e;
    *type = 0;
    *second = 0;
    int err = find_entry(number, &e);
    if (err) return err;
    *type = e->type;
    if (e->type == element_type::curve_3d) {
        DirectoryEntry *named;
        if (find_entry(link_word(e, 1), &named) == 0) *second = named->type;
    } else if (e->type == element_type::annotation || e->type == element_type::shape) {
        *second = e->subtype;
    }
    return 0;
}

// The show byte's visibility: two bits A and B, reached through the reductions below
// (34, not 32, is the value the files are written with).
static int decode_visible(int s) {
    s %= 128;
    bool a = false, b = false;
    if (s >= 64) {
        a = true;
        s -= 64;
    }
    if (s >= 34) s -= 34;
    s = s % 16 % 8;
    if (s >= 4) b = true;
    return a && b;
}

int elem_attributes(int number, int *visible, int *colour, int *pen_weight, int *line_type) {
    DirectoryEntry *e;
    *visible = *colour = *pen_weight = *line_type = 0;
    if (find_entry(number, &e)) return CATIA_ATTR_BAD;
    *visible = decode_visible(e->show);
    *colour = e->colour;
    *pen_weight = e->pen / 2 + 1;
    *line_type = e->font / 16 + 1 + (e->pen % 2 ? 16 : 0);
    return 0;
}

int elem_layer(int number, int *layer) {
    DirectoryEntry *e;
    *layer = 0;
    if (find_entry(number, &e)) return CATIA_ATTR_BAD;
    *layer = e->layer;
    return 0;
}

int elem_view(int number, int *view) {
    DirectoryEntry *e;
    *view = 0;
    if (find_entry(number, &e)) return CATIA_ATTR_BAD;
    *view = e->view;
    return 0;
}

int elem_name(int number, char *name, int capacity, int *length) {
    *length = 0;
    if (name && capacity > 0) name[0] = '\0';
    Body body;
    if (int err = load_body(number, &body, CATIA_NAME_BAD, CATIA_NAME_BAD)) return err;
    // only a first block of code 1 is the name
    for_each_block(body, [&](const BlockView &b) {
        if (b.code == CODE_NAME && name && capacity > 0) {
            // a NUL inside the block ends the name
            long n = 0;
            while (n < b.bytes && n < capacity - 1 && b.data[n] != 0) ++n;
            std::memcpy(name, b.data, static_cast<std::size_t>(n));
            name[n] = '\0';
            *length = static_cast<int>(n);
        }
        return false;
    });
    release_body(&body);
    return 0;
}

int elem_geometry_size(int number, int *words) {
    *words = 0;
    Body body;
    if (int err = load_body(number, &body, CATIA_BODY_BAD, CATIA_BODY_BAD)) return err;
    *words = static_cast<int>(geometry_bytes(body) / 8);
    release_body(&body);
    return 0;
}

int elem_geometry(int number, int words, unsigned char *buffer) {
    if (!buffer || words <= 0) return 0;
    std::memset(buffer, 0, static_cast<std::size_t>(words) * 8);
    Body body;
    if (int err = load_body(number, &body, CATIA_BODY_BAD, CATIA_BODY_BAD)) return err;
    copy_geometry(body, buffer, 8L * words);
    release_body(&body);
    return 0;
}

int elem_block_size(int number, int code, int *words) {
    *words = 0;
    Body body;
    int err = load_body(number, &body, CATIA_BODY_BAD, CATIA_BODY_MEMORY);
    if (err) return err;
    BlockView b;
    err = find_block(body, code, &b) ? 0 : CATIA_BODY_NO_BLOCK;
    if (!err) *words = static_cast<int>(b.bytes / 8);
    release_body(&body);
    return err;
}

int elem_block(int number, int code, int words, unsigned char *buffer) {
    Body body;
    int err = load_body(number, &body, CATIA_BODY_BAD, CATIA_BODY_MEMORY);
    if (err) return err;
    BlockView b;
    if (!find_block(body, code, &b))
        err = CATIA_BODY_NO_BLOCK;
    else if (b.bytes != 8L * words || !buffer)
        err = CATIA_BODY_SIZE;
    else
        std::memcpy(buffer, b.data, static_cast<std::size_t>(b.bytes));
    release_body(&body);
    return err;
}

int elem_last_block(int number, int *last) {
    *last = 0;
    Body body;
    if (int err = load_body(number, &body, CATIA_BODY_BAD, CATIA_BODY_BAD)) return err;
    *last = body.last;
    release_body(&body);
    return 0;
}

int cur_load_geometry(int number, int *words) {
    *words = 0;
    cur_release();
    Body body;
    int err = load_body(number, &body, CATIA_BODY_BAD, CATIA_BODY_MEMORY);
    if (err) return err;
    long bytes = geometry_bytes(body);
    // A body in the section with one geometry block is read where it lies, with no buffer
    // of its own; any other has its geometry gathered into a buffer the cursor releases.
    BlockView one;
    if (bytes && !body.owned && single_geometry_block(body, &one) && one.bytes == bytes) {
        cur_set(one.data, static_cast<int>(bytes));
        *words = static_cast<int>(bytes / 8);
        return 0;
    }
    unsigned char *data = bytes ? static_cast<unsigned char *>(pool_alloc(static_cast<std::size_t>(bytes))) : nullptr;
    if (bytes && !data) {
        release_body(&body);
        return CATIA_BODY_MEMORY;
    }
    if (data) copy_geometry(body, data, bytes);
    release_body(&body);
    cur_adopt(data, static_cast<int>(bytes));
    *words = static_cast<int>(bytes / 8);
    return 0;
}

int cur_load_block(int number, int code, int *words) {
    *words = 0;
    cur_release();
    Body body;
    int err = load_body(number, &body, CATIA_BODY_BAD, CATIA_BODY_MEMORY);
    if (err) return err;
    BlockView b;
    if (!find_block(body, code, &b)) {
        release_body(&body);
        return CATIA_BODY_NO_BLOCK;
    }
    *words = static_cast<int>(b.bytes / 8);
    // A block of the section is read where it lies; one of a body read on its own is copied
    // into a buffer of the cursor's before that body goes.
    if (!body.owned) {
        cur_set(b.bytes ? b.data : nullptr, static_cast<int>(b.bytes));
        return 0;
    }
    unsigned char *data = b.bytes ? static_cast<unsigned char *>(pool_alloc(static_cast<std::size_t>(b.bytes))) : nullptr;
    if (b.bytes && !data) {
        release_body(&body);
        *words = 0;
        return CATIA_BODY_MEMORY;
    }
    if (data) std::memcpy(data, b.data, static_cast<std::size_t>(b.bytes));
    release_body(&body);
    cur_adopt(data, static_cast<int>(b.bytes));
    return 0;
}

// ---- links ----

int elem_link_count(int number) {
    DirectoryEntry *e;
    return find_entry(number, &e) ? 0 : e->link_bytes / 4;
}

int elem_links(int number, int *buffer, int *count) {
    *count = 0;
    if (!buffer) return CATIA_NO_BUFFER;
    DirectoryEntry *e;
    int err = find_entry(number, &e);
    if (err) return err;
    for (int i = 0; i < e->link_bytes / 4; ++i) {
        int w = link_word(e, i);
        if (w == 0) break;
        buffer[(*count)++] = w;
    }
    return 0;
}

int elem_link_next(int number, int continue_flag, int *word, int *last) {
    CatiaModel *m = catia_model();
    *word = 0;
    *last = 1;
    DirectoryEntry *e;
    if (find_entry(number, &e)) return CATIA_LINK_BAD_ELEMENT;
    int count = e->link_bytes / 4;
    if (count == 0) return CATIA_LINK_NONE;
    int i = continue_flag ? m->link_cursor : 0;
    if (i >= count) return 0;
    *word = link_word(e, i);
    m->link_cursor = i + 1;
    *last = (i + 1 >= count || link_word(e, i + 1) == 0) ? 1 : 0;
    return 0;
}

int face_support(int number, int *support) {
    *support = 0;
    DirectoryEntry *face, *named;
    if (find_entry(number, &face)) return -1001;
    if (face->type != element_type::face) return -1002;
    if (face->link_bytes == 0) return -1003;
    if (find_entry(link_word(face, 0), &named)) return -1004;
    if (named->link_bytes == 0) return -1005;
    for (int i = 0; i < named->link_bytes / 4; ++i) {
        int w = link_word(named, i);
        if (w == 0) break;
        DirectoryEntry *s;
        if (find_entry(w, &s) == 0 && (s->type == element_type::plane || s->type == element_type::surface)) {
            *support = w;
            break;
        }
    }
    return 0;
}
