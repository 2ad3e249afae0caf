// A fresh pool and a private error log for each geometry-model test, and the check that every
// pool block is back in the free list.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "fixtures/test_env.h"
#include "support/files.h"
#include "support/pool.h"

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool_release_all();
        pool_reset();
        open_error_log("log.txt");
    }
    void TearDown() override {
        close_error_log();
        pool_release_all();
    }
    // What the error log received since the last call.
    std::string take_log() {
        close_error_log();
        std::string text = test_env::read_file("log.txt");
        open_error_log("log.txt");
        return text;
    }
    // Every block handed out has come back (the pool is whole and consistent).
    static ::testing::AssertionResult pool_is_whole() {
        PoolStats s = pool_stats();
        if (!s.consistent) return ::testing::AssertionFailure() << "free list inconsistent";
        if (s.free_units != s.system_units)
            return ::testing::AssertionFailure()
                   << (s.system_units - s.free_units) << " units still allocated";
        return ::testing::AssertionSuccess();
    }

    test_env::TempDir dir_;
};
