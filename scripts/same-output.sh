#!/usr/bin/env bash
# Checks that a change leaves the converter's output alone: builds planex.so of a git revision
# (default HEAD) from a copy of its files and planex.so of the working tree, converts the same
# corpus with both under config/Config.vnt and a few variations of it, and compares the IGES
# files and the results byte for byte.
#   scripts/same-output.sh [REVISION]
# Exit status: 0 when every output is identical, 1 when any differs, 2 when a build fails.
# JOBS sets the build's parallel jobs (6); KEEP=1 keeps the temporary folder (corpus, settings,
# both outputs and the results) for a look.
# A developer's check of refactors; CI does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
revision=${1:-HEAD}
jobs=${JOBS:-6}

work=$(mktemp -d /tmp/same-output.XXXXXX)
old_tree=$work/old-tree
cleanup() {
    if [ -n "${KEEP:-}" ]; then echo "same-output: kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

commit=$(git rev-parse --verify "$revision^{commit}")
echo "same-output: $revision ($commit) against the working tree"

# The two modules: the revision's from its files exported into the temporary folder (the
# repository is left as it is), the working tree's in a build of its own (so that the check
# does not disturb build/).
mkdir -p "$old_tree"
git archive --format=tar "$commit" | tar -x -C "$old_tree"
build_module() {  # source folder, build folder
    if ! { cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$2.log" 2>&1 &&
           cmake --build "$2" -j "$jobs" --target planex >>"$2.log" 2>&1; }; then
        echo "same-output: the build of $1 failed; see its log:" >&2
        tail -20 "$2.log" >&2
        exit 2
    fi
    find "$2" -name planex.so -print -quit
}
old_module=$(build_module "$old_tree" "$work/old-build")
new_module=$(build_module "$root" "$work/new-build")

# The corpus: the example plan and the kinds of model the end-to-end tests write, made with the
# working tree's model builder (the same files for both modules).
cat >"$work/corpus.cpp" <<'CPP'
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catia_builder/drafting_annotations.h"
#include "catia_builder/drafting_curves.h"
#include "catia_builder/drafting_dittos.h"
#include "catia_builder/drafting_plan.h"
#include "catia_builder/drafting_sheet.h"
#include "catia_builder/drafting_texts.h"

using namespace catia_builder;

namespace {
const double PI = 3.14159265358979323846;

void save(Model &m, const std::string &path) {
    File f;
    f.add(m);
    f.write(path);
}

DraftingBuilder sheet(Model &m) {
    DraftingBuilder d(m);
    ViewFrame frame;
    frame.x2 = 420;
    frame.y2 = 297;
    d.drawing(frame, 1, Attributes{0, false, 0, 1, 1, "PLAN"});
    return d;
}

void plan(const std::string &path, Reals reals) {
    Options o;
    o.name = "PLAN";
    o.reals = reals;
    Model m(o);
    build_plan(m);
    save(m, path);
}

void curves(const std::string &path) {
    Options o;
    o.name = "COURBES";
    Model m(o);
    SettingsElement s;
    s.pens = std::array<double, 6>{0.13, 0.18, 0.25, 0.35, 0.5, 0.7};
    m.add_settings(s);
    sheet(m);
    CurvesBuilder c(m);
    c.circle(1, CircleParameters{10, 20, 5, 0, 2 * PI});
    c.circle(1, CircleParameters{50, 50, 10, 0, PI});
    c.ellipse(1, EllipseParameters{0.6, 100, 50, 20, 0, 0, PI / 2});
    CurveChain chain;
    chain.segments = {CurveSegment({0, 10, 0}, {0, 0, 10})};
    c.curve(1, chain);
    save(m, path);
}

void dittos(const std::string &path) {
    Options o;
    o.name = "DITTOS";
    Model m(o);
    sheet(m);
    DittosBuilder b(m);
    const Detail detail = b.detail();
    const double p[2] = {0, 0}, q[2] = {5, 0};
    m.add_to_set(detail.set, line_element(0, line_through(p, q), m.options().reals));
    b.ditto(1, detail, DittoPlacement{10, 20, 0, 1});
    b.ditto(1, detail, DittoPlacement{30, 40, PI / 2, 2});
    save(m, path);
}

void texts(const std::string &path) {
    Options o;
    o.name = "TEXTES";
    Model m(o);
    sheet(m);
    TextsBuilder t(m);
    TextParameters text;
    text.u1 = 10, text.u2 = 20;
    text.strings = {{1, 0.0, 1, "HELLO"}};
    text.sizes = {{3.0, 2.0}};
    t.text(1, text);
    AnnotationParameters older;
    older.strings = {"25.4", "MAX"};
    t.annotation(1, older);
    save(m, path);
}

void labels(const std::string &path) {
    Options o;
    o.name = "ETIQUETTES";
    Model m(o);
    sheet(m);
    AnnotationsBuilder a(m);
    AnnotationParts label;
    label.first = 11;
    label.header = HeaderBlock{2, 0, 50, 60};
    label.values = label_codes(1, 1, 0);
    label.strings = {{2, 0, 1, "A1"}};
    label.layout = TextLayoutBlock{{{1, {10}, 0, 0}}, {}, 0, 0, true};
    label.leaders = std::vector<LabelLeader>{{1, 1, {{0, 0}, {40, 55}}}, {1, 1, {{100, 0}, {60, 55}}}};
    a.note(1, label);
    AnnotationParts bare = label;
    bare.leaders = std::vector<LabelLeader>{};
    a.note(1, bare);
    AnnotationParts note;
    note.values = text_codes(1, 1);
    note.strings = {{2, 0, 3, "90\xD5"}};
    note.layout = TextLayoutBlock{{{1, {10}, 0, 0}}, {}, 0, 0, true};
    a.note(1, note);
    AnnotationParts tie;
    tie.values = text_codes(1, 1, 2);
    MeasureBlock measure;
    measure.value = 0.15;
    measure.step = 0.1;
    tie.measure = measure;
    LineBlock line;
    line.segments = 1;
    tie.line = line;
    a.dimension(1, 1, 0, tie);
    save(m, path);
}
AnnotationParts linear(const MeasureBlock &measure, std::vector<ExtensionPiece> extensions = {}) {
    AnnotationParts p;
    p.values = text_codes(1, 1, 2);
    p.measure = measure;
    LineBlock l;
    l.extensions = std::move(extensions);
    l.segments = 1;
    p.line = l;
    p.layout = TextLayoutBlock{};
    return p;
}

AnnotationParts round(const MeasureBlock &measure, double x1, double y1, double x2, double y2,
                      std::optional<std::pair<double, double>> centre = std::nullopt) {
    AnnotationParts p = linear(measure);
    p.line->x1 = x1;
    p.line->y1 = y1;
    p.line->x2 = x2;
    p.line->y2 = y2;
    p.line->centre = centre;
    return p;
}

// Every kind of dimension: linear with and without witness lines, angular, radius, diameter
// (plain and scaled) and symbol dimensions.
void dimensions(const std::string &path) {
    Options o;
    o.name = "COTES";
    Model m(o);
    sheet(m);
    AnnotationsBuilder a(m);
    a.dimension(1, 1, 0, linear(MeasureBlock{25.4, 0.1, {}, {0.05, -0.05}}));
    a.dimension(1, 1, 0, linear(MeasureBlock{3, 1, {{3.14159, 0.01, 1}, {7, 1, 6}}, {}},
                                {{1, 0, -5, 0, -1}, {2, 10, -5, 10, -1}}));
    a.dimension(1, 2, 0, linear(MeasureBlock{12, 1, {}, {}}));
    MeasureBlock quarter{PI / 2, 1, {}, {0.5}};
    quarter.text_height = 2;
    a.dimension(1, 3, 0, round(quarter, 10, 0, 0, 5, {{0, 0}}));
    a.dimension(1, 3, 0, round(quarter, 0, 5, 10, 0, {{0, 0}}));
    AnnotationParts radius = round(MeasureBlock{10, 1, {}, {0.1}}, 0, 0, 10, 0);
    radius.strings = {{2, 0, 1, "R"}};
    a.dimension(1, 4, 2, radius);
    a.dimension(1, 5, 2, round(MeasureBlock{20.04, 0.1, {}, {}}, 0, 0, 20, 0));
    AnnotationParts scaled = round(MeasureBlock{20, 1, {}, {}}, 0, 0, 20, 0, {{10, 3}});
    scaled.values->reals.assign(14, 1.0);
    scaled.values->reals[13] = 2;
    scaled.values->bytes.resize(39);
    a.dimension(1, 5, 2, scaled);
    AnnotationParts symbol = linear(MeasureBlock{2, 1, {{1.5, 1, 1}, {PI / 4, 1, 6}}, {}});
    symbol.line->symbol_layout = true;
    symbol.line->x2 = symbol.line->y2 = 5;
    symbol.line->px = 8;
    symbol.line->py = 5;
    symbol.layout.reset();
    a.dimension(1, 6, 0, symbol);
    save(m, path);
}
}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    try {
        plan(dir + "/plan-ibm.model", Reals::ibm);
        curves(dir + "/curves.model");
        dittos(dir + "/dittos.model");
        texts(dir + "/texts.model");
        labels(dir + "/labels.model");
        dimensions(dir + "/dimensions.model");
        write_annotated_sheet(dir + "/sheet.model");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "corpus: %s\n", e.what());
        return 1;
    }
    return 0;
}
CPP

