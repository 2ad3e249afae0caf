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

// ---- keys of the sections ----

enum KeyType {
    KEY_INT,           // int, leading integer of the value
    KEY_LONG,          // long
    KEY_REAL,          // double
    KEY_REAL_AS_INT,   // double holding the leading integer of the value
    KEY_TEXT,          // char *, an owned copy of the value
    KEY_UNITS,         // the UNITS text
    KEY_MAX_COULEUR    // the DXF colour count, followed by the colour lines
};

struct KeyDef {
    const char *key;
    KeyType type;
    std::size_t offset;
};

#define K_INT(name) {#name, KEY_INT, offsetof(Settings, name)}
#define K_REAL(name) {#name, KEY_REAL, offsetof(Settings, name)}

const KeyDef CATIA_CONF_KEYS[] = {
    K_INT(CHOIX_MODEL), K_INT(CHOIX_AXIS), K_INT(FILTRE_LAYER), K_INT(LAYER_COURANT),
    K_INT(READ_ANALYTIQUE_SURF), K_INT(CONVERT_PLAN_TO_BSPLINE),
};
const KeyDef STILO_CONF_KEYS[] = {K_INT(TOPCAD_CAMAND)};
const KeyDef SW_CONF_KEYS[] = {K_INT(BATCH), K_INT(HATCHFIRST)};
const KeyDef ECRITURE_DXF_KEYS[] = {
    K_INT(MAINTIEN), K_INT(COULEUR), {"MAX_COULEUR", KEY_MAX_COULEUR, offsetof(Settings, MAX_COULEUR)},
};
const KeyDef DOMAINE_KEYS[] = {
    K_INT(DRAW), K_INT(FACES), K_INT(SURFACES), K_INT(FILAIRE), K_INT(SOLID),
    K_INT(COURBE_LIM_3D), K_INT(COTATION), K_INT(ANNOTATION), K_INT(ORDINATE), K_INT(OLDENTITY2D),
};
const KeyDef ATTRIBUT_KEYS[] = {
    K_INT(SUBORDINATION), K_INT(FILS_DE_102), K_INT(FILS_DE_402), K_REAL(WEIGHT),
    K_INT(VISIBILITY), K_INT(HIERARCHY), K_INT(MATRICE), K_INT(VUE_PRO), K_INT(RUDAX),
    K_INT(MOLDEN2), K_INT(PERVANE), K_INT(TALMO), K_INT(CATIA), K_INT(COUL_TXT_IND),
    K_INT(COUL_TXT_PTC), K_INT(COUL_TXT_COT), K_REAL(RAPPORT_HL_TEXT), K_INT(CLIPPING),
    K_INT(SUPER_SURFACE), K_INT(LINE_PROPERTY),
};
const KeyDef TRANSFORMATION_KEYS[] = {
    K_INT(CLAMP_CURVE), K_INT(DISCRETISATION), K_REAL(SEUIL_COLINEARITE),
    K_INT(SEUIL_DECLENCH_COLINEA), K_INT(NB_MAX_TRAIT_COLINEA), K_REAL(TOLERANCE_3D),
    K_INT(COLOR_TYPE), K_INT(MAT_ANG), K_INT(MAT_DIAM), K_INT(MAT_LIN), K_INT(MAT_RAD),
    K_INT(MAT_GSET), K_INT(DIM_TO_GSET), K_INT(DIAM_TO_NOTE), K_INT(RAD_TO_NOTE),
    K_INT(LINE_TO_HATCH), K_INT(ORDINATE_TO_SYMB), K_INT(TEXT_SCALE), K_REAL(TEXT_REDUCTION),
    K_INT(TEXT_CONCAT), K_INT(TEXT_EXPLODE), K_INT(TEXT_TELL), K_INT(ZOBRA_2D), K_INT(DECI_KELPO),
    K_INT(OFFSET_TO_CURVE), K_INT(OFFSET_TO_SURFACE), K_INT(FIGURE_TO_GROUP),
    K_INT(GROUP_TO_FIGURE), K_INT(INCH_TO_MM), K_INT(EXPLOSE_GROUP), K_INT(DIM_TO_BLOC),
    K_INT(DIM_TO_NOTE), K_INT(PARAMC_TO_BSPLINE), K_INT(BSPLINEC_TO_BEZIER),
    K_INT(PARAMS_TO_BSPLINE), K_INT(QUASIS_TO_BEZIER), K_INT(CURVE_TO_POLYLINE),
    K_INT(NURBS_TO_POLYLINE), K_INT(ELLIPSE_TO_POLYLINE), K_INT(MAX_RESTRICTION),
    K_INT(FRONTIERE_CATIA), K_INT(AJOUT_FRONTIERE_NAT), K_REAL(TAILLE_SYMBOL),
    K_INT(MISSLERC_TO_BSPLINE), K_INT(POLYLINE_TO_UNIFORM), K_INT(TEXTE_MOLDEN), K_INT(SURF_TO_FIL),
    K_INT(BASE_DISCRETISATION), {"AJOUT_NORMALE", KEY_REAL_AS_INT, offsetof(Settings, AJOUT_NORMALE)},
    K_INT(PLANCATIA_TO_UNIFORM),
    // Names under which files saved by earlier versions hold these two fields.
    {"QUASIC_TO_BSPLINE", KEY_INT, offsetof(Settings, BSPLINEC_TO_BEZIER)},
    {"QUASIS_TO_BSPLINE", KEY_INT, offsetof(Settings, QUASIS_TO_BEZIER)},
};
const KeyDef SUPPRESSION_KEYS[] = {
    K_INT(VUE), K_INT(POINT_IND), K_INT(POINT_DEP), K_INT(HACHURES), K_INT(RGB_COLOR),
    K_INT(EUCLID_108), K_INT(SYMBOL), K_INT(CATIA_SKIN), K_INT(CATIA_VOLUME),
};
const KeyDef SCISSION_KEYS[] = {
    K_INT(NB_FICHIERS_RES), {"TAILLE_MAX", KEY_LONG, offsetof(Settings, TAILLE_MAX)},
    K_INT(PAR_410), K_INT(PAR_404), K_INT(DIV_2D), K_INT(PAR_SOLIDE),
};
const KeyDef TOLERANCE_KEYS[] = {K_INT(NB_DECIMALE)};
const KeyDef SURF_OPTIMIZER_KEYS[] = {
    K_INT(DEGRE_U), K_INT(DEGRE_V), K_INT(ORD_MAX), K_REAL(TOL_INT), K_REAL(TOL_FRONT_SURF),
    K_REAL(TOL_FRONT_COURB), K_INT(DEGRE_MAX), K_INT(NB_PATCH_MIN), K_REAL(TOL_COLINEA),
    K_INT(NB_PTS_MIN_SUR), K_INT(NB_PTS_MAX_DISCRET),
};
const KeyDef SAT_CONF_KEYS[] = {K_INT(VERSION)};
const KeyDef IGES_CONF_KEYS[] = {K_INT(UNIT), {"UNITS", KEY_UNITS, offsetof(Settings, UNITS)}};
const KeyDef MEDUSA_KEYS[] = {
    {"FICHIER_CODE_DAT", KEY_TEXT, offsetof(Settings, FICHIER_CODE_DAT)},
    {"FICHIER_CODEBIN", KEY_TEXT, offsetof(Settings, FICHIER_CODEBIN)},
    K_INT(FLATTEN), K_REAL(TOLERANCE_ARCS),
};
const KeyDef MEDUSA_CLASS_KEYS[] = {
    K_INT(DECORATIVE_TEXT), K_INT(PRIM), K_INT(SUPER_PRIM), K_INT(CLUMP), K_INT(SUPER_CLUMP),
};
const KeyDef PRO_KEYS[] = {
    {"BLANC <-> NOIR", KEY_INT, offsetof(Settings, BLANC_NOIR)},
    {"RAPPORT DETAILLE", KEY_INT, offsetof(Settings, RAPPORT_DETAILLE)},
    {"AFFICHAGE", KEY_INT, offsetof(Settings, AFFICHAGE)},
    {"BATCH_PRO", KEY_INT, offsetof(Settings, BATCH_PRO)},
};
const KeyDef LAYER_SOLID_KEYS[] = {
    K_INT(ACTIVATE), K_INT(FIRST_LAYER_SOLID), K_INT(LAYER_OTHER_ENTITIES),
};

