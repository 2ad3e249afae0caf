// A translation set up as a run sets it up, in a fresh working folder: a builder-made model
// file read and inventoried, the settings, the reports and an IGES writing context, so that
// the translation routines can be called directly.
#pragma once
#include <cstdio>
#include <string>

#include "catia_builder/catia_builder.h"
#include "catia_builder/drafting_elements.h"
#include "fixtures/test_env.h"
#include "geometry/records.h"
#include "iges_checker.h"
#include "settings/settings.h"

class TranslateRun {
public:
    TranslateRun();
    ~TranslateRun();
    TranslateRun(const TranslateRun &) = delete;
    TranslateRun &operator=(const TranslateRun &) = delete;

    Settings &settings() { return *settings_; }
    // Writes the model, reads it and takes its inventory (inventory and children linked).
    // Returns false (with a gtest failure) when the model cannot be read.
    bool open(const catia_builder::Model &model);
    // The element number of a builder handle in the model opened last.
    int number(catia_builder::Handle h) const { return numbers_.at(static_cast<std::size_t>(h)); }
    // The inventory index of the item of an element (-1 when it has none).
    int item_of(catia_builder::Handle h) const;
    // Starts the output "out.igs", runs the translation phase, closes the part and checks the
    // last part written with the structure checker and Open CASCADE. *result gets
    // translate_items' result.
    iges_checker::Result translate(int *result = nullptr);
    // The reports as written so far.
    std::string reading_report();
    std::string writing_report();

private:
    test_env::TempDir dir_;
    Settings *settings_ = nullptr;
    std::FILE *output_ = nullptr;
    std::FILE *reading_ = nullptr;
    std::FILE *writing_ = nullptr;
    char name_[256];
    std::vector<int> numbers_;
};

// Pool units handed out and not yet back (the pool's free list checked on the way).
std::size_t units_in_use();
// Releases what a decoder made, as the drawing's release would.
void release_decoded(const EntityRef &ref);

// A model with a (0, 33) drafting ring and a pen table (weights 1 to 6: 0.1 to 0.6).
catia_builder::Model drafting_model(catia_builder::Reals reals = catia_builder::Reals::ieee);