# The runner: converts model 1 of each input under each settings file with the module it is
# given, as the hosts do (execute3, no window, no cancel), and prints each result.
cat >"$work/run.cpp" <<'CPP'
#include <dlfcn.h>
#include <cstdio>
#include <string>

#include "planex.h"

int main(int argc, char **argv) {
    if (argc < 4) return 2;  // module output-folder settings... -- models...
    void *module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "run: %s\n", dlerror());
        return 2;
    }
    auto execute3 = reinterpret_cast<planex_execute3_fn>(dlsym(module, "execute3"));
    if (!execute3) return 2;
    int split = 3;
    while (split < argc && std::string(argv[split]) != "--") ++split;
    for (int s = 3; s < split; ++s) {
        for (int k = split + 1; k < argc; ++k) {
            std::string settings = argv[s], model = argv[k];
            std::string base = model.substr(model.rfind('/') + 1);
            std::string set = settings.substr(settings.rfind('/') + 1);
            std::string output = std::string(argv[2]) + "/" + base + "." + set + ".igs";
            planex_window controls[5] = {0, 0, 0, 0, 0};
            int cancel = 0;
            int result = execute3(model.c_str(), output.c_str(), settings.c_str(), 0, 1, -1, controls, &cancel);
            std::printf("%s under %s: %d\n", base.c_str(), set.c_str(), result);
        }
    }
    return 0;
}
CPP

