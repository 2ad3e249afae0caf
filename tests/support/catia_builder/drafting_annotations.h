// New annotations and dimensions (type 98) for the CATIA model builder: the kind bytes of the
// geometry data and the blocks the decoders read — dimension header (160), value arrays
// (161), dimension line geometry (163), measured value (164), text strings (165) and text
// layout (166).
//
//   AnnotationParts p;
//   p.strings = {{2, 0, 1, "AB"}};
//   p.layout = TextLayoutBlock{{{1, {10}, 0, 0}}};
//   AnnotationsBuilder(m).note(1, p);
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catia_builder/catia_builder.h"
#include "catia_builder/drafting_elements.h"

namespace catia_builder {

struct HeaderBlock {
    int type = 1;  // 1, 3 and 4 carry no angle and position
    double angle = 0, x = 0, y = 0;
};

struct ValuesBlock {
    std::vector<double> reals;  // the 32-bit reals (index 6: the character height)
    std::vector<int> bytes;     // the bytes (k6 - 6: justification, k6 - 5: anchor)
};
// A byte array of eight whose justification and anchor codes are set.
ValuesBlock text_codes(int justification, int anchor, double height = 1);

struct ExtensionPiece {
    int e;  // 1 first end, 2 second end, other: no piece
    double x1, y1, x2, y2;
};

struct LineBlock {
    int f1 = 1;  // not 1: the ends are exchanged
    double x1 = 0, y1 = 0, x2 = 10, y2 = 0;
    std::vector<ExtensionPiece> extensions;
    int segments = 0;  // segment records of one point each
    std::optional<std::pair<double, double>> centre;  // set: flag f2 = 2 and the two reals
    // A symbol dimension's own layout: the ends (the second first when f1 is 1) and a point.
    bool symbol_layout = false;
    double px = 0, py = 0;
};

struct ValueRecord {
    double value, step;
    int kind;  // 6: a point
};

struct MeasureBlock {
    double value = 0, step = 0;
    std::vector<ValueRecord> records;
    std::vector<double> tolerances;
    double text_height = 0;  // the angular dimension's character height and font
    int font = 0;
};

struct StringRecord {
    double h, w;
    int font;
    std::string text;
    int v = 0;  // above 1: a real follows
};

struct LayoutLine {
    int id;
    std::vector<int> runs;
    double own_x = 0, own_y = 0;
};

struct LayoutPosition {
    int id;
    int b;  // 1 or 2: a real follows; 3: a word follows
    double x, y;
};

struct TextLayoutBlock {
    std::vector<LayoutLine> lines;  // display order
    std::vector<LayoutPosition> positions;
    int code = 0;
    int other_records = 0;  // records of another kind, written first
    bool others_counted = true;  // among the layout's record count
};

// A leader of a label (block 163): its end symbol, size and points, the arrow's first.
struct LabelLeader {
    int symbol;
    double size;
    std::vector<std::pair<double, double>> points;
};

// A label's byte array of eight: justification, anchor and the code after it.
ValuesBlock label_codes(int justification, int anchor, int after);

// What an element of type 98 holds; a block is written when it is set.
struct AnnotationParts {
    int first = 0, second = 0;  // annotation kind, or dimension kind and variant
    std::optional<HeaderBlock> header = HeaderBlock{};
    std::optional<ValuesBlock> values = ValuesBlock{};
    std::optional<LineBlock> line;
    std::optional<std::vector<LabelLeader>> leaders;  // a label's block 163, when no line
    std::optional<MeasureBlock> measure;
    std::vector<StringRecord> strings;
    bool has_strings = true;
    std::optional<TextLayoutBlock> layout = TextLayoutBlock{};
};

Element annotation98_element(int subtype, int view, const AnnotationParts &p, Reals reals,
                             const Attributes &a = Attributes{});

class AnnotationsBuilder {
public:
    explicit AnnotationsBuilder(Model &m) : m_(m) {}
    Handle note(int view, AnnotationParts p, const Attributes &a = Attributes{});
    // A dimension of kind a and variant b.
    Handle dimension(int view, int a, int b, AnnotationParts p, const Attributes &a_ = Attributes{});
    // An ordinate dimension (type 133) in no view, with a dimension's blocks, linking others.
    Handle ordinate(const AnnotationParts &p, const std::vector<Handle> &links = {});
    // A set of ordinate dimensions placed at (x, y), turned by t, scaled by k.
    Handle ordinate_set(int view, Handle first, double x, double y, double t, double k,
                        const Attributes &a = Attributes{});

private:
    Model &m_;
};

}  // namespace catia_builder
