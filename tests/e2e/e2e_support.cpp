#include "e2e_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "catia_builder/drafting_dittos.h"
#include "fixtures/test_env.h"
#include "planex.h"

using namespace catia_builder;

namespace e2e {

Plan write_plan(const std::string &path, Reals reals, const std::string &name) {
    Options o;
    o.reals = reals;
    o.name = name;
    Model m(o);
    Plan plan = build_plan(m);
    File f;
    f.add(m);
    f.write(path);
    return plan;
}

void write_dittos_model(const std::string &path, bool pens) {
    Options o;
    o.name = "DITTOS";
    Model m(o);
    if (pens) {
        SettingsElement s;
        s.pens = std::array<double, 6>{0.13, 0.18, 0.25, 0.35, 0.5, 0.7};
        m.add_settings(s);
    }
    DraftingBuilder d(m);
    d.a3_drawing();
    DittosBuilder b(m);
    const Detail detail = b.detail();
    const double p[2] = {0, 0}, q[2] = {5, 0};
    m.add_to_set(detail.set, line_element(0, line_through(p, q), m.options().reals));
    b.ditto(1, detail, DittoPlacement{10, 20, 0, 1});                           // moved only
    b.ditto(1, detail, DittoPlacement{30, 40, 1.57079632679489661923, 2});  // turned and scaled
    File f;
    f.add(m);
    f.write(path);
}

void write_settings(const std::string &path) {
    std::string text = test_env::read_file(test_env::source_path("config/Config.vnt"));
    const std::string key = "\nVISIBILITY=0";
    std::size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos) << "no VISIBILITY key in config/Config.vnt";
    if (at != std::string::npos) text.replace(at, key.size(), "\nVISIBILITY=-1");
    test_env::write_file(path, text);
}

int run(const std::string &command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string binary(const std::string &name) { return std::string(PLANEX_BINARY_DIR) + "/" + name; }

std::vector<std::vector<double>> entity_reals(const iges_checker::Result &r, int type, int count) {
    std::vector<std::vector<double>> out;
    for (const iges_checker::Entity *e : r.file.of_type(type)) {
        std::vector<double> v;
        for (int i = 1; i <= count && i < static_cast<int>(e->parameters.size()); ++i)
            v.push_back(std::stod(e->parameters[static_cast<std::size_t>(i)]));
        out.push_back(v);
    }
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

void expect_near_sets(std::vector<std::vector<double>> got, std::vector<std::vector<double>> want, const char *what) {
    std::sort(want.begin(), want.end());
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << what << " " << i;
        for (std::size_t k = 0; k < got[i].size(); ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-6) << what << " " << i;
    }
}

}  // namespace

int convert(const std::string &model, const std::string &output, const std::string &settings) {
    test_env::LoadedModule module;
    if (!module.ok()) {
        ADD_FAILURE() << module.error();
        return INT_MIN;
    }
    auto execute3 = module.get<planex_execute3_fn>("execute3");
    if (!execute3) {
        ADD_FAILURE() << "planex.so exports no execute3";
        return INT_MIN;
    }
    planex_window controls[5] = {0, 0, 0, 0, 0};
    int cancel = 0;
    return execute3(model.c_str(), output.c_str(), settings.c_str(), 0, 1, -1, controls, &cancel);
}

void expect_occt_accepts(const std::string &path, const std::vector<std::string> &allowed) {
    for (const std::string &m : iges_checker::occt_fail_messages(path)) {
        bool known = std::any_of(allowed.begin(), allowed.end(),
                                 [&](const std::string &a) { return m.find(a) != std::string::npos; });
        if (!known) ADD_FAILURE() << path << ": Open CASCADE: " << m;
    }
}

void expect_plan_output(const std::string &path, const Plan &plan) {
    iges_checker::Result r = iges_checker::check_file(path);
    EXPECT_TRUE(r.ok()) << path << ":\n" << r.report();
    expect_occt_accepts(path);

    EXPECT_EQ(r.file.of_type(404).size(), 1u);
    EXPECT_EQ(r.file.of_type(410).size(), static_cast<std::size_t>(plan.views));
    std::vector<std::vector<double>> lines, points;
    for (const PlanSegment &s : plan.lines)
        if (!s.blanked) lines.push_back({s.p[0], s.p[1], 0, s.q[0], s.q[1], 0});
    for (const PlanPoint &p : plan.points) points.push_back({p.x, p.y, 0});
    // The builder writes every line with d <= e: each starts at its first end point.
    expect_near_sets(entity_reals(r, 110, 6), lines, "lines");
    expect_near_sets(entity_reals(r, 116, 3), points, "points");
}

}  // namespace e2e
