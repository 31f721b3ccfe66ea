/*
 * Draws water as a grid of fixed vertex count that is stretched each frame over the part of the
 * water plane the camera sees. Render steps the timer and calls Update, where ComputeRange finds
 * the screen rectangle the water can cover, GridCorner drops its four corners onto the plane, and
 * WriteWaveGrid blends between them and lets Wave displace and shade each vertex. Indices, texture
 * coordinates and the vertex count are written once by the constructor and must survive later
 * frames. The sine table and wave time are static, shared by all effects.
 */
#include "render/scene/Water.h"

#include "core/AppWindow.h"
#include "core/Colour.h"
#include "core/Timer.h"
#include "render/Camera.h"
#include "render/Material.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "render/scene/UserPolygons.h"

#include <algorithm>
#include <cmath>
#include <memory>

WaterWaveEffect* WaterEffect = nullptr;
float WaterWaveEffect::sineTable[256];
float WaterWaveEffect::waveTime = 0.0f;

namespace {

// These bits must describe WATER_VERTEX exactly, since Vertices casts the raw buffer to that type:
// nine four-byte fields, 36 bytes.
constexpr uint32_t WATER_VERTEX_FLAGS = UPL_POSITION | UPL_NORMAL | UPL_DIFFUSE | UPL_UV1;
constexpr float CELL_SIZE = 10.0f;

// Created on the first Render and kept for the program's life, like the
// table and the wave time.
std::unique_ptr<TIMER>& WaterTimer()
{
    static std::unique_ptr<TIMER> timer;
    return timer;
}

uint32_t PackColour(float r, float g, float b)
{
    return COLOUR_ARGB(r, g, b, 1.0f).argb;
}

// The eight corners of the clip volume, x = +1 for bit 0, y for bit 1, z for bit 2.
constexpr int FRUSTUM_EDGES[12][2] = {{0, 1}, {0, 2}, {2, 3}, {1, 3}, {0, 4}, {2, 6},
                                      {3, 7}, {1, 5}, {4, 6}, {4, 5}, {5, 7}, {6, 7}};

// Signed: the result is positive on the side the normal points to. The plane's constant term sits
// in normal.w.
float Distance(const PLANE& plane, const VECTOR& p)
{
    return plane.normal.Dot(p) + plane.normal.w;
}

// Includes the divide by w. A w of 0 gives infinities or NaN, which Update filters out of the grid
// corners with Finite.
VECTOR Project(const VECTOR& p, const MATRIX& m)
{
    VECTOR out;
    m.Transform(out, p);
    return VECTOR(out.x / out.w, out.y / out.w, out.z / out.w);
}

bool Finite(const VECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

} // namespace

// The phase counts whole turns, and the mask wraps it in both directions: 1.25 gives 320 and then
// 64, the table's peak, while -0.25 gives -64 and then 192, its lowest point. The scaled phase
// must fit in 32 bits.
int WaterSineIndex(float phase)
{
    return int(uint32_t(int32_t(phase * 256.0f)) & 0xFFu);
}

// Runs through the rows in one strip, left to right and then back. For 3 columns and 3 rows it
// writes 0 3 1 4 2 5, 5, 5 8 4 7 3 6, 6, which is 14 indices. The repeated index at each turn
// makes only triangles without area. Fewer than two rows write nothing, and the vertex numbers
// must fit in 16 bits.
int WaterStripIndices(int columns, int rows, uint16_t* out)
{
    uint16_t* start = out;
    int r = 0;
    while (r < rows - 1) {
        for (int j = 0; j < columns; ++j) {
            *out++ = uint16_t(r * columns + j);
            *out++ = uint16_t(r * columns + j + columns);
        }
        // Stops before the joining index when no row follows.
        if (++r >= rows - 1) break;
        *out = out[-1];
        ++out;
        for (int j = columns - 1; j >= 0; --j) {
            *out++ = uint16_t(r * columns + j);
            *out++ = uint16_t(r * columns + j + columns);
        }
        ++r;
        *out = out[-1];
        ++out;
    }
    return int(out - start);
}

WaterWaveEffect::WaterWaveEffect(const VECTOR& at, const VECTOR& up, const float size[2])
{
    rangeMatrix.Identity();
    for (int i = 0; i < 256; ++i) sineTable[i] = std::sin(TWO_PI * float(i) / 256.0f);
    position = at;
    normal = up;
    surfacePlane.Set(position, normal);
    upperPlane = lowerPlane = surfacePlane;
    // The size counts cells, so there is one more vertex each way. A size of 20 by 10 gives 21 *
    // 11 = 231 vertices and room for 2 * 10 * 23 = 460 indices, of which the strip uses 430. Both
    // sizes must be at least 1, because later code divides by columns - 1 and rows - 1.
    columns = size[0] + 1.0f;
    rows = size[1] + 1.0f;
    surface = new UPL_INDEXED_STRIP(WATER_VERTEX_FLAGS, int(rows * columns),
                                    int(2.0f * (rows - 1.0f) * (columns + 2.0f)));
    WriteFlatGrid();
    WriteIndices();
}

WaterWaveEffect::~WaterWaveEffect()
{
    delete surface;
}

WATER_VERTEX* WaterWaveEffect::Vertices()
{
    return reinterpret_cast<WATER_VERTEX*>(surface->GetVertexBase());
}

// Later frames rely on two results of this pass: the texture coordinates, which Wave leaves alone,
// and the vertex count published at the end, which WriteWaveGrid does not set again.
void WaterWaveEffect::WriteFlatGrid()
{
    const int c = int(columns), r = int(rows);
    WATER_VERTEX* v = Vertices();
    uint32_t colour = PackColour(waterColour[0], waterColour[1], waterColour[2]);
    for (int row = 0; row < r; ++row) {
        for (int j = 0; j < c; ++j, ++v) {
            v->x = -columns * CELL_SIZE * 0.5f + CELL_SIZE * float(j);
            v->y = 0.0f;
            v->z = -rows * CELL_SIZE * 0.5f + CELL_SIZE * float(row);
            v->nx = 0.0f;
            v->ny = 1.0f;
            v->nz = 0.0f;
            v->diffuse = colour;
            v->u = float(j) / (columns - 1.0f);
            v->v = float(row) / (rows - 1.0f);
        }
    }
    surface->SetWritePointer(reinterpret_cast<uint8_t*>(v));
}

void WaterWaveEffect::WriteIndices()
{
    uint16_t* out = surface->GetIndexWritePointer();
    surface->SetIndexWritePointer(out + WaterStripIndices(int(columns), int(rows), out));
}

void WaterWaveEffect::Render()
{
    if (!WaterTimer()) WaterTimer() = std::make_unique<TIMER>();
    Update(WaterTimer()->Step(true));
    surfacePlane.Set(position, normal);

    // These globals are not restored on return, so whatever draws next has to set its own.
    DrawDepthTest = true;
    DrawDepthWrite = true;
    DrawLighting = false;
    DrawMirrored = false;
    DrawFog = false;
    VIDEO_CARD* card = GetCurrentViewCard();
    // By now the wave time has advanced, so the motion carries on through frames without a card.
    if (!card) return;
    SetRenderModeFillMode(card);
    if (surface->material >= 0 && MaterialArray[surface->material])
        MaterialArray[surface->material]->Apply(surface->bufferSlot);
    surface->Draw();
}

void WaterWaveEffect::Update(float seconds)
{
    // Time runs on before the visibility test, so waves do not freeze while the water is out of
    // view.
    waveTime += seconds;
    visible = ComputeRange();
    if (!visible) return;
    // The order (0,0), (1,0), (0,1), (1,1) is the one in which WriteWaveGrid names the corners
    // c00, c10, c01 and c11.
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        gridCorners[i] = GridCorner(corners[i][0], corners[i][1]);
        // Looking along the water plane gives no point on it: the grid
        // keeps last frame's vertices.
        if (gridCorners[i].w == 0.0f || !Finite(gridCorners[i])) return;
    }
    WriteWaveGrid();
}

