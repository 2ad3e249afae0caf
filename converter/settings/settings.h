// The conversion settings: one field per key of the settings file, named by its key, plus the
// filter lists and the hatch, text graphism and colour correspondence tables. Every subsystem
// reads the current record through settings_current(). The record and its arrays come from the
// memory pool; the record is a plain struct.
#pragma once
#include <cstdio>

// Sizes of the fixed tables and texts of the record.
enum {
    SETTINGS_HATCH_ENTRIES = 20,
    SETTINGS_GRAPHISM_ENTRIES = 20,
    SETTINGS_COLOUR_ENTRIES = 126,   // CATIA colour numbers 0 to 125
    SETTINGS_FILE_COLOURS = 7,       // entries 0 to 6 may be set by the file
    SETTINGS_UNITS_SIZE = 12,        // UNITS: at most 11 characters
    SETTINGS_MEDUSA_NAME_SIZE = 6,   // Medusa type names: at most 5 characters
    SETTINGS_LINE_SIZE = 80          // a significant line holds at most 78 characters and its end
};

// [HACHURE CATIA]: one hatch pattern.
struct HatchEntry {
    int pattern;       // CATIA hatch pattern number
    double angle;      // radians
    int line_code;
    double spacing;    // spacing factor
};

// [GRAPHISM TEXT CATIA]: one text graphism.
struct GraphismEntry {
    int code;
    float r1, r2, r3;
};

// [TRANSFORMATION CARACTERE]: one character replaced by another.
struct CharMapEntry {
    unsigned char from;
    unsigned char to;
};

struct Settings {
    // [CATIA CONF]
    int CHOIX_MODEL;           // 1: the user chooses among several models; 0: all models
    int CHOIX_AXIS;
    int FILTRE_LAYER;
    int LAYER_COURANT;
    int READ_ANALYTIQUE_SURF;
    union {                    // one field, two keys
        int CONVERT_PLAN_TO_BSPLINE;   // default 1
        int PLANCATIA_TO_UNIFORM;      // [TRANSFORMATION ENTITES]
    };

    // [STILO CONF]
    int TOPCAD_CAMAND;
    // [SW CONF]
    int BATCH;
    int HATCHFIRST;

    // [ECRITURE DXF]
    int MAINTIEN;
    int COULEUR;
    int MAX_COULEUR;           // the count as the file gives it
    // The DXF colour list: one entry per line "a,b,c=d" that follows MAX_COULEUR. It holds
    // dxf_colour_count entries, which is MAX_COULEUR at most (fewer when the file has fewer lines).
    int dxf_colour_count;
    int *dxf_colour_a;
    int *dxf_colour_b;
    int *dxf_colour_c;
    int *dxf_colour_d;

    // [FILTRAGE DE DOMAINE]
    int DRAW;
    int FACES;
    int SURFACES;
    int FILAIRE;
    int SOLID;
    int COURBE_LIM_3D;
    int COTATION;
    int ANNOTATION;
    int ORDINATE;
    int OLDENTITY2D;           // default 1

    // [MODIFICATION D'ATTRIBUT]
    int SUBORDINATION;
    int FILS_DE_102;
    int FILS_DE_402;
    double WEIGHT;             // default 1.0
    int VISIBILITY;            // -1: blanked entities not written; 0: written; 1: written visible
    int HIERARCHY;
    int MATRICE;
    int VUE_PRO;
    int RUDAX;
    int MOLDEN2;
    int PERVANE;
    int TALMO;
    int CATIA;
    int COUL_TXT_IND;
    int COUL_TXT_PTC;
    int COUL_TXT_COT;
    double RAPPORT_HL_TEXT;    // default 0.7333429
    int CLIPPING;              // default 1
    int SUPER_SURFACE;
    int LINE_PROPERTY;

