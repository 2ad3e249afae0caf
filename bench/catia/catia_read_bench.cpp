// catia_read_bench [ELEMENTS]: times reading a model of ELEMENTS drafting elements (default
// 500000) in its explicit-number and positional forms, the latter also with its bodies laid
// out in the reverse of the directory's order: the scan, the read (directory and rings), a
// whole walk over the active elements, and the geometry of every element.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "catia/catia_access.h"
#include "catia/catia_exports.h"
#include "catia_builder/catia_builder.h"

namespace cb = catia_builder;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void run(int elements, bool positional, bool reversed, const std::string &path) {
    cb::Options o;
    o.positional = positional;
    cb::Model m(o);
    for (int v = 1; v <= 10; ++v) m.add_view(v);
    std::vector<cb::Handle> lines;
    for (int i = 0; i < elements; ++i) {
        cb::Element e;
        e.type = 81;
        e.view = 1 + i % 10;
        e.blocks.push_back(cb::Block{5, cb::Data().r64(i).r64(0).r64(i + 1.0).r64(1)});
        lines.push_back(m.add(e));
    }
    if (reversed) {
        // every line body has the same size: each record may name the mirror line's body
        cb::BuiltModel built = m.build();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::size_t mirror = static_cast<std::size_t>(lines[lines.size() - 1 - i]);
            m.element(lines[i]).body_address_override = static_cast<int>(built.body_at[mirror] / 8 + 1);
        }
    }
    cb::File f;
    f.add(m);
    cb::Bytes bytes = f.bytes();
    cb::write_bytes(path, bytes);

    auto t0 = std::chrono::steady_clock::now();
    int count, err;
    _gimnum(path.c_str(), &count, &err);
    double scan = seconds_since(t0);
    auto t1 = std::chrono::steady_clock::now();
    int n = 1;
    _gimrea(&n, path.c_str(), nullptr, nullptr, nullptr, &err);
    double read = seconds_since(t1);
    if (err) {
        std::printf("read failed: %d\n", err);
        std::exit(1);
    }
    auto t2 = std::chrono::steady_clock::now();
    CatiaWalk w;
    walk_active(&w, 0);
    int found, end = 0, seen = 0;
    while (walk_next(&w, &found, &end) == 0 && !end) ++seen;
    double walk = seconds_since(t2);
    auto t3 = std::chrono::steady_clock::now();
    walk_active(&w, 0);
    double sum = 0;
    while (walk_next(&w, &found, &end) == 0 && !end) {
        int words;
        if (cur_load_geometry(found, &words) == 0) sum += cur_real64();
        cur_release();
    }
    double geometry = seconds_since(t3);
    std::printf("%-19s %7d elements, %6.1f MB: scan %.3f s, read %.3f s, walk %.3f s (%d seen), geometry %.3f s (%g)\n",
                reversed ? "positional reversed" : positional ? "positional" : "numbered", elements, bytes.size() / 1e6, scan, read, walk, seen,
                geometry, sum);
    _free_catia_model();
}

}  // namespace

int main(int argc, char **argv) {
    int elements = argc > 1 ? std::atoi(argv[1]) : 500000;
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/catia_read_bench.catia";
    run(elements, false, false, path);
    run(elements, true, false, path);
    run(elements, true, true, path);
    std::remove(path.c_str());
    return 0;
}