void WaterWaveEffect::WriteWaveGrid()
{
    const int c = int(columns), r = int(rows);
    const VECTOR& c00 = gridCorners[0];
    const VECTOR& c10 = gridCorners[1];
    const VECTOR& c01 = gridCorners[2];
    const VECTOR& c11 = gridCorners[3];
    WATER_VERTEX* vertices = Vertices();
    WATER_VERTEX* v = vertices;
    float t = 0.0f;
    for (int row = 0; row < r; ++row, t += 1.0f / (rows - 1.0f)) {
        float s = 0.0f;
        for (int j = 0; j < c; ++j, ++v, s += 1.0f / (columns - 1.0f)) {
            float hx = t * (s * c11.x + (1 - s) * c01.x) + (1 - t) * (s * c10.x + (1 - s) * c00.x);
            float hz = t * (s * c11.z + (1 - s) * c01.z) + (1 - t) * (s * c10.z + (1 - s) * c00.z);
            // The corners carry x / t, z / t and 1 / t, so the division by the blended w puts more
            // vertices near the viewer. Halfway between x = 0 with w = 2 and x = 10 with w = 1, hx
            // is 5 and hw is 1.5, which gives 3.33 and not 5.
            float hw = t * (s * c11.w + (1 - s) * c01.w) + (1 - t) * (s * c10.w + (1 - s) * c00.w);
            Wave(*v, hx / hw, hz / hw);
        }
    }
    if (smoothing) Smooth(vertices);
    // Flattens the heights only. The normals, colours and sideways shifts from Wave remain, so the
    // waves still show in the shading.
    if (!displacement)
        for (int i = 0; i < r * c; ++i) vertices[i].y = position.y;
}

