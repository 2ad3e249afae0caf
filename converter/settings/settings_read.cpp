// The settings file reader: the reading primitives (significant lines, sections, key lines,
// lists) and one table of keys per section. Settings files are written by people, so every
// line, item and table index is bounded before it is stored, and every count read from the
// file is checked against what the file really holds before anything is allocated.
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "settings/settings.h"
#include "settings/settings_keys.h"
#include "support/files.h"
#include "support/format.h"
#include "support/pool.h"

namespace {

// One character of the file; the reader is single-threaded and reads every line again for
// each section lookup, so the unlocked read is worth having.
inline int next_char(std::FILE *file) { return getc_unlocked(file); }

// ---- conversions ----

// The integer at the start of `text`, as the standard leading-number conversion reads it,
// kept inside the range of an int.
int to_int(const char *text) {
    long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

long to_long(const char *text) { return std::strtol(text, nullptr, 10); }

double to_real(const char *text) { return std::strtod(text, nullptr); }

bool is_blank(int c) { return c == ' ' || c == '\t'; }

// Copies `text` into `out` (`size` bytes), cut to fit.
void copy_cut(char *out, std::size_t size, const char *text) {
    std::size_t n = std::strlen(text);
    if (n > size - 1) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// ---- physical lines ----

// Reads one physical line into `out` (`size` bytes): at most size - 2 characters and its line
// end "\n" (a "\r\n" counts as the line end). With `strip_comment`, what follows a "#" is
// dropped. The rest of a longer line is consumed and *cut is set. Returns -1 at the end of the
// file when nothing was read, else 0.
int read_physical_line(std::FILE *file, char *out, std::size_t size, bool strip_comment, bool *cut) {
    std::size_t n = 0;
    bool in_comment = false;
    bool any = false;
    bool ended = false;
    *cut = false;
    int c;
    while ((c = next_char(file)) != EOF) {
        any = true;
        if (c == '\r') {
            int d = next_char(file);
            if (d == '\n') { ended = true; break; }
            if (d != EOF) std::ungetc(d, file);
        }
        if (c == '\n') { ended = true; break; }
        if (in_comment) continue;
        if (strip_comment && c == '#') { in_comment = true; continue; }
        if (n < size - 2) out[n++] = static_cast<char>(c);
        else *cut = true;
    }
    if (!any) { out[0] = '\0'; return -1; }
    // A comment takes the line end with it, so "ab#..." is a short line.
    if (ended && !in_comment) out[n++] = '\n';
    out[n] = '\0';
    return 0;
}

// The next significant line (see read_setting_line). A line cut to fit is reported when
// `report` is set: only where its text is used, since every section lookup passes every line
// again and list lines, read character by character, may be of any length.
int next_significant_line(std::FILE *file, char *line, bool report) {
    bool cut;
    for (;;) {
        if (read_physical_line(file, line, SETTINGS_LINE_SIZE, true, &cut) < 0) return 0;
        if (line[0] == ';' || std::strlen(line) < 3) continue;
        if (cut && report) st_fprintf(error_log(), "> ligne du config trop grande : \n>%s\n", line);
        return 1;
    }
}


// ---- the DXF colour list ----

// Parses "a,b,c=d"; a missing or malformed field leaves 0 and ends the parse.
void parse_dxf_colour(const char *line, int out[4]) {
    const char separators[3] = {',', ',', '='};
    const char *p = line;
    for (int i = 0; i < 4; ++i) out[i] = 0;
    for (int i = 0; i < 4; ++i) {
        char *end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end == p) return;
        out[i] = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
        p = end;
        if (i < 3) {
            if (*p != separators[i]) return;
            ++p;
        }
    }
}

// After a MAX_COULEUR line: the next `n` significant lines are the colour list. The list ends
// early at the next section header or the end of the file, so a count larger than the lines
// that follow reads what is there and never allocates for lines that do not exist.
void read_dxf_colours(Settings *s, std::FILE *file, int n) {
    pool_free(s->dxf_colour_a);
    pool_free(s->dxf_colour_b);
    pool_free(s->dxf_colour_c);
    pool_free(s->dxf_colour_d);
    s->dxf_colour_a = s->dxf_colour_b = s->dxf_colour_c = s->dxf_colour_d = nullptr;
    s->dxf_colour_count = 0;
    if (n <= 0) return;

    char line[SETTINGS_LINE_SIZE];
    long start = std::ftell(file);
    int available = 0;
    for (;;) {
        long before = std::ftell(file);
        if (available >= n || !next_significant_line(file, line, false)) break;
        if (line[0] == '[') {
            std::fseek(file, before, SEEK_SET);  // the header ends the section for its reader
            break;
        }
        ++available;
    }
    long after = std::ftell(file);
    if (available == 0) return;

    int *a = pool_new_array<int>(static_cast<std::size_t>(available));
    int *b = pool_new_array<int>(static_cast<std::size_t>(available));
    int *c = pool_new_array<int>(static_cast<std::size_t>(available));
    int *d = pool_new_array<int>(static_cast<std::size_t>(available));
    if (!a || !b || !c || !d) {
        pool_free(a);
        pool_free(b);
        pool_free(c);
        pool_free(d);
        std::fseek(file, after, SEEK_SET);
        return;
    }
    std::fseek(file, start, SEEK_SET);
    for (int i = 0; i < available; ++i) {
        int v[4] = {0, 0, 0, 0};
        if (read_setting_line(file, line)) parse_dxf_colour(line, v);
        a[i] = v[0];
        b[i] = v[1];
        c[i] = v[2];
        d[i] = v[3];
    }
    std::fseek(file, after, SEEK_SET);
    s->dxf_colour_a = a;
    s->dxf_colour_b = b;
    s->dxf_colour_c = c;
    s->dxf_colour_d = d;
    s->dxf_colour_count = available;
}

// ---- section readers ----

void store_key(Settings *s, std::FILE *file, const KeyRow &k, const char *value) {
    switch (k.type) {
    case KEY_INT: *setting_field<int>(s, k.offset) = to_int(value); break;
    case KEY_LONG: *setting_field<long>(s, k.offset) = to_long(value); break;
    case KEY_REAL: *setting_field<double>(s, k.offset) = to_real(value); break;
    case KEY_REAL_AS_INT: *setting_field<double>(s, k.offset) = to_int(value); break;
    case KEY_TEXT: {
        // An empty value is an absent text, as the writer saves an absent one.
        char **text = setting_field<char *>(s, k.offset);
        pool_free(*text);
        *text = nullptr;
        std::size_t n = std::strlen(value);
        if (n == 0) break;
        *text = static_cast<char *>(st_malloc(n + 1));
        if (*text) std::memcpy(*text, value, n + 1);
        break;
    }
    case KEY_UNITS: copy_cut(s->UNITS, sizeof s->UNITS, value); break;
    case KEY_MAX_COULEUR:
        s->MAX_COULEUR = to_int(value);
        read_dxf_colours(s, file, s->MAX_COULEUR);
        break;
    }
}

// Arcs are never read finer than 0.00001.
void bound_arc_tolerance(Settings *s) {
    if (s->TOLERANCE_ARCS < 0.00001) s->TOLERANCE_ARCS = 0.00001;
}

// Reads the key lines of a section; unknown keys are ignored and the last line of a key wins.
void read_keys(Settings *s, std::FILE *file, const SectionRow &sec) {
    char key[SETTINGS_LINE_SIZE], value[SETTINGS_LINE_SIZE];
    while (read_key_value(file, key, value)) {
        for (int i = 0; i < SETTING_KEY_COUNT; ++i) {
            const KeyRow &k = SETTING_KEYS[i];
            if (k.section == sec.id && std::strcmp(key, k.key) == 0) {
                store_key(s, file, k, value);
                break;
            }
        }
        if (sec.id == SEC_LECTURE_MEDUSA) bound_arc_tolerance(s);
    }
}

// Collects the next list item: characters accepted by `keep`, at most `max` of them (the rest
// dropped), up to a ",", a "[" or the end of the file. Returns the length.
int read_list_item(std::FILE *file, char *out, int max, bool (*keep)(int)) {
    int n = 0;
    int c;
    while ((c = read_list_char(file)) != EOF && c != ',' && c != '[') {
        if (keep(c) && n < max) out[n++] = static_cast<char>(c);
    }
    out[n] = '\0';
    return n;
}

bool is_integer_char(int c) { return (c >= '0' && c <= '9') || c == '-'; }
bool is_medusa_char(int c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '%';
}

void read_int_list(Settings *s, std::FILE *file, const SectionRow &sec) {
    int *count = setting_field<int>(s, sec.count_offset);
    int **array = setting_field<int *>(s, sec.array_offset);
    pool_free(*array);
    *array = nullptr;
    *count = 0;
    int n = count_list_items(file);
    if (n <= 0) return;
    int *items = pool_new_array<int>(static_cast<std::size_t>(n));
    if (!items) return;
    char item[12];
    for (int i = 0; i < n; ++i) {
        read_list_item(file, item, 11, is_integer_char);
        items[i] = to_int(item);
    }
    *array = items;
    *count = n;
}

void read_medusa_types(Settings *s, std::FILE *file, const SectionRow &) {
    pool_free(s->medusa_types);
    s->medusa_types = nullptr;
    s->medusa_type_count = 0;
    int n = count_list_items(file);
    if (n <= 0) return;
    auto *names = pool_new_array<char[SETTINGS_MEDUSA_NAME_SIZE]>(static_cast<std::size_t>(n));
    if (!names) return;
    for (int i = 0; i < n; ++i) read_list_item(file, names[i], SETTINGS_MEDUSA_NAME_SIZE - 1, is_medusa_char);
    s->medusa_types = names;
    s->medusa_type_count = n;
}

void read_char_map(Settings *s, std::FILE *file, const SectionRow &) {
    pool_free(s->char_map);
    s->char_map = nullptr;
    s->char_map_count = 0;
    long start = std::ftell(file);
    char line[250];
    bool cut;
    int n = 0;
    while (read_physical_line(file, line, sizeof line, false, &cut) == 0 && line[0] != '[') {
        if (line[0] == '@' && n < INT_MAX) ++n;
    }
    if (n == 0) return;
    std::fseek(file, start, SEEK_SET);
    CharMapEntry *map = pool_new_array<CharMapEntry>(static_cast<std::size_t>(n));
    if (!map) return;
    int stored = 0;
    char key[SETTINGS_LINE_SIZE], value[SETTINGS_LINE_SIZE];
    while (stored < n && read_key_value(file, key, value)) {
        // Only "@x=y" lines map a character; anything else in the section is skipped, so it
        // takes the place of no mapping.
        if (key[0] != '@' || key[1] == '\0') continue;
        map[stored].from = static_cast<unsigned char>(key[1]);
        map[stored].to = static_cast<unsigned char>(value[0]);
        ++stored;
    }
    s->char_map = map;
    s->char_map_count = stored;
}

// The next comma-separated field of a table line: only digits (and "." for a real) are kept,
// so signs and exponents are dropped. The last field of a line runs to the end of its text;
// the others end at their comma. Moves `p` past the field and its comma.
void next_table_field(const char *&p, char *out, std::size_t size, bool real, bool last) {
    std::size_t n = 0;
    while (*p && (last || *p != ',')) {
        char c = *p++;
        if (((c >= '0' && c <= '9') || (real && c == '.')) && n < size - 1) out[n++] = c;
    }
    if (*p == ',') ++p;
    out[n] = '\0';
}

int table_int(const char *&p, bool last = false) {
    char f[16];
    next_table_field(p, f, sizeof f, false, last);
    return to_int(f);
}

double table_real(const char *&p, bool last = false) {
    char f[SETTINGS_LINE_SIZE];
    next_table_field(p, f, sizeof f, true, last);
    return to_real(f);
}

void read_hatch_table(Settings *s, std::FILE *file, const SectionRow &) {
    char key[SETTINGS_LINE_SIZE], value[SETTINGS_LINE_SIZE];
    while (read_key_value(file, key, value)) {
        const char *p = key;
        int index = table_int(p);
        if (index < 0 || index >= SETTINGS_HATCH_ENTRIES) continue;
        HatchEntry &e = s->hatch_table[index];
        e.pattern = table_int(p);
        e.angle = table_real(p);
        e.line_code = table_int(p);
        e.spacing = table_real(p, true);
    }
}

void read_graphism_table(Settings *s, std::FILE *file, const SectionRow &) {
    char key[SETTINGS_LINE_SIZE], value[SETTINGS_LINE_SIZE];
    while (read_key_value(file, key, value)) {
        const char *p = key;
        int index = table_int(p);
        if (index < 0 || index >= SETTINGS_GRAPHISM_ENTRIES) continue;
        GraphismEntry &e = s->graphism_table[index];
        e.code = table_int(p);
        e.r1 = static_cast<float>(table_real(p));
        e.r2 = static_cast<float>(table_real(p));
        e.r3 = static_cast<float>(table_real(p, true));
    }
}

void read_colour_map(Settings *s, std::FILE *file, const SectionRow &) {
    char key[SETTINGS_LINE_SIZE], value[SETTINGS_LINE_SIZE];
    if (!read_key_value(file, key, value)) return;
    const char *p = key;
    for (int i = 0; i < SETTINGS_FILE_COLOURS; ++i) s->colour_map[i] = table_int(p, i == SETTINGS_FILE_COLOURS - 1);
}

using SectionReader = void (*)(Settings *, std::FILE *, const SectionRow &);

// The reader of each kind of section body, indexed by SectionBody.
const SectionReader BODY_READERS[] = {
    read_keys, read_int_list, read_medusa_types, read_char_map, read_hatch_table, read_graphism_table,
    read_colour_map,
};

// Reads the sections of one group in their reading order.
void read_sections(Settings *s, std::FILE *file, SectionRead group) {
    if (!s || !file) return;
    const SectionRow *order[SEC_COUNT] = {};
    int n = 0;
    for (int i = 0; i < SETTING_SECTION_COUNT; ++i)
        if (SETTING_SECTIONS[i].read == group) order[n++] = &SETTING_SECTIONS[i];
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && order[j]->read_rank < order[j - 1]->read_rank; --j) {
            const SectionRow *t = order[j];
            order[j] = order[j - 1];
            order[j - 1] = t;
        }
    for (int i = 0; i < n; ++i) {
        const SectionRow &sec = *order[i];
        if (find_section(file, sec.name) || (sec.old_name && find_section(file, sec.old_name)))
            BODY_READERS[sec.body](s, file, sec);
    }
}

}  // namespace

