// Damaged model files: each kind of damage gives its error number or a clean refusal, and
// every operation over what was read stays inside its buffers and ends.
#include <functional>

#include "catia/catia_model.h"
#include "catia/inventory.h"
#include "catia_fixture.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/pool.h"

namespace {

// Handles are kept rather than element numbers, because the numbers come from the built file;
// number() below turns a handle into its number.
struct Base {
    cb::Model model;
    cb::Handle element, second, view;
};

// The order of adding matters. Cases address records by literal handle (4 is the first element),
// by count() - 1 for the last record, and by b.view as a position in the directory, so an element
// inserted earlier shifts what those cases damage.
Base base_model() {
    Base b;
    cb::Element e;
    e.type = 81;
    e.view = 1;
    e.blocks = {cb::name_block("LINE"), cb::Block{5, cb::Data().r64(1).r64(2).r64(3)}};
    b.element = b.model.add(e);
    // The second element is a copy of the first with another type, which lets a check tell the two
    // records apart.
    e.type = 82;
    b.second = b.model.add(e);
    b.view = b.model.add_view(1);
    cb::SettingsElement s;
    s.pens = std::array<double, 6>{1, 2, 3, 4, 5, 6};
    b.model.add_settings(s);
    return b;
}

// Calls every operation on every element and runs every walk to its end.
void probe_everything() {
    char name[CATIA_ELEMENT_NAME + 1];
    unsigned char buffer[64];
    int links[4096];
    for (int i = 0; i < catia_entry_count(); ++i) {
        int n = catia_entry_number(i), a, b, c, d, words;
        elem_type(n, &a, &b);
        elem_attributes(n, &a, &b, &c, &d);
        elem_name(n, name, sizeof name, &a);
        // The 8 is the buffer size in words of 8 bytes: 8 x 8 = 64. The size is asked for first,
        // so a body that is already refused is not fetched.
        if (elem_geometry_size(n, &words) == 0) elem_geometry(n, 8, buffer);
        elem_block_size(n, 5, &words);
        elem_last_block(n, &a);
        // elem_links() is given no buffer size, so the count is compared with the array length
        // before the call may write.
        if (elem_link_count(n) <= 4096) elem_links(n, links, &a);
        face_support(n, &a);
        // Reading past the end gives 0 and sets the overrun flag, so the loop stops one read after
        // the last word. cur_release() follows a failed load as well.
        if (cur_load_geometry(n, &words) == 0)
            while (!cur_overrun()) cur_real64();
        cur_release();
    }
    // Each walk resumes from the element found last. The step limit keeps a ring that never closes
    // from hanging the test.
    for (int type : {81, 82, 30}) {
        int from = 0, found, end = 0, steps = 0;
        while (next_of_type(type, from, &found, &end) == 0 && !end && ++steps < 100000) from = found;
    }
    int from = 0, found, end = 0, steps = 0;
    while (next_active(0, from, &found, &end) == 0 && !end && ++steps < 100000) from = found;
    // steps is not reset here: the walk before may have used up to 100000 of them, so the limit of
    // 200000 leaves this walk at least 100000.
    from = 0;
    while (next_view(from, &found, &end) == 0 && !end && ++steps < 200000) from = found;
    ModelInformation info;
    model_information(&info);
    double t;
    pen_thickness(1, &t);

    // the inventory over whatever was read
    Settings *settings = settings_create();
    // A failed ASSERT returns from this helper alone, not from the calling test, and needs a
    // function that returns void.
    ASSERT_NE(settings, nullptr);
    settings_defaults(settings);
    // The settings are made current before the inventory calls and withdrawn before they are
    // freed, so that no freed settings stay current.
    settings_set_current(settings);
    ASSERT_EQ(inventory_create(), 0);
    build_inventory();
    link_children();
    release_inventory();
    settings_set_current(nullptr);
    settings_free(settings);
}

// A whole walk over the active elements: its error (0 when it ended).
int walk_error() {
    CatiaWalk w;
    walk_active(&w, 0);
    int found, end = 0;
    // The limit turns an endless walk into the return value 1, so the caller's comparison is
    // reached instead of the test hanging.
    for (int steps = 0; steps < 100000; ++steps) {
        int err = walk_next(&w, &found, &end);
        if (err || end) return err;
    }
    return 1;  // never ended: a fault
}

// The view walk refuses a view-ring start that is no element, alone and as a walk.
void views_broken(const Base &, const cb::ModelPlace &) {
    // Both start at -1, so the 0 expected in found proves that next_view() wrote it even though it
    // returned an error.
    int found = -1, end = -1;
    EXPECT_EQ(next_view(0, &found, &end), CATIA_BROKEN_RING);
    EXPECT_EQ(found, 0);
    CatiaWalk w;
    walk_views(&w);
    EXPECT_EQ(walk_next(&w, &found, &end), CATIA_BROKEN_RING);
}

// One row of the table. damage changes the model, the file is built, patch changes its bytes, then
// the file is scanned and read. A null function skips its step. check runs after the read and sees
// the model as it was left in memory.
struct Corrupt {
    const char *what;
    std::function<void(Base &)> damage;                                // before building
    std::function<void(cb::Bytes &, const cb::ModelPlace &)> patch;  // after building
    int scan;  // expected scan result
    int read;  // expected read error when the scan finds the model
    std::function<void(const Base &, const cb::ModelPlace &)> check;
};

// Failures name the damage, not the bytes of the case.
void PrintTo(const Corrupt &c, std::ostream *os) { *os << c.what; }

// The cases are plain functions without a fixture object, and scan_bytes() leaves the fixture's
// own placement unset, so the placement is passed in. at() throws for a handle outside the model.
int number(const cb::ModelPlace &p, cb::Handle h) { return p.built.numbers.at(static_cast<std::size_t>(h)); }

// Rebuilds the file from the sections already built, with one of them empty. The index counts from
// 0: 1 is the body section and 2 the directory.
cb::Bytes raw_file(const cb::ModelPlace &p, int empty_section) {
    cb::Bytes sections[3] = {p.built.sections[0], p.built.sections[1], p.built.sections[2]};
    sections[empty_section].clear();
    cb::File f;
    f.add_raw_model("RAW", "ASCI", sections);
    return f.bytes();
}

// The fields are what, damage, patch, scan, read and check. Where scan is not 1 the case ends
// after the scan, so the read value of such a row is never compared.
const Corrupt cases[] = {
    {"empty file", nullptr, [](cb::Bytes &b, const cb::ModelPlace &) { b.clear(); }, -2, 0, nullptr},
    // A model whose header cards are read counts: reading it gives the read error.
    {"header cards only", nullptr, [](cb::Bytes &b, const cb::ModelPlace &) { b.resize(320); }, 1,
     CATIA_NO_SECTION2, nullptr},
    {"truncated in the body section", nullptr,
     [](cb::Bytes &b, const cb::ModelPlace &p) { b.resize(p.section_at[1] + 8); }, 1, CATIA_NO_SECTION2, nullptr},
    {"truncated in the directory section", nullptr,
     [](cb::Bytes &b, const cb::ModelPlace &p) { b.resize(p.section_at[2] + 8); }, 1, CATIA_NO_SECTION3, nullptr},
    {"final incomplete card", nullptr, [](cb::Bytes &b, const cb::ModelPlace &) { b.resize(b.size() + 40, 0xFF); },
     1, 0, nullptr},
    {"first section length negative", nullptr,
     [](cb::Bytes &b, const cb::ModelPlace &p) { cb::poke32(b, p.section_at[0] - 80, 0xFFFFFF00u); }, 1,
     CATIA_NO_SECTION2, nullptr},
    {"third section beyond the end of the file", nullptr,
     [](cb::Bytes &b, const cb::ModelPlace &p) { cb::poke32(b, p.section_at[2] - 80, 0x7FFFFFFFu); }, 1,
     CATIA_NO_SECTION3, nullptr},
    {"body section empty", nullptr, [](cb::Bytes &b, const cb::ModelPlace &p) { b = raw_file(p, 1); }, 1,
     CATIA_NO_SECTION2, nullptr},
    {"directory section empty", nullptr, [](cb::Bytes &b, const cb::ModelPlace &p) { b = raw_file(p, 2); }, 1,
     CATIA_NO_SECTION3, nullptr},
    {"directory record running past its section",
     [](Base &b) { b.model.element(b.model.count() - 1).record_length_override = 400; }, nullptr, 1, 0,
     [](const Base &b, const cb::ModelPlace &p) {
         // The one record that runs too far is dropped, and the records before it stay usable.
         EXPECT_EQ(catia_entry_count(), b.model.count() - 1);
         int type, second;
         EXPECT_EQ(elem_type(number(p, b.element), &type, &second), 0);
     }},
    {"record length below 2 ends the directory",
     [](Base &b) { b.model.element(b.view).record_length_override = 1; }, nullptr, 1, 0,
     [](const Base &b, const cb::ModelPlace &p) {
         int index;
         EXPECT_NE(elem_index(number(p, b.view), &index), 0);
         EXPECT_EQ(elem_index(number(p, b.second), &index), 0);
         // A handle is also the record's position counted from 0, so cutting at the view leaves as
         // many entries as its handle: a handle of 6 would leave records 0 to 5.
         EXPECT_EQ(catia_entry_count(), static_cast<int>(b.view));
     }},
    // its number, ring links and body would be read from the bytes after it
    {"record shorter than its fields is passed over",
     [](Base &b) { b.model.element(b.model.count() - 1).record_length_override = 3; }, nullptr, 1, 0,
     [](const Base &b, const cb::ModelPlace &p) {
         int index;
         EXPECT_NE(elem_index(number(p, b.model.count() - 1), &index), 0);
         EXPECT_EQ(catia_entry_count(), b.model.count() - 1);
     }},
    {"record cut that breaks a set ring",
     [](Base &b) { b.model.element(b.second).record_length_override = 1; }, nullptr, 1, CATIA_BROKEN_RING, nullptr},
    {"body address beyond the body section",
     [](Base &b) { b.model.element(b.element).body_address_override = 0xFFFFFF; }, nullptr, 1, 0,
     [](const Base &b, const cb::ModelPlace &p) {
         int words;
         // The read succeeds with a bad body address; the error appears when the body is asked
         // for, and the geometry and name calls each have their own number for it.
         EXPECT_EQ(elem_geometry_size(number(p, b.element), &words), CATIA_BODY_BAD);
         char name[8];
         EXPECT_EQ(elem_name(number(p, b.element), name, 8, &words), CATIA_NAME_BAD);
     }},
    {"body length beyond the body section",
     [](Base &b) { b.model.element(b.element).directory_body_words = 0xFFFFFF; }, nullptr, 1, 0,
     [](const Base &b, const cb::ModelPlace &p) {
         int words;
         EXPECT_EQ(elem_geometry_size(number(p, b.element), &words), CATIA_BODY_BAD);
     }},
    {"positional body length beyond the body section",
     [](Base &b) {
         // With positional records the body length is taken from the body itself, so the wrong
         // length has to go there and not into the directory.
         b.model.options().positional = true;
         b.model.element(b.element).body_words_in_body = 0xFFFFFF;
     },
     nullptr, 1, 0,
     [](const Base &b, const cb::ModelPlace &p) {
         int words;
         EXPECT_EQ(elem_geometry_size(number(p, b.element), &words), CATIA_BODY_BAD);
         // The damage stays with one element: its neighbour's body is still measured.
         EXPECT_EQ(elem_geometry_size(number(p, b.second), &words), 0);
     }},
    {"block length 0", [](Base &b) { b.model.element(b.element).blocks[0].length_override = 0; }, nullptr, 1, 0,
     [](const Base &b, const cb::ModelPlace &p) {
         int words = -1;
         EXPECT_EQ(elem_geometry_size(number(p, b.element), &words), 0);
         // The name block with length 0 ends the search through the body, so the three reals in
         // the block after it are not counted.
         EXPECT_EQ(words, 0);
     }},
    {"block length beyond the body", [](Base &b) { b.model.element(b.element).blocks[1].length_override = 1000; },
     nullptr, 1, 0,
     [](const Base &b, const cb::ModelPlace &p) {
         int words = -1;
         EXPECT_EQ(elem_geometry_size(number(p, b.element), &words), 0);
         // The name block is no geometry and the block of 1000 words does not fit in the body,
         // which leaves 0 words and no error.
         EXPECT_EQ(words, 0);
     }},
    {"marker ring start names no element", nullptr,
     [](cb::Bytes &b, const cb::ModelPlace &p) { cb::poke32(b, p.record(1) + 44, 9999); }, 1, CATIA_NO_MARKERS,
     nullptr},
    {"marker ring without a subtype-128 marker", [](Base &b) { b.model.element(b.model.set()).subtype = 0; },
     nullptr, 1, CATIA_NO_MARKERS, nullptr},
    {"marker ring that never returns to its start", nullptr,
     [](cb::Bytes &b, const cb::ModelPlace &p) {
         cb::Handle s33 = 3;
         // The marker's own number goes into the link at byte 44, the field that the 9999 case
         // overwrites too. The marker ring then stays at this marker, and the read fails because
         // it follows that ring.
         cb::poke32(b, p.record(s33) + 44, static_cast<std::uint32_t>(number(p, s33)));
     },
     1, CATIA_BROKEN_RING, nullptr},
    {"holder's neighbour missing", [](Base &b) { b.model.element(b.model.holder()).prev_override = 9999; }, nullptr,
     1, CATIA_BROKEN_RING, nullptr},
    {"drafting ring leading to no element",
     [](Base &b) { b.model.element(b.model.ring33()).next_override = 9999; }, nullptr, 1, 0, views_broken},
    // element 0 as the view-ring start once made the view walk start over for ever
    {"drafting ring leading to element 0", [](Base &b) { b.model.element(b.model.ring33()).next_override = 0; },
     nullptr, 1, 0, views_broken},
    {"drafting ring leading to a view whose ring is broken",
     [](Base &b) { b.model.element(b.view).next_override = 9999; }, nullptr, 1, 0,
     [](const Base &, const cb::ModelPlace &) {
         int found, end;
         // The first view is still found, because the damage is in the view's own next number; the
         // step after it fails.
         ASSERT_EQ(next_view(0, &found, &end), 0);
         EXPECT_EQ(next_view(found, &found, &end), CATIA_BROKEN_RING);
     }},
    {"next number names no element", [](Base &b) { b.model.element(b.element).next_override = 9999; }, nullptr, 1, 0,
     [](const Base &, const cb::ModelPlace &) { EXPECT_EQ(walk_error(), CATIA_BROKEN_RING); }},
    {"ring that never comes back to its start", nullptr,
     [](cb::Bytes &b, const cb::ModelPlace &p) {
         cb::Handle e = 4;  // the first element: it now loops on itself
         // Byte 28 of the record holds the next number. The element now names itself, so a walk
         // that enters it cannot get back to where it began.
         cb::poke32(b, p.record(e) + 28, static_cast<std::uint32_t>(number(p, e)));
     },
     1, 0,
     [](const Base &, const cb::ModelPlace &) {
         EXPECT_EQ(walk_error(), CATIA_BROKEN_RING);
         int found, end;
         // No element has type 99, so the search cannot stop early at a match and has to meet the
         // loop.
         EXPECT_EQ(next_of_type(99, 0, &found, &end), CATIA_BROKEN_RING);
     }},
    {"element numbered 16777215 in a small file", [](Base &b) { b.model.element(b.second).number = 0xFFFFFF; },
     nullptr, 1, 0,
     [](const Base &, const cb::ModelPlace &) {
         int type, second;
         EXPECT_EQ(elem_type(0xFFFFFF, &type, &second), 0);
         EXPECT_EQ(type, 82);
         // The number just below is unused and is reported as no element, although a higher number
         // exists.
         EXPECT_EQ(elem_type(0xFFFFFE, &type, &second), CATIA_NO_ELEMENT);
         // A flat map of 16777216 numbers at 4 bytes each would take 64 MB. The limit is 4 MB,
         // with system_units counted in units of 8 bytes.
         EXPECT_LT(pool_stats().system_units * 8, 4u << 20);  // no 64 MB number map
     }},
};

class CatiaCorrupt : public CatiaTest, public ::testing::WithParamInterface<Corrupt> {};

TEST_P(CatiaCorrupt, EndsCleanly) {
    const Corrupt &c = GetParam();
    // Each case gets a fresh model, so damage from one row cannot reach the next.
    Base b = base_model();
    if (c.damage) c.damage(b);
    cb::File f;
    f.add(b.model);
    cb::Bytes bytes = f.bytes();
    // The placement is taken before the patch, so the patch finds its offsets in the undamaged
    // layout.
    cb::ModelPlace p = f.place(0);
    if (c.patch) c.patch(bytes, p);
    ASSERT_EQ(scan_bytes(bytes), c.scan) << c.what;
    if (c.scan != 1) return;
    int n = 1, err = -99;
    _gimrea(&n, "m.catia", nullptr, nullptr, nullptr, &err);
    // EXPECT rather than ASSERT: after a wrong error number the operations are still tried on what
    // was read. They are also tried after an expected read error.
    EXPECT_EQ(err, c.read) << c.what;
    if (c.check) c.check(b, p);
    probe_everything();
}

INSTANTIATE_TEST_SUITE_P(Files, CatiaCorrupt, ::testing::ValuesIn(cases));

TEST_F(CatiaTest, ModelNumberNotInTheList) {
    cb::File f;
    f.add(cb::Model());
    ASSERT_EQ(scan(f), 1);
    // The file holds one model, so 2 is the first number outside the list.
    int n = 2, err = 0;
    EXPECT_EQ(_gimrea(&n, "m.catia", nullptr, nullptr, nullptr, &err), -1);
    EXPECT_EQ(err, CATIA_NO_SUCH_MODEL);
}

// After the pool is released, reading scans the file again.
TEST_F(CatiaTest, ReadAfterReleaseScansAgain) {
    cb::Model m;
    cb::Handle v = m.add_view(1);
    cb::File f;
    f.add(m);
    ASSERT_EQ(scan(f), 1);
    _free_catia_model();
    int n = 1, err = -1;
    // _gimrea() returns the number of the first view, so the match shows that the model was really
    // read again.
    EXPECT_EQ(_gimrea(&n, "m.catia", nullptr, nullptr, nullptr, &err), number(v));
    EXPECT_EQ(err, 0);
    // Releasing once more makes the next read open its own file, which does not exist.
    _free_catia_model();
    EXPECT_EQ(_gimrea(&n, "gone.catia", nullptr, nullptr, nullptr, &err), -1);
    EXPECT_EQ(err, -1);
}

}  // namespace

namespace {

// A truncated file is a model that cannot be read, not a file without models: the reading
// phase logs the read error.
TEST_F(CatiaTest, TruncatedFileGivesItsReadError) {
    Base b = base_model();
    cb::File f;
    f.add(b.model);
    cb::Bytes bytes = f.bytes();
    // The cut falls 8 bytes into the directory section, the same damage as in the table above,
    // here followed through the reading phase to the log.
    bytes.resize(f.place(0).section_at[2] + 8);
    cb::write_bytes("cut.catia", bytes);
    ASSERT_NE(open_error_log("errors.log"), nullptr);
    char name[CATIA_MODEL_NAME];
    EXPECT_EQ(init_reading("cut.catia", 1, name), -5);
    // The log is closed before it is read back, so that buffered text has reached the file.
    close_error_log();
    const std::string log = test_env::read_file("errors.log");
    EXPECT_NE(log.find("ERROR #8002 in gimrea"), std::string::npos) << log;
}

}  // namespace