// Kind 0 uses the fixed direction; a positive kind points away from the centre and a negative one
// towards it. The vertex is moved first, and the phase is then taken again at the moved position
// for the normal and the colour.
void WaterWaveEffect::Wave(WATER_VERTEX& vertex, float x, float z) const
{
    float dx = wave.directionX, dz = wave.directionZ;
    if (wave.kind != 0) {
        dx = wave.kind > 0 ? x - wave.centreX : wave.centreX - x;
        dz = wave.kind > 0 ? z - wave.centreZ : wave.centreZ - z;
        float length = std::sqrt(dx * dx + dz * dz);
        // Exactly at the centre the direction stays (0, 0), which avoids a division by zero and
        // leaves that vertex without sideways movement or tilt.
        if (length != 0.0f) {
            dx /= length;
            dz /= length;
        }
    }
    float advance = wave.speed * waveTime;
    float p = (dx * x + dz * z) * wave.frequency + advance;
    float sine = sineTable[WaterSineIndex(p)];
    // A quarter turn ahead, 64 table entries, turns the sine into a cosine.
    float cosine = sineTable[WaterSineIndex(p + 0.25f)];
    float moveX = dx * wave.choppiness * cosine;
    float moveZ = dz * wave.choppiness * cosine;
    float moveY = wave.amplitude * sine;

    float p2 = ((x + moveX) * dx + (z + moveZ) * dz) * wave.frequency + advance;
    float sine2 = sineTable[WaterSineIndex(p2)];
    float cosine2 = sineTable[WaterSineIndex(p2 + 0.25f)];
    // Used twice: it lowers the upward part of the normal and scales the highlight colour. In a
    // trough it is negative and takes highlight away.
    float crest = wave.crestScale * wave.steepness * sine2;

    vertex.x = x + moveX;
    vertex.y = position.y + moveY;
    vertex.z = z + moveZ;
    VECTOR n(-dx * wave.steepness * cosine2, 1.0f - crest, -dz * wave.steepness * cosine2);
    n.Normalise();
    vertex.nx = n.x;
    vertex.ny = n.y;
    vertex.nz = n.z;
    vertex.diffuse = PackColour(waterColour[0] + highlightColour[0] * crest, waterColour[1] + highlightColour[1] * crest,
                                waterColour[2] + highlightColour[2] * crest);
}

