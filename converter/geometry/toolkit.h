// The geometry toolkit in one include: vectors, frames and placement tests, angles and
// rounding, planar lines, curve evaluation, curve end points, reversal and segment chaining,
// pointer lists.
#pragma once
#include "geometry/angles.h"
#include "geometry/curve_ends.h"
#include "geometry/curve_eval.h"
#include "geometry/frame.h"
#include "geometry/lines.h"
#include "geometry/reverse.h"
#include "geometry/toolkit_lists.h"
#include "geometry/vector.h"
