// lookup_budget_bench: two costs that once grew faster than the file.
//  * The pen lookup: a model whose settings elements hold no pen table, and as many drafting
//    elements asking for their pen; each lookup once walked the auxiliary ring and read every
//    settings body. The time per element should stay flat as the model grows.
//  * The dittos' budget: details nested L levels deep, six dittos a level (6^L placements
//    without a bound), decoded from the top; the elements decoded stay under the budget and the
//    time stays flat once the budget is reached.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "catia/catia_access.h"
#include "catia/catia_exports.h"
#include "catia/translate.h"
#include "catia_builder/catia_builder.h"
#include "catia_builder/drafting_dittos.h"
#include "catia_builder/drafting_elements.h"
#include "geometry/drawing.h"
#include "geometry/records.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/pool.h"

namespace cb = catia_builder;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

std::string temp_path(const char *name) {
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir && dir[0] ? dir : "/tmp") + "/" + name;
}

// Each run starts the pool and its settings; _free_catia_model ends both.
bool read_model(const cb::Model &m, const std::string &path) {
    pool_reset();
    Settings *settings = settings_create();
    if (!settings) return false;
    settings_defaults(settings);
    settings_set_current(settings);
    cb::File f;
    f.add(m);
    f.write(path);
    int count = 0, err = 0, n = 1;
    _gimnum(path.c_str(), &count, &err);
    if (err) return false;
    _gimrea(&n, path.c_str(), nullptr, nullptr, nullptr, &err);
    return err == 0;
}

void pen_lookup(int elements) {
    cb::Model m;
    cb::SettingsElement no_pens;
    no_pens.colour_table_absent = true;
    for (int i = 0; i < elements; ++i) m.add_settings(no_pens);
    std::vector<cb::Handle> points;
    for (int i = 0; i < elements; ++i) points.push_back(m.add(cb::point_element(1, i, i, cb::Reals::ieee)));
    const std::string path = temp_path("lookup_bench.catia");
    if (!read_model(m, path)) {
        std::printf("pen lookup: the model cannot be read\n");
        std::exit(1);
    }
    const int reads = catia_body_reads();
    auto t = std::chrono::steady_clock::now();
    int failed = 0;
    for (int i = 0; i < elements; ++i) {
        double thickness;
        failed += pen_thickness(1 + i % 6, &thickness) != 0;
    }
    const double s = seconds_since(t);
    // the first lookup reads each settings body once; the later ones read nothing
    std::printf("pen lookup   %6d elements without pens: %.4f s, %.3f us an element, %d bodies read, %d failed\n",
                elements, s, 1e6 * s / elements, catia_body_reads() - reads, failed);
    settings_set_current(nullptr);
    _free_catia_model();
    std::remove(path.c_str());
}

// Details nested `levels` deep, six dittos a level; returns the top detail.
cb::Detail fan_out(cb::Model &m, cb::DittosBuilder &b, int levels) {
    cb::Detail below = b.detail();
    for (int i = 0; i < 6; ++i) m.add_to_set(below.set, cb::point_element(0, i, i, cb::Reals::ieee));
    for (int level = 1; level < levels; ++level) {
        const cb::Detail above = b.detail();
        for (int i = 0; i < 6; ++i) {
            const cb::Handle h = b.ditto(0, below, cb::DittoPlacement{double(i), 0, 0, 1});
            cb::Element placed = m.element(h);
            m.element(h).show = 0;
            m.add_to_set(above.set, placed);
        }
        below = above;
    }
    return below;
}

long entities_in(const EntityRef *ref) {
    if (ref->kind != 261) return 1;
    const Group *g = static_cast<const GeometricSetReplica *>(ref->member)->parent;
    long n = 1;
    for (int i = 0; i < g->element_count; ++i) n += entities_in(g->elements[i]);
    return n;
}

void ditto_budget(int levels) {
    cb::Model m;
    cb::DittosBuilder b(m);
    const cb::Detail top = fan_out(m, b, levels);
    std::vector<cb::Handle> placed;
    for (int i = 0; i < 6; ++i) placed.push_back(b.ditto(1, top, cb::DittoPlacement{0, double(i), 0, 1}));
    const std::string path = temp_path("budget_bench.catia");
    if (!read_model(m, path)) {
        std::printf("ditto budget: the model cannot be read\n");
        std::exit(1);
    }
    cb::File f;
    f.add(m);
    const std::size_t bytes = f.bytes().size();
    begin_ditto_budget();
    const long budget = ditto_budget_left();
    auto t = std::chrono::steady_clock::now();
    long entities = 0;
    for (cb::Handle h : placed) {
        EntityRef *ref = new_entity_ref();
        if (!ref) break;
        decode_element(h + 1, ref);
        if (ref->kind == 261) entities += entities_in(ref);
        release_geometric_set_select(ref);
    }
    const double s = seconds_since(t);
    std::printf("ditto budget %d levels (%7.0f placements unbounded), %6zu bytes: %.3f s, %ld entities, budget %ld\n",
                levels, 6.0 * [&] { double p = 1; for (int i = 1; i < levels; ++i) p *= 6; return p; }(), bytes, s,
                entities, budget);
    settings_set_current(nullptr);
    _free_catia_model();
    std::remove(path.c_str());
}

}  // namespace

int main() {
    // the dittos cut are named in the error log: keep it out of the figures
    const std::string log = temp_path("lookup_budget_bench.log");
    open_error_log(log.c_str());
    for (int n : {1000, 2000, 4000, 8000, 16000}) pen_lookup(n);
    for (int levels : {2, 3, 4, 5, 6, 7}) ditto_budget(levels);
    close_error_log();
    std::remove(log.c_str());
    return 0;
}
