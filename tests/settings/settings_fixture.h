// Helpers of the settings tests: a record on a fresh pool, settings files made from text, and
// the text a record writes.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/pool.h"

struct FileCloser {
    void operator()(std::FILE *f) const { if (f) std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A temporary file holding `bytes`, positioned at its start.
inline File text_file(const std::string &bytes) {
    File f(std::tmpfile());
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    std::rewind(f.get());
    return f;
}

// What settings_write writes for `s`.
inline std::string written(const Settings *s) {
    File f(std::tmpfile());
    settings_write(s, f.get());
    std::string out;
    std::rewind(f.get());
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out.append(buf, n);
    return out;
}

// The record with its lists, the DXF colour list and the Medusa texts taken out, so that two
// records can be compared byte for byte (both were zero-filled before their defaults).
inline Settings without_arrays(const Settings &s) {
    Settings c;
    std::memcpy(static_cast<void *>(&c), &s, sizeof c);
    c.dxf_colour_a = c.dxf_colour_b = c.dxf_colour_c = c.dxf_colour_d = nullptr;
    c.dxf_colour_count = 0;
    c.entity_filter = c.layer_filter = c.entity_number_filter = nullptr;
    c.entity_filter_count = c.layer_filter_count = c.entity_number_filter_count = 0;
    c.medusa_types = nullptr;
    c.medusa_type_count = 0;
    c.char_map = nullptr;
    c.char_map_count = 0;
    c.FICHIER_CODE_DAT = c.FICHIER_CODEBIN = nullptr;
    return c;
}

inline bool same_scalars(const Settings &a, const Settings &b) {
    Settings x = without_arrays(a), y = without_arrays(b);
    return std::memcmp(&x, &y, sizeof x) == 0;
}

inline std::vector<int> list_of(int count, const int *items) {
    return count > 0 ? std::vector<int>(items, items + count) : std::vector<int>{};
}

// Each test gets a fresh pool, a record with the defaults (`s`) and a second default record
// to compare with (`defaults`).
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool_reset();
        defaults = settings_create();
        s = settings_create();
        ASSERT_NE(s, nullptr);
        ASSERT_NE(defaults, nullptr);
    }
    void TearDown() override {
        settings_free(s);
        settings_free(defaults);
        pool_release_all();
    }
    // Reads `text` as a settings file with both readers.
    void read(const std::string &text, Settings *into = nullptr) {
        File f = text_file(text);
        settings_read(into ? into : s, f.get());
        settings_read_run_tables(into ? into : s, f.get());
    }
    Settings *s = nullptr;
    Settings *defaults = nullptr;
};
