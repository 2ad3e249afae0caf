// The entry points of the new annotations and dimensions (type 98): the kind bytes at the start
// of the geometry data choose the record and the decoder. Notes and labels are annotations
// (second value 1); linear, angular, radius, diameter and symbol dimensions are dimensions
// (second value 2); the sets of ordinate dimensions (second value 3) are in
// decode_annotation_linear.cpp. The pieces they share are in decode_annotation_parts.h.
#include "catia/catia_access.h"
#include "catia/decode_annotation_parts.h"
#include "catia/decode_elements.h"
#include "catia/translate.h"
#include "geometry/drawing.h"
#include "geometry/presentation.h"

using namespace annotation_parts;

int decode_new_annotation(int number, EntityRef *carrier, int flag) {
    const int element = decoder_element(number, flag);
    int kind_byte = 0, unused = 0;
    if (int err = read_kinds(element, &kind_byte, &unused)) return err;
    if (kind_byte >= 11 && kind_byte <= 15) {  // labels and symbols
        GeneralSymbol *g = new_general_symbol();
        if (!g) return CATIA_BODY_MEMORY;
        carrier->kind = kind::general_symbol;
        carrier->member = g;
        fill_header(element, &g->header);
        if (!keep_blanked(g->header.blank_status)) return 1;
        return decode_label(element, g);
    }
    if (kind_byte != 9 && kind_byte != 16) return 1;
    CompositeText *text = new_composite_text();
    if (!text) return CATIA_BODY_MEMORY;
    carrier->kind = kind::composite_text;
    carrier->member = text;
    fill_header(element, &text->header);
    if (!keep_blanked(text->header.blank_status)) return 1;
    return decode_note(element, text);
}

int decode_dimension(int number, EntityRef *carrier, int flag) {
    const int element = decoder_element(number, flag);
    int a = 0, b = 0;
    if (int err = read_kinds(element, &a, &b)) return err;
    const bool first_layout = a == 1 || ((a == 4 || a == 5) && b == 4);
    int result = KIND_UNTRANSLATED;
    if (first_layout || a == 2) result = kind::linear_dimension;
    else if (a == 3) result = kind::angular_dimension;
    else if (a == 4 && b == 2) result = kind::radius_dimension;
    else if (a == 5 && b == 2) result = kind::diameter_dimension;
    if (a == 6) {
        GeneralSymbol *g = new_general_symbol();
        if (!g) return CATIA_BODY_MEMORY;
        carrier->kind = kind::general_symbol;
        carrier->member = g;
        fill_header(element, &g->header);
        if (!keep_blanked(g->header.blank_status)) return 1;
        return decode_symbol_dimension(element, g);
    }
    if (result == KIND_UNTRANSLATED) return 1;
    DraughtingCallout *d = new_draughting_callout();
    if (!d) return CATIA_BODY_MEMORY;
    carrier->kind = result;
    carrier->member = d;
    fill_header(element, &d->header);
    if (!keep_blanked(d->header.blank_status)) return 1;
    if (result != kind::linear_dimension) return decode_round_dimension(element, d, result);
    return decode_linear(element, d, first_layout);
}
