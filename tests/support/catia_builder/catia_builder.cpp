// The CATIA V4 model file writer of the tests.
#include "catia_builder/catia_builder.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace catia_builder {

namespace {

// Every header, length and end card has this size, and File::bytes() rounds each section up to a
// multiple of it.
const std::size_t CARD = 80;
// Stored in body_at for an element without a body, since 0 is the real offset of the first body.
const std::size_t NPOS = static_cast<std::size_t>(-1);

// Counts from the start of `b`, so when sections are appended to one buffer, each must begin on a
// multiple for its padding to come out right. A size already on a multiple, or 0, adds nothing; 81
// bytes with a multiple of 80 grow to 160.
void pad_to(Bytes &b, std::size_t multiple, std::uint8_t fill = 0) {
    while (b.size() % multiple) b.push_back(fill);
}

std::uint8_t ebcdic_of(char c) {
    static const struct { char from; std::uint8_t to; } pairs[] = {
        {' ', 0x40}, {'.', 0x4B}, {'<', 0x4C}, {'(', 0x4D}, {'+', 0x4E}, {'&', 0x50}, {'!', 0x5A},
        {'$', 0x5B}, {'*', 0x5C}, {')', 0x5D}, {';', 0x5E}, {'-', 0x60}, {'/', 0x61}, {',', 0x6B},
        {'%', 0x6C}, {'>', 0x6E}, {'?', 0x6F}, {':', 0x7A}, {'\'', 0x7D}, {'=', 0x7E}, {'"', 0x7F},
    };
    // Characters found neither here nor in the ranges below pass through with their byte
    // unchanged, so a NUL stays 0.
    for (const auto &p : pairs)
        if (p.from == c) return p.to;
    // EBCDIC letters lie in three separate runs per case, so one offset from 'A' cannot serve them
    // all. 'I' is 0xC9 but 'J' is 0xD1, and the third run starts at 2, not 1: 'S' is 0xE2.
    if (c >= 'A' && c <= 'I') return static_cast<std::uint8_t>(0xC1 + (c - 'A'));
    if (c >= 'J' && c <= 'R') return static_cast<std::uint8_t>(0xD1 + (c - 'J'));
    if (c >= 'S' && c <= 'Z') return static_cast<std::uint8_t>(0xE2 + (c - 'S'));
    if (c >= 'a' && c <= 'i') return static_cast<std::uint8_t>(0x81 + (c - 'a'));
    if (c >= 'j' && c <= 'r') return static_cast<std::uint8_t>(0x91 + (c - 'j'));
    if (c >= 's' && c <= 'z') return static_cast<std::uint8_t>(0xA2 + (c - 's'));
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(0xF0 + (c - '0'));
    return static_cast<std::uint8_t>(c);
}

// An 80-byte card holding an EBCDIC text padded with EBCDIC blanks.
Bytes text_card(const std::string &text) {
    // The conversion is byte for byte, so cutting the text first is enough to keep it within the
    // card.
    std::string e = to_ebcdic(text.substr(0, CARD));
    Bytes card(e.begin(), e.end());
    card.resize(CARD, 0x40);
    return card;
}

// Normalises |v| to fraction * 16^exponent with the fraction in [1/16, 1).
void ibm_split(double v, bool *negative, int *exponent, double *fraction) {
    *negative = v < 0;
    double a = std::fabs(v);
    // The exponent is kept in excess-64 form, and both loops hold it within the seven bits 0 to
    // 127. For example, 100.0 is divided twice, to 0.390625 with e = 66, and 0.01 is multiplied
    // once, to 0.16 with e = 63. Steps of 16 change only the binary exponent of a normal double,
    // so they lose no digits.
    int e = 64;
    while (a >= 1.0 && e < 127) {
        a /= 16.0;
        ++e;
    }
    while (a < 1.0 / 16.0 && e > 0) {
        a *= 16.0;
        --e;
    }
    *exponent = e;
    *fraction = a;
}

}  // namespace

