#pragma once
// The water surface: a view effect drawn as a grid whose vertices are
// projected from the camera onto the water plane every frame (a projected
// grid), so the grid always covers the part of the water the camera sees,
// with more detail near the camera. One directional or circular wave moves
// the vertices, tilts their normals and lightens the crests.
//
// The game creates one water effect at start-up and deletes it at shut-down;
// each frame while the level has water it sets the level's height and
// parameters and queues the effect into each player's view.
#include "core/Matrix.h"
#include "core/Plane.h"
#include "render/ViewEffect.h"

#include <cstdint>

class UPL_INDEXED_STRIP;

// The 36-byte vertex of the surface list (format bits 15).
struct WATER_VERTEX {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse;
    float u, v;
};

// The wave.
struct WATER_WAVE {
    float directionX = 1.0f, directionZ = 0.0f; // kind 0
    float crestScale = 1.0f;
    float amplitude = 2.0f;
    float speed = 2.0f;       // turns per second
    float frequency = 0.02f;  // turns per world unit
    float steepness = 0.04f;
    float choppiness = 2.0f;
    int32_t kind = 1;         // 0 directional, > 0 spreading from the centre, < 0 running toward it
    float centreX = 0.0f, centreZ = 0.0f;
};

// The sine table entry of a phase in turns: 256 × phase truncated toward
// zero, its low eight bits (two's complement) as the index.
int WaterSineIndex(float phase);
// The zig-zag strip over rows × columns vertices, rows r and r + 1 at a
// time with the last index repeated between passes; writes the indices and
// returns their number: (rows − 1) × (2 × columns + 1), one fewer for an
// odd number of row pairs (no repeat after the last forward pass).
int WaterStripIndices(int columns, int rows, uint16_t* out);

class WaterWaveEffect : public VIEW_EFFECT {
public:
    // size: columns and rows of cells. A flat sheet at height 0, centred on
    // the origin, 10 units a cell, until the first visible frame.
    WaterWaveEffect(const VECTOR& position, const VECTOR& normal, const float size[2]);
    ~WaterWaveEffect() override;

    // Steps the animation by the real time since the last call, updates the
    // grid and draws it on the current view.
    void Render() override;
    // Advances the wave time by seconds and, when the camera sees water,
    // rewrites the grid for the current view's camera.
    void Update(float seconds);
    // Finds the part of the screen in which the slab of the waves lies;
    // false when it shows none (the range matrix is then unchanged).
    bool ComputeRange();
    // Where the camera's ray through grid point (u, v) meets the water
    // plane, homogeneous; (0, 0, 0, 0) when the ray runs along the plane or
    // starts on it.
    VECTOR GridCorner(float u, float v) const;

    WATER_VERTEX* Vertices(); // the locked grid, row by row
    // Position, normal and colour of the vertex over world point (x, z) at
    // the current wave time; u and v are left alone.
    void Wave(WATER_VERTEX& vertex, float x, float z) const;

    PLANE surfacePlane;
    VECTOR position;           // its y is the water level
    VECTOR normal;
    PLANE upperPlane, lowerPlane;
    MATRIX rangeMatrix;        // grid (u, v, depth) to world
    float columns = 0.0f, rows = 0.0f;
    UPL_INDEXED_STRIP* surface = nullptr; // owned

    float waveStrength = 5.0f;
    bool smoothing = false;
    float waterColour[3] = {0.07f, 0.51f, 0.51f};
    bool displacement = true;
    float highlightColour[3] = {1.0f, 0.0f, 0.0f};
    // Supplied by the level's settings; the surface does not read them.
    float falloff = 0.607f;
    float scale = 0.38f;
    float animationSpeed = 1.4f;
    int32_t highlightType = 0;

    bool visible = false;
    WATER_WAVE wave;
    VECTOR gridCorners[4];     // (0, 0), (1, 0), (0, 1), (1, 1)

    // Shared by every water effect.
    static float sineTable[256];
    static float waveTime;     // accumulated seconds

private:
    void WriteFlatGrid();
    void WriteIndices();
    void WriteWaveGrid();
    void Smooth(WATER_VERTEX* vertices);
};

// The game's water surface: made at the game's start-up, deleted at its
// shut-down; null outside them.
extern WaterWaveEffect* WaterEffect;
