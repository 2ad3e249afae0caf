// Release routines of the surface, topology and solid records, and the family releases of
// the sweep surface, edge and face selects. The 2D translation never builds these records;
// their releases walk only the owned children.
#include "geometry/records_family.h"

// Gives up one owner's hold on a surface, topology or solid record, and on the last hold releases
// what it owns before freeing it. Ownership runs downwards, from solid to shell, face, bound,
// loop, edge and vertex, and from there into the curve, surface and point releases. Vertices,
// edges and faces can be shared, so a walk stops at any record whose use count is not zero.
// Surface and topology releases return the record while it survives; the solid ones return null in
// either case.
Plane *release_plane(Plane *p) {
    if (!p) return nullptr;
    if (still_owned(p)) return p;
    p->position = release_axis2_placement_3d(p->position);
    pool_free(p);
    return nullptr;
}

namespace {
// The elementary surfaces own only their position.
template <class S>
S *release_positioned(S *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    s->position = release_axis2_placement_3d(s->position);
    pool_free(s);
    return nullptr;
}
}  // namespace

CylindricalSurface *release_cylindrical_surface(CylindricalSurface *s) { return release_positioned(s); }
ConicalSurface *release_conical_surface(ConicalSurface *s) { return release_positioned(s); }
SphericalSurface *release_spherical_surface(SphericalSurface *s) { return release_positioned(s); }
ToroidalSurface *release_toroidal_surface(ToroidalSurface *s) { return release_positioned(s); }

SurfaceOfLinearExtrusion *release_surface_of_linear_extrusion(SurfaceOfLinearExtrusion *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    s->swept_curve = release_curve_entity(s->swept_curve);
    s->extrusion_axis = release_vector(s->extrusion_axis);
    pool_free(s);
    return nullptr;
}

SurfaceOfRevolution *release_surface_of_revolution(SurfaceOfRevolution *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    s->swept_curve = release_curve_entity(s->swept_curve);
    s->axis_position = release_axis1_placement(s->axis_position);
    pool_free(s);
    return nullptr;
}

SweptSurface *release_sweep_surface(SweptSurface *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    // The member chosen by kind and the swept curve in the select are separate holds, so the curve
    // is released here whatever the kind was.
    release_family_member(FAMILY_SWEEP_SURFACE, s->kind, &s->member);
    s->swept_curve = release_curve_entity(s->swept_curve);
    pool_free(s);
    return nullptr;
}

RuledSurface *release_ruled_surface(RuledSurface *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    s->curve_1 = release_curve_entity(s->curve_1);
    s->curve_2 = release_curve_entity(s->curve_2);
    pool_free(s);
    return nullptr;
}

SurfacePatch *release_surface_patch(SurfacePatch *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    s->parent_surface = release_bounded_surface_entity(s->parent_surface);
    pool_free(s);
    return nullptr;
}

RectangularCompositeSurface *release_rectangular_composite_surface(RectangularCompositeSurface *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    // The net is an array of row arrays, so the row count comes first and the column count second.
    // A net of 2 rows by 3 columns gives six patch releases, two row arrays freed, then the array
    // of rows. Swapping the counts would run past the end of the rows.
    release_net(s->patches, s->row_count, s->column_count, release_surface_patch);
    pool_free(s);
    return nullptr;
}

RectangularTrimmedSurface *release_rectangular_trimmed_surface(RectangularTrimmedSurface *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    s->basis_surface = release_surface_entity(s->basis_surface);
    pool_free(s);
    return nullptr;
}

CurveBoundedSurface *release_curve_bounded_surface(CurveBoundedSurface *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    s->basis_surface = release_surface_entity(s->basis_surface);
    // Each boundary is a list with its own segments and outer boundary curve, so this releases
    // whole curve trees and not just pointers.
    release_array(s->boundaries, s->boundary_count, release_composite_curve_list);
    pool_free(s);
    return nullptr;
}

namespace {
// Serves the four B-spline surface records that embed BSplineSurfaceCommon. The u count gives the
// rows and the v count the points in a row. The counts are left unchanged, which the rational
// surfaces rely on when they free their weights afterwards.
void release_surface_net(BSplineSurfaceCommon *c) {
    release_net(c->control_points, c->u_count, c->v_count, release_cartesian_point);
}
}  // namespace

