// Text elements for the CATIA model builder: the text (type 99) with its line, string and size
// records, and the older annotation (type 91) with its strings.
//
//   TextsBuilder t(m);
//   TextParameters text;
//   text.strings = {{1, 0.0, 1, "HELLO"}};    // line 1, offset 0, size record 1
//   text.sizes = {{3.0, 2.0}};                // pitch, width
//   t.text(1, text);
#pragma once
#include <string>
#include <vector>

#include "catia_builder/catia_builder.h"
#include "catia_builder/drafting_elements.h"

namespace catia_builder {

// One string of a text: its line number (1-based), its offset along the text direction, the
// number of its size record (1-based) and its characters.
struct TextLine {
    int line = 1;
    double offset = 0.0;
    int size = 1;
    std::string chars;
};

// A size record: character pitch and character width.
struct TextSize {
    double pitch = 0.0, width = 0.0;
};

// A text element. One size record is written per string: sizes[i], or zeros past the end of
// `sizes`.
struct TextParameters {
    double u1 = 0.0, u2 = 0.0;  // reference point
    double angle = 0.0;          // radians
    double box = 0.0;            // box width the anchor codes use
    int anchor = 0;
    double spacing = 0.0;        // line spacing
    std::vector<TextLine> strings;
    std::vector<TextSize> sizes;
};

// An older annotation: its flag byte (non-zero: made elsewhere), the byte b that tells how many
// (6 - b) skipped pairs come before the strings, and the strings.
struct AnnotationParameters {
    int flag = 0;
    int b = 6;
    std::vector<std::string> strings;
};

Element text_element(int view, const TextParameters &t, Reals reals, const Attributes &a = Attributes{});
Element annotation_element(int view, const AnnotationParameters &n, Reals reals, const Attributes &a = Attributes{});

// Adds text elements to a model in the model's real encoding.
class TextsBuilder {
public:
    explicit TextsBuilder(Model &m) : m_(m) {}
    Handle text(int view, const TextParameters &t, const Attributes &a = Attributes{});
    Handle annotation(int view, const AnnotationParameters &n, const Attributes &a = Attributes{});

private:
    Model &m_;
};

}  // namespace catia_builder
