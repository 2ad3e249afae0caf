// The settings file writer: the whole record written back as a settings file, one row of the
// table below per line, in the order the dialog has always saved them. Every line is
// formatted into a bounded buffer and written at once.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/settings.h"
#include "support/format.h"

namespace {

const std::size_t LINE = 256;

enum RowKind {
    ROW_SECTION,          // "\n[NAME]"
    ROW_INT,              // KEY=%d
    ROW_LONG,             // KEY=%ld
    ROW_REAL,             // KEY=%lf, with more decimals when six would not read back
    ROW_REAL_AS_INT,      // KEY=%d of the real's integer part
    ROW_REAL_IF_NOT_ONE,  // as ROW_REAL, only when the value is not 1.0
    ROW_TEXT,             // KEY=text, or KEY= when the text is absent
    ROW_UNITS,            // UNITS=%s
    ROW_SECTION_IF_SET,   // "\n[NAME]" and KEY=%d, only when the value is not 0
    ROW_INT_LIST,         // the list, when not empty
    ROW_MEDUSA_LIST,      // the names, when not empty
    ROW_SECTION_MEDUSA,   // the section of the names, only when there are names
    ROW_COLOURS           // colour map entries 0 to 6 on one line
};

struct Row {
    RowKind kind;
    const char *name;     // section name or key
    const char *key;      // ROW_SECTION_IF_SET: the key under the section
    std::size_t offset;
    std::size_t offset2;  // lists: the array
};

#define SECTION(name) {ROW_SECTION, name, nullptr, 0, 0}
#define INT(field) {ROW_INT, #field, nullptr, offsetof(Settings, field), 0}
#define REAL(field) {ROW_REAL, #field, nullptr, offsetof(Settings, field), 0}
#define INT_AS(key, field) {ROW_INT, key, nullptr, offsetof(Settings, field), 0}
#define LIST(count, array) {ROW_INT_LIST, nullptr, nullptr, offsetof(Settings, count), offsetof(Settings, array)}

const Row ROWS[] = {
    SECTION("[TOLERANCE]"),
    INT(NB_DECIMALE),
    SECTION("[ECRITURE DXF]"),
    INT(MAINTIEN), INT(COULEUR), INT(MAX_COULEUR),
    SECTION("[CATIA CONF]"),
    INT(CHOIX_MODEL), INT(CHOIX_AXIS), INT(FILTRE_LAYER), INT(LAYER_COURANT),
    INT(CONVERT_PLAN_TO_BSPLINE), INT(READ_ANALYTIQUE_SURF),
    SECTION("[SAT CONF]"),
    INT(VERSION),
    {ROW_SECTION_IF_SET, "[STILO CONF]", "TOPCAD_CAMAND", offsetof(Settings, TOPCAD_CAMAND), 0},
    SECTION("[ECRITURE PRO]"),
    INT_AS("BLANC <-> NOIR", BLANC_NOIR), INT_AS("RAPPORT DETAILLE", RAPPORT_DETAILLE),
    INT(AFFICHAGE), INT(BATCH_PRO),
    SECTION("[LECTURE MEDUSA]"),
    {ROW_TEXT, "FICHIER_CODE_DAT", nullptr, offsetof(Settings, FICHIER_CODE_DAT), 0},
    {ROW_TEXT, "FICHIER_CODEBIN", nullptr, offsetof(Settings, FICHIER_CODEBIN), 0},
    INT(FLATTEN), REAL(TOLERANCE_ARCS),
    SECTION("[FILTRAGE CLASSES MEDUSA]"),
    INT(DECORATIVE_TEXT), INT(PRIM), INT(SUPER_PRIM), INT(CLUMP), INT(SUPER_CLUMP),
    {ROW_SECTION_MEDUSA, "[FILTRAGE TYPES MEDUSA]", nullptr, 0, 0},
    {ROW_MEDUSA_LIST, nullptr, nullptr, 0, 0},
    SECTION("[FILTRAGE DE DOMAINE]"),
    INT(DRAW), INT(FACES), INT(SURFACES), INT(FILAIRE), INT(SOLID), INT(COURBE_LIM_3D),
    INT(COTATION), INT(ANNOTATION),
    SECTION("[MODIFICATION D'ATTRIBUT]"),
    INT(FILS_DE_102), INT(FILS_DE_402), INT(SUBORDINATION), REAL(WEIGHT), INT(VISIBILITY),
    INT(HIERARCHY), INT(MATRICE), INT(VUE_PRO), INT(RUDAX), INT(MOLDEN2), INT(PERVANE),
    INT(CATIA), INT(SUPER_SURFACE), INT(COUL_TXT_IND), INT(COUL_TXT_COT), INT(COUL_TXT_PTC),
    INT(CLIPPING),
    SECTION("[TRANSFORMATION ENTITES]"),
    INT(CLAMP_CURVE), INT(DISCRETISATION), REAL(SEUIL_COLINEARITE), INT(SEUIL_DECLENCH_COLINEA),
    INT(NB_MAX_TRAIT_COLINEA), REAL(TOLERANCE_3D), INT(COLOR_TYPE), INT(MAT_ANG), INT(MAT_DIAM),
    INT(MAT_LIN), INT(MAT_RAD), INT(MAT_GSET), INT(DIAM_TO_NOTE), INT(RAD_TO_NOTE),
    INT(ORDINATE_TO_SYMB), INT(LINE_TO_HATCH), INT(TEXT_SCALE), REAL(TEXT_REDUCTION),
    INT(TEXT_CONCAT), INT(OFFSET_TO_CURVE), INT(FIGURE_TO_GROUP), INT(GROUP_TO_FIGURE),
    INT(EXPLOSE_GROUP), INT(FRONTIERE_CATIA), INT(AJOUT_FRONTIERE_NAT), INT(TEXT_TELL),
    INT(DECI_KELPO), INT(INCH_TO_MM), INT(DIM_TO_BLOC), INT(DIM_TO_NOTE),
    INT(ELLIPSE_TO_POLYLINE), INT(CURVE_TO_POLYLINE), INT(NURBS_TO_POLYLINE),
    INT(PARAMC_TO_BSPLINE), INT(BSPLINEC_TO_BEZIER), INT(PARAMS_TO_BSPLINE),
    INT(QUASIS_TO_BEZIER), INT(MAX_RESTRICTION), INT(MISSLERC_TO_BSPLINE),
    INT(POLYLINE_TO_UNIFORM), INT(SURF_TO_FIL), INT(BASE_DISCRETISATION),
    {ROW_REAL_AS_INT, "AJOUT_NORMALE", nullptr, offsetof(Settings, AJOUT_NORMALE), 0},
    {ROW_REAL_IF_NOT_ONE, "TAILLE_SYMBOL", nullptr, offsetof(Settings, TAILLE_SYMBOL), 0},
    SECTION("[SUPPRESSION ENTITES]"),
    INT(VUE), INT(POINT_IND), INT(POINT_DEP), INT(HACHURES), INT(SYMBOL), INT(CATIA_SKIN),
    INT(CATIA_VOLUME),
    SECTION("[SCISSION FICHIER]"),
    INT(NB_FICHIERS_RES), {ROW_LONG, "TAILLE_MAX", nullptr, offsetof(Settings, TAILLE_MAX), 0},
    INT(PAR_410), INT(PAR_404), INT(PAR_SOLIDE), INT(DIV_2D),
    SECTION("[TOLERANCE SURF OPTIMIZER]"),
    INT(DEGRE_U), INT(DEGRE_V), INT(ORD_MAX), INT(DEGRE_MAX), INT(NB_PATCH_MIN),
    INT(NB_PTS_MIN_SUR), INT(NB_PTS_MAX_DISCRET), REAL(TOL_INT), REAL(TOL_FRONT_SURF),
    REAL(TOL_FRONT_COURB), REAL(TOL_COLINEA),
    SECTION("[FILTRAGE ENTITE]"),
    LIST(entity_filter_count, entity_filter),
    SECTION("[FILTRAGE LAYER]"),
    LIST(layer_filter_count, layer_filter),
    SECTION("[FILTRAGE NUMERO ENTITE]"),
    LIST(entity_number_filter_count, entity_number_filter),
    SECTION("[GENERATION FICHIER RAPPORT]"),
    INT(HTML),
    {ROW_SECTION_IF_SET, "[CADDS CONF]", "SOLID_TO_BOUNDED", offsetof(Settings, SOLID_TO_BOUNDED), 0},
    SECTION("[IGES CONF]"),
    INT(UNIT),
    {ROW_UNITS, "UNITS", nullptr, offsetof(Settings, UNITS), 0},
    SECTION("[CORRES COULEUR CATIA]"),
    {ROW_COLOURS, nullptr, nullptr, 0, 0},
    SECTION("[LAYER PER SOLID]"),
    INT(ACTIVATE), INT(FIRST_LAYER_SOLID), INT(LAYER_OTHER_ENTITIES),
};

#undef SECTION
#undef INT
#undef REAL
#undef INT_AS
#undef LIST

template <class T>
const T &field(const Settings *s, std::size_t offset) {
    return *reinterpret_cast<const T *>(reinterpret_cast<const char *>(s) + offset);
}

void put(std::FILE *file, const char *line) { std::fputs(line, file); }

// KEY=value of a real, in fixed notation with six decimals, or with as many more as the value
// needs to read back unchanged (0.0000001 would otherwise be saved as 0.000000). A value that
// fixed notation cannot give back within the reader's line (1e-300, 1e300) is written in the
// shortest exponent form that reads back, so the line is never cut.
void write_real(std::FILE *file, const char *key, double value) {
    const std::size_t key_length = std::strlen(key) + 1;  // the key and "="
    const std::size_t room = SETTINGS_LINE_SIZE - 2 > key_length ? SETTINGS_LINE_SIZE - 2 - key_length : 1;
    char number[LINE];
    char format[16];
    st_sprintf(number, "%lf", value);
    if (std::isfinite(value) && (std::strtod(number, nullptr) != value || std::strlen(number) > room)) {
        char wider[LINE];
        bool found = false;
        for (int decimals = 7; !found; ++decimals) {
            std::snprintf(format, sizeof format, "%%.%dlf", decimals);
            st_sprintf(wider, format, value);
            if (std::strlen(wider) > room) break;
            found = std::strtod(wider, nullptr) == value;
        }
        for (int digits = 1; !found && digits <= 17; ++digits) {
            std::snprintf(format, sizeof format, "%%.%dlg", digits);
            st_sprintf(wider, format, value);
            found = std::strtod(wider, nullptr) == value;
        }
        if (found) std::memcpy(number, wider, sizeof number);
    }
    char line[LINE];
    st_sprintf(line, "%s=%s%c", key, number, '\n');
    put(file, line);
}

// A list on lines of at most LIST_LINE characters: "a,b,c", continued on the next line with
// ",d" when it grows longer. The reader takes items across lines, and lines this short are
// never reported as too long.
const std::size_t LIST_LINE = SETTINGS_LINE_SIZE - 2;

struct ListLine {
    char text[LINE];
    std::size_t length;
};

void list_add(std::FILE *file, ListLine &l, const char *item) {
    std::size_t n = std::strlen(item);
    if (l.length > 0 && l.length + n > LIST_LINE) {
        l.text[l.length++] = '\n';
        l.text[l.length] = '\0';
        put(file, l.text);
        l.length = 0;
    }
    if (n > LINE - 2) n = LINE - 2;
    std::memcpy(l.text + l.length, item, n);
    l.length += n;
    l.text[l.length] = '\0';
}

void list_end(std::FILE *file, ListLine &l) {
    l.text[l.length++] = '\n';
    l.text[l.length] = '\0';
    put(file, l.text);
}

void write_int_list(std::FILE *file, int count, const int *items) {
    if (count <= 0 || !items) return;
    ListLine l{{0}, 0};
    char item[16];
    for (int i = 0; i < count; ++i) {
        st_sprintf(item, i == 0 ? "%d" : ",%d", items[i]);
        list_add(file, l, item);
    }
    list_end(file, l);
}

void write_medusa_list(std::FILE *file, const Settings *s) {
    if (s->medusa_type_count <= 0 || !s->medusa_types) return;
    ListLine l{{0}, 0};
    for (int i = 0; i < s->medusa_type_count; ++i) {
        char name[SETTINGS_MEDUSA_NAME_SIZE];
        std::memcpy(name, s->medusa_types[i], sizeof name);
        name[sizeof name - 1] = '\0';
        char item[SETTINGS_MEDUSA_NAME_SIZE + 1];
        st_sprintf(item, i == 0 ? "%s" : ",%s", static_cast<const char *>(name));
        list_add(file, l, item);
    }
    list_end(file, l);
}

void write_row(std::FILE *file, const Settings *s, const Row &r) {
    char line[LINE];
    switch (r.kind) {
    case ROW_SECTION:
        st_sprintf(line, "\n%s%c", r.name, '\n');
        put(file, line);
        break;
    case ROW_INT:
        st_sprintf(line, "%s=%d%c", r.name, field<int>(s, r.offset), '\n');
        put(file, line);
        break;
    case ROW_LONG: {
        // The module's formatter takes "%ld" as a 4-byte int; a long is made into text first,
        // so a size above 2147483647 is not saved wrapped.
        char number[24];
        std::snprintf(number, sizeof number, "%ld", field<long>(s, r.offset));
        st_sprintf(line, "%s=%s%c", r.name, static_cast<const char *>(number), '\n');
        put(file, line);
        break;
    }
    case ROW_REAL:
        write_real(file, r.name, field<double>(s, r.offset));
        break;
    case ROW_REAL_AS_INT: {
        double v = field<double>(s, r.offset);
        // The fraction is dropped; a value outside the int range is held at its bound.
        int i = !(v == v) ? 0 : v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? -2147483647 - 1 : static_cast<int>(v);
        st_sprintf(line, "%s=%d%c", r.name, i, '\n');
        put(file, line);
        break;
    }
    case ROW_REAL_IF_NOT_ONE:
        if (field<double>(s, r.offset) != 1.0) write_real(file, r.name, field<double>(s, r.offset));
        break;
    case ROW_TEXT: {
        const char *text = field<const char *>(s, r.offset);
        st_sprintf(line, "%s=%s%c", r.name, text ? text : "", '\n');
        put(file, line);
        break;
    }
    case ROW_UNITS: {
        char units[SETTINGS_UNITS_SIZE];
        std::memcpy(units, s->UNITS, sizeof units);
        units[sizeof units - 1] = '\0';
        st_sprintf(line, "%s=%s%c", r.name, static_cast<const char *>(units), '\n');
        put(file, line);
        break;
    }
    case ROW_SECTION_IF_SET:
        if (field<int>(s, r.offset) != 0) {
            st_sprintf(line, "\n%s%c", r.name, '\n');
            put(file, line);
            st_sprintf(line, "%s=%d%c", r.key, field<int>(s, r.offset), '\n');
            put(file, line);
        }
        break;
    case ROW_INT_LIST:
        write_int_list(file, field<int>(s, r.offset), field<int *>(s, r.offset2));
        break;
    case ROW_SECTION_MEDUSA:
        if (s->medusa_type_count > 0 && s->medusa_types) {
            st_sprintf(line, "\n%s%c", r.name, '\n');
            put(file, line);
        }
        break;
    case ROW_MEDUSA_LIST:
        write_medusa_list(file, s);
        break;
    case ROW_COLOURS: {
        const int *c = s->colour_map;
        st_sprintf(line, "%d,%d,%d,%d,%d,%d,%d%c", c[0], c[1], c[2], c[3], c[4], c[5], c[6], '\n');
        put(file, line);
        break;
    }
    }
}

}  // namespace

void settings_write(const Settings *s, std::FILE *file) {
    if (!s || !file) return;
    for (const Row &r : ROWS) write_row(file, s, r);
}
