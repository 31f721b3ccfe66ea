#pragma once
// What the instance and render-list tests share: entities that record what
// they draw, hierarchies built in EntityArray, and a view with a camera on
// the null card.
#include "core/AppWindow.h"
#include "fixtures/SceneRecords.h"
#include "render/Camera.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/Light.h"
#include "render/Material.h"
#include "render/View.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace instance_test {

// One draw of a probe: the node and the switches it found.
struct DRAW {
    std::string entity;
    int node;
    COLOUR colour;
    bool depthTest, depthWrite, lighting, mirrored, fog;
};

// Every draw of every probe, in order.
inline std::vector<DRAW>& Draws()
{
    static std::vector<DRAW> draws;
    return draws;
}

// An entity that records its draws and reports what the test asks.
class PROBE : public ENTITY {
public:
    using ENTITY::ENTITY;
    void Render(INSTANCE* instance, int node) override
    {
        (void)instance;
        Draws().push_back({std::string(name, strnlen(name, ENTITY_NAME_SIZE)), node, DrawColour, DrawDepthTest,
                           DrawDepthWrite, DrawLighting, DrawMirrored, DrawFog});
    }
    bool IsTransparent() override { return transparent; }
    bool HasGlow() override { return glow; }
    bool transparent = false, glow = false;
};

class SCENE : public ::testing::Test {
protected:
    SCENE()
    {
        PrimBuffer.Init();
        view.SetRenderTarget(0, 0);
        view.SetCamera(&camera);
        Draws().clear();
    }
    ~SCENE() override
    {
        CurrentView = nullptr;
        FreeEntities();
        PrimBuffer.Free();
        Draws().clear();
        SunLight = nullptr;
        ShadowPass = false;
        RenderMode = 3;
    }

    static int Add(ENTITY* entity)
    {
        int slot = EntityArray.Add(1);
        EntityArray[slot] = entity;
        return slot;
    }
    static void SetChildren(ENTITY* e, const std::vector<int32_t>& children)
    {
        Free(e->children);
        e->children = nullptr;
        e->childCount = int32_t(children.size());
        if (children.empty()) return;
        e->children = static_cast<int32_t*>(Malloc(int(children.size() * sizeof(int32_t))));
        std::memcpy(e->children, children.data(), children.size() * sizeof(int32_t));
    }
    // A probe named name with the given children; its index.
    static int Probe(const char* name, const std::vector<int32_t>& children = {}, uint32_t flags = 0)
    {
        auto* e = new PROBE();
        std::strncpy(e->name, name, sizeof e->name - 1);
        e->flags = flags;
        SetChildren(e, children);
        return Add(e);
    }
    static PROBE* ProbeAt(int index) { return static_cast<PROBE*>(EntityArray[index]); }
    // Root "A" with children "B" (children "C", "D") and "E": nodes A B C D E.
    static int ThreeLevels()
    {
        int c = Probe("C"), d = Probe("D");
        int b = Probe("B", {c, d});
        int e = Probe("E");
        return Probe("A", {b, e});
    }
    // An entity from a record with one track of linear keys on channel.
    static int Animated(const char* name, int channel, std::vector<fixtures::KEY_SPEC> keys)
    {
        fixtures::BYTES block;
        block.PadTo(4);
        fixtures::ENTITY_SPEC spec;
        spec.name = name;
        fixtures::TRACK_SPEC track;
        track.channel = channel;
        track.keys = std::move(keys);
        spec.tracks = {track};
        uint32_t at = fixtures::AppendEntity(block, spec);
        blocks().push_back(block.data);
        BANK_BLOCK b{blocks().back().data(), uint32_t(blocks().back().size())};
        return Add(new PROBE(&b, at));
    }
    static std::vector<std::vector<uint8_t>>& blocks()
    {
        static std::vector<std::vector<uint8_t>> kept;
        return kept;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const DRAW& d : Draws()) out.push_back(d.entity);
        return out;
    }

    render_test::SCREEN_SIZE screen;
    render_test::NULL_CARD null;
    CAMERA camera;
    VIEW view;
};

} // namespace instance_test
