// The root of a drawing's geometry model: the drawing, its views, and the group records
// (geometric sets, their replicas and groups). Rules of the constructors and releases: see
// records.h.
#pragma once
#include "geometry/records.h"

struct View {
    EntityHeader header;
    int view_number;  // from the CATIA model's view table
    // Left, top, right, bottom, back, front (the order of the IGES view entity); null: none.
    Plane *clipping_planes[6];
    double scale;     // initially 1.0
    double rotation;  // radians, the view's first axis in the sheet
    CartesianTransformationOperator3d *transformation;  // view space to sheet space
    int entity_count;
    EntityRef **entities;  // geometric set select refs
};

enum ClippingPlane : int { CLIP_LEFT, CLIP_TOP, CLIP_RIGHT, CLIP_BOTTOM, CLIP_BACK, CLIP_FRONT };

struct Drawing {
    EntityHeader header;
    int view_count;  // the sheet view included
    View **views;
    CartesianPoint **view_origins;  // one per view, in sheet units
    int loose_count;  // entities outside any view; 0 in the 2D translation
    EntityRef **loose_entities;  // geometric set select refs
};

struct GeometricSet {  // 260
    EntityHeader header;
    int element_count;
    EntityRef **elements;  // geometric set select refs
};

struct Group;

struct GeometricSetReplica {  // 261
    EntityHeader header;
    Group *parent;
    TransformationSelect *transformation;
    int instance_flag;  // 1: write the parent once as a definition and this as an instance
};

// 262: kind 260 or 261 with its member, or (kind 262) its own elements.
struct Group {
    EntityHeader header;
    int kind;
    void *member;
    int element_count;
    EntityRef **elements;  // geometric set select refs
    int definition_flag;   // 1: written as a subfigure definition
    int writer_option;     // non-zero selects the writer's surface-only form
};

Drawing *new_drawing();
View *new_view();  // scale 1.0
GeometricSet *new_geometric_set();
GeometricSetReplica *new_geometric_set_replica();
Group *new_group();  // all five fields zero

Drawing *release_drawing(Drawing *d);
View *release_view(View *v);
GeometricSet *release_geometric_set(GeometricSet *s);
GeometricSetReplica *release_geometric_set_replica(GeometricSetReplica *r);
Group *release_group(Group *g);
