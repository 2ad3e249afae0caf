// Dittos and symbols for the CATIA model builder.
#include "catia_builder/drafting_dittos.h"

namespace catia_builder {

namespace {

// Builds details, symbol definitions and the elements that place them. A detail or definition must
// be made first, because ditto and symbol link to its handle. Definitions hold sub-records joined
// into one block, and subrecord wraps the output of the data functions for that purpose. Both
// placing elements share the same six-real placement data.
const int SET_MARKER = 128;
const int DETAIL_TYPE = 28;        // any type the walks do not pass over
const int DETAIL_FIRST_TYPE = 29;
const int DEFINITION_TYPE = 96;

Data placement_data(const DittoPlacement &p, Reals reals) {
    Data d(reals);
    d.r64(p.x).r64(p.y).r64(p.t).r64(p.k).r64(0).r64(0);
    return d;
}

// Grows the data to whole 8-byte words: 13 bytes become 16, while 16 or none stay as they are.
void pad_words(Bytes &b) {
    while (b.size() % 8) b.push_back(0);
}

}  // namespace

Bytes subrecord(int type, int second, const Bytes &data, int words) {
    Bytes body = data;
    pad_words(body);
    Bytes out;
    // The extra 1 is the 8-byte header. A line's five reals take 40 bytes, so the length is 5 + 1
    // = 6. An override of 0 is written too, as just negative values mean "compute it".
    put16(out, words >= 0 ? words : static_cast<int>(body.size() / 8) + 1);
    out.push_back(static_cast<std::uint8_t>(type));
    out.push_back(static_cast<std::uint8_t>(second));
    out.insert(out.end(), 4, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes line_data(const LineParameters &l, Reals reals) { return Data(reals).r64(l.a).r64(l.b).r64(l.c).r64(l.d).r64(l.e); }

Bytes circle_data(const CircleParameters &c, Reals reals) {
    return Data(reals).r64(c.x).r64(c.y).r64(c.r).r64(c.a1).r64(c.a2);
}

Bytes chain_data(const CurveChain &chain, Reals reals) {
    Data d(reals);
    // The run comes first, then the segment count and the same segment layout as in curve_element.
    d.i16(chain.first).i16(chain.last).i16(0).i16(0).r64(chain.p1).r64(chain.p2);
    d.i16(chain.count.value_or(static_cast<int>(chain.segments.size()))).i16(0).i16(0).i16(0);
    for (const CurveSegment &s : chain.segments) {
        d.i16(0).i16(s.count.value_or(static_cast<int>(s.x.size()))).i16(0).i16(0);
        for (double v : s.x) d.r64(v);
        for (double v : s.y) d.r64(v);
        d.r32(0).r32(0).r32(0).r32(0);
    }
    return d;
}

Bytes symbol_text_data(const SymbolText &t, Reals reals) {
    const int n = static_cast<int>(t.strings.size());
    Data d(reals);
    d.byte(0).byte(n).zeros(6).r32(t.u1).r32(t.u2).r32(t.a).r32(t.w0).byte(t.anchor).zeros(3);
    d.r32(0).r32(0).r32(0).r32(0).r32(0);
    // One string needs no step. Otherwise 8 bytes hold it, and the loop below adds 8 for each
    // string past the second, so three strings take 16 bytes here.
    if (n != 1) d.zeros(4).r32(t.l);
    for (int i = 2; i < n; ++i) d.zeros(8);
    std::size_t used = 0;
    for (const std::string &s : t.strings) {
        d.byte(0).byte(static_cast<int>(s.size())).text(s);
        // The 2 stands for the zero byte and the length byte before the text. "AB" and "C" use 4 +
        // 3 = 7 bytes, so one zero completes the word.
        used += s.size() + 2;
    }
    d.zeros((8 - used % 8) % 8);
    d.zeros(16).r32(t.height).zeros(4);
    return d;
}

Detail DittosBuilder::detail(int first_words, bool with_marker) {
    Element marker;
    marker.subtype = SET_MARKER;
    // The marker is added before D because D's link needs its handle.
    const Handle set = m_.add_loose(marker);
    Element d;
    d.type = DETAIL_TYPE;
    if (with_marker) d.links = {set};
    const Handle element = m_.add_loose(d);
    Element first;
    first.type = DETAIL_FIRST_TYPE;
    Data words(m_.options().reals);
    for (int i = 0; i < first_words; ++i) words.r64(0);
    first.blocks.push_back(Block{GEOMETRY_BLOCK, words});
    // The element goes in through D's handle, not the marker's; callers add the detail's contents
    // through `set`.
    m_.add_to_set(element, first);
    return Detail{element, set};
}

Handle DittosBuilder::ditto(int view, const Detail &d, const DittoPlacement &p, const Attributes &a) {
    Element e;
    e.type = 90;
    e.view = view;
    e.links = {d.element};
    e.blocks.push_back(Block{GEOMETRY_BLOCK, placement_data(p, m_.options().reals)});
    apply_attributes(e, a);
    return m_.add(e);
}

Handle DittosBuilder::definition(const std::vector<Bytes> &subrecords) {
    Element e;
    e.type = DEFINITION_TYPE;
    Bytes block;
    // Sub-records are joined without gaps, so they should come from subrecord, which makes them
    // whole words.
    for (const Bytes &s : subrecords) block.insert(block.end(), s.begin(), s.end());
    e.blocks.push_back(Block{GEOMETRY_BLOCK, Data(m_.options().reals).r64(0)});
    if (!block.empty()) e.blocks.push_back(Block{49, block});
    return m_.add_loose(e);
}

Handle DittosBuilder::symbol(int view, Handle definition, const DittoPlacement &p, const Attributes &a) {
    Element e;
    e.type = 95;
    e.view = view;
    e.links = {definition};
    e.blocks.push_back(Block{GEOMETRY_BLOCK, placement_data(p, m_.options().reals)});
    apply_attributes(e, a);
    return m_.add(e);
}

}  // namespace catia_builder
