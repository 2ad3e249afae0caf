// The ditto and symbol decoders on builder-made models: replicas of the detail's set and of
// the definition's sub-records with their placement, the ditto context while the contents
// are decoded, dittos within their own detail, empty and damaged dittos and symbols.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "catia/decode_elements.h"
#include "catia/translate.h"
#include "catia_builder/drafting_dittos.h"
#include "catia_builder/drafting_shapes.h"
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "catia/catia_access.h"
#include "support/element_report.h"
#include "support/files.h"
#include "support/pool.h"
#include "translate_fixture.h"

using namespace catia_builder;

namespace {

const double PI = 3.14159265358979323846;

// The fixture and the writer test at the end both start from this model, so a change to its
// settings reaches every test here.
Model dittos_model() {
    Model m;
    SettingsElement s;
    s.pens = std::array<double, 6>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    s.block2 = std::array<double, 2>{0.25, 3.0};
    m.add_settings(s);
    return m;
}

// Members are built in the order they are declared, so m must stay above d, b and sh, whose
// constructors take it. A test adds its elements through the builders, opens the model with
// run.open(m), and only then decodes by the number that run gives each handle.
class Dittos : public ::testing::Test {
protected:
    Dittos() : m(dittos_model()), d(m), b(m), sh(m) { d.drawing(ViewFrame{}, 1); }
    // The body runs before the members are destroyed, so the references are released while run is
    // still alive.
    ~Dittos() override {
        for (const EntityRef &r : decoded) release_decoded(r);
    }
    // Decodes one element and keeps the reference for the destructor when something came back. The
    // returned copy points at the same entity, so a test must not release it itself.
    EntityRef decode(Handle h) {
        // The kind starts at 0, so a -1 seen by a test was put there by the decoder.
        EntityRef ref{0, {}, nullptr};
        decode_element(run.number(h), &ref);
        if (ref.kind != -1) decoded.push_back(ref);
        return ref;
    }
    // Adds an element to the detail's set.
    void into(const Detail &detail, const Element &e) { m.add_to_set(detail.set, e); }
    Reals r() { return m.options().reals; }
    // Decodes with the error log open and returns the log's text. The reference goes into last,
    // since the return value is taken by the text. The log is closed before it is read, so that
    // buffered lines are in the file.
    std::string error_text(Handle h) {
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // a string, hence EXPECT.
        EXPECT_NE(open_error_log("errors.log"), nullptr);
        EntityRef ref = decode(h);
        close_error_log();
        last = ref;
        return test_env::read_file("errors.log");
    }
    TranslateRun run;
    Model m;
    DraftingBuilder d;
    DittosBuilder b;
    ShapesBuilder sh;
    std::vector<EntityRef> decoded;
    EntityRef last{0, {}, nullptr};
};

// Walks from a replica to the group it repeats. The reference must already be a replica: EXPECT
// records a wrong kind but does not return, so the member is read as one in either case.
const Group *group_of(const EntityRef &ref) {
    EXPECT_EQ(ref.kind, 261);
    const auto *replica = static_cast<const GeometricSetReplica *>(ref.member);
    EXPECT_EQ(replica->instance_flag, 1);
    EXPECT_EQ(replica->parent->kind, 262);
    EXPECT_EQ(replica->parent->definition_flag, 1);
    return replica->parent;
}

// Gives the placement of a replica, which is kept apart from the group's contents. The same
// precondition holds as for group_of.
const CartesianTransformationOperator2d *operator_of(const EntityRef &ref) {
    const auto *t = static_cast<const GeometricSetReplica *>(ref.member)->transformation;
    EXPECT_EQ(t->kind, 21);
    return static_cast<const CartesianTransformationOperator2d *>(t->member);
}

// Compares with a tolerance because the axes come from the sine and cosine of an angle: the cosine
// of PI / 2 in doubles is about 6e-17, not 0.
void expect_direction(const Direction *d, double x, double y, const char *what) {
    EXPECT_NEAR(d->ratios[0], x, 1e-12) << what;
    EXPECT_NEAR(d->ratios[1], y, 1e-12) << what;
}

// The start of the line of a decoded leader (its second point).
std::pair<double, double> leader_start(const EntityRef *ref) {
    EXPECT_EQ(ref->kind, 816);
    // The line lies two wrappers down: the terminator's annotated curve is a styled item, and the
    // item it styles is the polyline.
    const auto *t = static_cast<const TerminatorSymbol *>(ref->member);
    const auto *styled = static_cast<const StyledItem *>(t->annotated_curve->member);
    const auto *line = static_cast<const Polyline *>(styled->item->member);
    return {line->points[1]->coordinates[0], line->points[1]->coordinates[1]};
}

TEST_F(Dittos, DittoPlacesTheElementsOfItsDetail) {
    const Detail detail = b.detail();
    into(detail, point_element(0, 1, 2, r()));
    const double p[2] = {0, 0}, q[2] = {5, 0};
    into(detail, line_element(0, line_through(p, q), r()));
    // A leader of length 10 in a ditto of scale 0.5 starts 10 back from its point.
    into(detail, leader_element(0, LeaderParameters{0, 0, 0, 10, 1, std::nullopt}, r()));
    // A quarter turn takes axis 1 to (cos, sin) = (0, 1) and axis 2 to (-sin, cos) = (-1, 0), the
    // directions expected below.
    const Handle ditto = b.ditto(1, detail, DittoPlacement{30, 40, PI / 2, 0.5}, Attributes{6, false, 2, 1, 1, "DT"});
    ASSERT_TRUE(run.open(m));

    EntityRef ref = decode(ditto);
    const Group *g = group_of(ref);
    ASSERT_EQ(g->element_count, 3);
    EXPECT_EQ(g->elements[0]->kind, 30);
    EXPECT_EQ(g->elements[1]->kind, 100);
    const auto start = leader_start(g->elements[2]);
    // The contents stay in the detail's own coordinates. The start at (-10, 0) shows neither the
    // shift to (30, 40) nor the quarter turn, which are held by the replica's operator alone.
    EXPECT_NEAR(start.first, -10, 1e-9);
    EXPECT_NEAR(start.second, 0, 1e-9);
    const CartesianTransformationOperator2d *op = operator_of(ref);
    expect_direction(op->axis1, 0, 1, "axis 1");
    expect_direction(op->axis2, -1, 0, "axis 2");
    // Origin and scale are compared exactly, so the placement's numbers must come through without
    // any rounding.
    EXPECT_EQ(op->local_origin->coordinates[0], 30);
    EXPECT_EQ(op->local_origin->coordinates[1], 40);
    EXPECT_EQ(op->scale, 0.5);
    EXPECT_STREQ(static_cast<const GeometricSetReplica *>(ref.member)->header.name, "DT");
    // Outside the ditto the context is the view's alone again.
    EXPECT_EQ(decoding_context()->ditto_angle, 0.0);
    EXPECT_EQ(decoding_context()->ditto_scale, 1.0);
}

TEST_F(Dittos, UntranslatedContentsAreCountedAndLeftOut) {
    const Detail detail = b.detail();
    into(detail, point_element(0, 1, 2, r()));
    Element short_point = point_element(0, 3, 4, r());
    // A point holds two reals of 8 bytes; 8 bytes leave it the first one only.
    short_point.blocks[0].data.resize(8);
    into(detail, short_point);
    into(detail, point_element(0, 5, 6, r()));
    // An element the filter refuses is no content at all.
    Element refused;
    refused.type = 99;  // a text, left out while OLDENTITY2D is 1
    refused.blocks.push_back(Block{GEOMETRY_BLOCK, Data(r()).r64(0)});
    into(detail, refused);
    const Handle ditto = b.ditto(1, detail, DittoPlacement{0, 0, 0, 1});
    ASSERT_TRUE(run.open(m));
    // The count is compared as a difference, so the test does not rest on the value it has after
    // opening.
    const int untranslated = translation_untranslated();
    EntityRef ref = decode(ditto);
    const Group *g = group_of(ref);
    // Of the four elements put in the set, two are good, the short one is counted as untranslated,
    // and the refused one is neither kept nor counted.
    ASSERT_EQ(g->element_count, 2);
    // The group has no gap where the short point was: the third element of the set, with x = 5,
    // moves up to index 1.
    EXPECT_EQ(static_cast<const CartesianPoint *>(g->elements[1]->member)->coordinates[0], 5);
    EXPECT_EQ(translation_untranslated(), untranslated + 1);
}

// Covers both ways to be empty: a detail whose only element cannot be translated, and a detail
// with no element added at all.
TEST_F(Dittos, EmptyDittoIsReportedAndDropped) {
    const Detail detail = b.detail();
    Element short_point = point_element(0, 3, 4, r());
    short_point.blocks[0].data.resize(8);
    const Handle point = m.add_to_set(detail.set, short_point);
    const Handle ditto = b.ditto(1, detail, DittoPlacement{0, 0, 0, 1});
    const Detail nothing = b.detail();
    const Handle bare = b.ditto(1, nothing, DittoPlacement{0, 0, 0, 1});
    ASSERT_TRUE(run.open(m));
    // Taken after the model is opened, so that storage claimed by opening it does not count as
    // left behind by the ditto.
    const std::size_t before = units_in_use();
    // The short point says why it is left out; the ditto then says it is empty, once.
    const std::string point_line = "\n> entite #" + std::to_string(run.number(point)) + " : donnees trop courtes";
    for (Handle h : {ditto, bare}) {
        const std::string log = error_text(h);
        const std::string empty = "\n Probleme de DITTO vide sur l'entite " + std::to_string(run.number(h)) + "\n";
        // The whole text is compared, which fixes the order and the number of the messages. It
        // also needs each opening of the log to start an empty file, since the second handle must
        // not see the lines of the first.
        EXPECT_EQ(log, h == ditto ? point_line + ", entite non traduite" + empty : empty);
        EXPECT_EQ(last.kind, -1);
        EXPECT_EQ(units_in_use(), before);
    }
}

TEST_F(Dittos, DittosWithinTheirOwnDetailAreNotFollowed) {
    // A detail that holds a ditto of itself, and two details that hold dittos of each other.
    const Detail self = b.detail();
    into(self, point_element(0, 1, 1, r()));
    const Handle self_ditto = b.ditto(1, self, DittoPlacement{0, 0, 0, 1});
    Element again = m.element(self_ditto);
    // The ditto is built in view 1, as an element of the drawing; its copy inside the detail gets
    // view 0. The change is made on a copy, so the ditto that the test decodes keeps its view.
    again.view = 0;
    into(self, again);
    const Detail a = b.detail(), c = b.detail();
    into(a, point_element(0, 2, 2, r()));
    into(c, point_element(0, 3, 3, r()));
    const Handle a_ditto = b.ditto(1, a, DittoPlacement{0, 0, 0, 1});
    const Handle c_ditto = b.ditto(1, c, DittoPlacement{0, 0, 0, 1});
    // Both dittos have to exist before either copy is placed, since each detail receives the ditto
    // of the other. Filling the details afterwards closes the loop.
    Element to_c = m.element(c_ditto), to_a = m.element(a_ditto);
    to_c.view = to_a.view = 0;
    into(a, to_c);
    into(c, to_a);
    ASSERT_TRUE(run.open(m));

    const std::string log = error_text(self_ditto);
    EXPECT_NE(log.find("DITTO place dans son propre detail"), std::string::npos) << log;
    const Group *g = group_of(last);
    // The detail holds its point and the ditto of itself. Only the point stays, and the outer
    // ditto is still decoded in spite of the one left out.
    ASSERT_EQ(g->element_count, 1);
    EXPECT_EQ(g->elements[0]->kind, 30);

    // a holds its point and the ditto of c, which holds its point; c's ditto of a is left out.
    error_text(a_ditto);
    g = group_of(last);
    ASSERT_EQ(g->element_count, 2);
    ASSERT_EQ(g->elements[1]->kind, 261);
    const Group *inner = static_cast<const GeometricSetReplica *>(g->elements[1]->member)->parent;
    // The detail c holds two elements as well, but its ditto leads back to a, which is already
    // being decoded, so one element remains.
    ASSERT_EQ(inner->element_count, 1);
    EXPECT_EQ(static_cast<const CartesianPoint *>(inner->elements[0]->member)->coordinates[0], 3);
}

TEST_F(Dittos, ANestedDittoGivesTheContextBack) {
    const Detail inner = b.detail(), outer = b.detail();
    into(inner, point_element(0, 1, 1, r()));
    const Handle inner_ditto = b.ditto(1, inner, DittoPlacement{0, 0, 0, 0.25});
    Element nested = m.element(inner_ditto);
    nested.view = 0;
    // The order of these two additions is the point of the test: with the ditto first, a context
    // that was not given back would act on the leader that follows it.
    into(outer, nested);
    into(outer, leader_element(0, LeaderParameters{0, 0, 0, 10, 1, std::nullopt}, r()));
    const Handle outer_ditto = b.ditto(1, outer, DittoPlacement{0, 0, 0, 0.5});
    ASSERT_TRUE(run.open(m));
    EntityRef ref = decode(outer_ditto);
    const Group *g = group_of(ref);
    ASSERT_EQ(g->element_count, 2);
    // The leader after the inner ditto is decoded under the outer ditto's scale.
    EXPECT_NEAR(leader_start(g->elements[1]).first, -10, 1e-9);
    EXPECT_EQ(decoding_context()->ditto_scale, 1.0);
}

TEST_F(Dittos, DamagedDittosAreDropped) {
    const Detail good = b.detail();
    into(good, point_element(0, 1, 1, r()));
    const Detail no_marker = b.detail(6, false);
    into(no_marker, point_element(0, 1, 1, r()));
    const Handle short_placement = b.ditto(1, good, DittoPlacement{0, 0, 0, 1});
    // Three reals of 8 bytes, one short of the x, y, angle and scale that a placement needs.
    m.element(short_placement).blocks[0].data.resize(24);
    // This copy is made after the cut above, so its data is brought back to a length of six words.
    // That keeps the missing links, and not the length, as what the case is about.
    Element unlinked = m.element(short_placement);
    unlinked.links.clear();
    unlinked.blocks[0].data.resize(48);
    // The handles are made while the table is filled, so the table has to stand before
    // run.open(m), like every other addition to the model.
    const struct {
        const char *what;
        Handle h;
    } cases[] = {
        {"placement of three words", short_placement},
        {"detail without a set marker", b.ditto(1, no_marker, DittoPlacement{0, 0, 0, 1})},
        {"ditto without links", m.add(unlinked)},
    };
    ASSERT_TRUE(run.open(m));
    const std::size_t before = units_in_use();
    for (const auto &k : cases) {
        EXPECT_EQ(decode(k.h).kind, -1) << k.what;
        // A dropped ditto must also give back whatever it had claimed before the damage was met.
        EXPECT_EQ(units_in_use(), before) << k.what;
    }
}

// A ditto whose data holds its four placement reals and nothing more is decoded in full.
TEST_F(Dittos, FourWordPlacementIsEnough) {
    const Detail detail = b.detail();
    into(detail, point_element(0, 1, 2, r()));
    const Handle ditto = b.ditto(1, detail, DittoPlacement{10, 20, PI / 2, 2});
    // 32 bytes are exactly the four reals x, y, angle and scale, at 8 bytes each.
    m.element(ditto).blocks[0].data.resize(32);
    ASSERT_TRUE(run.open(m));
    const EntityRef ref = decode(ditto);
    const Group *g = group_of(ref);
    ASSERT_EQ(g->element_count, 1);
    const CartesianTransformationOperator2d *op = operator_of(ref);
    EXPECT_EQ(op->local_origin->coordinates[0], 10);
    EXPECT_EQ(op->local_origin->coordinates[1], 20);
    EXPECT_NEAR(op->axis1->ratios[0], 0, 1e-12);
    EXPECT_NEAR(op->axis1->ratios[1], 1, 1e-12);
    EXPECT_EQ(op->scale, 2);
}

// An element of a detail placed by two dittos is decoded twice; what it loses is said and
// recorded once.
TEST_F(Dittos, ALossInADetailIsRecordedOnce) {
    const Detail detail = b.detail();
    into(detail, point_element(0, 1, 2, r()));
    Element short_point = point_element(0, 3, 4, r());
    // Only this point is damaged, so each of the two dittos still has one good element and is
    // kept.
    short_point.blocks.back().data.resize(8);
    into(detail, short_point);
    const Handle first = b.ditto(1, detail, DittoPlacement{10, 20, 0, 1});
    const Handle second = b.ditto(1, detail, DittoPlacement{30, 40, 0, 1});
    ASSERT_TRUE(run.open(m));
    ASSERT_NE(open_error_log("errors.log"), nullptr);
    EXPECT_EQ(group_of(decode(first))->element_count, 1);
    EXPECT_EQ(group_of(decode(second))->element_count, 1);
    close_error_log();
    // Two dittos decode the short point once each, yet a single record is expected: losses are
    // recorded by element, not by decoding.
    ASSERT_EQ(element_record_count(), 1);
    EXPECT_EQ(element_record_at(0)->reason, REASON_DATA_SHORT);
    const std::string log = test_env::read_file("errors.log");
    // The colon at the end keeps a number from matching a longer one that begins with the same
    // digits, as 12 would match 123.
    const std::string line = "> entite #" + std::to_string(element_record_at(0)->number) + " :";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // The second search starts one character after the first hit, so finding nothing proves that
    // the line stands in the log once.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
}

// The first element of a detail is passed over, not read: one holding fewer than six words
// (a point holds two) does not cost the ditto.
TEST_F(Dittos, DetailWhoseFirstElementIsShortIsDecoded) {
    // The three sizes all stay under six words, from no data at all to one word short. The model
    // keeps the details of the earlier turns and is opened again on each turn.
    for (int words : {0, 2, 5}) {
        const Detail detail = b.detail(words);
        into(detail, point_element(0, 1, 2, r()));
        const Handle ditto = b.ditto(1, detail, DittoPlacement{10, 20, 0, 1});
        ASSERT_TRUE(run.open(m)) << words;
        const EntityRef ref = decode(ditto);
        ASSERT_NE(ref.kind, -1) << words;
        EXPECT_EQ(group_of(ref)->element_count, 1) << words;
    }
}

// Entities of a decoded reference, dittos' contents included.
int entities_in(const EntityRef *ref) {
    if (ref->kind != 261) return 1;
    const Group *g = static_cast<const GeometricSetReplica *>(ref->member)->parent;
    int n = 1;
    for (int i = 0; i < g->element_count; ++i) n += entities_in(g->elements[i]);
    return n;
}

// Details nested `levels` deep, each holding `fan` dittos of the one below (the deepest holds
// `fan` points); returns the top detail.
Detail fan_out(Model &m, DittosBuilder &b, int fan, int levels) {
    Detail below = b.detail();
    for (int i = 0; i < fan; ++i) m.add_to_set(below.set, point_element(0, i, i, m.options().reals));
    for (int level = 1; level < levels; ++level) {
        const Detail above = b.detail();
        for (int i = 0; i < fan; ++i) {
            const Handle h = b.ditto(0, below, DittoPlacement{double(i), 0, 0, 1});
            // The copy must be taken before show is set to 0 on the next line, or the ditto inside
            // the detail would be hidden along with the one in the default set.
            Element placed = m.element(h);
            m.element(h).show = 0;  // the copy in the default set is no drawing element
            m.add_to_set(above.set, placed);
        }
        below = above;
    }
    return below;
}

TEST_F(Dittos, NestedDittosStayWithinTheBudget) {
    // Six dittos a level, six levels: without a bound, 6^7 points and 6^6 dittos.
    const Detail top = fan_out(m, b, 6, 6);
    std::vector<Handle> placed;
    for (int i = 0; i < 6; ++i) placed.push_back(b.ditto(1, top, DittoPlacement{0, double(i), 0, 1}));
    ASSERT_TRUE(run.open(m));
    EXPECT_NE(open_error_log("errors.log"), nullptr);
    // Earlier records are cleared and the budget is set anew before the first decoding. The budget
    // depends on the number of entries in the model, so it can only be set once the model is open.
    element_report_reset();
    begin_ditto_budget();
    const long budget = ditto_budget_left();
    EXPECT_EQ(budget, 16384 + 16L * catia_entry_count());
    long entities = 0;
    for (Handle h : placed) {
        const EntityRef ref = decode(h);
        // Dittos dropped as a whole have kind -1 and are left out of the sum, since entities_in
        // would count each of them as one.
        if (ref.kind == 261) entities += entities_in(&ref);
    }
    close_error_log();
    // What was decoded is bounded by the budget, and the dittos cut are named.
    EXPECT_LE(entities, budget + 6);
    // The lower bound catches a decoder that keeps within the budget by giving up much too early.
    EXPECT_GT(entities, budget / 2);
    EXPECT_EQ(ditto_budget_left(), 0);
    int cut = 0;
    // The comparison adds 1 for each record whose reason is the budget and 0 for the others.
    for (int i = 0; i < element_record_count(); ++i) cut += element_record_at(i)->reason == REASON_DITTO_BUDGET;
    EXPECT_GT(cut, 0);
    const std::string log = test_env::read_file("errors.log");
    EXPECT_NE(log.find("budget des DITTOs atteint"), std::string::npos);
    int warnings = 0;
    for (int i = 0; i < run_warning_count(); ++i) warnings += run_warning_at(i)->code == WARNING_DITTO_BUDGET;
    // Many dittos may be cut, but the run warns of the budget only once.
    EXPECT_EQ(warnings, 1);
}

// The other side of the budget test: ordinary nesting must pass whole. The dittos come to 5 * 5 =
// 25 and 3 * 13 = 39 entities, 64 in all, against a budget that starts at 16384.
TEST_F(Dittos, CommonDittosAreNotCut) {
    // One level: five dittos of a detail of four points. Two levels: three dittos of a
    // detail holding three dittos of a detail of three points.
    const Detail flat = b.detail();
    for (int i = 0; i < 4; ++i) into(flat, point_element(0, i, 0, r()));
    std::vector<Handle> one_level;
    for (int i = 0; i < 5; ++i) one_level.push_back(b.ditto(1, flat, DittoPlacement{double(i), 0, 0, 1}));
    const Detail nested = fan_out(m, b, 3, 2);
    std::vector<Handle> two_levels;
    for (int i = 0; i < 3; ++i) two_levels.push_back(b.ditto(1, nested, DittoPlacement{0, double(i), 0, 1}));
    ASSERT_TRUE(run.open(m));
    element_report_reset();
    begin_ditto_budget();
    for (Handle h : one_level) {
        const EntityRef ref = decode(h);
        EXPECT_EQ(entities_in(&ref), 1 + 4);
    }
    for (Handle h : two_levels) {
        const EntityRef ref = decode(h);
        // One for the placed ditto, then three inner dittos of 1 + 3 entities each: 1 + 3 * 4 =
        // 13.
        EXPECT_EQ(entities_in(&ref), 1 + 3 * (1 + 3));
    }
    EXPECT_EQ(element_record_count(), 0);
    EXPECT_EQ(run_warning_count(), 0);
}

// ---- symbols ----

TEST_F(Dittos, SymbolPlacesTheSupportedSubRecords) {
    const double p[2] = {0, 0}, q[2] = {0, 7};
    CurveChain chain;
    // The coefficients make x run as 0 + 1t and y as 0 + 2t, a straight piece. That is why the
    // curve has two control points, and why the second has y = 0 + 2 = 2.
    chain.segments = {CurveSegment{{0, 1}, {0, 2}}};
    SymbolText text;
    text.u1 = 10;
    text.u2 = 20;
    text.w0 = 6;
    text.height = 2;
    text.anchor = 2;
    text.strings = {"ABC"};
    const Handle def = b.definition({
        subrecord(81, 0, line_data(line_through(p, q), r())),
        subrecord(86, 0, Data(r()).r64(0)),
        subrecord(77, 3, Data(r()).r64(0)),
        subrecord(82, 0, circle_data(CircleParameters{1, 1, 2, 0, 1}, r())),
        subrecord(89, 0, chain_data(chain, r())),
        subrecord(99, 0, symbol_text_data(text, r())),
    });
    const Handle symbol = b.symbol(1, def, DittoPlacement{5, 6, PI / 2, 2}, Attributes{9, false, 2, 1, 1, "SY"});
    ASSERT_TRUE(run.open(m));
    // With SYMBOL at 0 symbols are placed, with 1 they are dropped, as the test of unsupported
    // sub-records shows.
    run.settings().SYMBOL = 0;
    // A turned view would also turn the shift that the anchor gives the text; at angle 0 the shift
    // is along y alone.
    decoding_context()->view_angle = 0;

    EntityRef ref = decode(symbol);
    const Group *g = group_of(ref);
    ASSERT_EQ(g->element_count, 4);
    EXPECT_EQ(g->elements[0]->kind, 100);
    const auto *line = static_cast<const Line *>(g->elements[0]->member);
    EXPECT_NEAR(line->end_point->coordinates[1], 7, 1e-12);
    EXPECT_EQ(line->header.level, 9);  // each record takes the symbol's header
    EXPECT_EQ(g->elements[1]->kind, 120);
    EXPECT_EQ(g->elements[2]->kind, 122);
    const auto *curve = static_cast<const BSplineCurve *>(g->elements[2]->member);
    EXPECT_EQ(curve->common.control_point_count, 2);
    EXPECT_EQ(curve->common.control_points[1]->coordinates[1], 2);
    ASSERT_EQ(g->elements[3]->kind, 866);
    const auto *composite = static_cast<const CompositeText *>(g->elements[3]->member);
    ASSERT_EQ(composite->count, 1);
    const auto *styled = static_cast<const StyledItem *>(composite->collected_text[0]->member);
    const auto *style = static_cast<const TextStyle *>(styled->assignments[0]->styles[0]->member);
    EXPECT_EQ(style->box_width, 6);
    EXPECT_EQ(style->box_height, 2);
    const auto *literal = static_cast<const TextLiteral *>(styled->item->member);
    EXPECT_STREQ(literal->literal, "ABC");
    // Anchor 2 at angle 0: the point moves down by the height.
    const auto *at = static_cast<const Axis2Placement2d *>(literal->placement->member);
    EXPECT_NEAR(at->location->coordinates[0], 10, 1e-9);
    // The text was placed at y = 20 and has a height of 2, so its point comes to 20 - 2 = 18,
    // while x keeps its 10.
    EXPECT_NEAR(at->location->coordinates[1], 18, 1e-9);

    const CartesianTransformationOperator2d *op = operator_of(ref);
    expect_direction(op->axis1, 0, 1, "axis 1");
    expect_direction(op->axis2, -1, 0, "axis 2");
    EXPECT_EQ(op->scale, 2);
    // The report is compared whole: the sub-record 77 is named with its second number, 3, and the
    // sub-record 86 leaves no line here.
    EXPECT_EQ(run.writing_report(), "77 3\n");
    EXPECT_EQ(run.reading_report().find("draw_symbol"), std::string::npos);
}

TEST_F(Dittos, SymbolSubRecordThatFailsIsReported) {
    const double p[2] = {0, 0}, q[2] = {1, 0};
    const Handle def = b.definition({
        subrecord(81, 0, line_data(line_through(p, q), r())),
        subrecord(81, 0, Data(r()).r64(1).r64(0)),  // two reals of five
    });
    const Handle symbol = b.symbol(1, def, DittoPlacement{0, 0, 0, 1});
    ASSERT_TRUE(run.open(m));
    run.settings().SYMBOL = 0;
    const int untranslated = translation_untranslated();
    EntityRef ref = decode(symbol);
    EXPECT_EQ(group_of(ref)->element_count, 1);
    EXPECT_EQ(translation_untranslated(), untranslated + 1);
    // This message names the definition, where the bad record lies, while the warning below names
    // the symbol that lost a part.
    EXPECT_NE(run.reading_report().find("Erreur lors du traitement d un draw_symbol (jadp=" +
                                        std::to_string(run.number(def)) + ")"),
              std::string::npos);
    // The run's warnings say what the symbol lost.
    ASSERT_EQ(run_warning_count(), 1);
    EXPECT_EQ(run_warning_at(0)->code, WARNING_DROPPED);
    EXPECT_STREQ(run_warning_at(0)->text, ("symbol #" + std::to_string(run.number(symbol)) +
                                           ": 1 of its 2 parts not translated (their data is not valid)").c_str());
}

TEST_F(Dittos, SymbolsWithoutSupportedSubRecordsAreDropped) {
    const double p[2] = {0, 0}, q[2] = {1, 0};
    const Bytes line = subrecord(81, 0, line_data(line_through(p, q), r()));
    Bytes claims_more = line;
    // The byte changed belongs to the record's length; the data itself stays that of a good line,
    // so the length is the only damage.
    claims_more[1] = 40;  // a length past the block's end
    const struct {
        const char *what;
        Handle def;
    } cases[] = {
        {"no block 49", b.definition({})},
        {"unsupported types only", b.definition({subrecord(80, 0, Data(r()).r64(0)), subrecord(102, 1, Data(r()).r64(0))})},
        {"a length past the block", b.definition({claims_more})},
        {"a length of nothing", b.definition({subrecord(81, 0, line_data(line_through(p, q), r()), 0)})},
    };
    // Kept in step with the table: symbols[i] belongs to cases[i], which gives the failure its
    // label.
    std::vector<Handle> symbols;
    for (const auto &k : cases) symbols.push_back(b.symbol(1, k.def, DittoPlacement{0, 0, 0, 1}));
    const Handle supported = b.symbol(1, b.definition({line}), DittoPlacement{0, 0, 0, 1});
    ASSERT_TRUE(run.open(m));
    run.settings().SYMBOL = 0;
    const std::size_t before = units_in_use();
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        EXPECT_EQ(decode(symbols[i]).kind, -1) << cases[i].what;
        EXPECT_EQ(units_in_use(), before) << cases[i].what;
    }
    // Symbols are placed only when the settings ask for it.
    run.settings().SYMBOL = 1;
    // The same symbol is refused with one setting and decoded with the other, so the setting alone
    // makes the difference.
    EXPECT_EQ(decode(supported).kind, -1);
    run.settings().SYMBOL = 0;
    EXPECT_EQ(decode(supported).kind, 261);
}

