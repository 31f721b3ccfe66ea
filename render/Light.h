#pragma once
// Lights: an entity holding one device light with the colour, intensity and
// glare settings it was made from. Lights come from model banks (entity
// type 2) or from the game. The instance nodes that carry them place them:
// every frame a visible light node of an instance that registers its lights
// takes its world position and direction from the node and is filed into
// the current view, which sends at most eight lights to the device and may
// draw a full-screen glare for it.
#include "core/Colour.h"
#include "platform/Graphics.h"
#include "render/Entity.h"

// Entity flags of lights.
constexpr uint32_t LIGHT_GLARE = 0x1000000;          // draws a glare when filed into a view
constexpr uint32_t LIGHT_GLARE_DIFFUSE = 0x2000000;  // the glare takes the diffuse colour

// Light kinds of the entity record.
enum : int32_t { LIGHT_KIND_DIRECTIONAL = 0, LIGHT_KIND_POINT = 1, LIGHT_KIND_SPOT = 2 };

class LIGHT : public ENTITY {
public:
    // A white point light of range 20 at the origin.
    LIGHT();
    // From a model bank's entity record: the common entity part and the
    // light's own fields from offset 264. A kind outside 0..2 makes a light
    // of no device type, which the views never file (logged here).
    LIGHT(const BANK_BLOCK* block, uint32_t offset, int firstMaterial = 0);
    // A light deleted without its Release is no longer the sun either.
    ~LIGHT() override;

    // Takes the world position and direction of node of instance, and the
    // diffuse colour from colour and intensity.
    void UpdateFromNode(INSTANCE* instance, int node);
    // The debug marker, while ShowLights is on.
    void Render(INSTANCE* instance, int node) override;
    // Also forgets the light as the sun.
    void Release() override;
    // True when the light has a device type the views can file.
    bool HasDeviceType() const
    {
        return light.Type == D3DLIGHT_POINT || light.Type == D3DLIGHT_SPOT || light.Type == D3DLIGHT_DIRECTIONAL;
    }

    D3DLIGHT8 light = {};
    COLOUR colour = {1, 1, 1, 1};
    float intensity = 1.0f;
    float glareInner = 0.0f; // radians
    float glareOuter = 0.0f;
    COLOUR_ARGB glareColour = COLOUR_ARGB(0xFFFFFFFF);
};

// The first directional light filed into any view; null until then and
// after that light is released. The lens flare and the shadows read it.
extern LIGHT* SunLight;
