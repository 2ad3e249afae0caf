// The settings record: creation, built-in defaults, release, the current-record pointer, and
// loading or saving a settings file by name.
#include "settings/settings.h"
#include "settings/settings_keys.h"

#include <cstring>

#include "support/files.h"
#include "support/pool.h"

namespace {

Settings *current = nullptr;

const double PI = 3.14159265358979323846;

// [HACHURE CATIA] as shipped: pattern number, angle, line code, spacing factor.
const HatchEntry DEFAULT_HATCHES[SETTINGS_HATCH_ENTRIES] = {
    {1, PI / 4, 9, 4.0},          {2, 0.0, 17, 2.0},           {3, PI / 4, 2, 4.0},
    {4, PI / 4, 1, 2.0},          {5, PI / 4, 1, 1.0},         {6, PI / 4, 19, 1.0},
    {7, PI / 4, 1, 4.0},          {8, PI / 4, 19, 1.0},        {9, PI / 4, 19, 1.0},
    {10, 11 * PI / 6, 1, 4.0},    {11, PI / 6, 1, 4.0},        {12, 5 * PI / 3, 1, 4.0},
    {13, 7 * PI / 4, 1, 4.0},     {14, PI / 3, 1, 4.0},        {15, PI / 4, 19, 4.0},
    {16, PI / 4, 16, 2.0},        {17, PI / 4, 2, 6.0},        {18, PI / 4, 16, 4.0},
    {19, 7 * PI / 4, 2, 6.0},     {20, PI / 4, 19, 6.0},
};

// [GRAPHISM TEXT CATIA] as shipped; entries 9 to 19 repeat the first graphism with code 0.
const GraphismEntry DEFAULT_GRAPHISMS[9] = {
    {1, 3.5f, 2.56667f, 0.6999914f},  {3, 3.5f, 2.56667f, 0.6999914f}, {30, 1.0f, 0.71429f, 0.28571f},
    {41, 3.5f, 1.75f, 0.875f},        {16, 3.5f, 1.75f, 0.875f},       {19, 3.5f, 1.75f, 0.875f},
    {13, 3.5f, 3.5f, 0.28571f},       {35, 3.5f, 3.5f, 0.6999914f},    {48, 3.0f, 2.14285f, 0.28571f},
};
const GraphismEntry DEFAULT_GRAPHISM_REST = {0, 3.5f, 2.56667f, 0.6999914f};

// CATIA colours 0 to 6 map to themselves (5 to cyan); the shades above go by bands of 15.
const int DEFAULT_FILE_COLOURS[SETTINGS_FILE_COLOURS] = {1, 2, 3, 4, 5, 4, 7};

void release_arrays(Settings *s) {
    pool_free(s->dxf_colour_a);
    pool_free(s->dxf_colour_b);
    pool_free(s->dxf_colour_c);
    pool_free(s->dxf_colour_d);
    pool_free(s->entity_filter);
    pool_free(s->layer_filter);
    pool_free(s->entity_number_filter);
    pool_free(s->medusa_types);
    pool_free(s->char_map);
    pool_free(s->FICHIER_CODE_DAT);
    pool_free(s->FICHIER_CODEBIN);
    pool_free(s->POLICE_TRAITS);
}

}  // namespace

Settings *settings_create() {
    Settings *s = static_cast<Settings *>(st_malloc(sizeof(Settings)));
    if (!s) return nullptr;
    std::memset(static_cast<void *>(s), 0, sizeof(Settings));
    settings_defaults(s);
    current = s;
    return s;
}

void settings_defaults(Settings *s) {
    if (!s) return;
    release_arrays(s);
    // Every key takes its default from the settings table; lists are empty, texts absent.
    std::memset(static_cast<void *>(s), 0, sizeof(Settings));

    setting_key_defaults(s);

    // Field by field, so the padding stays as the fill left it and records compare bytewise.
    for (int i = 0; i < SETTINGS_HATCH_ENTRIES; ++i) {
        s->hatch_table[i].pattern = DEFAULT_HATCHES[i].pattern;
        s->hatch_table[i].angle = DEFAULT_HATCHES[i].angle;
        s->hatch_table[i].line_code = DEFAULT_HATCHES[i].line_code;
        s->hatch_table[i].spacing = DEFAULT_HATCHES[i].spacing;
    }
    for (int i = 0; i < SETTINGS_GRAPHISM_ENTRIES; ++i)
        s->graphism_table[i] = i < 9 ? DEFAULT_GRAPHISMS[i] : DEFAULT_GRAPHISM_REST;
    for (int n = 0; n < SETTINGS_COLOUR_ENTRIES; ++n) {
        int v;
        if (n < SETTINGS_FILE_COLOURS) {
            v = DEFAULT_FILE_COLOURS[n];
        } else {
            v = (n - 6) / 15 + 1;
            if (v == 1) v = 8;
            else if (v == 8) v = 4;
        }
        s->colour_map[n] = v;
    }
}

void settings_free(Settings *s) {
    if (!s) return;
    release_arrays(s);
    if (current == s) current = nullptr;
    pool_free(s);
}

Settings *settings_current() { return current; }
void settings_set_current(Settings *s) { current = s; }

const Settings &current_settings() {
    static const Settings none = {};
    return current ? *current : none;
}

int settings_load_file(Settings *s, const char *name, int with_run_tables) {
    std::FILE *file = name ? st_fopen(name, "r") : nullptr;
    if (!file) return -13;
    settings_read(s, file);
    if (with_run_tables) settings_read_run_tables(s, file);
    std::fclose(file);
    return 0;
}

int settings_configure_run(Settings *s, const char *name) {
    settings_defaults(s);
    // A run converts parametric curves and surfaces unless the file says otherwise.
    s->PARAMC_TO_BSPLINE = 1;
    s->PARAMS_TO_BSPLINE = 1;
    int result = settings_load_file(s, name, 1);
    // Readers of geometry alone use no views: each view is written where the sheet shows it.
    if (result == 0 && s->GEOMETRIE && s->VUE == 0) s->VUE = 1;
    return result;
}

int settings_save_file(const Settings *s, const char *name) {
    std::FILE *file = name ? st_fopen(name, "w") : nullptr;
    if (!file) return -1;
    settings_write(s, file);
    std::fclose(file);
    return 0;
}
