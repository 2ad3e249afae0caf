// The CATIA element types the reader and the decoders know, by their number in the model's
// directory: one name per type, written element_type::view and so on. The values are plain
// ints, compared with the type fields of the directory and of elem_type.
#pragma once

namespace element_type {
enum ElementType : int {
    marker = 0,  // ring markers and the model's own records (the subtype tells which)
    // The space (3D) elements the inventory lists.
    line_3d = 2,  // its body is that of the element its first link names
    curve_3d = 3,  // as line_3d; its second value is the named element's type
    plane = 4,
    surface = 5,
    face = 6,
    volume = 7,
    axis_system = 8,
    edge = 12,
    composite_curve = 24,
    // The drafting elements.
    view = 30,
    draw_point = 80,
    draw_line = 81,
    draw_circle = 82,
    draw_ellipse = 86,
    draw_curve = 89,
    ditto = 90,
    old_annotation = 91,  // the older annotations and dimensions
    symbol = 95,
    annotation = 98,  // the new annotations (second value 1), dimensions (2) and ordinate sets (3)
    text = 99,        // composite texts
    terminator = 100,
    shape = 102,  // its second value: 0 and 2 contours, 1 polyline, 3 hatched area
    ordinate_dimension = 133,  // a dimension of an ordinate set
    settings = 202,
    layer_filter = 251,
};
}  // namespace element_type