BSplineSurfaceSelect *release_b_spline_surface_select(BSplineSurfaceSelect *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    release_family_member(FAMILY_SUBTYPE_SURFACE, s->subtype_kind, &s->member);
    // Uses the points and counts of the select itself, not those of the member. A null net is
    // skipped, so no test of the subtype kind is needed.
    release_net(s->control_points, s->u_count, s->v_count, release_cartesian_point);
    pool_free(s);
    return nullptr;
}

BSplineSurface *release_b_spline_surface(BSplineSurface *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    release_surface_net(&s->common);
    pool_free(s);
    return nullptr;
}

BSplineSurfaceWithKnots *release_b_spline_surface_with_knots(BSplineSurfaceWithKnots *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    release_surface_net(&s->common);
    free_block(s->u_multiplicities);
    free_block(s->v_multiplicities);
    free_block(s->u_knots);
    free_block(s->v_knots);
    pool_free(s);
    return nullptr;
}

RationalBSplineSurface *release_rational_b_spline_surface(RationalBSplineSurface *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    release_surface_net(&s->common);
    // The weights are laid out in rows like the points, so the u count is the number of rows to
    // free. With 4 by 3 points, four rows of weights are freed; the 3 is not needed, since reals
    // have nothing to release one by one.
    free_real_net(s->weights, s->common.u_count);
    pool_free(s);
    return nullptr;
}

RationalBSplineSurfaceWithKnots *release_rational_b_spline_surface_with_knots(RationalBSplineSurfaceWithKnots *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    release_surface_net(&s->common);
    free_block(s->u_multiplicities);
    free_block(s->v_multiplicities);
    free_block(s->u_knots);
    free_block(s->v_knots);
    // The count is read from the common part, so this must come before pool_free gives the record
    // back.
    free_real_net(s->weights, s->common.u_count);
    pool_free(s);
    return nullptr;
}

OffsetSurface *release_offset_surface(OffsetSurface *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    s->basis_surface = release_surface_entity(s->basis_surface);
    pool_free(s);
    return nullptr;
}

SplinePatch *release_spline_patch(SplinePatch *p) {
    if (!p) return nullptr;
    if (still_owned(p)) return p;
    // Each coefficient block carries its own row count, so blocks of one patch may differ in size.
    // The reference makes free_real_net null the pointer in the patch itself.
    for (SplineCoefficients &c : p->coefficients) free_real_net(c.rows, c.row_count);
    pool_free(p);
    return nullptr;
}

ParametricSplineSurface *release_parametric_spline_surface(ParametricSplineSurface *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    release_net(s->patches, s->row_count, s->column_count, release_spline_patch);
    pool_free(s);
    return nullptr;
}

SurfaceReplica *release_surface_replica(SurfaceReplica *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    s->parent_surface = release_surface_entity(s->parent_surface);
    // The transformation is held directly as the 3D operator, not through the TransformationSelect
    // that curve and point replicas use.
    s->transformation = release_transformation_3d(s->transformation);
    pool_free(s);
    return nullptr;
}

SurfacePair *release_surface_pair(SurfacePair *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    s->surface_1 = release_surface_entity(s->surface_1);
    s->surface_2 = release_surface_entity(s->surface_2);
    pool_free(s);
    return nullptr;
}

// ---- topology ----

Vertex *release_vertex(Vertex *v) {
    if (!v) return nullptr;
    if (still_owned(v)) return v;
    v->vertex_geometry = release_point(v->vertex_geometry);
    pool_free(v);
    return nullptr;
}

EdgeSelect *release_edge(EdgeSelect *e) {
    if (!e) return nullptr;
    if (still_owned(e)) return e;
    release_family_member(FAMILY_EDGE, e->kind, &e->member);
    // Start and end are counted holds. A vertex where two edges meet carries a count of 1 if
    // nothing else holds it: releasing the first edge lowers it to 0 and the second frees it. The
    // same holds when both ends of one edge are the same vertex.
    e->edge_start = release_vertex(e->edge_start);
    e->edge_end = release_vertex(e->edge_end);
    pool_free(e);
    return nullptr;
}

EdgeCurve *release_edge_curve(EdgeCurve *e) {
    if (!e) return nullptr;
    if (still_owned(e)) return e;
    e->edge_start = release_vertex(e->edge_start);
    e->edge_end = release_vertex(e->edge_end);
    e->edge_geometry = release_curve_entity(e->edge_geometry);
    pool_free(e);
    return nullptr;
}

