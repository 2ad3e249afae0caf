// The fast paths change no byte: every model converts to the same IGES file with the pool
// carving blocks from its index and the formatter writing numbers itself, as with every
// block its own allocation and every number through the library's printf.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catia_builder/drafting_curves.h"
#include "catia_builder/drafting_elements.h"
#include "catia_builder/drafting_plan.h"
#include "catia_builder/drafting_shapes.h"
#include "catia_builder/drafting_texts.h"
#include "planex.h"
#include "fixtures/test_env.h"

namespace cb = catia_builder;

namespace {

// The output files of a run, their names and bytes in name order (a split run writes
// several parts).
std::string outputs() {
    std::vector<std::string> names;
    if (DIR *d = opendir(".")) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            // The length test guards the subtraction: for a file named just "out", size() - 4
            // would wrap round and compare would throw.
            if (n.rfind("out", 0) == 0 && n.size() > 4 && n.compare(n.size() - 4, 4, ".igs") == 0) names.push_back(n);
        }
        closedir(d);
    }
    // readdir gives names in no fixed order, so without the sort two equal runs could compare as
    // different.
    std::sort(names.begin(), names.end());
    std::string all;
    // The names go in with the bytes, so output split into differently named parts also counts as
    // a difference.
    for (const std::string &n : names) all += n + "\n" + test_env::read_file(n);
    return all;
}

// Clears whatever begins with "out", so that files left by one conversion cannot be taken for the
// result of the next. Names are gathered first and removed once the directory is closed, which
// keeps the listing from changing while it is read.
void remove_outputs() {
    std::vector<std::string> names;
    if (DIR *d = opendir(".")) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name).rfind("out", 0) == 0) names.push_back(e->d_name);
        closedir(d);
    }
    for (const std::string &n : names) std::remove(n.c_str());
}