    // [TRANSFORMATION ENTITES] (PLANCATIA_TO_UNIFORM is with CONVERT_PLAN_TO_BSPLINE above)
    int CLAMP_CURVE;
    int DISCRETISATION;        // default 50
    double SEUIL_COLINEARITE;  // default 0.00001
    int SEUIL_DECLENCH_COLINEA;  // default 200
    int NB_MAX_TRAIT_COLINEA;  // default 200
    double TOLERANCE_3D;       // default 0.0000001
    int COLOR_TYPE;
    int MAT_ANG;
    int MAT_DIAM;
    int MAT_LIN;
    int MAT_RAD;
    int MAT_GSET;
    int DIM_TO_GSET;
    int DIAM_TO_NOTE;
    int RAD_TO_NOTE;
    int LINE_TO_HATCH;
    int ORDINATE_TO_SYMB;
    int TEXT_SCALE;
    double TEXT_REDUCTION;     // default 1.0
    int TEXT_CONCAT;
    int TEXT_EXPLODE;
    int TEXT_TELL;
    int ZOBRA_2D;
    int DECI_KELPO;
    int OFFSET_TO_CURVE;
    int OFFSET_TO_SURFACE;
    int FIGURE_TO_GROUP;
    int GROUP_TO_FIGURE;
    int INCH_TO_MM;            // 1: inch units of the model are written as millimetres
    int EXPLOSE_GROUP;
    int DIM_TO_BLOC;
    int DIM_TO_NOTE;
    int PARAMC_TO_BSPLINE;     // a run sets it to 1 before reading the file
    int BSPLINEC_TO_BEZIER;    // also read under the old key QUASIC_TO_BSPLINE
    int PARAMS_TO_BSPLINE;     // a run sets it to 1 before reading the file
    int QUASIS_TO_BEZIER;      // also read under the old key QUASIS_TO_BSPLINE
    int CURVE_TO_POLYLINE;
    int NURBS_TO_POLYLINE;
    int ELLIPSE_TO_POLYLINE;
    int MAX_RESTRICTION;       // default 10000
    int FRONTIERE_CATIA;
    int AJOUT_FRONTIERE_NAT;
    double TAILLE_SYMBOL;      // default 1.0
    int MISSLERC_TO_BSPLINE;
    int POLYLINE_TO_UNIFORM;
    int TEXTE_MOLDEN;
    int SURF_TO_FIL;
    int BASE_DISCRETISATION;   // default 10
    double AJOUT_NORMALE;      // read and written as an integer

    // [SUPPRESSION ENTITES]
    int VUE;                   // 1: views are exploded
    int POINT_IND;
    int POINT_DEP;
    int HACHURES;
    int RGB_COLOR;
    int EUCLID_108;
    int SYMBOL;
    int CATIA_SKIN;
    int CATIA_VOLUME;

    // [SCISSION FICHIER]
    int NB_FICHIERS_RES;       // default 1
    long TAILLE_MAX;           // default 200000000: bytes of an output part
    int PAR_410;               // one output part per view
    int PAR_404;               // output parts named from "-1" on
    int DIV_2D;                // a drawing in two output parts
    int PAR_SOLIDE;

    // [TOLERANCE]
    int NB_DECIMALE;           // decimals of the "k" real conversion (default 10)

    // [TOLERANCE SURF OPTIMIZER]
    int DEGRE_U;               // default 5
    int DEGRE_V;               // default 5
    int ORD_MAX;               // default 2
    double TOL_INT;            // default 0.1
    double TOL_FRONT_SURF;     // default 0.05
    double TOL_FRONT_COURB;    // default 0.05
    int DEGRE_MAX;             // default 10
    int NB_PATCH_MIN;          // default 1
    double TOL_COLINEA;        // default 0.0
    int NB_PTS_MIN_SUR;        // default 40
    int NB_PTS_MAX_DISCRET;    // default 60

    // [FILTRAGE ENTITE], [FILTRAGE LAYER], [FILTRAGE NUMERO ENTITE]
    int entity_filter_count;
    int *entity_filter;
    int layer_filter_count;
    int *layer_filter;
    int entity_number_filter_count;
    int *entity_number_filter;

    // [PROFIL RECEPTEUR]: output for receivers that show only geometry
    int GEOMETRIE;             // 1: views on the sheet, annotations also as plain geometry
    char *POLICE_TRAITS;       // stroke font file of texts drawn as strokes (null: the system's)

    // [SAT CONF]
    int VERSION;               // default 3

    // [IGES CONF]
    int UNIT;                  // not 0: the IGES units flag, with UNITS as the unit name
    char UNITS[SETTINGS_UNITS_SIZE];

    // [LECTURE MEDUSA]
    char *FICHIER_CODE_DAT;    // owned copies, null when absent or empty
    char *FICHIER_CODEBIN;
    int FLATTEN;
    double TOLERANCE_ARCS;     // default 0.0001, never below 0.00001

    // [FILTRAGE CLASSES MEDUSA]
    int DECORATIVE_TEXT;
    int PRIM;
    int SUPER_PRIM;
    int CLUMP;
    int SUPER_CLUMP;