#undef K_INT
#undef K_REAL

template <class T>
T *field(Settings *s, std::size_t offset) {
    return reinterpret_cast<T *>(reinterpret_cast<char *>(s) + offset);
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

struct SectionDef;
using SectionReader = void (*)(Settings *, std::FILE *, const SectionDef &);

struct SectionDef {
    const char *name;
    const char *old_name;   // the name files saved by earlier versions use, or null
    SectionReader read;
    const KeyDef *keys;
    int key_count;
    // For the integer lists: offsets of the count and of the array.
    std::size_t count_offset;
    std::size_t array_offset;
};

void store_key(Settings *s, std::FILE *file, const KeyDef &k, const char *value) {
    switch (k.type) {
    case KEY_INT: *field<int>(s, k.offset) = to_int(value); break;
    case KEY_LONG: *field<long>(s, k.offset) = to_long(value); break;
    case KEY_REAL: *field<double>(s, k.offset) = to_real(value); break;
    case KEY_REAL_AS_INT: *field<double>(s, k.offset) = to_int(value); break;
    case KEY_TEXT: {
        // An empty value is an absent text, as the writer saves an absent one.
        char **text = field<char *>(s, k.offset);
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

// Reads the key lines of a section; unknown keys are ignored and the last line of a key wins.
// `after_line`, when given, runs after every key line.
void read_keys_then(Settings *s, std::FILE *file, const SectionDef &sec, void (*after_line)(Settings *)) {
    char key[SETTINGS_LINE_SIZE], value[SETTINGS_LINE_SIZE];
    while (read_key_value(file, key, value)) {
        for (int i = 0; i < sec.key_count; ++i) {
            if (std::strcmp(key, sec.keys[i].key) == 0) {
                store_key(s, file, sec.keys[i], value);
                break;
            }
        }
        if (after_line) after_line(s);
    }
}

void read_keys(Settings *s, std::FILE *file, const SectionDef &sec) { read_keys_then(s, file, sec, nullptr); }

// Arcs are never read finer than 0.00001.
void bound_arc_tolerance(Settings *s) {
    if (s->TOLERANCE_ARCS < 0.00001) s->TOLERANCE_ARCS = 0.00001;
}

void read_medusa_keys(Settings *s, std::FILE *file, const SectionDef &sec) {
    read_keys_then(s, file, sec, bound_arc_tolerance);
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

void read_int_list(Settings *s, std::FILE *file, const SectionDef &sec) {
    int *count = field<int>(s, sec.count_offset);
    int **array = field<int *>(s, sec.array_offset);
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

void read_medusa_types(Settings *s, std::FILE *file, const SectionDef &) {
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

void read_char_map(Settings *s, std::FILE *file, const SectionDef &) {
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

void read_hatch_table(Settings *s, std::FILE *file, const SectionDef &) {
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

void read_graphism_table(Settings *s, std::FILE *file, const SectionDef &) {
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

void read_colour_map(Settings *s, std::FILE *file, const SectionDef &) {
    char key[SETTINGS_LINE_SIZE], value[SETTINGS_LINE_SIZE];
    if (!read_key_value(file, key, value)) return;
    const char *p = key;
    for (int i = 0; i < SETTINGS_FILE_COLOURS; ++i) s->colour_map[i] = table_int(p, i == SETTINGS_FILE_COLOURS - 1);
}

#define KEYS(table) table, static_cast<int>(sizeof(table) / sizeof(table[0])), 0, 0
#define LIST(count, array) nullptr, 0, offsetof(Settings, count), offsetof(Settings, array)

// The sections every caller reads, in reading order.
const SectionDef COMMON_SECTIONS[] = {
    {"[CATIA CONF]", nullptr, read_keys, KEYS(CATIA_CONF_KEYS)},
    {"[STILO CONF]", nullptr, read_keys, KEYS(STILO_CONF_KEYS)},
    {"[SW CONF]", nullptr, read_keys, KEYS(SW_CONF_KEYS)},
    {"[ECRITURE DXF]", nullptr, read_keys, KEYS(ECRITURE_DXF_KEYS)},
    {"[FILTRAGE DE DOMAINE]", nullptr, read_keys, KEYS(DOMAINE_KEYS)},
    {"[MODIFICATION D'ATTRIBUT]", nullptr, read_keys, KEYS(ATTRIBUT_KEYS)},
    {"[TRANSFORMATION ENTITES]", nullptr, read_keys, KEYS(TRANSFORMATION_KEYS)},
    {"[SUPPRESSION ENTITES]", nullptr, read_keys, KEYS(SUPPRESSION_KEYS)},
    {"[SCISSION FICHIER]", nullptr, read_keys, KEYS(SCISSION_KEYS)},
    {"[TOLERANCE]", nullptr, read_keys, KEYS(TOLERANCE_KEYS)},
    {"[TOLERANCE SURF OPTIMIZER]", nullptr, read_keys, KEYS(SURF_OPTIMIZER_KEYS)},
    {"[FILTRAGE ENTITE]", nullptr, read_int_list, LIST(entity_filter_count, entity_filter)},
    {"[FILTRAGE LAYER]", nullptr, read_int_list, LIST(layer_filter_count, layer_filter)},
    {"[FILTRAGE NUMERO ENTITE]", nullptr, read_int_list,
     LIST(entity_number_filter_count, entity_number_filter)},
    {"[SAT CONF]", nullptr, read_keys, KEYS(SAT_CONF_KEYS)},
    {"[IGES CONF]", nullptr, read_keys, KEYS(IGES_CONF_KEYS)},
    {"[LECTURE MEDUSA]", nullptr, read_medusa_keys, KEYS(MEDUSA_KEYS)},
    {"[FILTRAGE CLASSES MEDUSA]", nullptr, read_keys, KEYS(MEDUSA_CLASS_KEYS)},
    {"[FILTRAGE TYPES MEDUSA]", nullptr, read_medusa_types, nullptr, 0, 0, 0},
    {"[ECRITURE PRO]", nullptr, read_keys, KEYS(PRO_KEYS)},
    {"[TRANSFORMATION CARACTERE]", nullptr, read_char_map, nullptr, 0, 0, 0},
};

// The sections only a run reads, in reading order.
const SectionDef RUN_SECTIONS[] = {
    {"[LAYER PER SOLID]", nullptr, read_keys, KEYS(LAYER_SOLID_KEYS)},
    {"[HACHURE CATIA]", nullptr, read_hatch_table, nullptr, 0, 0, 0},
    {"[GRAPHISM TEXT CATIA]", nullptr, read_graphism_table, nullptr, 0, 0, 0},
    {"[CORRES COULEUR CATIA]", "[CORRESP COULEUR CATIA]", read_colour_map, nullptr, 0, 0, 0},
};

#undef KEYS
#undef LIST

template <std::size_t N>
void read_sections(Settings *s, std::FILE *file, const SectionDef (&sections)[N]) {
    if (!s || !file) return;
    for (const SectionDef &sec : sections) {
        if (find_section(file, sec.name) || (sec.old_name && find_section(file, sec.old_name)))
            sec.read(s, file, sec);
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

void settings_read(Settings *s, std::FILE *file) { read_sections(s, file, COMMON_SECTIONS); }

void settings_read_run_tables(Settings *s, std::FILE *file) { read_sections(s, file, RUN_SECTIONS); }
