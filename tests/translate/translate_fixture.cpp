/*
 * Runs the translation on a builder-made model inside a test. The constructor starts the state the
 * translation routines share, open() writes a model, reads it back and inventories it, and
 * translate() then turns that inventory into an IGES file and checks the result. The stages depend
 * on that order, since translate() works from the inventory open() left. Much of the state is
 * global, so the destructor has to undo it before another fixture starts.
 */
#include "translate_fixture.h"

#include <gtest/gtest.h>

#include "catia/catia_access.h"
#include "catia/catia_exports.h"
#include "catia/inventory.h"
#include "catia/translate.h"
#include "iges/iges_drawing.h"
#include "iges/iges_writer.h"
#include "run/progress.h"
#include "run/translation.h"
#include "support/files.h"
#include "support/index_stack.h"
#include "support/pool.h"

using namespace catia_builder;

TranslateRun::TranslateRun() {
    pool_reset();
    stack_init();
    settings_ = settings_create();
    // dir_ is built before this body runs and destroyed after the destructor's, so these relative
    // names fall in its folder and are closed before it goes.
    reading_ = std::fopen("lect.rap", "w");
    writing_ = std::fopen("ecrit.rap", "w");
    set_reading_report(reading_);
    set_writing_report(writing_);
    reset_translation();
    iges_reset_drawing_state();
    // The decoders step the progress as they do in a run.
    install_progress_hook(run_progress_hook());
}

TranslateRun::~TranslateRun() {
    // output_ is null here once translate() has finished, which avoids closing it twice.
    for (std::FILE *f : {output_, reading_, writing_})
        if (f) std::fclose(f);
    set_reading_report(nullptr);
    set_writing_report(nullptr);
    remove_progress_hook();
    if (iges_writer()) iges_writer_release(iges_writer());
    iges_set_colour_table(nullptr);
    iges_release_global_parameters(iges_global_parameters());
    release_inventory();
    catia_release();
    settings_free(settings_);
    stack_release();
    pool_release_all();
}

bool TranslateRun::open(const Model &model) {
    File f;
    f.add(model);
    f.write("m.model");
    // The file holds one model, at place 0; its numbers are indexed by builder handle.
    numbers_ = f.place(0).built.numbers;
    char name[80];
    if (init_reading("m.model", 1, name) != 0) {
        ADD_FAILURE() << "the model cannot be read";
        return false;
    }
    if (inventory_create() != 0 || build_inventory() != 0) {
        ADD_FAILURE() << "no inventory";
        return false;
    }
    link_children();
    return true;
}

int TranslateRun::item_of(Handle h) const {
    const Inventory *inv = inventory();
    for (int j = 0; inv && j < inv->count; ++j)
        if (inv->items[j].element == number(h)) return j;
    return -1;
}

iges_checker::Result TranslateRun::translate(int *result) {
    IgesWriter *w = iges_writer_create();
    // The writer owns the section files from here: it reopens them to join a part.
    w->fdir = std::fopen("fdir", "w");
    w->fpar = std::fopen("fpar", "w");
    std::snprintf(name_, sizeof name_, "%s", "out.igs");
    output_ = std::fopen(name_, "w");
    // The writer gets the addresses of the stream and the name because it changes both when it
    // begins a part. What is closed and checked below is therefore the current part, not
    // necessarily "out.igs".
    iges_set_output(&output_, name_, sizeof name_);
    iges_start_output(iges_global_parameters());
    int r = translate_items();
    if (result) *result = r;
    next_output_part(0);
    for (std::FILE **f : {&w->fdir, &w->fpar})
        if (*f) {
            std::fclose(*f);
            *f = nullptr;
        }
    if (output_) std::fclose(output_);
    output_ = nullptr;
    // The last part: the writer renames the output as it begins parts.
    const std::string last = dir_.file(name_);
    iges_checker::Result checked = iges_checker::check_file(last);
    EXPECT_TRUE(checked.ok()) << checked.report();
    // A file without entities is one the reader refuses outright.
    // What the reader notes of annotations written as they are meant to be: the leaders a
    // dimension has not (null pointers), and entities it makes no shape of.
    const char *const expected_notes[] = {"Leader Entity : Null Reference", "Not an implemented entity type"};
    if (!checked.file.entities.empty())
        for (const std::string &m : iges_checker::occt_fail_messages(last)) {
            bool expected = false;
            // Matching is by substring, so text around a known note does not matter; any other
            // message fails the test.
            for (const char *e : expected_notes) expected = expected || m.find(e) != std::string::npos;
            if (!expected) ADD_FAILURE() << "Open CASCADE: " << m;
        }
    return checked;
}

std::string TranslateRun::reading_report() {
    // The file is read back while this stream is still open, so buffered text must be flushed
    // first.
    std::fflush(reading_);
    return test_env::read_file("lect.rap");
}

std::string TranslateRun::writing_report() {
    std::fflush(writing_);
    return test_env::read_file("ecrit.rap");
}

Model drafting_model(Reals reals) {
    Options o;
    o.reals = reals;
    Model m(o);
    SettingsElement s;
    s.pens = std::array<double, 6>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    m.add_settings(s);
    return m;
}

std::size_t units_in_use() {
    PoolStats s = pool_stats();
    EXPECT_TRUE(s.consistent);
    return s.system_units - s.free_units;
}

void release_decoded(const EntityRef &ref) {
    // The release call takes a non-const reference record, so a new one carries the kind and
    // member. The caller's ref keeps its old member pointer and should not be used afterwards.
    EntityRef *held = new_entity_ref();
    ASSERT_NE(held, nullptr);
    held->kind = ref.kind;
    held->member = ref.member;
    release_geometric_set_select(held);
}
