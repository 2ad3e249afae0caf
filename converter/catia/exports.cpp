// The model-access exports and the reading phase of a run, over the CATIA model.
#include <cstring>

#include "catia/axis.h"
#include "catia/catia_access.h"
#include "catia/inventory.h"
#include "catia/catia_exports.h"
#include "catia/catia_model.h"
#include "catia/container.h"
#include "support/files.h"
#include "support/format.h"
#include "support/pool.h"

// When the pool holds no block, whatever the model, the axis table and the inventory
// pointed into is gone (a run or a host released it): start from nothing. Returns 1 when
// the pool was inactive.
int catia_check_pool() {
    // Any answer other than 1 leaves the model, axis table and inventory in place, which lets
    // successive exports work on the same model.
    if (pool_reset() != 1) return 0;
    catia_drop();
    axis_forget();
    inventory_forget();
    return 1;
}

namespace {
int check_pool() { return catia_check_pool(); }
}  // namespace

// A scan that finds no model gives count 0 and err 0, so a caller must test the count as well as
// the error.
void _gimnum(const char *file_name, int *count, int *err) {
    check_pool();
    int n = scan_models(file_name);
    if (count) *count = n > 0 ? n : 0;
    if (err) *err = n > 0 ? 0 : n;
}

// Model numbers start at 1. The error is -1 when no file is loaded and -2 for a missing or
// out-of-range number; the name is emptied first, so it stays empty on failure.
void _gimnam(int *number, int, char *name, int *err) {
    check_pool();
    CatiaModel *m = catia_model();
    if (name) name[0] = '\0';
    int e = 0;
    if (!m->file)
        e = -1;
    else if (!number || *number < 1 || *number > m->model_count)
        e = -2;
    else if (name)
        std::snprintf(name, CATIA_MODEL_NAME, "%s", m->models[*number - 1].name);
    if (err) *err = e;
}

int _gimrea(int *number, const char *file_name, void *, void *, void *, int *err) {
    // An inactive pool means that the earlier scan is gone, so the file is scanned again before
    // the read. Otherwise file_name is not used.
    if (check_pool()) {
        int n = scan_models(file_name);
        if (n < 0) {
            if (err) *err = n;
            return n;
        }
    }
    int view_start = -1;
    int e = read_catia_model(number ? *number : 0, &view_start);
    if (err) *err = e;
    // The return value is the view start or -1; the exact read error is only in err.
    return e ? -1 : view_start;
}

void _girfil(void *, int *element, int *flags, int *name_length, char *name, int *err) {
    int e = 0;
    if (flags) std::memset(flags, 0, 256 * sizeof(int));
    if (name_length) *name_length = 0;
    if (name) name[0] = '\0';
    int number = element ? *element : 0;
    int words = 0;
    e = elem_geometry_size(number, &words);
    // The flags are a mask in the first four words of the geometry, so a shorter element is
    // refused before the mask is fetched.
    if (!e && words < 4) e = CATIA_GEOMETRY_SHORT;
    unsigned char mask[32];
    if (!e) e = elem_geometry(number, 4, mask);
    // Bits run from the most significant down: flag 10 is in byte 1 at shift 7 - 2 = 5, which is
    // mask 0x20. The caller's array must hold 256 ints.
    if (!e && flags)
        for (int i = 0; i < 256; ++i) flags[i] = (mask[i / 8] >> (7 - i % 8)) & 1;
    if (!e && name) {
        int length = 0;
        e = elem_name(number, name, CATIA_ELEMENT_NAME + 1, &length);
        if (name_length) *name_length = length;
    }
    if (err) *err = e;
}

void _gisfil(void *, int *from, int *found, int *end, int *err) {
    int f = 0, done = 0;
    int e = next_layer_filter(from ? *from : 0, &f, &done);
    if (found) *found = f;
    if (end) *end = done;
    if (err) *err = e;
}

void _free_catia_model() {
    // If the pool was inactive, the check has already dropped the model. Otherwise the run must
    // end before the release, while the blocks the model points into still exist.
    if (!check_pool()) catia_end_run();
    pool_release_all();
}

// Scans, reads and then names the model; every failure returns -5 and leaves the caller's name
// empty. The scan must come first, because _gimrea scans only when the pool is inactive.
int init_reading(const char *input_name, int model_number, char *name) {
    if (name) name[0] = '\0';
    catia_set_model_number(model_number);
    st_fprintf(error_log(), "\n> Input file : %s (%d)", input_name, st_file_size(input_name));
    int count = 0, err = 0;
    _gimnum(input_name, &count, &err);
    if (err || count < model_number) return -5;
    int number = model_number;
    _gimrea(&number, input_name, nullptr, nullptr, nullptr, &err);
    if (err) {
        st_fprintf(error_log(), "\n> ERROR #%d in gimrea \n", err);
        return -5;
    }
    char model_name[CATIA_MODEL_NAME];
    _gimnam(&number, 0, model_name, &err);
    if (err) {
        st_fprintf(error_log(), "\n> ERROR #%d in gimnam \n", err);
        return -5;
    }
    st_fprintf(error_log(), "\n> Model : %s (%d)\n", model_name, model_number);
    // The caller's buffer must hold CATIA_MODEL_NAME characters and is filled only after all steps
    // have succeeded.
    if (name) std::snprintf(name, CATIA_MODEL_NAME, "%s", model_name);
    return 0;
}
