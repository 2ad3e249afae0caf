// A temporary directory, a builder-made model file written into it, scanned and read.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "catia/catia_access.h"
#include "catia/catia_exports.h"
#include "catia_builder/catia_builder.h"
#include "fixtures/test_env.h"

namespace cb = catia_builder;

class CatiaTest : public ::testing::Test {
protected:
    void TearDown() override { _free_catia_model(); }

    // Writes the file as "m.catia" and scans it; returns the count or the scan error.
    int scan(cb::File &file);
    int scan_bytes(const cb::Bytes &bytes);
    // Writes a one-model file, scans and reads it; returns the read's error number.
    int read(const cb::Model &model, int *view_start = nullptr);
    // The element number of a handle in the model written last.
    int number(cb::Handle h) const { return place_.built.numbers.at(static_cast<std::size_t>(h)); }
    const cb::ModelPlace &place() const { return place_; }

    test_env::TempDir dir_;
    cb::ModelPlace place_{};
};
