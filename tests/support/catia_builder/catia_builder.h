// catia_builder: writes CATIA V4 card-image model files from a description, for the tests
// and for examples/. It is the one source of test models; every element decoder adds the
// helpers that write its element type.
//
// The pieces, from the bottom up:
//
//  * Encoders: big-endian integers (put16, put32, put_word24), reals in either encoding
//    (put_real32/put_real64 with Reals::ieee for "ASCI" models, Reals::ibm for "DATA"
//    models: System/360 hexadecimal floating point), and to_ebcdic for header-card texts
//    and axis-system names.
//  * Data: a byte writer for block data (integers, word numbers, reals in the model's
//    encoding, raw bytes and texts), padded to whole 8-byte words when built.
//  * Element: one directory record and its body: type, subtype, view, layer, show byte,
//    colour, pen and font bytes, links (handles of other elements, resolved to their
//    numbers when the model is built), and blocks (code + data; block numbers default to
//    1, 2, ... in body order, the last-block number to the number of the last block).
//    Fields named `*_override` write a raw value instead of the computed one, to make
//    damaged files.
//  * Model: the element structure of a readable model. The constructor makes
//      - the root (type 0, subtype 32) with its model-information block 117, heading the
//        auxiliary ring (settings element 202, layer filters 251: add_auxiliary),
//      - the holder (0, 35) whose link word 1 names the first marker of the marker ring,
//      - the default set marker (0, 128), which becomes the walk start; add() puts an
//        element into its ring, add_set() makes a further set marker (subtype 128 or 0)
//        and add_to_set() fills it; add_to_holder() puts elements into the holder's ring,
//      - the drafting markers as Options::drafting asks: (0, 33) and/or (0, 161), each
//        heading a ring of views (type 30) filled by add_view() / add_view_161(); the
//        first view of the drafting ring is the drawing.
//    Markers are linked into the marker ring in creation order through link word 1.
//    Elements are numbered 1, 2, ... in directory (creation) order, unless the model is
//    positional (Options::positional: every number field 0, numbers = word positions) or
//    an element sets `number` itself. Bodies are laid out in section 2 in the same order.
//    The header section holds the current layer (888), the 32 layer-filter words (1024)
//    and the model unit (1208).
//  * File: members in order: models, and non-model members (a card 1 not starting with
//    "CATIA   "). bytes() writes the whole file: four header cards, the sections with
//    their length cards, each padded to whole 80-byte cards, and an end card per member.
//    place(i) gives the file offsets of model i's sections, records and bodies after
//    bytes(), so a test can damage one field of a valid file.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace catia_builder {

using Bytes = std::vector<std::uint8_t>;
using Handle = int;  // an element of a Model, by creation order

enum class Reals { ieee, ibm };

// Show bytes: visible (both visibility bits set) and blanked (still walked).
constexpr int SHOW_VISIBLE = 0x44;
constexpr int SHOW_BLANKED = 0x40;

// ---- encoders ----
void put16(Bytes &out, int value);
void put32(Bytes &out, std::uint32_t value);
void put_word24(Bytes &out, int value);  // first byte 0
void put_real32(Bytes &out, double value, Reals reals);
void put_real64(Bytes &out, double value, Reals reals);
std::uint32_t ibm32(double value);
std::uint64_t ibm64(double value);
std::string to_ebcdic(const std::string &ascii);
// Writes a value into existing bytes at `offset` (for damaging a built file).
void poke16(Bytes &bytes, std::size_t offset, int value);
void poke32(Bytes &bytes, std::size_t offset, std::uint32_t value);

// ---- block data ----
class Data {
public:
    explicit Data(Reals reals = Reals::ieee) : reals_(reals) {}
    Data &byte(int v);
    Data &i16(int v);
    Data &w24(int v);
    Data &i32(std::uint32_t v);
    Data &r32(double v);
    Data &r64(double v);
    Data &raw(const Bytes &b);
    Data &text(const std::string &s);
    Data &zeros(std::size_t n);
    Bytes bytes() const { return bytes_; }
    operator Bytes() const { return bytes_; }

private:
    Reals reals_;
    Bytes bytes_;
};

struct Block {
    int code = 0;
    Bytes data;          // padded with zeros to whole words
    int number = 0;      // 0: its position in the body (1, 2, ...)
    int length_override = -1;  // raw block length field (words, header included)
};

struct Element {
    int type = 0;
    int subtype = 0;
    int view = 0;
    int layer = 0;
    int show = SHOW_VISIBLE;
    int colour = 0;
    int pen = 0;
    int font = 0;
    std::vector<Handle> links;         // handles; NO_LINK writes a 0 word
    std::vector<std::uint32_t> raw_links;  // written after `links` as they are
    std::vector<Block> blocks;
    bool has_body = true;    // false: body words and address 0 (elements of types 2 and 3)
    int number = 0;          // explicit element number (0: assigned)
    bool positional = false; // number field 0 in the record
    int last_block = -1;     // -1: the last block's number (0 when there is none)
    // Raw directory fields, to damage a file (-1: computed).
    int directory_body_words = -1;
    int body_address_override = -1;
    int body_words_in_body = -1;   // body length written in the body's own header
    int record_length_override = -1;
    int next_override = -1;
    int prev_override = -1;
};
constexpr Handle NO_LINK = -1;

