// Model-wide values: the header section (unit, layers), the model information block of the
// root element, and the settings element (colour table, pen table, block 2).
#include <cstring>

#include "catia/catia_access.h"
#include "catia/catia_model.h"
#include "catia/container.h"
#include "catia/element_types.h"
#include "support/format.h"
#include "support/pool.h"

namespace {

const int BLOCK_VALUES = 2;
const int BLOCK_PENS = 16;
const int BLOCK_COLOURS = 17;
const int BLOCK_INFORMATION = 117;

// Header section offsets.
const long HEADER_LAYER = 888;
const long HEADER_FILTER = 1024;
const long HEADER_UNIT = 1208;

// Reads n bytes of the header section at `offset`; 0 when the section does not hold them.
bool read_header(long offset, unsigned char *out, long n) {
    CatiaModel *m = catia_model();
    if (!m->read || m->header_length <= 0 || offset + n > m->header_length) return false;
    return catia_read_at(m->header_offset + offset, out, n) != 0;
}

// The element of type 202 after the root that has block `code`: its number, or the error of
// the search.
int find_settings_element(int code) {
    CatiaModel *m = catia_model();
    DirectoryEntry *e;
    if (find_entry(m->root, &e)) return CATIA_NO_BLOCK_ELEMENT;
    for (int steps = 0;; ++steps) {
        int next = e->next;
        if (next == m->root) return CATIA_NO_BLOCK_ELEMENT;
        if (steps > m->entry_count || find_entry(next, &e)) return CATIA_SETTINGS_RING;
        if (e->type != element_type::settings) continue;
        int words;
        if (elem_block_size(next, code, &words) == 0) return next;
    }
}

// The slot of a settings block in the model's lookup memory.
int settings_slot(int code) { return code == BLOCK_VALUES ? 0 : code == BLOCK_PENS ? 1 : 2; }

// The data of block `code` of the model's settings element: the first element of type
// 202 after the root that has it. *data is a pool buffer the caller frees. The search is
// made once per model read, its failure remembered too: elements ask for the pens one by
// one, and a model without them must not cost a walk each.
int settings_block(int code, unsigned char **data, long *bytes) {
    CatiaModel *m = catia_model();
    *data = nullptr;
    *bytes = 0;
    int &known = m->settings_element[settings_slot(code)];
    if (known == 0) known = find_settings_element(code);
    if (known < 0) return known;
    const int element = known;
    int words;
    if (elem_block_size(element, code, &words)) return CATIA_NO_BLOCK_ELEMENT;
    unsigned char *buffer = static_cast<unsigned char *>(pool_alloc(words ? 8 * static_cast<std::size_t>(words) : 8));
    if (!buffer) return CATIA_NO_BLOCK_ELEMENT;
    if (elem_block(element, code, words, buffer)) {
        pool_free(buffer);
        return CATIA_NO_BLOCK_ELEMENT;
    }
    *data = buffer;
    *bytes = 8L * words;
    return 0;
}

// Byte offset of colour index k in block 17 (indices 126 and 127 share offset 0).
long colour_offset(int k) {
    static const long first[6] = {0, 8, 12, 4, 2, 28};
    if (k >= 0 && k < 6) return first[k];
    if (k >= 6 && k <= 125) return 4L * k + 10;
    return 0;
}

bool two_digits(const unsigned char *p, int n, int *value) {
    *value = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        *value = *value * 10 + (p[i] - '0');
    }
    return true;
}

// A text of at most n bytes (up to its first NUL) into out[n + 1].
void copy_text(char *out, const unsigned char *p, int n) {
    int i = 0;
    for (; i < n && p[i]; ++i) out[i] = static_cast<char>(p[i]);
    out[i] = '\0';
}

}  // namespace

int model_unit(double *millimetres) {
    *millimetres = 0.0;
    unsigned char b[8];
    if (!read_header(HEADER_UNIT, b, 8)) return CATIA_NO_SECTION2;
    *millimetres = read_real64(b);
    return 0;
}

int model_layers(int *current_layer, int *filter_active) {
    *current_layer = 0;
    *filter_active = 0;
    unsigned char layer[4], filter[64];
    if (!read_header(HEADER_LAYER, layer, 4) || !read_header(HEADER_FILTER, filter, 64)) return CATIA_NO_SECTION2;
    long sum = 0;
    for (int i = 0; i < 32; ++i) sum += read_int16(filter + 2 * i);
    *current_layer = read_word24(layer);
    *filter_active = sum != 0;
    return 0;
}

