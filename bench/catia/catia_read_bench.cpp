// catia_read_bench [ELEMENTS]: times reading a model of ELEMENTS drafting elements (default
// 500000) in its explicit-number and positional forms: the scan, the read (directory and
// rings), a whole walk over the active elements, and the geometry of every element.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "catia/catia_access.h"
#include "catia/catia_exports.h"
#include "catia_builder/catia_builder.h"

namespace cb = catia_builder;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void run(int elements, bool positional, const std::string &path) {
    cb::Options o;
    o.positional = positional;
    cb::Model m(o);
    for (int v = 1; v <= 10; ++v) m.add_view(v);
    for (int i = 0; i < elements; ++i) {
        cb::Element e;
        e.type = 81;
        e.view = 1 + i % 10;
        e.blocks.push_back(cb::Block{5, cb::Data().r64(i).r64(0).r64(i + 1.0).r64(1)});
        m.add(e);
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
    std::printf("%-10s %7d elements, %6.1f MB: scan %.3f s, read %.3f s, walk %.3f s (%d seen), geometry %.3f s (%g)\n",
                positional ? "positional" : "numbered", elements, bytes.size() / 1e6, scan, read, walk, seen,
                geometry, sum);
    _free_catia_model();
}

}  // namespace

int main(int argc, char **argv) {
    int elements = argc > 1 ? std::atoi(argv[1]) : 500000;
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/catia_read_bench.catia";
    run(elements, false, path);
    run(elements, true, path);
    std::remove(path.c_str());
    return 0;
}
