// New annotations and dimensions for the CATIA model builder.
#include "catia_builder/drafting_annotations.h"

namespace catia_builder {

namespace {

// Turns plain parameter structs into the byte blocks of annotation and dimension elements. The
// block functions write counts ahead of the records they describe, and pad fills variable-length
// parts with zeros up to a multiple of `to`. annotation98_element gathers the chosen blocks into
// one element, and the builder methods fill in defaults, call it with the model's real encoding
// and add the result to the model.
void pad(Data &d, std::size_t used, std::size_t to) { d.zeros((to - used % to) % to); }

Bytes header_block(const HeaderBlock &h, Reals r) {
    Data d(r);
    d.zeros(4).byte(h.type).byte(0).byte(0).byte(0).zeros(8).byte(2).zeros(7);
    // Types 1, 3 and 4 end after the fixed 24 bytes; any other type adds three 64-bit reals.
    if (h.type != 1 && h.type != 3 && h.type != 4) d.r64(h.angle).r64(h.x).r64(h.y);
    return d;
}

Bytes values_block(const ValuesBlock &v, Reals r) {
    Data d(r);
    // Eight 16-bit fields, with the real count third and the byte count sixth. Both are taken from
    // the vectors, so they agree with the data that follows.
    d.i16(0).i16(0).i16(static_cast<int>(v.reals.size())).i16(0).i16(0).i16(static_cast<int>(v.bytes.size()));
    d.i16(0).i16(0);
    for (double x : v.reals) d.r32(x);
    for (int b : v.bytes) d.byte(b);
    return d;
}

Bytes line_block(const LineBlock &l, Reals r) {
    Data d(r);
    if (l.symbol_layout) {
        d.byte(0).byte(l.f1).zeros(6);
        // With f1 equal to 1 the second end goes first. The ordinary layout below writes the ends
        // in the same order whatever f1 is.
        if (l.f1 == 1) d.r64(l.x2).r64(l.y2).r64(l.x1).r64(l.y1);
        else d.r64(l.x1).r64(l.y1).r64(l.x2).r64(l.y2);
        d.zeros(5 * 8).r64(l.px).r64(l.py);
        return d;
    }
    // The flag byte 2 and the two centre reals both depend on `centre`, so a reader can tell from
    // the flag whether the reals are there.
    d.byte(0).byte(l.f1).byte(l.centre ? 2 : 0).zeros(5).r64(l.x1).r64(l.y1).r64(l.x2).r64(l.y2);
    if (l.centre) d.r64(l.centre->first).r64(l.centre->second);
    d.zeros(8);
    d.i16(l.segments).i16(static_cast<int>(l.extensions.size())).zeros(4);
    for (int i = 0; i < l.segments; ++i) {
        d.r32(0).r32(0).byte(1).zeros(7);
        d.byte(1).zeros(7).r64(0).r64(0);
    }
    for (const ExtensionPiece &e : l.extensions) {
        d.byte(0).byte(e.e).i16(0);
        // A piece of another kind still counts in the extension total but takes just its four
        // leading bytes, against 20 for kinds 1 and 2.
        if (e.e == 1 || e.e == 2) d.r32(e.x1).r32(e.y1).r32(e.x2).r32(e.y2);
    }
    d.zeros(4).r32(0).zeros(4).r32(0);
    return d;
}

Bytes leaders_block(const std::vector<LabelLeader> &leaders, Reals r) {
    Data d(r);
    d.i16(static_cast<int>(leaders.size()));
    for (const LabelLeader &l : leaders) {
        // The point count takes a single byte, unlike the 16-bit leader count above.
        d.byte(l.symbol).byte(static_cast<int>(l.points.size())).zeros(2).r32(l.size);
        for (const auto &p : l.points) d.r64(p.first).r64(p.second);
    }
    return d;
}

Bytes measure_block(const MeasureBlock &m, Reals r) {
    Data d(r);
    // The record count is one more than the list holds: with two entries in `records` it is 3, and
    // with none it is 1. The tolerance count has no such addition.
    d.zeros(2).i16(static_cast<int>(m.records.size()) + 1).i16(static_cast<int>(m.tolerances.size())).zeros(2);
    d.r64(m.value).r64(m.step).r32(m.text_height).i16(0).i16(m.font);
    for (const ValueRecord &v : m.records) d.zeros(8).r64(v.value).r64(v.step).r32(0).byte(0).byte(v.kind).i16(0);
    d.zeros(8);
    for (double t : m.tolerances) d.zeros(8).r64(t);
    return d;
}

Bytes strings_block(const std::vector<StringRecord> &strings, Reals r) {
    Data d(r);
    d.byte(0).byte(0).i16(static_cast<int>(strings.size())).zeros(4).r32(0).r32(0);
    for (const StringRecord &s : strings) {
        d.r32(s.h).r32(s.w).zeros(2).i16(s.font).zeros(3).byte(s.v).zeros(10);
        d.i16(static_cast<int>(s.text.size())).text(s.text);
        // The 28 bytes before the text are a multiple of four, so the text length alone decides
        // the padding: "AB" takes two zeros, a text of four characters none.
        pad(d, s.text.size(), 4);
        if (s.v > 1) d.r64(0);
    }
    return d;
}

Bytes layout_block(const TextLayoutBlock &l, Reals r) {
    Data d(r);
    // One line, two positions and three other records give 1 + 2 + 3 + 1 = 7. With others_counted
    // false the field says 4, though the three records are still written.
    const int records =
        static_cast<int>(l.lines.size() + l.positions.size()) + (l.others_counted ? l.other_records : 0) + 1;
    d.byte(0).byte(0).i16(records).zeros(7).byte(l.code).byte(0).byte(static_cast<int>(l.lines.size()));
    for (const LayoutLine &line : l.lines) d.i16(line.id);
    // The ids start 14 bytes into the block, two past a multiple of four, hence the 2 in the sum.
    // One id needs no padding; two ids make 6 and take two zeros.
    pad(d, 2 + 2 * l.lines.size(), 4);
    // The third byte of a record tells its kind: 7 here, 18 for a line and 5 for a position.
    for (int i = 0; i < l.other_records; ++i) d.i16(99).byte(7).byte(0);
    for (const LayoutLine &line : l.lines) {
        d.i16(line.id).byte(18).byte(0).byte(0).byte(static_cast<int>(line.runs.size()));
        for (int run : line.runs) d.i16(run);
        // Six bytes precede the runs, again two past a multiple of four, so an odd number of runs
        // needs no zeros and an even number takes two.
        pad(d, 2 + 2 * line.runs.size(), 4);
        d.r32(line.own_x).r32(line.own_y);
    }
    for (const LayoutPosition &p : l.positions) {
        d.i16(p.id).byte(5).byte(0).byte(0).byte(p.b).zeros(2).r32(p.x).r32(p.y);
        if (p.b == 1 || p.b == 2) d.r32(0);
        if (p.b == 3) d.zeros(8);
    }
    return d;
}

}  // namespace

ValuesBlock text_codes(int justification, int anchor, double height) {
    ValuesBlock v;
    v.reals = {0, 0, 0, 0, 0, 0, height};
    // The justification sits at 8 - 6 = 2 and the anchor at 8 - 5 = 3, counted back from the
    // array's length of eight.
    v.bytes = {0, 0, justification, anchor, 0, 0, 0, 0};
    return v;
}

ValuesBlock label_codes(int justification, int anchor, int after) {
    ValuesBlock v;
    // A label's codes start one place earlier than those of text_codes, and no reals are set, so
    // the character height is left out.
    v.bytes = {0, justification, anchor, after, 0, 0, 0, 0};
    return v;
}

Element annotation98_element(int subtype, int view, const AnnotationParts &p, Reals reals, const Attributes &a) {
    Element e;
    e.type = 98;
    e.subtype = subtype;
    e.view = view;
    e.blocks.push_back(Block{GEOMETRY_BLOCK, Data(reals).r32(0).byte(p.first).byte(p.second)});
    if (p.header) e.blocks.push_back(Block{160, header_block(*p.header, reals)});
    if (p.values) e.blocks.push_back(Block{161, values_block(*p.values, reals)});
    // Lines and leaders share block number 163, so at most one of them is written, and the line
    // wins when both are set.
    if (p.line) e.blocks.push_back(Block{163, line_block(*p.line, reals)});
    else if (p.leaders) e.blocks.push_back(Block{163, leaders_block(*p.leaders, reals)});
    if (p.measure) e.blocks.push_back(Block{164, measure_block(*p.measure, reals)});
    if (p.has_strings) e.blocks.push_back(Block{165, strings_block(p.strings, reals)});
    if (p.layout) e.blocks.push_back(Block{166, layout_block(*p.layout, reals)});
    // Comes after the blocks are in place; a name is inserted in front of them. It throws if the
    // pen weight or line type is out of range.
    apply_attributes(e, a);
    return e;
}

Handle AnnotationsBuilder::note(int view, AnnotationParts p, const Attributes &a) {
    // A kind of 0 counts as not set and becomes 9, so a note of kind 0 can't be made through this
    // method.
    if (p.first == 0) p.first = 9;
    return m_.add(annotation98_element(1, view, p, m_.options().reals, a));
}

Handle AnnotationsBuilder::dimension(int view, int a, int b, AnnotationParts p, const Attributes &attributes) {
    p.first = a;
    p.second = b;
    // A dimension gets blocks 163 and 164 even if the caller set neither. As `line` is then set,
    // any leaders in p are ignored.
    if (!p.line) p.line = LineBlock{};
    if (!p.measure) p.measure = MeasureBlock{};
    return m_.add(annotation98_element(2, view, p, m_.options().reals, attributes));
}

Handle AnnotationsBuilder::ordinate(const AnnotationParts &p, const std::vector<Handle> &links) {
    AnnotationParts q = p;
    if (!q.line) q.line = LineBlock{};
    if (!q.measure) q.measure = MeasureBlock{};
    Element e = annotation98_element(0, 0, q, m_.options().reals);
    // The element is built as type 98 to reuse its blocks, then retyped before it is added, since
    // the model takes it as it stands at that call.
    e.type = 133;
    e.links = links;
    return m_.add_loose(e);
}

Handle AnnotationsBuilder::ordinate_set(int view, Handle first, double x, double y, double t, double k,
                                        const Attributes &a) {
    Element e;
    e.type = 98;
    e.subtype = 3;
    e.view = view;
    // Links just the first ordinate; further ones are reached through the links given to
    // ordinate().
    e.links = {first};
    e.blocks.push_back(Block{GEOMETRY_BLOCK, Data(m_.options().reals).r64(x).r64(y).r64(t).r64(k)});
    apply_attributes(e, a);
    return m_.add(e);
}

}  // namespace catia_builder