// An element's name block (code 1): the text's bytes, NUL-padded to whole words.
// Faces (type 6: link word 0 names an element whose links hold the support, type 4 or 5),
// surfaces (5) and volumes (7: links name their faces) are plain Elements with links.
Block name_block(const std::string &name);

struct Information {
    std::string first = "VANT";  // up to 10 characters
    std::string year = "99";     // two digits
    std::string day = "060";     // three digits
    std::string time = "12:00:00";
    std::string second = "second";
    std::string third = "third";
};

struct Header {
    int current_layer = 0;
    std::array<int, 32> filter{};  // layer-filter words; a non-zero sum is an active filter
    double unit = 1.0;             // millimetres per model unit
    int length = 1216;             // section 1 length (0: empty)
};

enum class Drafting { none, ring33, ring161, both };

struct Options {
    std::string name = "PART-1";
    Reals reals = Reals::ieee;
    std::string kind_text;  // empty: "ASCI" for ieee, "DATA" for ibm
    Drafting drafting = Drafting::ring33;
    bool positional = false;
    std::optional<Information> information = Information{};  // block 117 of the root
};

// The settings element (type 202).
struct SettingsElement {
    std::optional<std::array<double, 6>> pens;       // block 16
    std::optional<std::array<int, 128>> colours;     // block 17: one 16-bit word per index
    bool colour_table_absent = false;                // block 17 whose first 8 bytes are all 1
    std::optional<std::array<double, 2>> block2;     // block 2, reals at 72 and 76
};
// Block 17's byte offset of colour index k.
int colour_offset(int k);
// A colour word from levels 0-15.
int colour_word(int red, int green, int blue);

struct BuiltModel {
    std::string name;
    std::string kind_text;
    Bytes sections[3];
    std::vector<int> numbers;             // element number per handle
    std::vector<std::size_t> record_at;   // offset of each record in section 3
    std::vector<std::size_t> body_at;     // offset of each body in section 2 (or npos)
};

class Model {
public:
    explicit Model(Options options = Options{});

    Handle root() const { return root_; }
    Handle holder() const { return holder_; }
    Handle set() const { return set_; }                // the default set marker (walk start)
    Handle ring33() const { return s33_; }             // -1 when absent
    Handle ring161() const { return s161_; }

    Header &header() { return header_; }
    Options &options() { return options_; }

    Handle add(Element e) { return add_to_set(set_, std::move(e)); }
    Handle add_to_set(Handle set_marker, Element e);
    Handle add_set(int subtype = 128);
    Handle add_to_holder(Element e);
    Handle add_view(int view_number, Element e = Element{});      // type 30 into the (0, 33) ring
    Handle add_view_161(int view_number, Element e = Element{});  // type 30 into the (0, 161) ring
    Handle add_auxiliary(Element e);                               // into the root's ring
    Handle add_settings(const SettingsElement &s);
    // A layer filter (type 251) with its 32-byte mask and its name.
    Handle add_layer_filter(const std::string &name, const std::array<std::uint8_t, 32> &mask);
    // An axis system (type 8) in the default set, its name written in EBCDIC and ended by a
    // NUL (the name table keeps what comes before the block's last byte).
    Handle add_axis_system(const std::string &name, int layer = 0);
    // An element in no ring (a ring of its own).
    Handle add_loose(Element e);
    Element &element(Handle h) { return elements_[static_cast<std::size_t>(h)]; }
    int count() const { return static_cast<int>(elements_.size()); }

    BuiltModel build() const;

private:
    Handle append(Element e, Handle ring_head);
    Handle add_marker(int subtype, bool on_marker_ring);

    Options options_;
    Header header_;
    std::vector<Element> elements_;
    std::vector<Handle> ring_of_;                // head of each element's ring (-1: its own)
    std::vector<std::vector<Handle>> members_;   // ring members per head (head first)
    std::vector<Handle> marker_ring_;
    Handle root_ = -1, holder_ = -1, set_ = -1, s33_ = -1, s161_ = -1;
};

struct ModelPlace {
    std::size_t section_at[3];  // file offsets of the three sections
    BuiltModel built;
    std::size_t record(Handle h) const { return section_at[2] + built.record_at[static_cast<std::size_t>(h)]; }
    std::size_t body(Handle h) const { return section_at[1] + built.body_at[static_cast<std::size_t>(h)]; }
};

class File {
public:
    File &add(const Model &model, int extra_cards = 0);
    // A member that is not a model: identification must not start with "CATIA   ".
    File &add_member(const std::string &name, const std::string &identification,
                     const std::vector<Bytes> &sections);
    // A model from raw sections (any kind text).
    File &add_raw_model(const std::string &name, const std::string &kind_text, const Bytes sections[3]);
    Bytes bytes();
    void write(const std::string &path);
    const ModelPlace &place(int model_index) const { return places_.at(static_cast<std::size_t>(model_index)); }

private:
    struct Member {
        std::string name, identification, kind_text;
        std::vector<Bytes> sections;
        int extra_cards = 0;
        int model = -1;  // index into models_ when a model
    };
    std::vector<Member> members_;
    std::vector<BuiltModel> models_;
    std::vector<ModelPlace> places_;
};

// Writes `bytes` to `path`.
void write_bytes(const std::string &path, const Bytes &bytes);

}  // namespace catia_builder
