// Presentation and annotation records of the geometry model: styles, colours, fonts, texts,
// annotation occurrences, terminators and symbols, draughting callouts and the drawing
// replica; their constructors, releases, and the routines that build a styled text, a leader
// and a styled polyline. Rules of the constructors and releases: see records.h.
#pragma once
#include "geometry/records.h"

// Colour, curve font and text font numbers are held as text: the number in decimal in a
// 5-byte string (a longer number keeps its first four characters).
constexpr int DECIMAL_NAME_SIZE = 5;
// A new pool string holding `number` in decimal, cut to four characters; null on exhaustion.
char *new_decimal_name(int number);

struct Colour;
struct StyledItem;

struct PresentationStyleAssignment {
    EntityHeader header;
    int style_count;
    SelectEntity **styles;  // presentation style selects
};

// 811 annotation_occurrence, 812 annotation_symbol_occurrence, 813
// annotation_curve_occurrence, 844 annotation_text_occurrence, 845 styled_item.
struct StyledItem {
    EntityHeader header;
    int assignment_count;
    PresentationStyleAssignment **assignments;
    EntityRef *item;  // representation item ref
};

// A name with a tag that may name a member. Used for the curve font of a curve style (tag
// 830: a curve style font select), the member of a text font select (tag 861: a pre-defined
// item), the pre-defined curve font holder 807 (tag 806), the defined symbol holder 808 (tags
// 801-804), the member of a colour of kind 809 (tag 805) and of kind 823 (tag 822: a
// colour_rgb), and a tile (tag 836: an annotation symbol holder).
struct NamedHolder {
    EntityHeader header;
    char *name;  // a number in decimal for fonts and colours
    int tag;
    void *member;
};

// Pre-defined items 801-804, 806 and the member of a colour of kind 805.
struct PreDefinedItem {
    EntityHeader header;
    char *name;
};

struct ColourRgb {  // 822
    EntityHeader header;
    double red, green, blue;
};

// Colour record: kind 0, the IGES colour number in decimal in `name`; 805 a pre-defined item;
// 809 a NamedHolder (tag 805 with a pre-defined item, or the number in its name); 822 a
// colour_rgb; 823 a NamedHolder (tag 822 with a colour_rgb, or a name).
struct Colour {
    EntityHeader header;
    int kind;
    char *name;
    void *member;
};

struct CurveStyle {  // 834
    EntityHeader header;
    char *name;
    NamedHolder *curve_font;  // font number in decimal; tag 830 adds a curve style font select
    double curve_width;       // initially 1.0
    Colour *curve_colour;
};

struct CurveFontPattern {
    EntityHeader header;
    double visible_segment_length;
    double invisible_segment_length;
};

struct CurveStyleFont {  // 829
    EntityHeader header;
    char *name;
    int pattern_count;
    CurveFontPattern **patterns;
};

struct SymbolStyle {  // 833
    EntityHeader header;
    char *name;
    SelectEntity *style_of_symbol;  // symbol style select
};

struct SymbolColour {  // 825
    EntityHeader header;
    Colour *colour_of_symbol;
};

struct TextStyle {  // 868
    EntityHeader header;
    char *name;
    SelectEntity *character_appearance;  // character style select
    double box_height;
    double box_width;
    double box_slant_angle;     // radians
    double box_rotation_angle;  // radians
};

struct TextStyleWithMirror {  // 867
    EntityHeader header;
    char *name;
    SelectEntity *character_appearance;
    EntityRef *mirror_placement;  // axis2 placement ref
};

// 841: tag 867 or 868 refers to such a style; with another tag the record itself is the style.
struct TextStyleChoice {
    EntityHeader header;
    char *name;
    SelectEntity *character_appearance;
    int tag;
    void *style;
};

struct TextStyleForDefinedFont {  // 827
    EntityHeader header;
    Colour *text_colour;
};

struct FillAreaStyle {  // 832
    EntityHeader header;
    char *name;
    int fill_style_count;
    SelectEntity **fill_styles;  // fill style selects
};

