// Records that stand in for dimensions and hatch lines when the settings ask the writers for
// simpler entities: a diameter dimension as a label, a radius or linear dimension as a general
// symbol, a set of hatch lines as a sectioned area.
//
// The label and the symbols share the source's texts, leaders and curves without counting
// them: once written, they go back with the free_converted_* routines below, never with the
// releases, so that the shared members stay with the source and are released with the
// drawing. The sectioned area is made of new records only and is released as any fill area
// occurrence.
//
// Each conversion returns null when the pool is exhausted (st_malloc has logged it; nothing
// built is kept) or when the source holds nothing it can convert.
#pragma once
#include "geometry/presentation.h"

// The member of content `index` of the callout when that content is there and is a select of
// `expected_kind` (816 a leader, 813 a witness line, 844 the text occurrence); null otherwise,
// so that a content of another kind is never read as the one its slot usually holds.
void *callout_content(const DraughtingCallout *callout, int index, int expected_kind);
// The content select itself under the same conditions (its member present), or null.
SelectEntity *callout_content_select(const DraughtingCallout *callout, int index, int expected_kind);
// The text of a dimension: the composite text that the item of content 0's styled item
// holds; null when the dimension has none.
CompositeText *dimension_text(const DraughtingCallout *dimension);

// A diameter dimension as a leader-directed callout: the header, the contents count and the
// very same contents array. No centre.
DraughtingCallout *dimension_to_label(const DraughtingCallout *diameter);

// A radius dimension as a general symbol: the header, the dimension's text as note, and the
// leader of content 1 when there is one (leader count 1, else 0). No geometry.
GeneralSymbol *radius_to_symbol(const DraughtingCallout *radius);

// A linear dimension as a general symbol: the header, the dimension's text as note, the
// leaders of contents 1 and 2, and one new reference of kind 813 per witness line present
// (contents 3 and 4), whose form is set to 11 in the dimension itself.
// With COUL_TXT_COT set, when the second leader is a polyline of exactly two points and both
// arrows stand on the same point, only the first leader is kept; when moreover the first
// leader's third point is that point too, its points 1 and n - 1 change places, and its point
// 0 and its arrow take the coordinates of its former point 1 (both leaders are changed in the
// dimension, which owns them).
GeneralSymbol *linear_dimension_to_symbol(DraughtingCallout *linear);

// A set of k hatch lines (an annotation curve occurrence of form 31 to 38 whose polyline holds
// the two ends of each line: line i from point 2i to point 2i + 1) as a sectioned area: an
// annotation fill area occurrence with the source's header and form 0, one style assignment
// of a fill area style (832) hatched (835) with a curve style named form - 30, a spacing of
// the distance from point 0 to point 2 (0 for a single line), the pattern starting at point 0
// and the angle pi/4; its item a fill area (847) bounded by a closed polyline of 2k + 1 new
// points: the starts 0, 2, ..., 2k - 2, the ends 2k - 1, ..., 3, 1, and point 0 again. An odd
// last point is left out. The source is not changed. Null for fewer than two points.
AnnotationFillAreaOccurrence *hatch_lines_to_fill_area(const StyledItem *hatch_lines);

// Frees a label made by dimension_to_label (the record only: its contents are the source's).
void free_converted_label(DraughtingCallout *label);
// Frees a general symbol made above: its new geometry references, both arrays and the record;
// the note and the leaders stay with the source.
void free_converted_symbol(GeneralSymbol *symbol);
