// Text elements for the CATIA model builder: texts and older annotations.
#include "catia_builder/drafting_texts.h"

#include <stdexcept>

namespace catia_builder {

namespace {

// The subtype keeps the default of Element, unlike in the shape elements, which set it.
Element geometry_element(int type, int view, const Data &d, const Attributes &a) {
    Element e;
    e.type = type;
    e.view = view;
    e.blocks.push_back(Block{GEOMETRY_BLOCK, d});
    apply_attributes(e, a);
    return e;
}

// The counts go into single bytes, so a larger one is refused with an exception before it can be
// cut to its low eight bits.
int counted(std::size_t n) {
    if (n > 255) throw std::invalid_argument("more than 255 strings or characters");
    return static_cast<int>(n);
}

}  // namespace

Element text_element(int view, const TextParameters &t, Reals reals, const Attributes &a) {
    const int n = counted(t.strings.size());
    Data d(reals);
    d.byte(0).byte(n).zeros(6);
    d.r32(t.u1).r32(t.u2).r32(t.angle).r32(t.box);
    d.byte(t.anchor).zeros(3).r32(t.spacing).r32(0).r32(0);
    // All line records come first, then all strings, then all size records; the three lists match
    // by position.
    for (const TextLine &s : t.strings) d.zeros(3).byte(s.line).r32(s.offset);
    std::size_t strings = 0;
    for (const TextLine &s : t.strings) {
        d.byte(s.size).byte(counted(s.chars.size())).text(s.chars);
        strings += 2 + s.chars.size();
    }
    // Strings vary in length, so zeros bring them to a multiple of 8 before the size records.
    // "HELLO" takes 2 + 5 = 7 bytes and gets one zero; the outer remainder keeps a total of 8 from
    // getting eight more.
    d.zeros((8 - strings % 8) % 8);
    // The loop runs over the strings, so entries of t.sizes beyond their number are not written.
    for (int i = 0; i < n; ++i) {
        TextSize z = static_cast<std::size_t>(i) < t.sizes.size() ? t.sizes[static_cast<std::size_t>(i)] : TextSize{};
        d.byte(0).zeros(7).r32(0).r32(0).r32(z.pitch).r32(z.width);
    }
    return geometry_element(99, view, d, a);
}

Element annotation_element(int view, const AnnotationParameters &n, Reals reals, const Attributes &a) {
    Data d(reals);
    // The flag byte sits in the six bytes after the string count.
    d.byte(0).byte(counted(n.strings.size())).zeros(2).byte(n.flag).zeros(3);
    d.r32(0).r32(0).r32(0).r32(0).zeros(8).r32(0).zeros(3).byte(n.b);
    // With b = 4 two zero pairs of 8 bytes are written, and with the default of 6 none.
    for (int i = n.b; i < 6; ++i) d.r32(0).zeros(4);
    d.r32(0).zeros(12);
    // A string here has a count byte but no size number, and no padding follows the last one.
    for (const std::string &s : n.strings) d.byte(counted(s.size())).text(s);
    return geometry_element(91, view, d, a);
}

Handle TextsBuilder::text(int view, const TextParameters &t, const Attributes &a) {
    return m_.add(text_element(view, t, m_.options().reals, a));
}

Handle TextsBuilder::annotation(int view, const AnnotationParameters &n, const Attributes &a) {
    return m_.add(annotation_element(view, n, m_.options().reals, a));
}

}  // namespace catia_builder
