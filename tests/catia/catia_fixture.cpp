/*
 * Writes a built model file to disk, has _gimnum() count its models and _gimrea() read the first,
 * and keeps the builder's placement so that tests can turn handles into element numbers.
 */
#include "catia_fixture.h"

int CatiaTest::scan_bytes(const cb::Bytes &bytes) {
    cb::write_bytes("m.catia", bytes);
    int count = -99, err = -99;
    _gimnum("m.catia", &count, &err);
    return err ? err : count;
}

int CatiaTest::scan(cb::File &file) {
    cb::Bytes bytes = file.bytes();
    try {
        place_ = file.place(0);
    } catch (...) {
    }
    return scan_bytes(bytes);
}

int CatiaTest::read(const cb::Model &model, int *view_start) {
    cb::File f;
    f.add(model);
    EXPECT_EQ(scan(f), 1);
    int n = 1, err = -99;
    int start = _gimrea(&n, "m.catia", nullptr, nullptr, nullptr, &err);
    if (view_start) *view_start = start;
    return err;
}
