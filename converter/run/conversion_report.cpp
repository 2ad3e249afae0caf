// The conversion report of a run: what was read, what was written, into which parts, and
// every element that did not come across with its reason. Hosts read it to tell the user,
// per model, what a conversion kept and what it lost.
#include "run/conversion_report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catia/inventory.h"
#include "iges/iges_writer.h"
#include "planex.h"
#include "run/run_state.h"
#include "support/element_report.h"
#include "support/files.h"
#include "support/format.h"

#ifndef PLANEX_VERSION
#define PLANEX_VERSION "unknown"
#endif

namespace {

const char REPORT_NAME[] = PLANEX_CONVERSION_REPORT;

// The part names live outside the pool: they are written after the writer is gone in a run
// that fails late, and a split run may make thousands of parts.
struct PartNames {
    char (*names)[RUN_NAME_SIZE] = nullptr;
    int count = 0;
    int capacity = 0;
} parts;

int model_number = 0;
char model_name[RUN_NAME_SIZE] = "";

struct ReleaseAtUnload {
    ~ReleaseAtUnload() { conversion_report_reset(); }
} release_at_unload;

// A text field: a tab or a line end inside it would split the record.
void put_text(std::FILE *f, const char *text) {
    for (const char *c = text ? text : ""; *c; ++c) {
        char ch = *c;
        if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
        std::fputc(ch, f);
    }
}

}  // namespace

void conversion_report_reset() {
    std::free(parts.names);
    parts = PartNames{};
    model_number = 0;
    model_name[0] = '\0';
}

void conversion_report_part(const char *name) {
    if (!name) return;
    // The same part joined twice (a last part closed after a failed start) is listed once.
    if (parts.count > 0 && std::strcmp(parts.names[parts.count - 1], name) == 0) return;
    if (parts.count == parts.capacity) {
        int next = parts.capacity ? parts.capacity * 2 : 8;
        void *grown = std::realloc(parts.names, static_cast<std::size_t>(next) * sizeof *parts.names);
        if (!grown) return;
        parts.names = static_cast<char (*)[RUN_NAME_SIZE]>(grown);
        parts.capacity = next;
    }
    std::snprintf(parts.names[parts.count++], RUN_NAME_SIZE, "%s", name);
}

int conversion_report_part_count() { return parts.count; }

void conversion_report_model(int number, const char *name) {
    model_number = number;
    std::snprintf(model_name, sizeof model_name, "%s", name ? name : "");
}

int write_conversion_report(int result) {
    std::FILE *f = std::fopen(REPORT_NAME, "w");
    if (!f) {
        st_fprintf(error_log(), "> impossible d'ouvrir %s en 'w' : %s\n", REPORT_NAME, std::strerror(errno));
        return -1;
    }
    const RunState &r = run_state();
    std::fprintf(f, "planex-conversion-report\t1\nversion\t%s\ninput\t", PLANEX_VERSION);
    put_text(f, r.input_name);
    std::fprintf(f, "\nmodel\t%d\t", model_number);
    put_text(f, model_name);
    std::fprintf(f, "\nresult\t%d\n", result);
    if (const Inventory *inv = inventory())
        for (int t = 0; t < INVENTORY_TYPES; ++t)
            if (inv->type_count[t] > 0) std::fprintf(f, "read\t%d\t%d\n", t, inv->type_count[t]);
    if (const IgesWriter *w = iges_writer())
        for (int t = 0; t < IGES_TYPE_COUNT; ++t)
            if (w->type_counts[t] > 0) std::fprintf(f, "written\t%d\t%d\t%s\n", t, w->type_counts[t], iges_type_name(t));
    for (int i = 0; i < parts.count; ++i) {
        std::fputs("part\t", f);
        put_text(f, parts.names[i]);
        std::fputc('\n', f);
    }
    for (int i = 0; i < element_record_count(); ++i) {
        const ElementRecord *e = element_record_at(i);
        std::fprintf(f, "element\t%d\t%d\t%d\t%s\t%s\n", e->number, e->catia_type, e->reason,
                     element_reason_key(e->reason), element_reason_text(e->reason));
    }
    for (int i = 0; i < run_warning_count(); ++i) {
        const RunWarningRecord *w = run_warning_at(i);
        std::fprintf(f, "warning\t%d\t%s\t", w->code, run_warning_key(w->code));
        put_text(f, w->text);
        std::fputc('\n', f);
    }
    std::fputs("end\n", f);
    bool ok = !std::ferror(f);
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        st_fprintf(error_log(), "> ERREUR : ecriture de %s : %s\n", REPORT_NAME, std::strerror(errno));
        std::remove(REPORT_NAME);
        return -1;
    }
    return 0;
}