struct RepeatFactor {
    EntityHeader header;
    Vector *first;
    Vector *second;  // tiles only
};

struct FillAreaStyleHatching {  // 835
    EntityHeader header;
    CurveStyle *hatch_line_appearance;
    RepeatFactor *start_of_next_hatch_line;
    CartesianPoint *point_of_reference_hatch_line;
    CartesianPoint *pattern_start;
    double hatch_line_angle;  // initially pi/4
};

struct FillAreaStyleTiles {  // 838
    EntityHeader header;
    RepeatFactor *tiling_pattern;
    int tile_count;
    NamedHolder **tiles;  // tag 836 with an annotation symbol holder
};

struct FillAreaStyleColour {  // 839
    EntityHeader header;
    char *name;
    Colour *fill_colour;
};

struct TextLiteral {  // 864
    EntityHeader header;
    char *literal;
    EntityRef *placement;  // axis2 placement ref, kind 12
    char *alignment;       // may be null
    int path;
    SelectEntity *font;    // kind 862, member a NamedHolder holding the font number
};

struct CompositeText {  // 866
    EntityHeader header;
    int count;
    SelectEntity **collected_text;  // text or character selects
};

// Annotation curve holder (848, and the annotated curve of 816 to 818): kind 811, 812 or 813
// with its styled_item member, or its own style assignments and item. The annotation symbol
// holder (849, kinds 816, 817, 818 or 845) has the same layout.
struct AnnotationHolder {
    EntityHeader header;
    int kind;
    void *member;
    int assignment_count;
    PresentationStyleAssignment **assignments;
    EntityRef *item;
};

struct TerminatorSymbol {  // 816
    EntityHeader header;
    AnnotationHolder *annotated_curve;
    int assignment_count;
    PresentationStyleAssignment **assignments;
    EntityRef *item;  // representation item ref, in practice a defined_symbol
};

struct DimensionCurveTerminator {  // 817
    EntityHeader header;
    int role;
    AnnotationHolder *annotated_curve;
    int assignment_count;
    PresentationStyleAssignment **assignments;
    EntityRef *item;
};

// 818: kind 816 or 817 with its member, or its own annotated curve, assignments and item.
struct TerminatorHolder {
    EntityHeader header;
    int kind;
    void *member;
    AnnotationHolder *annotated_curve;
    int assignment_count;
    PresentationStyleAssignment **assignments;
    EntityRef *item;
};

struct SymbolTarget {
    EntityHeader header;
    EntityRef *placement;  // axis2 placement ref
    double x_scale;        // initially 1.0
    double y_scale;        // initially 1.0
};

struct DefinedSymbol {  // 821
    EntityHeader header;
    SelectEntity *definition;  // defined symbol select
    SymbolTarget *target;
};

// Draughting callouts 852-857; the diameter (854) and radius (856) dimensions carry a centre.
struct DraughtingCallout {
    EntityHeader header;
    int contents_count;
    SelectEntity **contents;  // draughting callout element selects
    CartesianPoint *centre;
};

// 888, 891, 893 callout_reference and 892 dimension_reference: one draughting callout.
struct CalloutReference {
    EntityHeader header;
    DraughtingCallout *callout;
};

// 890 element_reference: one geometric set select ref.
struct ElementReference {
    EntityHeader header;
    EntityRef *element;
};

struct AnnotationFillArea {  // 847
    EntityHeader header;
    int boundary_count;
    EntityRef **boundaries;  // curve entity refs
};

struct AnnotationFillAreaOccurrence {  // 846
    EntityHeader header;
    CartesianPoint *fill_style_target;
    int assignment_count;
    PresentationStyleAssignment **assignments;
    EntityRef *item;
};

struct GeneralSymbol {  // 870
    EntityHeader header;
    CompositeText *note;
    int leader_count;
    SelectEntity **leaders;  // terminator_symbol selects
    int geometry_count;
    EntityRef **geometry;    // geometric set select refs
};

