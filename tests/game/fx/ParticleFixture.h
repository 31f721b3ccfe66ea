#pragma once
// The particle pool over effect files written for the test: one particle
// sprite and, for each effect number, one emitter: a short burst, except
// the smoke (it emits for ever) and the flame (it never emits).
#include "game/fx/Particles.h"

#include "fixtures/EffectBanks.h"
#include "render/Entity.h"

#include "render/SpriteTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fx_test {

// The effects the tests use by number; every other file holds a burst.
constexpr int BURST = EFFECT_COLLIDE; // emits for 0.2 s, its sparks live 0.3 s
constexpr int LASTING = EFFECT_SMOKE; // emits for ever
constexpr int SILENT = EFFECT_FLAME;  // never emits

inline fixtures::EFFECT_EMITTER Emitter(int number)
{
    fixtures::EFFECT_EMITTER e;
    e.lifetime = 0.3f;
    e.spawnInterval = 0.05f;
    e.activeTime = 0.2f;
    if (number == LASTING) e.activeTime = 0;
    if (number == SILENT) e.spawnInterval = 0;
    return e;
}

class PARTICLE_TEST : public sprite_test::SpriteTest {
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        std::filesystem::create_directories(root / "Game");
        std::vector<fixtures::SPRITE_IMAGE> images(1);
        images[0].image = fixtures::RGBA_IMAGE::Filled(1, 1, 0xFFFFFFFFu);
        Write("Game/SparkSO.spr", fixtures::SpriteBankFile(fixtures::PackSprites(images, 16)));
        for (int n = 0; n < PARTICLE_EFFECT_COUNT; ++n)
            Write(std::string("Game/") + PARTICLE_EFFECT_FILES[n],
                  fixtures::EffectFile({"Game\\", "SparkSO.spr", {Emitter(n)}}));
        manager.Load();
    }
    void TearDown() override
    {
        manager.Clear();
        FreeEntities();
        SpriteTest::TearDown();
    }

    PARTICLE_MANAGER manager;
};

} // namespace fx_test
