#pragma once
// Debug wireframes: outlines of bounding boxes and spheres in the 3D scene,
// one line primitive each in the current view (between its Begin and
// Render). The physics debug display draws its bodies with them.
#include "core/Bounds.h"
#include "core/Colour.h"
#include "core/Matrix.h"

// The twelve edges of the bounds' eight corners, transformed by world.
void DrawDebugBounds(const BOUNDS& bounds, const MATRIX& world, COLOUR_ARGB colour);
// A latitude-and-longitude wire sphere of the radius about world's origin:
// eight rings of eight points from pole to pole on the local y axis, 224
// lines (the edges shared by neighbouring cells drawn twice).
void DrawDebugSphere(float radius, const MATRIX& world, COLOUR_ARGB colour);
