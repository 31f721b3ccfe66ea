// Any file loaded as an effect bank whose emitters then run and draw for a
// few frames on a card of the null device. A damaged file ends in the
// bank's fatal text; whatever numbers a record holds, the particles stay
// inside their pool and their vertex store, and the bank gives back every
// slot it took. Seeds: effect files of the effect writer, from the seed
// generator.
#include "core/Config.h"
#include "core/FileSystem.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/NullCard.h"
#include "platform/GraphicsNull.h"
#include "render/Camera.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/Primitive.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "render/effects/EffectBank.h"
#include "render/sprites/SpriteBank.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Only the two 32-bit texture formats: the emitters draw with no textures.
struct FIXTURE : fuzz::NULL_VIEW_CARD {
    FIXTURE() : NULL_VIEW_CARD({D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {}
};

void RunEmitters(FIXTURE& fixture, const EFFECT_BANK& bank)
{
    CurrentView = &fixture.view;
    for (int i = 0; i < bank.emitterCount; ++i) {
        INSTANCE instance;
        instance.AddLOD(bank.firstEntity + i, 0);
        for (int frame = 0; frame < 4; ++frame) {
            instance.SetPos(VECTOR(float(frame), 0, 0), 0);
            instance.UpdateMatrices();
            instance.Animate(0.1f, true);
            ENTITY* emitter = EntityArray[bank.firstEntity + i];
            emitter->Render(&instance, 0);
            fixture.view.primitives.Clear();
        }
    }
    CurrentView = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FIXTURE fixture;
    if (size > (1u << 20)) return 0;
    if (fuzz::WriteScratchFile("effect.pef", data, size).empty()) return 0;
    FileSystem.ClearPaths();
    FileSystem.Path(fuzz::ScratchFolder());
    fixture.script.Clear();
    SPRITE_BANK sprites; // no sprites: every sprite index is out of range
    {
        EFFECT_BANK bank;
        try {
            bank.Load("effect.pef");
            bank.CreateEmitters(&sprites);
            bank.FreeData();
            RunEmitters(fixture, bank);
        } catch (const char*) {
        }
        int first = bank.firstEntity, count = bank.emitterCount;
        bank.DeleteEmitters();
        for (int i = 0; i < count; ++i)
            if (EntityArray[first + i]) std::abort(); // a slot kept after the bank went
    }
    FileSystem.ReleaseAll();
    return 0;
}