int model_information(ModelInformation *info) {
    std::memset(info, 0, sizeof *info);
    int root = catia_model()->root;
    if (!catia_model()->read || root == 0) return CATIA_NO_SECTION3;
    int words;
    int err = elem_block_size(root, BLOCK_INFORMATION, &words);
    if (err == CATIA_BODY_NO_BLOCK) return CATIA_NO_SECTION3;
    if (err) return CATIA_INFO_UNREADABLE;
    if (words <= 8) return CATIA_INFO_SHORT;
    unsigned char *b = static_cast<unsigned char *>(pool_alloc(8 * static_cast<std::size_t>(words)));
    if (!b) return CATIA_INFO_UNREADABLE;
    int year, day_of_year;
    if (elem_block(root, BLOCK_INFORMATION, words, b) || !two_digits(b + 10, 2, &year) ||
        !two_digits(b + 13, 3, &day_of_year)) {
        pool_free(b);
        return CATIA_INFO_UNREADABLE;
    }
    year += year <= 80 ? 2000 : 1900;
    bool leap = year % 4 == 0;
    static const int cumulative[11] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int month = 1, day = day_of_year;
    if (day_of_year > 31) {
        month = 12;
        day = day_of_year - (cumulative[10] + leap);
        for (int i = 1; i < 11; ++i) {
            int end = cumulative[i] + leap;
            if (day_of_year <= end) {
                month = i + 1;
                day = day_of_year - (cumulative[i - 1] + (i > 1 ? leap : 0));
                break;
            }
        }
    }
    copy_text(info->first, b, 10);
    st_sprintf(info->date, "%2d/%2d/%4d", day, month, year);
    copy_text(info->time, b + 16, 8);
    copy_text(info->second, b + 24, 24);
    copy_text(info->third, b + 48, 24);
    pool_free(b);
    return 0;
}

int colour_table_present(int *present) {
    *present = 0;
    unsigned char *data;
    long bytes;
    int err = settings_block(BLOCK_COLOURS, &data, &bytes);
    if (err) return err;
    bool all_one = bytes >= 8;
    for (int i = 0; i < 8 && all_one; ++i) all_one = data[i] == 1;
    *present = !all_one;
    pool_free(data);
    return 0;
}

int colour_entry(int index, int *red, int *green, int *blue) {
    *red = *green = *blue = 0;
    if (index > 132) index -= 133;
    unsigned char *data;
    long bytes;
    int err = settings_block(BLOCK_COLOURS, &data, &bytes);
    if (err) return err;
    long at = colour_offset(index);
    int word = at + 2 <= bytes ? read_int16(data + at) : 0;
    pool_free(data);
    *red = (word & 0xF) * 100 / 15;
    *green = ((word >> 4) & 0xF) * 100 / 15;
    *blue = ((word >> 8) & 0xF) * 100 / 15;
    return 0;
}

int pen_thickness(int weight, double *thickness) {
    CatiaModel *m = catia_model();
    *thickness = 0.0;
    if (weight < 1 || weight > 6) return CATIA_BAD_PEN;
    if (m->pens_valid < 0) return m->pens_valid;
    if (!m->pens_valid) {
        unsigned char *data;
        long bytes;
        int err = settings_block(BLOCK_PENS, &data, &bytes);
        if (err) {
            m->pens_valid = err;
            return err;
        }
        for (int i = 0; i < 6; ++i) m->pens[i] = 4 * i + 4 <= bytes ? read_real32(data + 4 * i) : 0.0;
        pool_free(data);
        m->pens_valid = 1;
    }
    *thickness = m->pens[weight - 1];
    return 0;
}

int settings_block2_values(double *first, double *second) {
    *first = *second = 0.0;
    unsigned char *data;
    long bytes;
    int err = settings_block(BLOCK_VALUES, &data, &bytes);
    if (err) return err;
    if (bytes >= 80) {
        *first = read_real32(data + 72);
        *second = read_real32(data + 76);
    } else {
        err = CATIA_BODY_SIZE;
    }
    pool_free(data);
    return err;
}