// Converts in a child process with the given environment for the module; returns the
// outputs' names and bytes (empty when the run failed).
std::string convert_in_child(const std::string &model, const std::string &settings, bool reference,
                             bool compact = true) {
    remove_outputs();
    // Text still waiting in the stdio buffers would be copied into the child and could be written
    // twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // The variables are set in the child before the module is loaded, so the module finds them
        // from its start and the parent's environment stays unchanged for the next run.
        setenv("PLANEX_POOL_DEBUG", reference ? "1" : "0", 1);
        setenv("PLANEX_FORMAT_LIBRARY", reference ? "1" : "0", 1);
        setenv("PLANEX_COMPACT_RECORDS", compact ? "1" : "0", 1);
        test_env::LoadedModule module;
        auto execute3 = module.get<planex_execute3_fn>("execute3");
        if (!execute3) _exit(100);
        planex_window controls[5] = {0, 0, 0, 0, 0};
        int cancel = 0;
        // Failures are folded to 1 because an exit status keeps only its low 8 bits: a result of
        // 256 would otherwise read as 0. _exit also keeps the child from returning into the test
        // and running the destructors of the objects it copied.
        _exit(execute3(model.c_str(), "out.igs", settings.c_str(), 0, 1, -1, controls, &cancel) == 0 ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a child ended by a signal and a nonzero status all give the empty string, so
    // a crash in the module becomes a failed comparison and the test program goes on.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    return outputs();
}

// The kind of reals is fixed when the model is constructed, so it is set in the options before
// fill adds anything.
void write_model(const std::string &path, cb::Reals reals, const std::function<void(cb::Model &)> &fill) {
    cb::Options o;
    o.reals = reals;
    cb::Model m(o);
    fill(m);
    cb::File f;
    f.add(m);
    f.write(path);
}

TEST(OutputIdentity, FastPoolAndFormatterWriteTheBytesOfTheSlowPaths) {
    test_env::TempDir dir;
    const std::string settings = test_env::source_path("config/Config.vnt");
    struct Case {
        const char *name;
        cb::Reals reals;
        std::function<void(cb::Model &)> fill;
    } cases[] = {
        {"the example plan", cb::Reals::ieee, [](cb::Model &m) { cb::build_plan(m); }},
        {"the example plan, IBM reals", cb::Reals::ibm, [](cb::Model &m) { cb::build_plan(m); }},
        {"circles, ellipses and curves", cb::Reals::ieee,
         [](cb::Model &m) {
             cb::DraftingBuilder d(m);
             d.drawing(cb::ViewFrame{}, 1);
             d.view(cb::rotated_frame(0.7), 2);
             cb::CurvesBuilder c(m);
             for (int i = 0; i < 30; ++i) {
                 // Views alternate between 1 and 2, so both the plain and the rotated frame are
                 // used.
                 c.circle(1 + i % 2, cb::CircleParameters{i * 0.37, -i * 1.1, 0.5 + i, 0.1 * i, 0.1 * i + 2.5});
                 c.ellipse(1, cb::EllipseParameters{0.3 + 0.02 * i, i * 1.0, 2.0, 3.0 + i, 0.05 * i, 0.0, 4.0});
                 cb::CurveChain chain;
                 // Values such as 1.0 / (i + 1) give fractions like 1/3 with no short decimal
                 // form, and 1e-3 * i gives small ones; both put the number formatter to work.
                 chain.segments = {cb::CurveSegment({i * 1.0, 1.0 / (i + 1), 0.5, 0.25}, {0.1 * i, 0.5, -0.5, 1e-3 * i}),
                                   cb::CurveSegment({i + 1.75, 1.0, 0.25}, {0.125, -0.5, 0.25})};
                 chain.last = 2;
                 c.curve(2, chain);
             }
         }},
        {"shapes and texts", cb::Reals::ieee,
         [](cb::Model &m) {
             cb::DraftingBuilder d(m);
             d.drawing(cb::ViewFrame{}, 1);
             cb::ShapesBuilder s(m);
             cb::TextsBuilder t(m);
             for (int i = 0; i < 20; ++i) {
                 s.polyline(1, cb::Points{{0, i * 1.0}, {4.25, i + 0.5}, {4, i + 3.0}, {1e-4 * i, 3}});
                 cb::TextParameters p;
                 p.u1 = i * 2.5;
                 p.u2 = 1.0 / (i + 3);
                 p.angle = 0.05 * i;
                 p.strings.push_back(cb::TextLine{1, 0.0, 1, "TEXT " + std::to_string(i)});
                 t.text(1, p);
             }
         }},
        {"many lines and points, so that blocks are freed and reused", cb::Reals::ibm,
         [](cb::Model &m) {
             cb::DraftingBuilder d(m);
             d.drawing(cb::ViewFrame{}, 1);
             d.view(cb::rotated_frame(0.25), 2);
             for (int i = 0; i < 3000; ++i) {
                 double p[2] = {i * 0.001, i * 0.013}, q[2] = {10.0 - i * 0.003, 1.0 / (i + 1)};
                 // Two in three are lines, so this makes 2000 lines and 1000 points.
                 if (i % 3) d.line(1 + i % 2, p, q);
                 else d.point(1 + i % 2, p[0], q[1]);
             }
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_model("m.model", c.reals, c.fill);
        std::string fast = convert_in_child("m.model", settings, false);
        // The last argument turns compact records off as well, so the reference run differs from
        // the fast one in three switches.
        std::string reference = convert_in_child("m.model", settings, true, false);
        // Two failed runs would both give an empty string and compare equal; this stops that from
        // passing.
        ASSERT_FALSE(reference.empty());
        EXPECT_GT(reference.size(), 1000u);
        // Comparing inside EXPECT_TRUE makes a failure print the two sizes instead of both whole
        // files.
        EXPECT_TRUE(fast == reference) << "outputs differ (" << fast.size() << " and " << reference.size() << " bytes)";
    }
}

// Lines, circles and ellipses held compactly until written give the bytes of their records
// held whole, under every setting that moves, splits or converts them.
TEST(OutputIdentity, CompactEntitiesWriteTheBytesOfTheirRecords) {
    test_env::TempDir dir;
    write_model("m.model", cb::Reals::ieee, [](cb::Model &m) {
        cb::DraftingBuilder d(m);
        d.drawing(cb::ViewFrame{}, 1);
        cb::ViewFrame scaled;
        scaled.scale = 2.5;
        scaled.origin[0] = 30;
        d.view(scaled, 2);
        d.view(cb::rotated_frame(0.9), 3);
        cb::CurvesBuilder c(m);
        for (int i = 0; i < 24; ++i) {
            // Cycles through views 1, 2 and 3: unchanged, scaled with a shifted origin, and
            // rotated.
            const int view = 1 + i % 3;
            double p[2] = {i * 0.5, -i * 0.25}, q[2] = {4.0 + i, 1.0 / (i + 1)};
            d.line(view, p, q);
            // When i is a multiple of 4 the last value is 2 pi, so i = 0 gives the pair 0 and 2
            // pi, a whole turn. For other i the pair stays 2.5 apart.
            c.circle(view, cb::CircleParameters{i * 0.37, -i * 1.1, 0.5 + i, 0.1 * i, i % 4 ? 0.1 * i + 2.5 : 6.283185307179586});
            c.ellipse(view, cb::EllipseParameters{0.3 + 0.02 * i, i * 1.0, 2.0, 3.0 + i, 0.05 * i, 0.0, 4.0});
            d.point(view, q[0], p[1]);
        }
    });
    const std::string defaults = test_env::read_file(test_env::source_path("config/Config.vnt"));
    // Each pair is the line to find in the default settings and its replacement. A null
    // replacement leaves the defaults as they are, and the first string then serves only as the
    // trace label.
    const char *variants[][2] = {
        {"defaults", nullptr},        {"VUE=0", "VUE=1"},          {"VUE=0", "VUE=2"},
        {"PAR_410=0", "PAR_410=1"},   {"DIV_2D=0", "DIV_2D=1"},    {"GEOMETRIE=0", "GEOMETRIE=1"},
        {"MATRICE=0", "MATRICE=1"},   {"CURVE_TO_POLYLINE=0", "CURVE_TO_POLYLINE=1"},
        {"ELLIPSE_TO_POLYLINE=0", "ELLIPSE_TO_POLYLINE=1"},
    };
    for (const auto &v : variants) {
        SCOPED_TRACE(v[1] ? v[1] : v[0]);
        std::string text = defaults;
        if (v[1]) {
            // The leading newline ties the match to the start of a line, so "VUE=0" is not found
            // inside a longer key that ends in VUE. It also means a key on the very first line
            // would not be found.
            std::size_t at = text.find(std::string("\n") + v[0]);
            // A setting missing from the defaults fails here; otherwise the variant would silently
            // test the defaults again.
            ASSERT_NE(at, std::string::npos);
            // at points to the newline, so the replacement starts one character later and keeps
            // it.
            text.replace(at + 1, std::strlen(v[0]), v[1]);
        }
        test_env::write_file("settings.vnt", text);
        std::string compact = convert_in_child("m.model", "settings.vnt", false, true);
        // Both runs use the fast pool and formatter, so a difference can only come from how the
        // records are held.
        std::string whole = convert_in_child("m.model", "settings.vnt", false, false);
        ASSERT_FALSE(whole.empty());
        EXPECT_GT(whole.size(), 5000u);
        EXPECT_TRUE(compact == whole) << "outputs differ (" << compact.size() << " and " << whole.size() << " bytes)";
    }
}

}  // namespace
