// The records of elements that did not come across and the warnings of the run. They live
// outside the memory pool: the pool is released at the end of a run, the records are read
// after it by whoever writes the conversion report.
#include "support/element_report.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "support/files.h"
#include "support/format.h"

namespace {

struct ReasonRow {
    int reason;
    const char *key;
    const char *text;      // English, for reports and hosts
    const char *log_text;  // for the error log, in the style of its other lines
};

const ReasonRow reason_rows[] = {
    {REASON_FILTERED, "filtered", "filtered out by a setting", "filtre par la configuration"},
    {REASON_BLANKED, "blanked", "blanked (not shown in the drawing)", "element cache"},
    {REASON_UNSUPPORTED, "unsupported", "unsupported element type", "type non traite"},
    {REASON_DATA_SHORT, "data_short", "data too short", "donnees trop courtes"},
    {REASON_NON_FINITE, "non_finite", "non-finite value", "reel non fini"},
    {REASON_RING_BROKEN, "ring_broken", "ring broken here", "anneau rompu"},
    {REASON_DITTO_BUDGET, "ditto_budget", "ditto budget reached", "budget des DITTOs atteint"},
    {REASON_BAD_DATA, "bad_data", "inconsistent data", "donnees incoherentes"},
    {REASON_NO_MEMORY, "no_memory", "out of memory", "memoire epuisee"},
    {REASON_NOT_WRITTEN, "not_written", "nothing could be written for it", "rien d'ecrit"},
    {REASON_SELF_DITTO, "self_ditto", "ditto placed in its own detail or nested too deep",
     "DITTO place dans son propre detail"},
    {REASON_NOT_DRAFTING, "not_drafting", "not 2D drafting (outside every drawing)", "hors dessin"},
};

struct WarningRow {
    int code;
    const char *key;
    const char *text;
};

const WarningRow warning_rows[] = {
    {WARNING_RING_BROKEN, "ring_broken", "a ring of the model is broken"},
    {WARNING_SPLIT_PARTS, "split_parts", "the output was split into several parts"},
    {WARNING_EMPTY_OUTPUT, "empty_output", "nothing was translated"},
    {WARNING_DITTO_BUDGET, "ditto_budget", "nested dittos reached the drawing's budget"},
    {WARNING_DROPPED, "dropped", "elements were not translated"},
    {WARNING_OTHER, "other", "warning"},
};

const ReasonRow *find_reason(int reason) {
    for (const ReasonRow &r : reason_rows)
        if (r.reason == reason) return &r;
    return nullptr;
}

const WarningRow *find_warning(int code) {
    for (const WarningRow &w : warning_rows)
        if (w.code == code) return &w;
    return nullptr;
}

// Grown by doubling; a failed growth drops the record rather than the run.
template <typename T>
struct List {
    T *items = nullptr;
    int count = 0;
    int capacity = 0;

    T *append() {
        if (count == capacity) {
            if (capacity > INT_MAX / 2) return nullptr;
            int next = capacity ? capacity * 2 : 64;
            void *grown = std::realloc(items, static_cast<size_t>(next) * sizeof(T));
            if (!grown) return nullptr;
            items = static_cast<T *>(grown);
            capacity = next;
        }
        return &items[count++];
    }
    void clear() {
        std::free(items);
        items = nullptr;
        count = capacity = 0;
    }
};

List<ElementRecord> elements;
List<RunWarningRecord> warnings;
// The elements already recorded: an element decoded again (under each placement of a ditto)
// is said and recorded once.
std::unordered_set<int> recorded;

// True the first time an element number is met (numbers below 1 name no element and are
// always recorded).
bool first_record(int number) {
    if (number < 1) return true;
    try {
        return recorded.insert(number).second;
    } catch (const std::bad_alloc &) {
        return true;
    }
}

// Releases the lists when the module is unloaded.
struct ReleaseAtUnload {
    ~ReleaseAtUnload() { element_report_reset(); }
} release_at_unload;

}  // namespace

const char *element_reason_text(int reason) {
    const ReasonRow *r = find_reason(reason);
    return r ? r->text : "unknown reason";
}

const char *element_reason_key(int reason) {
    const ReasonRow *r = find_reason(reason);
    return r ? r->key : "unknown";
}

const char *run_warning_text(int code) {
    const WarningRow *w = find_warning(code);
    return w ? w->text : "warning";
}

const char *run_warning_key(int code) {
    const WarningRow *w = find_warning(code);
    return w ? w->key : "other";
}

namespace {

void append_record(int number, int type, int reason) {
    ElementRecord *e = elements.append();
    if (!e) return;
    e->number = number;
    e->catia_type = type;
    e->reason = reason;
}

}  // namespace

void element_dropped(int number, int type, int reason) {
    if (first_record(number)) append_record(number, type, reason);
}

void element_error(int number, int type, int reason) {
    if (!first_record(number)) return;
    const ReasonRow *r = find_reason(reason);
    st_fprintf(error_log(), "\n> entite #%d : %s, entite non traduite", number, r ? r->log_text : "erreur");
    append_record(number, type, reason);
}

void run_warning(int code, const char *text) {
    RunWarningRecord *w = warnings.append();
    if (!w) return;
    w->code = code;
    std::snprintf(w->text, sizeof w->text, "%s", text ? text : run_warning_text(code));
}

int element_record_count() { return elements.count; }

const ElementRecord *element_record_at(int index) {
    return index >= 0 && index < elements.count ? &elements.items[index] : nullptr;
}

int run_warning_count() { return warnings.count; }

const RunWarningRecord *run_warning_at(int index) {
    return index >= 0 && index < warnings.count ? &warnings.items[index] : nullptr;
}

void element_report_reset() {
    elements.clear();
    warnings.clear();
    std::unordered_set<int>().swap(recorded);
}