OrientedEdge *release_oriented_edge(OrientedEdge *e) {
    if (!e) return nullptr;
    if (still_owned(e)) return e;
    e->edge_start = release_vertex(e->edge_start);
    e->edge_end = release_vertex(e->edge_end);
    // The oriented edge holds its own vertices as well as the edge below it, which holds vertices
    // too. Each hold must have been counted when it was made, because each is dropped separately.
    e->edge_element = release_edge(e->edge_element);
    pool_free(e);
    return nullptr;
}

VertexLoop *release_vertex_loop(VertexLoop *l) {
    if (!l) return nullptr;
    if (still_owned(l)) return l;
    l->loop_vertex = release_vertex(l->loop_vertex);
    pool_free(l);
    return nullptr;
}

EdgeLoop *release_edge_loop(EdgeLoop *l) {
    if (!l) return nullptr;
    if (still_owned(l)) return l;
    release_array(l->edges, l->edge_count, release_oriented_edge);
    pool_free(l);
    return nullptr;
}

PolyLoop *release_poly_loop(PolyLoop *l) {
    if (!l) return nullptr;
    if (still_owned(l)) return l;
    release_array(l->points, l->point_count, release_cartesian_point);
    pool_free(l);
    return nullptr;
}

FaceBound *release_face_bound(FaceBound *b) {
    if (!b) return nullptr;
    if (still_owned(b)) return b;
    // The loop is a select, so the loop family finds the release that fits its kind.
    b->bound = release_loop(b->bound);
    pool_free(b);
    return nullptr;
}

FaceSelect *release_face(FaceSelect *f) {
    if (!f) return nullptr;
    if (still_owned(f)) return f;
    // The bounds below belong to the select itself and are released in addition to whatever its
    // member holds.
    release_family_member(FAMILY_FACE, f->kind, &f->member);
    release_array(f->bounds, f->bound_count, release_face_bound);
    pool_free(f);
    return nullptr;
}

FaceSurface *release_face_surface(FaceSurface *f) {
    if (!f) return nullptr;
    if (still_owned(f)) return f;
    release_array(f->bounds, f->bound_count, release_face_bound);
    f->face_geometry = release_surface_entity(f->face_geometry);
    pool_free(f);
    return nullptr;
}

Subface *release_subface(Subface *f) {
    if (!f) return nullptr;
    if (still_owned(f)) return f;
    release_array(f->bounds, f->bound_count, release_face_bound);
    // The subface holds a count on its parent. The parent face and its bounds go only if this was
    // the last hold on them.
    f->parent_face = release_face(f->parent_face);
    pool_free(f);
    return nullptr;
}

ConnectedFaceSet *release_connected_face_set(ConnectedFaceSet *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    // Faces shared with another face set survive this with a lowered count, although the array
    // that listed them is freed.
    release_array(s->faces, s->face_count, release_face);
    pool_free(s);
    return nullptr;
}

// ---- solids: their owners drop the reference even when another owner keeps the record ----

ConnectedFaceSet *release_shell(ConnectedFaceSet *s) {
    // The result is dropped on purpose: with a use count of 1 the face set stays alive with count
    // 0, yet the solid's field still becomes null.
    release_connected_face_set(s);
    return nullptr;
}

BrepWithVoids *release_brep_with_voids(BrepWithVoids *s) {
    if (!s) return nullptr;
    // Unlike the surface and topology releases, this returns null even though the record lives on.
    // A caller cannot tell from the result whether the solid was freed, only that its own hold is
    // gone.
    if (still_owned(s)) return nullptr;
    s->outer = release_shell(s->outer);
    // release_shell fits here as the element release, so shared voids are let go in the same way
    // as the outer shell.
    release_array(s->voids, s->void_count, release_shell);
    pool_free(s);
    return nullptr;
}

ManifoldSolidBrep *release_manifold_solid_brep(ManifoldSolidBrep *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return nullptr;
    s->outer = release_shell(s->outer);
    pool_free(s);
    return nullptr;
}

Solid *release_solid(Solid *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return nullptr;
    // The solid family has no message, so a kind it does not accept passes silently and leaves the
    // member alone. The outer shell is held by the select itself and is released in both cases.
    release_family_member(FAMILY_SOLID, s->kind, &s->member);
    s->outer = release_shell(s->outer);
    pool_free(s);
    return nullptr;
}