// Works in place, so the left and upper neighbours are already smoothed when they are read. A lone
// height of 5 among zeros becomes 1, and the vertex to its right then becomes 0.2. The border rows
// and columns keep their heights, which also keeps the neighbour indices inside the grid.
void WaterWaveEffect::Smooth(WATER_VERTEX* v)
{
    const int c = int(columns), r = int(rows);
    for (int row = 1; row < r - 1; ++row) {
        for (int j = 1; j < c - 1; ++j) {
            int i = row * c + j;
            v[i].y = 0.2f * (v[i].y + v[i - 1].y + v[i + 1].y + v[i - c].y + v[i + c].y);
        }
    }
}

// The waves are taken to lie in a slab reaching waveStrength to either side of the surface. The
// points where the view volume meets the slab are moved onto the surface and projected, and the
// rectangle around them becomes rangeMatrix.
bool WaterWaveEffect::ComputeRange()
{
    upperPlane.Set(position + normal * waveStrength, normal);
    lowerPlane.Set(position - normal * waveStrength, normal);
    const CAMERA* camera = CurrentView ? CurrentView->camera : nullptr;
    if (!camera) return false;

    MATRIX viewProjection, toWorld;
    camera->viewMatrix.Multiply(viewProjection, camera->projectionMatrix);
    viewProjection.GetInverse(toWorld);
    VECTOR corners[8];
    for (int k = 0; k < 8; ++k)
        corners[k] = Project(VECTOR((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f), toWorld);

    // Sized for the worst case: 12 edges crossing 2 planes, plus all 8 corners.
    VECTOR points[12 * 2 + 8];
    int count = 0;
    for (const auto& edge : FRUSTUM_EDGES) {
        SEGMENT segment;
        segment.Set(corners[edge[0]], corners[edge[1]]);
        for (const PLANE* plane : {&upperPlane, &lowerPlane}) {
            HIT hit;
            plane->IntersectSegment(hit, segment);
            if (hit.IsHit()) points[count++] = hit.point;
        }
    }
    // Distances of opposite sign mean that the corner lies between the two planes. Without these
    // corners, a view volume wholly inside the slab would yield no points.
    for (const VECTOR& corner : corners)
        if (Distance(upperPlane, corner) * Distance(lowerPlane, corner) < 0) points[count++] = corner;
    if (count == 0) return false;

    float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    for (int i = 0; i < count; ++i) {
        VECTOR p = points[i] - surfacePlane.normal * Distance(surfacePlane, points[i]);
        VECTOR q = Project(Project(p, camera->viewMatrix), camera->projectionMatrix);
        xMin = i == 0 ? q.x : std::min(xMin, q.x);
        xMax = i == 0 ? q.x : std::max(xMax, q.x);
        yMin = i == 0 ? q.y : std::min(yMin, q.y);
        yMax = i == 0 ? q.y : std::max(yMax, q.y);
    }
    MATRIX range;
    range.Identity();
    // Maps 0 to 1 onto the rectangle: with xMin = -0.5 and xMax = 1, u = 0.5 lands at 0.25. The
    // multiplication by toWorld then takes grid coordinates straight to world space.
    range.m[0] = xMax - xMin;
    range.m[5] = yMax - yMin;
    range.m[12] = xMin;
    range.m[13] = yMin;
    range.Multiply(rangeMatrix, toWorld);
    return true;
}

// Follows the line through (u, v) from depth 0 to depth 1 to where it meets the surface. With
// distances 10 and -30, t is 10 / 40 = 0.25 and the returned w is 4. A zero vector marks failure:
// the line runs parallel to the surface, or t is 0 and cannot be inverted.
VECTOR WaterWaveEffect::GridCorner(float u, float v) const
{
    VECTOR b = Project(VECTOR(u, v, 0), rangeMatrix);
    VECTOR a = Project(VECTOR(u, v, 1), rangeMatrix);
    float dB = Distance(surfacePlane, b);
    float dA = Distance(surfacePlane, a);
    if (dB - dA == 0.0f) return VECTOR(0, 0, 0, 0);
    float t = dB / (dB - dA);
    if (t == 0.0f) return VECTOR(0, 0, 0, 0);
    VECTOR p = b + (a - b) * t;
    return VECTOR(p.x / t, p.y / t, p.z / t, 1.0f / t);
}
