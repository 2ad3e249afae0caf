// Damaged rings, from the walks to the IGES file: a ring that comes back to an element met
// before, or names a missing one, ends there with -2001; nothing is listed or written twice,
// the drawing keeps what came before the break, and the error log says so once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "catia/catia_access.h"
#include "support/element_report.h"
#include "support/files.h"
#include "translate_fixture.h"

using namespace catia_builder;

namespace {

const int POINTS = 6;

struct RingModel {
    Model m = drafting_model();
    Handle drawing = -1, view = -1;
    std::vector<Handle> points;
};

RingModel ring_model() {
    RingModel r;
    DraftingBuilder d(r.m);
    r.drawing = d.drawing(ViewFrame{}, 1);
    r.view = d.view(ViewFrame{}, 2);
    for (int i = 0; i < POINTS; ++i) r.points.push_back(d.point(1, i, 2 * i));
    return r;
}

// Elements are numbered in creation order from 1. The damage is put before the set's last
// point: reading links the last element of a set ring to the next set.
int number_of(Handle h) { return h + 1; }

struct RingCase {
    const char *what;
    std::function<void(RingModel &)> damage;
    int walk;           // error of a whole walk over the elements
    int view_walk;      // error of a whole walk over the views
    int points;         // points written
    int views;          // views written (the sheet included)
    bool logged;        // a broken-ring line in the error log
};

const RingCase cases[] = {
    {"cycle back to the start's neighbour",
     [](RingModel &r) { r.m.element(r.points[POINTS - 2]).next_override = number_of(r.points[0]); },
     CATIA_BROKEN_RING, 0, POINTS - 1, 2, true},
    {"cycle into the middle",
     [](RingModel &r) { r.m.element(r.points[POINTS - 2]).next_override = number_of(r.points[2]); },
     CATIA_BROKEN_RING, 0, POINTS - 1, 2, true},
    {"next link naming a missing element", [](RingModel &r) { r.m.element(r.points[2]).next_override = 9999; },
     CATIA_BROKEN_RING, 0, 3, 2, true},
    {"view-ring start of the wrong type", [](RingModel &r) { r.m.element(r.drawing).type = 81; }, 0, 0, POINTS, 2,
     false},
    // no drawing at all, said once although every view walk meets it
    {"drafting marker naming a missing element",
     [](RingModel &r) { r.m.element(r.m.ring33()).next_override = 9999; }, 0, CATIA_BROKEN_RING, 0, 0, true},
    {"view ring cycling on a view", [](RingModel &r) { r.m.element(r.view).next_override = number_of(r.view); }, 0,
     CATIA_BROKEN_RING, POINTS, 2, true},
};

void PrintTo(const RingCase &c, std::ostream *os) { *os << c.what; }

// Runs a walk to its end: its error, and every element it gave.
int whole_walk(CatiaWalk *w, std::vector<int> *seen) {
    int found = 0, end = 0;
    for (int steps = 0; steps < 100000; ++steps) {
        int err = walk_next(w, &found, &end);
        if (err || end) return err;
        seen->push_back(found);
    }
    return 1;
}

bool unique(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return std::adjacent_find(v.begin(), v.end()) == v.end();
}

std::size_t occurrences(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class BrokenRings : public ::testing::TestWithParam<RingCase> {};

TEST_P(BrokenRings, StopOnceAndSaySo) {
    const RingCase &c = GetParam();
    element_report_reset();
    TranslateRun run;
    RingModel r = ring_model();
    c.damage(r);
    ASSERT_NE(open_error_log("errors.log"), nullptr);
    ASSERT_TRUE(run.open(r.m));

    CatiaWalk w;
    std::vector<int> elements, views;
    walk_active(&w, 0);
    EXPECT_EQ(whole_walk(&w, &elements), c.walk);
    EXPECT_TRUE(unique(elements));
    // a walk that ended stays ended
    int found = -1, end = -1;
    EXPECT_EQ(walk_next(&w, &found, &end), c.walk);
    EXPECT_EQ(found, 0);
    walk_views(&w);
    EXPECT_EQ(whole_walk(&w, &views), c.view_walk);
    EXPECT_TRUE(unique(views));

    const iges_checker::Result out = run.translate();
    close_error_log();
    std::set<std::string> labels;
    for (const iges_checker::Entity *e : out.file.of_type(116)) EXPECT_TRUE(labels.insert(e->label).second) << e->label;
    EXPECT_EQ(static_cast<int>(out.file.of_type(116).size()), c.points);
    EXPECT_EQ(static_cast<int>(out.file.of_type(410).size()), c.views);

    const std::string log = test_env::read_file("errors.log");
    EXPECT_EQ(occurrences(log, "Anneau rompu"), c.logged ? 1u : 0u) << log;
    int warnings = 0;
    for (int i = 0; i < run_warning_count(); ++i) warnings += run_warning_at(i)->code == WARNING_RING_BROKEN;
    EXPECT_EQ(warnings, c.logged ? 1 : 0);
    if (c.logged) {
        EXPECT_NE(log.find("modele PART-1 (1)"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenRings, ::testing::ValuesIn(cases));

// Single-call walks handed an element of their own output go on from it and never come
// back to it, so a host looping over them ends too.
TEST(BrokenRingsHost, RepeatedCallsEnd) {
    TranslateRun run;
    RingModel r = ring_model();
    r.m.element(r.points[POINTS - 2]).next_override = number_of(r.points[1]);
    ASSERT_TRUE(run.open(r.m));
    std::vector<int> seen;
    int from = 0, found = 0, end = 0, err = 0;
    for (int steps = 0; steps < 1000; ++steps) {
        err = next_of_type(80, from, &found, &end);
        if (err || end) break;
        seen.push_back(found);
        from = found;
    }
    EXPECT_EQ(err, CATIA_BROKEN_RING);
    EXPECT_EQ(static_cast<int>(seen.size()), POINTS - 1);
    EXPECT_TRUE(unique(seen));
    // an element that is not on the ring walked is refused
    EXPECT_EQ(next_of_type(80, number_of(r.view), &found, &end), CATIA_BROKEN_RING);
}

}  // namespace
