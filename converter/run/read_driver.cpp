// The read driver: what the run takes from the model read before its inventory, the IGES
// global parameters and the colour table.
#include "run/read_driver.h"

#include <cmath>
#include <initializer_list>

#include "catia/catia_access.h"
#include "catia/catia_exports.h"
#include "catia/catia_model.h"
#include "iges/iges_global.h"
#include "support/files.h"
#include "support/format.h"
#include "support/pool.h"

namespace {
void copy_text(char **slot, const char *text) { iges_set_text(slot, text); }
}  // namespace

// Runs after init_reading has opened the model and before iges_init_writing is given the same
// global parameters; end_run releases them. A missing unit, information block or colour table does
// not stop the run, so the result is always 0.
int read_model_header(IgesGlobalParameters *globals) {
    char name[CATIA_MODEL_NAME] = "";
    int number = catia_model_number(), err;
    _gimnam(&number, 0, name, &err);
    ModelInformation info;
    bool has_info = model_information(&info) == 0;
    double unit = 0;
    // A failed read counts as 0, which the test below turns into millimetres.
    if (model_unit(&unit) != 0) unit = 0;

    copy_text(&globals->file_name, name);
    globals->start_text_count = 0;
    globals->start_texts = nullptr;
    copy_text(&globals->native_system, "");
    copy_text(&globals->preprocessor_version, "");
    // Only a unit within 0.00001 of 25.4 gives inches: 25.4 sets flag 1 and INCH, while 1.0 or 0
    // sets flag 2 and MM.
    bool inch = std::fabs(unit - 25.4) < 0.00001;
    iges_set_field(globals->units_flag, inch ? "1" : "2");
    iges_set_field(globals->units_name, inch ? "INCH" : "MM");
    // without an information block there is no author
    globals->author_count = 0;
    globals->authors = has_info ? iges_new_text_list(1) : nullptr;
    // The list is also null if it could not be created; the count becomes 1 only once the list
    // exists, so the two agree.
    if (globals->authors) {
        globals->author_count = 1;
        copy_text(&globals->authors[0], info.first);
    }

    st_fprintf(stdout, "\n%s\n", name);
    st_fprintf(stdout, "%s %s %s %s %s\n", info.first, info.date, info.time, info.second, info.third);
    for (const char *text : {info.first, info.date, info.time, info.second, info.third}) log_reading_line(text);

    int present = 0;
    if (colour_table_present(&present) == 0 && present) {
        ColourTable *table = static_cast<ColourTable *>(st_malloc(sizeof(ColourTable)));
        if (table) {
            table->count = COLOUR_TABLE_SIZE;
            for (int k = 0; k < COLOUR_TABLE_SIZE; ++k) {
                int r, gr, b;
                colour_entry(k, &r, &gr, &b);
                table->entries[k] = ColourEntry{k, 0, static_cast<double>(r), static_cast<double>(gr),
                                                static_cast<double>(b)};
            }
            // The writer keeps using the table after this returns; end_run detaches it before
            // releasing the pool.
            iges_set_colour_table(table);
        }
    }
    return 0;
}
