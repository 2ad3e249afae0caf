// The writers of groups and figures: geometric sets and groups as Associativity Instances
// (402 form 7), figures as Subfigure Definitions (308), placed groups as planar
// associativities (402 form 16), Singular Subfigure Instances (408) or moved copies of their
// elements, and the surface-only form of solid groups.
//
// Every writer leaves exactly one value on the index stack, so that a parent that takes one
// pointer per element reference stays in step: a group whose elements stand alone
// (EXPLOSE_GROUP) or whose bounded surfaces are written alone pushes 0 for itself.
#pragma once
#include "geometry/drawing.h"

struct CartesianTransformationOperator3d;

// 402 form 7 listing the set's elements, which are written first as physically dependent.
void write_geometric_set(GeometricSet *set);
// A group of kind 260 or 261 through its member; otherwise its own elements followed by a
// Subfigure Definition (a figure, or any group under GROUP_TO_FIGURE) or a 402 form 7, or
// the elements alone under EXPLOSE_GROUP.
void write_group(Group *group);
// A placed group: a moved copy of the parent's elements (MAT_GSET with a 3D operator, or
// EXPLOSE_GROUP with any placement), the parent's records put back afterwards; a 402 form 16
// (not an instance, or FIGURE_TO_GROUP) whose matrix carries the placement's scale; or the
// parent's Subfigure Definition with a Singular Subfigure Instance of it.
void write_replica(GeometricSetReplica *replica);
// A group whose writer option is set: its level from FIRST_LAYER_SOLID when ACTIVATE is 1;
// written as write_group unless FIGURE_TO_GROUP is set, then only its bounded surfaces
// (kind 222) are written.
void write_solid_group(Group *group);

// ---- rows of the entity dispatcher (the reference's attributes are already handed down) ----
void write_geometric_set_entity(EntityRef *ref, const CartesianTransformationOperator3d *view_transformation);
// The replica, then, under PAR_SOLIDE, the next output part (see iges_groups.cpp for what the
// parents keep across it).
void write_replica_entity(EntityRef *ref, const CartesianTransformationOperator3d *view_transformation);
// write_solid_group when the group's writer option is set, else write_group.
void write_group_entity(EntityRef *ref, const CartesianTransformationOperator3d *view_transformation);

// The index stack's shape (open frames and how many values each holds) kept across a new
// output part, every value becoming 0: pointers into the finished part mean nothing in the
// next one. Returns next_output_part's result.
int next_output_part_keeping_frames();
