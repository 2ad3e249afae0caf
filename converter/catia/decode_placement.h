// The placement at the start of the geometry data of the elements that place a group again
// (dittos, symbols, sets of ordinate dimensions), and the replica it becomes.
#pragma once

struct GeometricSetReplica;

struct PlacementData {
    double x, y;  // the origin
    double t;     // the angle of the axes, radians
    double k;     // the scale
};

// Reads the four placement reals of `element`: 0, an error of opening its geometry, or
// CATIA_GEOMETRY_SHORT when the data cannot hold them.
int read_placement(int element, PlacementData *p);

// Gives `replica` its parent group (a definition, no elements yet) and its 2D transformation:
// axes turned by p.t, origin at (p.x, p.y), scale p.k. 0 or CATIA_BODY_MEMORY (what was made
// stays in the replica for its release).
int build_replica(GeometricSetReplica *replica, const PlacementData &p);
