// Constructors and releases of the drawing, view and group records: the root of one
// drawing's geometry model, released as a whole once the drawing is written.
#include "geometry/drawing.h"

#include "geometry/records_family.h"

// Builds empty records and takes the ownership tree apart again, from the drawing through its
// views down to their entities. Each release returns null once the record is freed, or the same
// pointer while it is still owned, so callers store the result back in the field they passed.
Drawing *new_drawing() { return new_record<Drawing>(); }

View *new_view() {
    View *v = new_record<View>();
    if (v) v->scale = 1.0;
    return v;
}

GeometricSet *new_geometric_set() { return new_record<GeometricSet>(); }
GeometricSetReplica *new_geometric_set_replica() { return new_record<GeometricSetReplica>(); }
Group *new_group() { return new_record<Group>(); }

Drawing *release_drawing(Drawing *d) {
    if (!d) return nullptr;
    // This test must come before any child is touched, or the remaining owner would be left with a
    // gutted record.
    if (still_owned(d)) return d;
    for (int i = 0; i < d->view_count; ++i) {
        // Both arrays run in parallel over view_count, but either may be missing, so each is
        // tested separately.
        if (d->views) d->views[i] = release_view(d->views[i]);
        if (d->view_origins) d->view_origins[i] = release_cartesian_point(d->view_origins[i]);
    }
    free_block(d->views);
    free_block(d->view_origins);
    release_array(d->loose_entities, d->loose_count, release_geometric_set_select);
    pool_free(d);
    return nullptr;
}

View *release_view(View *v) {
    if (!v) return nullptr;
    if (still_owned(v)) return v;
    // The loop variable is a reference, so the result lands in the view's own slot.
    for (Plane *&plane : v->clipping_planes) plane = release_plane(plane);
    v->transformation = release_transformation_3d(v->transformation);
    release_array(v->entities, v->entity_count, release_geometric_set_select);
    pool_free(v);
    return nullptr;
}

GeometricSet *release_geometric_set(GeometricSet *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    release_array(s->elements, s->element_count, release_geometric_set_select);
    pool_free(s);
    return nullptr;
}

GeometricSetReplica *release_geometric_set_replica(GeometricSetReplica *r) {
    if (!r) return nullptr;
    if (still_owned(r)) return r;
    // The parent is a group, so this can recurse through nested replicas.
    r->parent = release_group(r->parent);
    r->transformation = release_transformation_select(r->transformation);
    pool_free(r);
    return nullptr;
}

Group *release_group(Group *g) {
    if (!g) return nullptr;
    if (still_owned(g)) return g;
    // The kind tells which type member points to, so it must match the record stored there. Any
    // kind other than these two is treated as a group with its own elements.
    switch (g->kind) {
    case kind::geometric_set:
        g->member = release_geometric_set(static_cast<GeometricSet *>(g->member));
        break;
    case kind::geometric_set_replica:
        g->member = release_geometric_set_replica(static_cast<GeometricSetReplica *>(g->member));
        break;
    default:
        release_array(g->elements, g->element_count, release_geometric_set_select);
        break;
    }
    pool_free(g);
    return nullptr;
}
