/*
 * Fills Direct3D lights with either fixed defaults or the values of a bank record, then places
 * them from the world matrix of the instance node that carries them. Colour and intensity are kept
 * beside the device light, so UpdateFromNode can multiply them into the diffuse colour again on
 * each call. SunLight does not own its light; Release and the destructor both clear it if it
 * points to the light concerned.
 */
#include "render/Light.h"

#include "core/AppWindow.h"
#include "core/Memory.h"
#include "render/Instance.h"
#include "render/Primitive.h"

#include <iterator>

LIGHT* SunLight = nullptr;

namespace {

// Light fields of the entity record.
constexpr uint32_t RECORD_KIND = 264, RECORD_RED = 268, RECORD_GREEN = 272, RECORD_BLUE = 276, RECORD_RANGE = 280,
                   RECORD_FALLOFF = 296, RECORD_THETA = 300, RECORD_PHI = 304, RECORD_INTENSITY = 308,
                   RECORD_GLARE_INNER = 312, RECORD_GLARE_OUTER = 316, RECORD_GLARE_COLOUR = 320;

constexpr uint32_t MARKER_COLOUR = 0xFFC000C0;
// A box with two flaps opening towards +z, the way the light shines.
const VECTOR MarkerVertices[] = {
    {-0.2f, 0.2f, -0.3f}, {0.2f, 0.2f, -0.3f},  {0.2f, 0.2f, 0.3f},   {0.36f, 0.2f, 0.54f},
    {-0.36f, 0.2f, 0.54f}, {-0.2f, 0.2f, 0.3f},  {-0.2f, -0.2f, -0.3f}, {0.2f, -0.2f, -0.3f},
    {0.2f, -0.2f, 0.3f},  {0.36f, -0.2f, 0.54f}, {-0.36f, -0.2f, 0.54f}, {-0.2f, -0.2f, 0.3f},
};
const int MarkerEdges[][2] = {
    {0, 1}, {1, 2}, {2, 5}, {5, 0}, {6, 7}, {7, 8}, {8, 11}, {11, 6}, {1, 7},
    {2, 8}, {5, 11}, {0, 6}, {2, 3}, {3, 9}, {9, 8}, {5, 4}, {4, 10}, {10, 11},
};

void SetDefaults(D3DLIGHT8& light)
{
    light.Specular = {0, 0, 0, 0};
    light.Ambient = {0, 0, 0, 0};
    light.Position = {0, 0, 0};
    light.Direction = {0, 0, 0};
    // With these factors the device divides a point or spot light by its distance: at 10 units a
    // tenth of the colour is left.
    light.Attenuation0 = 0;
    light.Attenuation1 = 1;
    light.Attenuation2 = 0;
}

} // namespace

LIGHT::LIGHT()
{
    type = ENTITY_LIGHT;
    SetDefaults(light);
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1, 1, 1, 0};
    light.Range = 20;
    light.Falloff = 1;
    light.Theta = light.Phi = 1.5707964f;
}

LIGHT::LIGHT(const BANK_BLOCK* block, uint32_t offset, int firstMaterial) : ENTITY(block, offset, firstMaterial)
{
    type = ENTITY_LIGHT;
    SetDefaults(light);
    // Without a record the type stays zero from the member initialiser, so HasDeviceType is false.
    if (!block) return;
    int32_t kind = block->I32(offset + RECORD_KIND);
    switch (kind) {
    case LIGHT_KIND_DIRECTIONAL: light.Type = D3DLIGHT_DIRECTIONAL; break;
    case LIGHT_KIND_POINT: light.Type = D3DLIGHT_POINT; break;
    case LIGHT_KIND_SPOT: light.Type = D3DLIGHT_SPOT; break;
    default:
        Log("LIGHT - unknown light kind %d: the light is not used\n", int(kind));
        // Zero is not a D3DLIGHTTYPE value, so HasDeviceType rejects the light; the remaining
        // fields are still read.
        light.Type = D3DLIGHTTYPE(0);
        break;
    }
    colour = COLOUR(block->F32(offset + RECORD_RED), block->F32(offset + RECORD_GREEN),
                    block->F32(offset + RECORD_BLUE), 1.0f);
    intensity = block->F32(offset + RECORD_INTENSITY);
    // Nothing is clamped here: red 0.8 at intensity 2 gives 1.6.
    light.Diffuse = {colour.r * intensity, colour.g * intensity, colour.b * intensity, 1.0f};
    light.Range = block->F32(offset + RECORD_RANGE);
    light.Falloff = block->F32(offset + RECORD_FALLOFF);
    light.Theta = block->F32(offset + RECORD_THETA);
    light.Phi = block->F32(offset + RECORD_PHI);
    glareInner = block->F32(offset + RECORD_GLARE_INNER);
    glareOuter = block->F32(offset + RECORD_GLARE_OUTER);
    glareColour = COLOUR_ARGB(block->U32(offset + RECORD_GLARE_COLOUR));
}

LIGHT::~LIGHT()
{
    if (SunLight == this) SunLight = nullptr;
}

void LIGHT::UpdateFromNode(INSTANCE* instance, int node)
{
    // Row 3 of the matrix is the node's position and row 2 its z axis, the way the marker's flaps
    // open. Any scale in the matrix stays in the direction.
    const MATRIX& w = instance->nodes[node]->worldMatrix;
    light.Position = {w.m[12], w.m[13], w.m[14]};
    light.Direction = {w.m[8], w.m[9], w.m[10]};
    light.Diffuse = {colour.r * intensity, colour.g * intensity, colour.b * intensity, 1.0f};
}

void LIGHT::Render(INSTANCE* instance, int node)
{
    if (!ShowLights) return;
    DrawMarker(instance, node, MarkerVertices, MarkerEdges, int(std::size(MarkerEdges)), MARKER_COLOUR);
}

void LIGHT::Release()
{
    ENTITY::Release();
    if (SunLight == this) SunLight = nullptr;
}
