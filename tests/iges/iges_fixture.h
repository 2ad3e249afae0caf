// A writing context as a run sets it up (temporary section files, output file, settings,
// index stack, pool) in a fresh working folder, for the IGES writer tests.
#pragma once
#include <cstdio>
#include <string>

#include "fixtures/test_env.h"
#include "iges/iges_writer.h"
#include "iges_checker.h"
#include "settings/settings.h"

class IgesRun {
public:
    explicit IgesRun(const char *output_name = "out.igs");
    ~IgesRun();
    IgesRun(const IgesRun &) = delete;
    IgesRun &operator=(const IgesRun &) = delete;

    Settings &settings() { return *settings_; }
    IgesWriter &writer() { return *writer_; }
    IgesGlobalParameters &globals() { return *iges_global_parameters(); }
    // Start and Global sections of the first part.
    void start();
    // Closes the last part (next_output_part 0) and returns the output file's bytes.
    std::string finish();
    // The current output name (changed by output parts).
    const char *output_name() const { return name_; }
    std::string path(const std::string &name) const { return dir_.file(name); }

    // Writes an entity of `type` with the header values given and the parameters `params`
    // (each added with add_parameter); returns its pointer (popped from the stack).
    int entity(int type, const char *name = "", long identifier = -1, int colour = 0);

private:
    test_env::TempDir dir_;
    Settings *settings_ = nullptr;
    IgesWriter *writer_ = nullptr;
    std::FILE *output_ = nullptr;
    char name_[IGES_NAME_SIZE];
};

// Both checkers on a written file: the project's structure checker and Open CASCADE.
// Returns the checker's result; failures are reported with gtest's ADD_FAILURE.
iges_checker::Result expect_valid_iges(const std::string &path);
