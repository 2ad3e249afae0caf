// Writes the seed inputs of the fuzz targets: builder-made model files (both real
// encodings, every element family the builder makes, several models in one file) into
// DIR/models, and the project's settings file into DIR/settings.
//
//   make_seeds DIR
#include <filesystem>
#include <string>

#include "catia_builder/drafting_curves.h"
#include "catia_builder/drafting_elements.h"
#include "catia_builder/drafting_plan.h"
#include "catia_builder/drafting_shapes.h"
#include "catia_builder/drafting_texts.h"

namespace cb = catia_builder;
namespace fs = std::filesystem;

namespace {

// Only the real encoding and the name vary between seeds; every other option keeps the builder's
// default.
cb::Model model(cb::Reals reals, const std::string &name) {
    cb::Options o;
    o.reals = reals;
    o.name = name;
    return cb::Model(o);
}

// Both builders work on the same model: the first lays down the drawing, the second adds its
// curves to it.
void add_curves(cb::Model &m) {
    cb::DraftingBuilder d(m);
    d.drawing(cb::ViewFrame{}, 1);
    cb::CurvesBuilder c(m);
    c.circle(1, cb::CircleParameters{0, 0, 5, 0, 3.14159});
    c.ellipse(1, cb::EllipseParameters{0.5, 1, 1, 4, 0.2, 0, 6.28318});
    cb::CurveChain chain;
    // The second segment starts where the first ends: the first's coefficients add up to 1.75 and
    // 0.125, its point at parameter 1, and these are the second's constant terms. A change to one
    // segment has to be matched in the other to keep the chain joined.
    chain.segments = {cb::CurveSegment({0, 1, 0.5, 0.25}, {0, 0.5, -0.5, 0.125}),
                      cb::CurveSegment({1.75, 1, 0.25}, {0.125, -0.5, 0.25})};
    chain.last = 2;
    c.curve(1, chain);
}

void add_shapes_and_texts(cb::Model &m) {
    cb::DraftingBuilder d(m);
    d.drawing(cb::ViewFrame{}, 1);
    cb::ShapesBuilder s(m);
    s.polyline(1, cb::Points{{0, 0}, {4, 0}, {4, 3}, {0, 3}});
    s.contours(1, {cb::Points{{0, 0}, {2, 0}, {2, 2}}});
    cb::TextsBuilder t(m);
    cb::TextParameters p;
    p.u1 = 1;
    p.u2 = 2;
    p.strings.push_back(cb::TextLine{1, 0.0, 1, "FUZZ"});
    t.text(1, p);
}

void write(const cb::Model &m, const fs::path &path) {
    cb::File f;
    f.add(m);
    f.write(path.string());
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    fs::path dir = argv[1];
    fs::create_directories(dir / "models");
    fs::create_directories(dir / "settings");
    // The encoding is fixed when a model is constructed, so both models are built afresh on each
    // pass. The two passes leave four files, from plan-ieee.model to curves-ibm.model.
    for (cb::Reals reals : {cb::Reals::ieee, cb::Reals::ibm}) {
        std::string tag = reals == cb::Reals::ieee ? "ieee" : "ibm";
        cb::Model plan = model(reals, "PLAN");
        cb::build_plan(plan);
        write(plan, dir / "models" / ("plan-" + tag + ".model"));
        cb::Model curves = model(reals, "CURVES");
        add_curves(curves);
        write(curves, dir / "models" / ("curves-" + tag + ".model"));
    }
    cb::Model shapes = model(cb::Reals::ieee, "SHAPES");
    add_shapes_and_texts(shapes);
    write(shapes, dir / "models" / "shapes.model");
    // Two models in one file.
    cb::Model a = model(cb::Reals::ieee, "FIRST"), b = model(cb::Reals::ibm, "SECOND");
    // The two models differ in encoding as well as in content, IEEE for the plan and IBM for the
    // curves, so this file mixes both encodings.
    cb::build_plan(a);
    add_curves(b);
    cb::File both;
    both.add(a);
    both.add(b);
    both.write((dir / "models" / "two-models.model").string());
    // Without overwrite_existing a second run into the same folder would throw here, as the copy
    // is already there. The source path is compiled in, so the source tree must still be in place
    // when this runs.
    fs::copy_file(fs::path(PLANEX_SOURCE_DIR) / "config" / "Config.vnt", dir / "settings" / "Config.vnt",
                  fs::copy_options::overwrite_existing);
    return 0;
}