    // [FILTRAGE TYPES MEDUSA]
    int medusa_type_count;
    char (*medusa_types)[SETTINGS_MEDUSA_NAME_SIZE];

    // [ECRITURE PRO] (keys "BLANC <-> NOIR", "RAPPORT DETAILLE", "AFFICHAGE", "BATCH_PRO")
    int BLANC_NOIR;
    int RAPPORT_DETAILLE;
    int AFFICHAGE;
    int BATCH_PRO;

    // [TRANSFORMATION CARACTERE]
    int char_map_count;
    CharMapEntry *char_map;

    // [GENERATION FICHIER RAPPORT] and [CADDS CONF]: written, never read; always 0 here.
    int HTML;
    int SOLID_TO_BOUNDED;

    // [LAYER PER SOLID] (read only by a run)
    int ACTIVATE;
    int FIRST_LAYER_SOLID;
    int LAYER_OTHER_ENTITIES;

    // [HACHURE CATIA], [GRAPHISM TEXT CATIA], [CORRES COULEUR CATIA] (read only by a run)
    HatchEntry hatch_table[SETTINGS_HATCH_ENTRIES];
    GraphismEntry graphism_table[SETTINGS_GRAPHISM_ENTRIES];
    int colour_map[SETTINGS_COLOUR_ENTRIES];   // IGES colour number (1 to 8) per CATIA colour
};

// A new record from the pool, zero-filled (lists empty), with the built-in defaults, made the
// current record; null when the pool is exhausted.
Settings *settings_create();
// Sets every field, list and table to its built-in default; lists are released and emptied,
// texts emptied or null.
void settings_defaults(Settings *settings);
// Reads the sections of the settings file `file` (open for reading) that every caller reads, into
// `settings`. Missing sections and keys keep the values the record had.
void settings_read(Settings *settings, std::FILE *file);
// Reads the sections only a run reads: [LAYER PER SOLID], then the hatch, text graphism and
// colour correspondence tables.
void settings_read_run_tables(Settings *settings, std::FILE *file);
// Writes the record to `file` (open for writing) as a settings file.
void settings_write(const Settings *settings, std::FILE *file);
// Releases the record and its arrays (null ignored); clears the current pointer if it was it.
void settings_free(Settings *settings);

// Opens the settings file `name` for reading, reads it with settings_read (and, when
// `with_run_tables` is not 0, settings_read_run_tables) and closes it. Returns 0, or -13 when
// the file cannot be opened (the record is then unchanged).
int settings_load_file(Settings *settings, const char *name, int with_run_tables);
// The run's configuration: defaults, PARAMC_TO_BSPLINE and PARAMS_TO_BSPLINE set to 1, then
// every section of the file `name` including the run-only tables. Returns 0, or -13 when the
// file cannot be opened; the caller then shows "No config file selected.".
int settings_configure_run(Settings *settings, const char *name);
// Writes the record to the file `name` (replaced). Returns 0, or -1 when it cannot be opened.
int settings_save_file(const Settings *settings, const char *name);

// The current record (null when none).
Settings *settings_current();
// The current record, or a record of zeros (every key off) when none is current: for the
// writers, which read keys wherever they stand and run without a record in some tests.
const Settings &current_settings();
void settings_set_current(Settings *settings);

// ---- reading primitives ----
// The next significant line of `file` into `line` (SETTINGS_LINE_SIZE bytes): the comment after
// "#" removed, lines beginning with ";" or shorter than 3 characters (line end included) skipped.
// The line keeps its line end ("\n"). A longer line is cut (and reported in the error log).
// Returns 1, or 0 at the end of the file.
int read_setting_line(std::FILE *file, char *line);
// Goes back to the start of the file and to the line after the first line that begins with
// `name`; returns 1 when found, 0 when the section is absent.
int find_section(std::FILE *file, const char *name);
// The next key line of the section: `key` and `value` (SETTINGS_LINE_SIZE bytes each). Returns 0
// at the end of the section (a line beginning with "[" or the end of the file), else 1.
int read_key_value(std::FILE *file, char *key, char *value);
// The number of items of the comma-separated list that starts at the file position (0 when
// the list is empty); the position is left where it was.
int count_list_items(std::FILE *file);
// The next character of a list, with comments ("#" to the end of the line) skipped; EOF at
// the end of the file.
int read_list_char(std::FILE *file);
