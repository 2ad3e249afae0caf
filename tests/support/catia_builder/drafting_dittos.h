// Dittos and symbols for the CATIA model builder: a detail (its element, the element after it
// and the set marker its links name), the ditto (type 90) that places it, a symbol definition
// with its block 49 of sub-records, and the symbol (95) that places it.
//
//   DittosBuilder b(m);
//   Detail detail = b.detail();
//   m.add_to_set(detail.set, point_element(0, 1, 2, m.options().reals));
//   b.ditto(1, detail, DittoPlacement{10, 0, 0, 1});
//   Handle def = b.definition({subrecord(81, 0, line_data(...))});
//   b.symbol(1, def, DittoPlacement{0, 0, PI / 2, 1});
#pragma once
#include <string>
#include <vector>

#include "catia_builder/catia_builder.h"
#include "catia_builder/drafting_curves.h"
#include "catia_builder/drafting_elements.h"

namespace catia_builder {

// Point, angle (radians) and scale of a ditto or a symbol.
struct DittoPlacement {
    double x, y, t, k;
};

// A detail: its element D (link word 0 of a ditto), and the set whose ring holds its
// elements (add them with Model::add_to_set).
struct Detail {
    Handle element;
    Handle set;
};

// One sub-record of a symbol definition: the length in words (header included), the type,
// the second value, four bytes not used, then the data padded to words. `words`, when not
// negative, is written instead of the length.
Bytes subrecord(int type, int second, const Bytes &data, int words = -1);
// Data of the sub-records: a line's five reals, a circle's five reals, a chain with its
// drawn run first.
Bytes line_data(const LineParameters &l, Reals reals);
Bytes circle_data(const CircleParameters &c, Reals reals);
Bytes chain_data(const CurveChain &chain, Reals reals);

// A symbol text: reference point, angle, box width w0, anchor code, the step l between
// strings, the character height and the strings.
struct SymbolText {
    double u1 = 0, u2 = 0, a = 0, w0 = 1;
    int anchor = 1;
    double l = 0, height = 1;
    std::vector<std::string> strings;
};
Bytes symbol_text_data(const SymbolText &t, Reals reals);

class DittosBuilder {
public:
    explicit DittosBuilder(Model &m) : m_(m) {}
    // A detail whose set marker is off the marker ring, so that its elements belong to no
    // view. `first_words` is the geometry size of the element after D (6 and more are good);
    // without `with_marker` D's links name no set marker.
    Detail detail(int first_words = 6, bool with_marker = true);
    Handle ditto(int view, const Detail &d, const DittoPlacement &p, const Attributes &a = Attributes{});
    // An element in no view whose block 49 holds the sub-records (no block when empty).
    Handle definition(const std::vector<Bytes> &subrecords);
    Handle symbol(int view, Handle definition, const DittoPlacement &p, const Attributes &a = Attributes{});

private:
    Model &m_;
};

}  // namespace catia_builder