void put16(Bytes &out, int value) {
    // High byte first, on any host: 0x1234 gives 12 34. Only the low 16 bits are kept, so -1 gives
    // FF FF.
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void put32(Bytes &out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

// The mask keeps the first byte 0 even for negative input: -1 is written as 00 FF FF FF.
void put_word24(Bytes &out, int value) { put32(out, static_cast<std::uint32_t>(value) & 0xFFFFFFu); }

std::uint32_t ibm32(double value) {
    if (value == 0.0) return 0;
    bool negative;
    int e;
    double f;
    ibm_split(value, &negative, &e, &f);
    // The fraction is rounded to 24 bits, or six hexadecimal digits. 100.0 has fraction 0.390625
    // and e = 66, which gives 0x640000 and the final word 0x42640000.
    std::uint64_t bits = static_cast<std::uint64_t>(std::llround(std::ldexp(f, 24)));
    if (bits >= (1u << 24)) {  // rounding carried into a new hexadecimal digit
        // Here the bits are exactly 0x1000000, so the shift drops only zeros. A value just below 1
        // has e = 64 and may round up to this; it becomes 0x100000 with e = 65, which is 1.0. Left
        // alone, the carry would run into the exponent field.
        bits >>= 4;
        ++e;
    }
    return (negative ? 0x80000000u : 0u) | (static_cast<std::uint32_t>(e) << 24) | static_cast<std::uint32_t>(bits);
}

std::uint64_t ibm64(double value) {
    if (value == 0.0) return 0;
    bool negative;
    int e;
    double f;
    ibm_split(value, &negative, &e, &f);
    // 53 significant bits fit in the 56-bit fraction exactly
    std::uint64_t bits = static_cast<std::uint64_t>(std::ldexp(f, 56));
    // No carry step is needed as in ibm32(), because nothing is rounded: a normalised fraction has
    // at most three leading zero bits, and 3 + 53 = 56. 1.0 gives 0x4110000000000000.
    return (negative ? 0x8000000000000000ull : 0ull) | (static_cast<std::uint64_t>(e) << 56) | bits;
}

void put_real32(Bytes &out, double value, Reals reals) {
    if (reals == Reals::ibm) {
        put32(out, ibm32(value));
        return;
    }
    float f = static_cast<float>(value);
    std::uint32_t w;
    // Copying the bits into an integer lets put32() write them high byte first, whatever the
    // host's byte order.
    std::memcpy(&w, &f, sizeof w);
    put32(out, w);
}

void put_real64(Bytes &out, double value, Reals reals) {
    std::uint64_t w;
    if (reals == Reals::ibm) {
        w = ibm64(value);
    } else {
        std::memcpy(&w, &value, sizeof w);
    }
    // The high half goes first, so the eight bytes form one big-endian value.
    put32(out, static_cast<std::uint32_t>(w >> 32));
    put32(out, static_cast<std::uint32_t>(w));
}

std::string to_ebcdic(const std::string &ascii) {
    std::string out = ascii;
    for (char &c : out) c = static_cast<char>(ebcdic_of(c));
    return out;
}

void poke16(Bytes &bytes, std::size_t offset, int value) {
    Bytes b;
    put16(b, value);
    // at() tests the last byte to be written, so an offset too near the end throws
    // std::out_of_range before anything changes. The pointer then steps back to `offset`.
    std::memcpy(&bytes.at(offset + 1) - 1, b.data(), 2);
}

void poke32(Bytes &bytes, std::size_t offset, std::uint32_t value) {
    Bytes b;
    put32(b, value);
    std::memcpy(&bytes.at(offset + 3) - 3, b.data(), 4);
}

// ---- Data ----

Data &Data::byte(int v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    return *this;
}
Data &Data::i16(int v) {
    put16(bytes_, v);
    return *this;
}
Data &Data::w24(int v) {
    put_word24(bytes_, v);
    return *this;
}
Data &Data::i32(std::uint32_t v) {
    put32(bytes_, v);
    return *this;
}
Data &Data::r32(double v) {
    // Uses the encoding given to the constructor, which must match the model's own; callers here
    // pass options_.reals.
    put_real32(bytes_, v, reals_);
    return *this;
}
Data &Data::r64(double v) {
    put_real64(bytes_, v, reals_);
    return *this;
}
Data &Data::raw(const Bytes &b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
}
Data &Data::text(const std::string &s) {
    // Bytes go in as they are, with no EBCDIC conversion, length or terminator; a caller that
    // needs those adds them first.
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
}
Data &Data::zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
}

Block name_block(const std::string &name) { return Block{1, Bytes(name.begin(), name.end())}; }

int colour_offset(int k) {
    // The first six indices follow no formula. From 6 on, entries lie four bytes apart: 6 is at 34
    // and 125 at 510, the last two bytes of the 512-byte table. Other indices return 0, which is
    // also index 0's offset.
    static const int first[6] = {0, 8, 12, 4, 2, 28};
    if (k >= 0 && k < 6) return first[k];
    if (k >= 6 && k <= 125) return 4 * k + 10;
    return 0;
}

// Red takes the lowest four bits, then green, then blue: levels 15, 8, 1 give 0x18F. Higher bits
// of a level are dropped, so 16 counts as 0.
int colour_word(int red, int green, int blue) { return (red & 0xF) | ((green & 0xF) << 4) | ((blue & 0xF) << 8); }

// ---- Model ----

Model::Model(Options options) : options_(std::move(options)) {
    // The order of creation here fixes handles and directory order: the root is 0, the holder 1,
    // the default set 2, and the drafting markers follow.
    Element root;
    root.type = 0;
    root.subtype = 32;
    if (options_.information) {
        const Information &i = *options_.information;
        Data d(options_.reals);
        std::string first = i.first.substr(0, 10);
        first.resize(10, '\0');
        std::string time = i.time.substr(0, 8);
        time.resize(8, ' ');
        std::string second = i.second.substr(0, 24), third = i.third.substr(0, 24);
        second.resize(24, '\0');
        third.resize(24, '\0');
        // The fields take 10, 2, 1, 3, 8, 24 and 24 bytes, 72 in all, which is nine whole words.
        // Year and day are cut but not padded, so they must be given at full width or the later
        // fields move.
        d.text(first).text(i.year.substr(0, 2)).text(" ").text(i.day.substr(0, 3)).text(time).text(second).text(third);
        root.blocks.push_back(Block{117, d});
    }
    root_ = append(root, -1);

    Element holder;
    holder.subtype = 35;
    holder_ = append(holder, -1);
    // Must be the first marker added, because build() makes the holder point to the front of
    // marker_ring_.
    set_ = add_marker(128, true);
    if (options_.drafting == Drafting::ring33 || options_.drafting == Drafting::both) s33_ = add_marker(33, true);
    if (options_.drafting == Drafting::ring161 || options_.drafting == Drafting::both) s161_ = add_marker(161, true);
}

Handle Model::append(Element e, Handle ring_head) {
    // The handle is the index into elements_, ring_of_ and members_, so the three must grow
    // together and elements are never removed or reordered.
    Handle h = static_cast<Handle>(elements_.size());
    elements_.push_back(std::move(e));
    // A negative ring_head starts a new ring, whose head is recorded as belonging to itself.
    // Otherwise ring_head must be an element that heads a ring, as only heads have a member list
    // containing themselves.
    ring_of_.push_back(ring_head < 0 ? h : ring_head);
    members_.emplace_back();
    if (ring_head < 0)
        members_[static_cast<std::size_t>(h)].push_back(h);
    else
        members_.at(static_cast<std::size_t>(ring_head)).push_back(h);
    return h;
}

Handle Model::add_marker(int subtype, bool on_marker_ring) {
    Element m;
    m.subtype = subtype;
    Handle h = append(m, -1);
    if (on_marker_ring) marker_ring_.push_back(h);
    return h;
}

Handle Model::add_to_set(Handle set_marker, Element e) { return append(std::move(e), set_marker); }

Handle Model::add_set(int subtype) { return add_marker(subtype, true); }

Handle Model::add_to_holder(Element e) { return append(std::move(e), holder_); }

Handle Model::add_view(int view_number, Element e) {
    // s33_ stays -1 unless Options::drafting asked for this ring. The type and view already set in
    // `e` are overwritten below.
    if (s33_ < 0) throw std::logic_error("model has no (0, 33) drafting ring");
    e.type = 30;
    e.view = view_number;
    return append(std::move(e), s33_);
}

Handle Model::add_view_161(int view_number, Element e) {
    if (s161_ < 0) throw std::logic_error("model has no (0, 161) drafting ring");
    e.type = 30;
    e.view = view_number;
    return append(std::move(e), s161_);
}

Handle Model::add_auxiliary(Element e) { return append(std::move(e), root_); }

Handle Model::add_axis_system(const std::string &name, int layer) {
    Element e;
    e.type = 8;
    e.layer = layer;
    std::string text = to_ebcdic(name);
    // Added after the conversion, though ebcdic_of() would leave a NUL unchanged as well.
    text.push_back('\0');
    e.blocks.push_back(Block{1, Bytes(text.begin(), text.end())});
    e.blocks.push_back(Block{4, Data(options_.reals).zeros(96)});
    return add(e);
}

Handle Model::add_loose(Element e) { return append(std::move(e), -1); }

Handle Model::add_settings(const SettingsElement &s) {
    Element e;
    e.type = 202;
    Reals r = options_.reals;
    // Blocks are numbered by position when built, so leaving one out makes no gap: with no block 2
    // given, block 16 becomes number 1.
    if (s.block2) {
        Data d(r);
        // The 72 zero bytes place the two 4-byte reals at 72 and 76, and the block ends at 80, a
        // whole number of words.
        d.zeros(72).r32((*s.block2)[0]).r32((*s.block2)[1]);
        e.blocks.push_back(Block{2, d});
    }
    if (s.pens) {
        Data d(r);
        for (double t : *s.pens) d.r32(t);
        e.blocks.push_back(Block{16, d});
    }
    if (s.colours || s.colour_table_absent) {
        Bytes table(512, 0);
        if (s.colours)
            for (int k = 0; k < 128; ++k) {
                int at = colour_offset(k), w = (*s.colours)[static_cast<std::size_t>(k)];
                if (k >= 126) continue;  // 126 and 127 share offset 0 with index 0
                table[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(w >> 8);
                table[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(w);
            }
        // Runs after the colours are stored, so when both are given the marker wins and overwrites
        // indices 0, 3 and 4, whose offsets are 0, 4 and 2.
        if (s.colour_table_absent)
            for (int i = 0; i < 8; ++i) table[static_cast<std::size_t>(i)] = 1;
        e.blocks.push_back(Block{17, table});
    }
    return add_auxiliary(e);
}

Handle Model::add_layer_filter(const std::string &name, const std::array<std::uint8_t, 32> &mask) {
    Element e;
    e.type = 251;
    e.blocks.push_back(name_block(name));
    e.blocks.push_back(Block{3, Bytes(mask.begin(), mask.end())});
    return add_auxiliary(e);
}

BuiltModel Model::build() const {
    BuiltModel out;
    out.name = options_.name;
    out.kind_text = !options_.kind_text.empty() ? options_.kind_text
                                                : (options_.reals == Reals::ibm ? "DATA" : "ASCI");
    // The passes below depend on their order: links fix record lengths, lengths fix positions and
    // numbers, and only then can rings and link words, which may refer to later elements, be
    // resolved. Body addresses must also exist before the directory is written.
    const std::size_t n = elements_.size();

    std::vector<int> words(n);
    out.numbers.resize(n);
    out.record_at.resize(n);
    std::size_t position = 0;
    // A negative handle, such as NO_LINK, becomes 0; a handle beyond the last element throws.
    // Valid only once the numbering loop has finished.
    auto number_of = [&](Handle h) { return h < 0 ? 0 : out.numbers.at(static_cast<std::size_t>(h)); };
    std::vector<int> next(n), prev(n);

    // Links of the skeleton: the holder names the first marker; each marker the next one.
    std::vector<std::vector<Handle>> links(n);
    // Default links are filled into this copy, so the model stays unchanged and can be extended
    // and built again.
    for (std::size_t i = 0; i < n; ++i) links[i] = elements_[i].links;
    if (!marker_ring_.empty()) {
        std::vector<Handle> &h = links[static_cast<std::size_t>(holder_)];
        // Links set by the caller are kept; only an empty list gets the default, with the element
        // itself in word 0. With markers 2 and 3, the holder gets {1, 2}, marker 2 {2, 3} and
        // marker 3 {3, 2}; a lone marker names itself.
        if (h.empty()) h = {holder_, marker_ring_.front()};
        for (std::size_t k = 0; k < marker_ring_.size(); ++k) {
            std::vector<Handle> &m = links[static_cast<std::size_t>(marker_ring_[k])];
            if (m.empty()) m = {marker_ring_[k], marker_ring_[(k + 1) % marker_ring_.size()]};
        }
    }
    // Record lengths, then numbers (positional numbers are word positions).
    for (std::size_t i = 0; i < n; ++i) {
        const Element &e = elements_[i];
        std::size_t link_words = links[i].size() + e.raw_links.size();
        // Lengths are in 8-byte words: five for the fixed 40 bytes, plus the 4-byte links rounded
        // up. Three links take 12 bytes, so two words, and the record has 7.
        words[i] = e.record_length_override >= 0 ? e.record_length_override
                                                  : 5 + static_cast<int>((link_words * 4 + 7) / 8);
        out.record_at[i] = position * 8;
        bool positional = options_.positional || e.positional;
        // An explicit number wins. Word positions count from 1: a root without links fills words 1
        // to 5, so the holder is number 6, and with its two links it makes the next record number
        // 12.
        out.numbers[i] = e.number ? e.number : positional ? static_cast<int>(position + 1) : static_cast<int>(i + 1);
        // Uses the true length, not the override, so a falsified length field does not shift the
        // offsets of later records.
        position += static_cast<std::size_t>(5 + (link_words * 4 + 7) / 8);
    }
    // Rings: next and prev through the members of each ring, head first.
    for (std::size_t i = 0; i < n; ++i) {
        // Only ring heads have members, and each element is in one list, so each gets its
        // neighbours once. A ring of one points to itself both ways.
        const std::vector<Handle> &ring = members_[i];
        for (std::size_t k = 0; k < ring.size(); ++k) {
            Handle h = ring[k];
            next[static_cast<std::size_t>(h)] = number_of(ring[(k + 1) % ring.size()]);
            // Adding the size before subtracting 1 keeps the unsigned index from wrapping at k =
            // 0.
            prev[static_cast<std::size_t>(h)] = number_of(ring[(k + ring.size() - 1) % ring.size()]);
        }
    }

    // Section 2: the bodies, in directory order.
    Bytes &s2 = out.sections[1];
    std::vector<int> body_words(n, 0), body_address(n, 0);
    out.body_at.assign(n, NPOS);
    for (std::size_t i = 0; i < n; ++i) {
        const Element &e = elements_[i];
        if (!e.has_body) continue;
        Bytes blocks;
        int number = 0;
        for (const Block &b : e.blocks) {
            Bytes data = b.data;
            pad_to(data, 8);
            // Numbering continues from the previous block, even after an explicit number: 0, 5, 0
            // gives 1, 5, 6.
            number = b.number ? b.number : number + 1;
            put16(blocks, number);
            put16(blocks, b.code);
            // The extra word is the block's own 8-byte header. Twelve data bytes are padded to 16,
            // giving a length of 3.
            put_word24(blocks, b.length_override >= 0 ? b.length_override : static_cast<int>(data.size() / 8 + 1));
            blocks.insert(blocks.end(), data.begin(), data.end());
        }
        int last = e.last_block >= 0 ? e.last_block : number;
        // The 2 is the 16-byte body header written below.
        body_words[i] = 2 + static_cast<int>(blocks.size() / 8);
        // Addresses are word positions counted from 1, which leaves 0 to mean that there is no
        // body.
        body_address[i] = static_cast<int>(s2.size() / 8 + 1);
        out.body_at[i] = s2.size();
        put32(s2, 0);
        put_word24(s2, e.body_words_in_body >= 0 ? e.body_words_in_body : body_words[i]);
        put16(s2, 0);
        put16(s2, last);
        put32(s2, 0);
        s2.insert(s2.end(), blocks.begin(), blocks.end());
    }

    // Section 3: the directory records.
    Bytes &s3 = out.sections[2];
    for (std::size_t i = 0; i < n; ++i) {
        const Element &e = elements_[i];
        bool positional = options_.positional || e.positional;
        Bytes r;
        put16(r, words[i]);
        put16(r, 0);
        r.push_back(static_cast<std::uint8_t>(e.type));
        r.push_back(static_cast<std::uint8_t>(e.subtype));
        r.push_back(0);
        r.push_back(static_cast<std::uint8_t>(e.view));
        put16(r, 0);
        r.push_back(static_cast<std::uint8_t>(e.layer));
        r.push_back(0);
        r.push_back(static_cast<std::uint8_t>(e.show));
        r.push_back(static_cast<std::uint8_t>(e.colour));
        r.push_back(static_cast<std::uint8_t>(e.pen));
        r.push_back(static_cast<std::uint8_t>(e.font));
        // The body length is also written in the body itself, with a separate override, so the two
        // can be made to disagree.
        put_word24(r, e.directory_body_words >= 0 ? e.directory_body_words : body_words[i]);
        put_word24(r, e.body_address_override >= 0 ? e.body_address_override : body_address[i]);
        put_word24(r, e.prev_override >= 0 ? e.prev_override : prev[i]);
        put_word24(r, e.next_override >= 0 ? e.next_override : next[i]);
        put16(r, 0);
        put16(r, 0);
        // A positional record stores 0 here, while links and rings elsewhere still refer to it by
        // its word position.
        put_word24(r, positional && !e.number ? 0 : out.numbers[i]);
        for (Handle h : links[i]) put_word24(r, number_of(h));
        for (std::uint32_t w : e.raw_links) put32(r, w);
        // An odd number of link words leaves half a word, filled here to match the rounding used
        // for record_at.
        pad_to(r, 8);
        s3.insert(s3.end(), r.begin(), r.end());
    }

    // Section 1: the header values.
    Bytes &s1 = out.sections[0];
    if (header_.length > 0) {
        std::size_t length = static_cast<std::size_t>(header_.length);
        // The buffer first has room for all fields, the last of which ends at 1208 + 8 = 1216. The
        // resize below then cuts off whatever lies past a shorter length.
        s1.assign(std::max<std::size_t>(length, 1216), 0);
        Bytes b;
        // `b` holds the layer in its first 4 bytes and the 32 filter words in the next 64, copied
        // to their separate places below.
        put_word24(b, header_.current_layer);
        for (int w : header_.filter) put16(b, w);
        std::memcpy(&s1[888], b.data(), 4);
        std::memcpy(&s1[1024], b.data() + 4, 64);
        Bytes u;
        put_real64(u, header_.unit, options_.reals);
        std::memcpy(&s1[1208], u.data(), 8);
        s1.resize(length);
    }
    return out;
}

// ---- File ----

File &File::add(const Model &model, int extra_cards) {
    // The model is built at once, so changes made to it after this call do not reach the file.
    models_.push_back(model.build());
    const BuiltModel &b = models_.back();
    Member m;
    m.name = b.name;
    m.identification = "CATIA   VERSION 4";
    m.kind_text = b.kind_text;
    m.sections = {b.sections[0], b.sections[1], b.sections[2]};
    m.extra_cards = extra_cards;
    m.model = static_cast<int>(models_.size()) - 1;
    members_.push_back(m);
    return *this;
}

File &File::add_member(const std::string &name, const std::string &identification, const std::vector<Bytes> &sections) {
    Member m;
    m.name = name;
    m.identification = identification;
    m.kind_text = "    ";
    // At least one section must exist, because bytes() reads the length of sections[0] for the
    // fourth header card.
    m.sections = sections.empty() ? std::vector<Bytes>{Bytes{}} : sections;
    members_.push_back(m);
    return *this;
}

File &File::add_raw_model(const std::string &name, const std::string &kind_text, const Bytes sections[3]) {
    // The numbers, record_at and body_at stay empty, so only section_at of this model's place can
    // be used, not record() or body().
    BuiltModel b;
    b.name = name;
    b.kind_text = kind_text;
    for (int i = 0; i < 3; ++i) b.sections[i] = sections[i];
    models_.push_back(b);
    Member m;
    m.name = name;
    m.identification = "CATIA   VERSION 4";
    m.kind_text = kind_text;
    m.sections = {sections[0], sections[1], sections[2]};
    m.model = static_cast<int>(models_.size()) - 1;
    members_.push_back(m);
    return *this;
}

Bytes File::bytes() {
    Bytes out;
    // Places are rebuilt on each call, one per model in order; members that are not models take no
    // index.
    places_.clear();
    for (const Member &m : members_) {
        Bytes c0 = text_card(m.name), c1 = text_card(m.identification), c2(CARD, 0x40), c3(CARD, 0);
        std::string kind = to_ebcdic(m.kind_text.substr(0, 4));
        std::memcpy(&c2[48], kind.data(), kind.size());
        Bytes len;
        // The first section's length sits in the fourth header card, so only later sections get a
        // length card of their own. Lengths count the bytes before padding.
        put32(len, static_cast<std::uint32_t>(m.sections[0].size()));
        std::memcpy(c3.data(), len.data(), 4);
        for (const Bytes *c : {&c0, &c1, &c2, &c3}) out.insert(out.end(), c->begin(), c->end());
        ModelPlace place{};
        for (std::size_t s = 0; s < m.sections.size(); ++s) {
            if (s > 0) {
                Bytes card(CARD, 0);
                Bytes l;
                put32(l, static_cast<std::uint32_t>(m.sections[s].size()));
                std::memcpy(card.data(), l.data(), 4);
                out.insert(out.end(), card.begin(), card.end());
            }
            // Taken after the length card, so it points to the section's first data byte.
            if (s < 3) place.section_at[s] = out.size();
            out.insert(out.end(), m.sections[s].begin(), m.sections[s].end());
            pad_to(out, CARD);
        }
        out.insert(out.end(), CARD * static_cast<std::size_t>(m.extra_cards), 0);
        Bytes end(CARD, 0);
        poke32(end, 0, 0xFFFFFFFFu);
        out.insert(out.end(), end.begin(), end.end());
        if (m.model >= 0) {
            // Copies the built model, so the place keeps its offsets even if models_ grows later.
            place.built = models_[static_cast<std::size_t>(m.model)];
            places_.push_back(place);
        }
    }
    return out;
}

void write_bytes(const std::string &path, const Bytes &bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One test covers both steps: if opening failed, the stream is already in a failed state and
    // the write leaves it so.
    if (!f) throw std::runtime_error("cannot write " + path);
}

// Goes through bytes(), so place() can be used after this call too.
void File::write(const std::string &path) { write_bytes(path, bytes()); }

}  // namespace catia_builder
