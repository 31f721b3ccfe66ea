// Effect banks read from files written by the fixture writer.
#include "fixtures/EffectBanks.h"
#include "render/Entity.h"
#include "render/effects/EffectBank.h"
#include "render/effects/Emitter.h"
#include "render/sprites/SpriteBank.h"
#include "SpriteTestSupport.h"

#include <cstring>

namespace {

using fixtures::EFFECT_EMITTER;
using fixtures::EFFECT_FILE;

// Writes small effect files, loads them and checks the emitters made from them, the choice of
// sprite bank and the errors for damaged files. Load reads the file, CreateEmitters then turns its
// records into entities in the global EntityArray, and FreeData drops the file's bytes, which the
// emitters outlive. TearDown deletes the emitters before it releases the sprite bank they point
// to, and the base class cleans up last. Tests that need sprites of their own write that file
// first.
class EffectBankTest : public sprite_test::SpriteTest {
protected:
    void TearDown() override
    {
        bank.DeleteEmitters();
        bank.FreeData();
        sprites.Release();
        FreeEntities(); // the next test finds an empty table
        sprite_test::SpriteTest::TearDown();
    }

    // A sprite bank of two one-texel sprites, loaded and set up.
    void MakeSprites(const std::string& name)
    {
        std::vector<fixtures::SPRITE_IMAGE> images(2);
        for (auto& i : images) i.image = fixtures::RGBA_IMAGE::Filled(1, 1, 0xFFFFFFFFu);
        Write(name, fixtures::SpriteBankFile(fixtures::PackSprites(images, 16)));
    }

    // Emitters fill consecutive slots from firstEntity. This holds only between CreateEmitters and
    // DeleteEmitters, for i below emitterCount; the cast itself checks nothing.
    EMITTER* Emitter(int i) const { return static_cast<EMITTER*>(EntityArray[bank.firstEntity + i]); }