// 869: a transformation, then the member kind (813, 816, 846, 852-857, 866, 870) and member.
struct DrawingReplica {
    EntityHeader header;
    CartesianTransformationOperator3d *transformation;
    int kind;
    void *member;
};

struct StringPair {  // 800
    EntityHeader header;
    char *first;
    char *second;
};

// ---- constructors ----
PresentationStyleAssignment *new_style_assignment();
StyledItem *new_styled_item();  // no assignment, no item
NamedHolder *new_named_holder();
NamedHolder *new_font_record();    // a NamedHolder
NamedHolder *new_colour_member();  // a NamedHolder
PreDefinedItem *new_pre_defined_item();
ColourRgb *new_colour_rgb();
Colour *new_colour();  // kind 0
CurveStyle *new_curve_style();  // curve width 1.0
CurveFontPattern *new_curve_font_pattern();
CurveStyleFont *new_curve_style_font();
SymbolStyle *new_symbol_style();
SymbolColour *new_symbol_colour();
TextStyle *new_text_style();
TextStyleWithMirror *new_text_style_with_mirror();
TextStyleChoice *new_text_style_choice();
TextStyleForDefinedFont *new_text_style_for_defined_font();
FillAreaStyle *new_fill_area_style();
RepeatFactor *new_repeat_factor();
FillAreaStyleHatching *new_hatching();  // angle pi/4
FillAreaStyleTiles *new_fill_area_style_tiles();
FillAreaStyleColour *new_fill_area_style_colour();
TextLiteral *new_text_literal();
CompositeText *new_composite_text();
AnnotationHolder *new_curve_holder();  // kind, member, count, assignments and item all zero
TerminatorSymbol *new_terminator_symbol();
DimensionCurveTerminator *new_dimension_curve_terminator();
TerminatorHolder *new_terminator_holder();
SymbolTarget *new_symbol_target();  // x and y scale 1.0
DefinedSymbol *new_defined_symbol();
DraughtingCallout *new_draughting_callout();
CalloutReference *new_callout_reference();
ElementReference *new_element_reference();
AnnotationFillArea *new_annotation_fill_area();
AnnotationFillAreaOccurrence *new_annotation_fill_area_occurrence();
GeneralSymbol *new_general_symbol();
DrawingReplica *new_drawing_replica();
StringPair *new_string_pair();

// ---- record releases ----
PresentationStyleAssignment *release_style_assignment(PresentationStyleAssignment *a);
StyledItem *release_styled_item(StyledItem *s);
PreDefinedItem *release_pre_defined_item(PreDefinedItem *p);
ColourRgb *release_colour_rgb(ColourRgb *c);
Colour *release_colour(Colour *c);  // no message for an unknown kind
CurveStyle *release_curve_style(CurveStyle *s);
CurveStyleFont *release_curve_style_font(CurveStyleFont *f);
SymbolStyle *release_symbol_style(SymbolStyle *s);
SymbolColour *release_symbol_colour(SymbolColour *s);
TextStyle *release_text_style(TextStyle *s);
TextStyleWithMirror *release_text_style_with_mirror(TextStyleWithMirror *s);
TextStyleChoice *release_text_style_choice(TextStyleChoice *s);
TextStyleForDefinedFont *release_text_style_for_defined_font(TextStyleForDefinedFont *s);
FillAreaStyle *release_fill_area_style(FillAreaStyle *s);
RepeatFactor *release_repeat_factor(RepeatFactor *r);
FillAreaStyleHatching *release_hatching(FillAreaStyleHatching *h);
FillAreaStyleTiles *release_fill_area_style_tiles(FillAreaStyleTiles *t);
FillAreaStyleColour *release_fill_area_style_colour(FillAreaStyleColour *c);
TextLiteral *release_text_literal(TextLiteral *t);
CompositeText *release_composite_text(CompositeText *t);
AnnotationHolder *release_curve_holder(AnnotationHolder *h);   // 848 and annotated curves
AnnotationHolder *release_symbol_holder(AnnotationHolder *h);  // 849
TerminatorSymbol *release_terminator_symbol(TerminatorSymbol *t);
DimensionCurveTerminator *release_dimension_curve_terminator(DimensionCurveTerminator *t);
TerminatorHolder *release_terminator_holder(TerminatorHolder *t);
SymbolTarget *release_symbol_target(SymbolTarget *t);
DefinedSymbol *release_defined_symbol(DefinedSymbol *d);
DraughtingCallout *release_draughting_callout(DraughtingCallout *c);
CalloutReference *release_callout_reference(CalloutReference *r);
ElementReference *release_element_reference(ElementReference *r);
AnnotationFillArea *release_annotation_fill_area(AnnotationFillArea *a);
AnnotationFillAreaOccurrence *release_annotation_fill_area_occurrence(AnnotationFillAreaOccurrence *o);
GeneralSymbol *release_general_symbol(GeneralSymbol *g);
StringPair *release_string_pair(StringPair *p);