// ---- reading primitives ----

int read_setting_line(std::FILE *file, char *line) { return next_significant_line(file, line, true); }

int find_section(std::FILE *file, const char *name) {
    char line[SETTINGS_LINE_SIZE];
    std::size_t n = std::strlen(name);
    std::rewind(file);
    while (next_significant_line(file, line, false))
        if (std::strncmp(line, name, n) == 0) return 1;
    return 0;
}

int read_key_value(std::FILE *file, char *key, char *value) {
    char line[SETTINGS_LINE_SIZE];
    key[0] = '\0';
    value[0] = '\0';
    if (!read_setting_line(file, line) || line[0] == '[') return 0;
    const char *eq = std::strchr(line, '=');
    const char *key_end = eq ? eq : line + std::strcspn(line, "\n");
    std::size_t n = static_cast<std::size_t>(key_end - line);
    std::memcpy(key, line, n);
    key[n] = '\0';
    if (eq) {
        const char *v = eq + 1;
        std::size_t m = std::strcspn(v, " \t\n#;");
        std::memcpy(value, v, m);
        value[m] = '\0';
    }
    return 1;
}

int read_list_char(std::FILE *file) {
    int c = next_char(file);
    if (c == '#') {
        while ((c = next_char(file)) != EOF && c != '\n') {
        }
    }
    return c;
}

int count_list_items(std::FILE *file) {
    long start = std::ftell(file);
    int c;
    while ((c = read_list_char(file)) != EOF && (is_blank(c) || c == '\n' || c == '\r')) {
    }
    int count = 0;
    if (c != EOF && c != '[') {
        count = 1;
        while ((c = read_list_char(file)) != EOF && c != '[')
            if (c == ',' && count < INT_MAX) ++count;
    }
    std::fseek(file, start, SEEK_SET);
    return count;
}

void settings_read(Settings *s, std::FILE *file) { read_sections(s, file, READ_COMMON); }

void settings_read_run_tables(Settings *s, std::FILE *file) { read_sections(s, file, READ_RUN); }