mkdir -p "$work/corpus" "$work/settings" "$work/old" "$work/new"
builder=$root/tests/fixtures/catia_builder
g++ -std=c++17 -O1 -I "$root/tests/fixtures" -o "$work/corpus-writer" "$work/corpus.cpp" \
    $(ls "$builder"/*.cpp | grep -v -e catia_example.cpp -e drafting_example.cpp)
g++ -std=c++17 -O1 -I "$root/include" -o "$work/run" "$work/run.cpp" -ldl
"$work/corpus-writer" "$work/corpus"
cp examples/plan.model "$work/corpus/plan.model"

# The settings: the project's file, and variations that take other paths through the writers.
cp config/Config.vnt "$work/settings/default.vnt"
variant() {  # name key=value...
    local name=$1 file=$work/settings/$1.vnt
    shift
    cp config/Config.vnt "$file"
    local pair
    for pair in "$@"; do
        local key=${pair%%=*} value=${pair#*=}
        if ! grep -q "^$key=" "$file"; then
            echo "same-output: config/Config.vnt has no key $key" >&2
            exit 2
        fi
        sed -i "s/^$key=[^ #]*/$key=$value/" "$file"
    done
}
variant hidden VISIBILITY=-1 OLDENTITY2D=0
variant profile GEOMETRIE=1 OLDENTITY2D=0
variant notes DIM_TO_NOTE=1 TEXT_EXPLODE=1 EXPLOSE_GROUP=1 OLDENTITY2D=0
variant blocks DIM_TO_BLOC=1 CURVE_TO_POLYLINE=1 GROUP_TO_FIGURE=1 MATRICE=1 OLDENTITY2D=0
variant sets DIM_TO_GSET=1 RUDAX=1 PERVANE=1 FIGURE_TO_GROUP=1 OLDENTITY2D=0
variant round DIAM_TO_NOTE=1 RAD_TO_NOTE=1 MATRICE=1 SYMBOL=1 OLDENTITY2D=0
variant views VUE=1 VUE_PRO=1 OLDENTITY2D=0
variant views2 VUE=2 OLDENTITY2D=0

models=("$work"/corpus/*.model)
settings=("$work"/settings/*.vnt)
(cd "$work/old" && "$work/run" "$old_module" "$work/old" "${settings[@]}" -- "${models[@]}") >"$work/old.results"
(cd "$work/new" && "$work/run" "$new_module" "$work/new" "${settings[@]}" -- "${models[@]}") >"$work/new.results"

status=0
if ! diff -u "$work/old.results" "$work/new.results"; then status=1; fi
count=0
for old in "$work"/old/*.igs; do
    name=$(basename "$old")
    count=$((count + 1))
    if [ ! -f "$work/new/$name" ]; then
        echo "same-output: $name written only by $revision"
        status=1
    elif ! cmp -s "$old" "$work/new/$name"; then
        echo "same-output: $name differs"
        diff "$old" "$work/new/$name" | head -10
        status=1
    fi
done
for new in "$work"/new/*.igs; do
    [ -f "$work/old/$(basename "$new")" ] || { echo "same-output: $(basename "$new") written only by the working tree"; status=1; }
done
if [ "$status" = 0 ]; then
    echo "same-output: $count IGES files of ${#models[@]} models under ${#settings[@]} settings files are identical"
fi
exit "$status"