// Fails the allocations one after the other: for each n the decoding either gives nothing and
// leaves the pool as it was, or gives a group that can be released. The run for a handle ends with
// the first n that lets both of its elements through.
TEST_F(Dittos, ExhaustedPoolLeavesNothingBehind) {
    const Detail detail = b.detail();
    into(detail, point_element(0, 1, 2, r()));
    into(detail, leader_element(0, LeaderParameters{0, 0, 0, 10, 1, std::nullopt}, r()));
    const double p[2] = {0, 0}, q[2] = {1, 0};
    SymbolText text;
    text.strings = {"A", "BC"};
    const Handle def = b.definition({subrecord(81, 0, line_data(line_through(p, q), r())),
                                     subrecord(99, 0, symbol_text_data(text, r()))});
    const Handle handles[] = {b.ditto(1, detail, DittoPlacement{0, 0, 0, 1}), b.symbol(1, def, DittoPlacement{0, 0, 0, 1})};
    ASSERT_TRUE(run.open(m));
    run.settings().SYMBOL = 0;
    ASSERT_NE(open_error_log("errors.log"), nullptr);
    const std::size_t before = units_in_use();
    for (Handle h : handles) {
        int failures = 0;
        for (int n = 0; n < 400; ++n) {
            geometry_fail_allocation_after(n);
            EntityRef ref{0, {}, nullptr};
            // Calls the decoder directly, not through the fixture's decode, because the loop
            // releases the result itself and the destructor would otherwise release it a second
            // time.
            decode_element(run.number(h), &ref);
            // Turned off straight after the call, so that no later allocation is made to fail.
            geometry_fail_allocation_after(-1);
            if (ref.kind != -1) {
                // A partial group is still a group: only the full one ends the loop.
                const auto *g = static_cast<const GeometricSetReplica *>(ref.member)->parent;
                const int full = g->element_count;
                release_decoded(ref);
                // Both the detail and the definition hold two elements, so a count of 2 means that
                // nothing was lost. If the contents above change, this number has to change with
                // them.
                if (full == 2) break;
                continue;
            }
            EXPECT_EQ(units_in_use(), before) << "handle " << h << ", failing allocation " << n;
            ++failures;
        }
        // Guards the test itself: without this count, a loop in which no allocation ever failed
        // would pass as well.
        EXPECT_GT(failures, 3) << "handle " << h;
        EXPECT_EQ(units_in_use(), before) << "handle " << h;
    }
    close_error_log();
    EXPECT_EQ(test_env::read_file("errors.log").find("liberation"), std::string::npos);
}

}  // namespace