    EFFECT_BANK bank;
    SPRITE_BANK sprites;
};

// A record with nearly every field set, mostly to differing values, so that a field read from the
// wrong place is likely to show. The name is 19 characters long, more than an emitter keeps.
EFFECT_EMITTER Sparks()
{
    EFFECT_EMITTER e;
    e.name = "SparksWithALongName";
    e.spawnBox = {1, 2, 3};
    e.spawnInterval = 0.05f;
    e.drift = {0, 1, 0};
    e.acceleration = {0, -9.8f, 0};
    e.velocity = {4, 5, 6};
    e.activeTime = 2;
    e.mode = fixtures::pef::MODE_TRAILS;
    e.lifetime = 1.5f;
    e.size = 0.3f;
    e.trailSpacing = 2;
    e.trailSegments = 5;
    e.sizeFadeIn = 0.2f;
    e.sizeFadeOut = 0.3f;
    e.alphaFadeIn = 0.4f;
    e.alphaFadeOut = 0.5f;
    e.alpha = 0.75f;
    e.firstSprite = 1;
    e.spriteCount = 4;
    e.spriteMode = fixtures::pef::SPRITE_AT_RANDOM;
    e.spriteRate = 12;
    return e;
}

TEST_F(EffectBankTest, EveryRecordBecomesAnEmitterWithTheRecordsFieldsAndTheGivenSpriteBank)
{
    MakeSprites("Shared.spr");
    sprites.Load("Shared.spr");
    sprites.Init();
    // The file's own sprite bank does not exist: with a bank given it is not looked for.
    Write("Sparks.pef", fixtures::EffectFile({"Missing\\", "Nowhere.spr", {Sparks(), EFFECT_EMITTER{}}}));
    bank.Load("Sparks.pef");
    // Load alone creates no emitters; the count stays 0 until CreateEmitters.
    EXPECT_EQ(bank.emitterCount, 0);
    bank.CreateEmitters(&sprites);
    // Freed before the checks, so the names and fields read below cannot depend on the file's
    // bytes.
    bank.FreeData();
    ASSERT_EQ(bank.emitterCount, 2);
    EXPECT_FALSE(bank.ownsSpriteBank);
    EXPECT_EQ(bank.data, nullptr);

    const EMITTER* e = Emitter(0);
    EXPECT_EQ(e->type, ENTITY_EMITTER);
    EXPECT_STREQ(e->name, "SparksWithA"); // 11 characters kept
    EXPECT_EQ(e->spriteBank, &sprites);
    // Integers are cast to float so that one loop can compare everything. The values are small
    // enough to convert exactly, and a failure reports the row's index, counted from 0.
    struct { float got, want; } fields[] = {
        {e->spawnBox.x, 1}, {e->spawnBox.y, 2}, {e->spawnBox.z, 3}, {e->spawnInterval, 0.05f},
        {e->drift.y, 1}, {e->acceleration.y, -9.8f}, {e->velocity.x, 4}, {e->velocity.y, 5}, {e->velocity.z, 6},
        {e->activeTime, 2}, {e->lifetime, 1.5f}, {e->size, 0.3f}, {e->trailSpacing, 2}, {e->sizeFadeIn, 0.2f},
        {e->sizeFadeOut, 0.3f}, {e->alphaFadeIn, 0.4f}, {e->alphaFadeOut, 0.5f}, {e->alpha, 0.75f},
        {e->spriteRate, 12},
        // Not in the record: the defaults.
        {float(e->particleCount), 100}, {e->sizeRandomness, 0}, {e->velocityInheritance, 0},
        {float(e->material), -1}, {float(e->blendFlags), float(EMITTER_BLEND_ADDITIVE)},
    };
    for (size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(fields[i].got, fields[i].want) << "field " << i;
    EXPECT_EQ(e->mode, EMITTER_TRAILS);
    EXPECT_EQ(e->trailSegments, 5);
    EXPECT_EQ(e->firstSprite, 1);
    EXPECT_EQ(e->spriteCount, 4);
    EXPECT_EQ(e->spriteMode, SPRITE_AT_RANDOM);
    EXPECT_STREQ(Emitter(1)->name, "");

    // Kept aside because DeleteEmitters resets firstEntity to -1, and the emptied slots could not
    // be found afterwards.
    int first = bank.firstEntity;
    bank.DeleteEmitters();
    EXPECT_EQ(EntityArray[first], nullptr);
    EXPECT_EQ(EntityArray[first + 1], nullptr);
    EXPECT_EQ(bank.firstEntity, -1);
}

TEST_F(EffectBankTest, WithoutASpriteBankTheFilesOwnIsLoadedFromItsTwoPathPartsAndOwned)
{
    MakeSprites("Own.spr");
    // The two parts are joined with nothing between them: "O" and "wn.spr" give "Own.spr". A
    // separator, if wanted, has to be in the first part.
    Write("Own.pef", fixtures::EffectFile({"O", "wn.spr", {Sparks()}}));
    bank.Load("Own.pef");
    char path[EFFECT_PATH_LENGTH + 1];
    bank.SpriteBankPath(path);
    EXPECT_STREQ(path, "Own.spr");
    bank.CreateEmitters(nullptr);
    ASSERT_TRUE(bank.ownsSpriteBank);
    ASSERT_NE(bank.spriteBank, nullptr);
    // Two sprites, as MakeSprites wrote, show that the file's own bank was really loaded.
    EXPECT_EQ(bank.spriteBank->spriteCount, 2);
    EXPECT_EQ(Emitter(0)->spriteBank, bank.spriteBank);
}

TEST_F(EffectBankTest, AnEmptyFileCreatesNoEmitters)
{
    Write("Empty.pef", fixtures::EffectFile({"", "", {}}));
    bank.Load("Empty.pef");
    bank.CreateEmitters(&sprites);
    EXPECT_EQ(bank.emitterCount, 0);
    // With no records there is no first slot, so firstEntity is -1 and must not be used as an
    // index.
    EXPECT_EQ(bank.firstEntity, -1);
}

TEST_F(EffectBankTest, ASpriteBankPathIsCutAt255Characters)
{
    Write("Long.pef", fixtures::EffectFile({std::string(200, 'a'), std::string(200, 'b'), {}}));
    bank.Load("Long.pef");
    char path[EFFECT_PATH_LENGTH + 1];
    bank.SpriteBankPath(path);
    // All 200 characters of the first part fit, then 55 of the second: 200 + 55 = 255. The last
    // one kept, at index 254, is therefore a 'b'.
    EXPECT_EQ(std::strlen(path), 255u);
    EXPECT_EQ(path[254], 'b');
}

TEST_F(EffectBankTest, DamagedFilesEndInAFatalErrorNamingTheFile)
{
    auto good = fixtures::EffectFile({"a", "b", {Sparks()}});
    // Overwrites four bytes in a copy of the good file, so each case has a single fault and the
    // cases do not affect one another.
    auto patched = [&](size_t at, uint32_t value) {
        auto bytes = good;
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    namespace pef = fixtures::pef;
    // The count 0xFFFFFFFF is -1 when read as signed, and a count of 2 claims one record more than
    // the file has. The offset 0xFFFFFF00 is so near the 32-bit limit that adding a length to it
    // could wrap round to a small number. The path offset equals the file size, the first position
    // past the end.
    struct { const char* what; std::vector<uint8_t> bytes; const char* text; } cases[] = {
        {"short", std::vector<uint8_t>(good.begin(), good.begin() + 30), "File too short for its header"},
        {"negative count", patched(pef::EMITTER_COUNT, 0xFFFFFFFFu), "Invalid emitter count"},
        {"too many records", patched(pef::EMITTER_COUNT, 2), "Emitter records beyond the end of the file"},
        {"records far away", patched(pef::EMITTER_OFFSET, 0xFFFFFF00u), "Emitter records beyond the end of the file"},
        {"path", patched(pef::PATH_SECOND, uint32_t(good.size())), "Sprite bank path beyond the end of the file"},
        {"name", patched(pef::HEADER_SIZE + pef::RECORD_NAME, 0x7FFFFFFFu), "Emitter name beyond the end of the file"},
    };
    for (auto& c : cases) {
        Write("Bad.pef", c.bytes);
        // A new bank for each case, so nothing left by a failed Load reaches the next one.
        EFFECT_BANK damaged;
        EXPECT_EQ(Fatal([&] { damaged.Load("Bad.pef"); }), std::string("EFFECT_BANK::Load(Bad.pef) - ") + c.text + "\n")
            << c.what;
    }
}

} // namespace