// ---- family releases (these families have no empty kind: kind 0 writes the message too) ----
SelectEntity *release_presentation_style_select(SelectEntity *s);
SelectEntity *release_curve_style_font_select(SelectEntity *s);
SelectEntity *release_symbol_style_select(SelectEntity *s);
SelectEntity *release_character_style_select(SelectEntity *s);
SelectEntity *release_fill_style_select(SelectEntity *s);
SelectEntity *release_defined_symbol_select(SelectEntity *s);
SelectEntity *release_draughting_callout_element(SelectEntity *s);
SelectEntity *release_text_or_character(SelectEntity *s);
// The transformation, then the member by the replica's kind.
DrawingReplica *release_drawing_replica(DrawingReplica *r);

// ---- building routines of the translation ----
// Fills `slot` with kind 844 and a styled item: one style assignment holding a text style
// (868) of the given box and angles, coloured by `colour_number` through a text style for
// defined font (827) and a colour of kind 809; for mirror 1 or 2 a second style, a text style
// with mirror (867) placed at (x, y, z) with ref direction (1, 0, 0) or (0, 1, 0); and the item,
// a text literal (864) holding a copy of `text`, placed at (x, y, z) with ref direction
// (0, 1, 0) when `vertical` is set and (1, 0, 0) otherwise, in font `font_number`.
// Returns 1, or 0 on pool exhaustion (the slot is then left empty).
int build_styled_text(SelectEntity *slot, const char *text, double box_width, double box_height,
                      int font_number, double slant_angle, double rotation_angle, int mirror,
                      int vertical, double x, double y, double z, int colour_number);

// Fills a terminator symbol whose header is set: its item, a defined symbol (821) of symbol
// number `symbol_number` whose target is placed at (x, y, z) with the given scales; its
// annotated curve (811) styled from the terminator's header; and that curve's item: with a
// non-zero `arc_radius` a trimmed circle (130 over 111, its centre at the origin for the
// caller to set) from (x, y, z) to (xs[0], ys[0], z), else a polyline of point_count + 1
// points: (x, y, z), then (xs[i], ys[i], further_z). Returns 1, or 0 on pool exhaustion.
int build_leader(TerminatorSymbol *terminator, double x_scale, double y_scale, double x, double y,
                 double z, double arc_radius, int point_count, int symbol_number, const double *xs,
                 const double *ys, double further_z);

// Gives `item` one style assignment holding a curve style (834) built from its own header,
// and as item a polyline (101) of point_count points: with `with_points` 1 the points are made
// from xs and ys at height z with dimension 2; otherwise only the point slots are made and
// the caller fills them. Returns 1, or 0 on pool exhaustion.
int build_styled_polyline(StyledItem *item, int with_points, int point_count, const float *xs,
                          const float *ys, double z);

// The curve style the leaders and styled polylines carry: font, colour and width taken from
// `header` (line_font and colour in decimal, line_weight as the width). Null on exhaustion.
CurveStyle *curve_style_from_header(const EntityHeader *header);
