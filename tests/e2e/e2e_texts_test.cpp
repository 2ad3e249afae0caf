// A drawing of a text and an older annotation converted through the module's exports: the
// IGES output holds their general notes, the annotation's inside a linear dimension, read
// back by the structure checker and Open CASCADE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catia_builder/drafting_annotations.h"
#include "catia_builder/drafting_texts.h"
#include "e2e_support.h"
#include "fixtures/test_env.h"
#include "planex.h"

using namespace catia_builder;

namespace {

using Params = std::vector<std::string>;

void write_texts_model(const std::string &path) {
    Options o;
    o.name = "TEXTES";
    Model m(o);
    DraftingBuilder d(m);
    d.a3_drawing();
    TextsBuilder t(m);
    TextParameters text;
    text.u1 = 10, text.u2 = 20;
    text.strings = {{1, 0.0, 1, "HELLO"}};
    text.sizes = {{3.0, 2.0}};  // pitch, width: a box of 3 x 4 + 2 by 3
    t.text(1, text);
    AnnotationParameters older;
    older.strings = {"25.4", "MAX"};
    t.annotation(1, older);
    File f;
    f.add(m);
    f.write(path);
}

// The texts of a 212 entity: NC, WT, HT, FC, XS, YS and the string of each.
std::vector<Params> note_texts(const iges_checker::Entity *e) {
    std::vector<Params> texts;
    const Params &p = e->parameters;
    int count = std::stoi(p.at(1));
    for (int i = 0; i < count; ++i) {
        std::size_t at = 2 + 12 * static_cast<std::size_t>(i);
        texts.push_back({p.at(at), p.at(at + 1), p.at(at + 2), p.at(at + 3), p.at(at + 8), p.at(at + 9), p.at(at + 11)});
    }
    return texts;
}

TEST(TextsConversion, TextAndOlderAnnotationBecomeNotes) {
    test_env::TempDir dir;
    write_texts_model("texts.model");
    e2e::write_settings("visible.vnt");
    {
        // Texts and older annotations are read only with OLDENTITY2D at 0.
        std::string settings = test_env::read_file("visible.vnt");
        std::size_t at = settings.find("OLDENTITY2D=1");
        ASSERT_NE(at, std::string::npos);
        settings[at + 12] = '0';
        test_env::write_file("visible.vnt", settings);
    }
    ASSERT_EQ(e2e::convert("texts.model", "texts.igs", "visible.vnt"), 0);
    const std::string out = dir.file("texts.igs");
    iges_checker::Result r = iges_checker::check_file(out);
    ASSERT_TRUE(r.ok()) << r.report();
    // The older annotation's dimension has no leaders: their pointers are 0, which is all
    // the reader may note.
    e2e::expect_occt_accepts(out, {"Leader Entity : Null Reference"});

    std::vector<const iges_checker::Entity *> notes = r.file.of_type(212);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(note_texts(notes[0]), (std::vector<Params>{{"5", "14.0", "3.0", "41", "10.0", "20.0", "5HHELLO"}}));
    std::vector<const iges_checker::Entity *> dimensions = r.file.of_type(216);
    ASSERT_EQ(dimensions.size(), 1u);
    const iges_checker::Entity *dimension = dimensions[0];
    EXPECT_EQ(Params(dimension->parameters.begin() + 2, dimension->parameters.end()), (Params{"0", "0", "0", "0"}));
    const iges_checker::Entity *note = r.file.at(std::stoi(dimension->parameters.at(1)));
    ASSERT_EQ(note, notes[1]);
    EXPECT_EQ(note_texts(note), (std::vector<Params>{{"4", "1.0", "1.0", "1", "0.0", "0.0", "4H25.4"},
                                                     {"3", "1.0", "1.0", "1", "0.0", "0.0", "3HMAX"}}));
    EXPECT_EQ(note->subordinate, 1) << "the dimension's note";

    ASSERT_EQ(r.file.of_type(410).size(), 1u);
    const int view = r.file.of_type(410)[0]->pointer;
    for (const iges_checker::Entity *e : {notes[0], notes[1], dimension}) EXPECT_EQ(e->view, view);
}

// A linear dimension of the value 0.15 shown to 0.1.
AnnotationParts tie_dimension() {
    AnnotationParts p;
    p.values = text_codes(1, 1, 2);
    MeasureBlock measure;
    measure.value = 0.15;
    measure.step = 0.1;
    p.measure = measure;
    LineBlock line;
    line.segments = 1;
    p.line = line;
    return p;
}

// A drawing of labels without geometry (with two leaders and with none), a note holding the
// degree code and a dimension of a decimal tie.
void write_labels_model(const std::string &path) {
    Options o;
    o.name = "ETIQUETTES";
    Model m(o);
    DraftingBuilder d(m);
    d.a3_drawing();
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
    a.dimension(1, 1, 0, tie_dimension());
    File f;
    f.add(m);
    f.write(path);
}

TEST(TextsConversion, LabelsWithoutGeometryLoadAndTextsReadAsDrawn) {
    test_env::TempDir dir;
    write_labels_model("labels.model");
    e2e::write_settings("visible.vnt");
    ASSERT_EQ(e2e::convert("labels.model", "labels.igs", "visible.vnt"), 0);
    const std::string out = dir.file("labels.igs");
    iges_checker::Result r = iges_checker::check_file(out);
    ASSERT_TRUE(r.ok()) << r.report();
    e2e::expect_occt_accepts(out);
    // No General Symbol without geometry: the label with leaders is a General Label, the
    // other its note alone.
    EXPECT_TRUE(r.file.of_type(228).empty());
    const std::vector<const iges_checker::Entity *> labels = r.file.of_type(210);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->parameters.at(2), "2");
    // The label's note, the bare label's note, the note and the dimension's.
    const std::vector<const iges_checker::Entity *> notes = r.file.of_type(212);
    ASSERT_EQ(notes.size(), 4u);
    std::vector<std::string> strings;
    for (const iges_checker::Entity *n : notes)
        for (const Params &t : note_texts(n)) strings.push_back(t.at(6));
    EXPECT_EQ(strings, (std::vector<std::string>{"2HA1", "2HA1", "3H90$", "3H0.2"}));
    EXPECT_EQ(note_texts(notes[2]).at(0).at(3), "1002") << "the degree sign in its symbol font";
}

}  // namespace