namespace {

// Stands outside the fixture because the translation decodes, writes and releases the elements
// itself, so there are no references for a test to keep.
TEST(DittosDrawing, ReplicasGoThroughTheWriterAndTheRelease) {
    TranslateRun run;
    Model m = dittos_model();
    DraftingBuilder d(m);
    DittosBuilder b(m);
    d.drawing(ViewFrame{}, 1);
    const Detail detail = b.detail();
    m.add_to_set(detail.set, point_element(0, 1, 2, m.options().reals));
    b.ditto(1, detail, DittoPlacement{1, 1, 0, 1});
    const double p[2] = {0, 0}, q[2] = {1, 0};
    b.symbol(1, b.definition({subrecord(81, 0, line_data(line_through(p, q), m.options().reals))}),
             DittoPlacement{0, 0, 0, 1});
    ASSERT_TRUE(run.open(m));
    run.settings().SYMBOL = 0;
    ASSERT_NE(open_error_log("errors.log"), nullptr);
    // Starts at -1, so that the 0 expected below must have been set by the translation.
    int result = -1;
    iges_checker::Result r = run.translate(&result);
    close_error_log();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(r.file.entities.empty());
    EXPECT_EQ(translation_untranslated(), 0);
    EXPECT_EQ(test_env::read_file("errors.log"), "");
}

// A chain sub-record read to its last coefficient: the four unused reals that close a
// segment may be missing after the last one.
TEST_F(Dittos, SymbolChainWithoutItsLastTrailer) {
    CurveChain chain;
    chain.segments = {CurveSegment{{0, 1}, {0, 2}}};
    Bytes data = chain_data(chain, r());
    // The cut is made before the sub-record is wrapped around the data, so the record is built
    // from the shorter data and is not itself broken off.
    data.resize(data.size() - 16);
    const Handle def = b.definition({subrecord(89, 0, data)});
    const Handle symbol = b.symbol(1, def, DittoPlacement{0, 0, 0, 1});
    ASSERT_TRUE(run.open(m));
    const EntityRef ref = decode(symbol);
    const Group *g = group_of(ref);
    ASSERT_EQ(g->element_count, 1);
    EXPECT_EQ(g->elements[0]->kind, 122);
}

}  // namespace
