// The writers of the drafting annotations: General Notes (212) with their text preparation,
// Leaders (214), annotation curves as Copious Data (106), the five dimensions (202, 206, 216,
// 218, 222), General Labels (210), General Symbols (228), Sectioned Areas (230) and drawing
// replicas, with the replacements and recolourings the settings ask for.
//
// Every writer leaves exactly one value on the index stack: the entity's pointer, 0 when
// nothing stands for the record, or -1 for a hatching the settings suppress (so that the
// parent's count of pointers stays right).
#pragma once
#include "geometry/presentation.h"

struct CartesianTransformationOperator3d;

void write_note(CompositeText *note);
void write_leader(TerminatorSymbol *leader);
void write_annotation_curve(StyledItem *curve);
void write_angular_dimension(DraughtingCallout *dimension);
void write_diameter_dimension(DraughtingCallout *dimension);
void write_linear_dimension(DraughtingCallout *dimension);
void write_ordinate_dimension(DraughtingCallout *dimension);
void write_radius_dimension(DraughtingCallout *dimension);
void write_label(DraughtingCallout *label);
void write_general_symbol(GeneralSymbol *symbol);
void write_sectioned_area(AnnotationFillAreaOccurrence *area);
void write_drawing_replica(DrawingReplica *replica);

// The annotation writer of a record kind (813, 816, 846, 852 to 857, 866, 869, 870); other
// kinds and a null member push 0.
void write_annotation_member(int kind, void *member);
// Row of the entity dispatcher for the annotation kinds (the reference's attributes are
// already handed down to the member).
void write_annotation_entity(EntityRef *ref, const CartesianTransformationOperator3d *view_transformation);

// ---- text preparation of a note (in place) ----
// TEXT_CONCAT: texts that continue the one before them on the same line, in the same font
// and size, are merged into it; with DECI_KELPO a "." between two digits becomes ",".
void merge_note_texts(CompositeText *note);
// Box height and width of the texts of a symbol font (three or more digits) times `factor`.
void scale_symbol_texts(CompositeText *note, double factor);
// Box height and width of every text times 0.75.
void shrink_note_texts(CompositeText *note);

// The number a decimal name holds ("" or a text without digits: 0).
int decimal_value(const char *text);
