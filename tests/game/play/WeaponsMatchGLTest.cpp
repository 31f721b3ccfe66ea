// A two-player split-screen match over the generated data tree: player 1
// presses its fire key (a real key press through the X server) at player 2
// standing ahead: the hit is scored, shown on player 1's points panel and
// knocks a piece off player 2's shell; then every weapon is fired in turn
// and shows in player 1's (upper) half of the picture. With
// KESTRIX_SCREENSHOTS naming a folder, each weapon's frame is written there
// as "weapon-<type>.png".
#include "game/play/Game.h"
#include "game/player/Player.h"
#include "game/player/Stunts.h"
#include "game/player/Weapons.h"
#include "game/save/SaveData.h"
#include "render/VideoCard.h"
#include "ui/MenuController.h"
#include "PngFile.h"
#include "TestEnvironment.h"
#include "tests/game/DataTreeTest.h"
#include "tests/game/KeyPresses.h"
#include "tests/platform/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using game_test::FRAME;
using game_test::RunFrames;

constexpr int BATTLE_THEME = 9;
constexpr float TARGET_DISTANCE = 25.0f;
// Player 1's fire key on the keyboard.
const char* const FIRE_KEY = "Shift_R";

class WeaponsMatchGL : public game_test::DATA_TREE_TEST {
protected:
    WeaponsMatchGL() : DATA_TREE_TEST("weapons-match-gl") {}

    // One frame drawn and read back before it is presented.
    std::vector<uint32_t> Frame()
    {
        MenuController.Update(FRAME);
        return game_test::DrawnPicture();
    }
    // Player 1 at its start facing along rotation, player 2 ahead of it.
    void FaceOff()
    {
        PLAYER& shooter = *Game.players[0];
        PLAYER& target = *Game.players[1];
        VECTOR start = Game.currentLevel.startPositions[0], rotation = Game.currentLevel.startRotations[0];
        shooter.SetPosition(start, rotation);
        MATRIX heading = shooter.GetHeading();
        VECTOR ahead;
        heading.Transform(ahead, VECTOR(0, 0, TARGET_DISTANCE));
        ahead = ahead - VECTOR(heading.m[12], heading.m[13], heading.m[14]);
        target.SetPosition(start + ahead + VECTOR(0, 2, 0), rotation);
        target.health = 1.0f;
        target.shieldTimer = 0;
        shooter.score = 0;
    }

};

TEST_F(WeaponsMatchGL, PlayerOneHitsPlayerTwoAndEveryWeaponShows)
{
    if (game_test::ShellOutput("command -v xdotool").empty()) SKIP_OR_FAIL("no xdotool");
    const std::string window = game_test::OwnWindow();
    ASSERT_FALSE(window.empty()) << "no window of this process";
    ASSERT_TRUE(game.LoadMenus());
    SaveData.weapons = 1;
    Game.type = GAME_TYPE_MULTIPLAYER;
    Game.theme = BATTLE_THEME;
    Game.level = 0;
    Game.multiplayer = 1;
    Game.playerCount = 2;
    ASSERT_TRUE(game.LoadGame(false));
    ASSERT_TRUE(Game.weapons.Enabled());
    Game.SetState(GAME_STATE_PLAY_REQUESTED);
    RunFrames(10, [] { return false; });
    ASSERT_EQ(Game.state, GAME_STATE_PLAY);

    PLAYER& shooter = *Game.players[0];
    PLAYER& target = *Game.players[1];
    FaceOff();
    RunFrames(20, [] { return false; });
    // Rockets as a pickup hands them over, then the fire key.
    shooter.pendingWeapon = WEAPON_ROCKET;
    ASSERT_TRUE(RunFrames(10, [&] { return shooter.weapon == WEAPON_ROCKET; })) << "the rockets were never taken";
    ASSERT_EQ(shooter.ammunition, 5);
    {
        game_test::KEYS keys(window);
        keys.Set(FIRE_KEY, true);
        EXPECT_TRUE(RunFrames(30, [&] { return shooter.ammunition < 5; })) << "the fire key fired nothing";
        RunFrames(5, [] { return false; });
        keys.Set(FIRE_KEY, false);
    }
    EXPECT_EQ(shooter.ammunition, 4); // held down, the key fires once
    ASSERT_TRUE(RunFrames(90, [&] { return shooter.score > 0; })) << "the rocket never hit";
    EXPECT_EQ(shooter.score, 15);
    EXPECT_NEAR(target.health, 1.0f - 0.14f / 1.1111112f, 1e-3f);
    // The hard hit knocks one piece off player 2's shell.
    RunFrames(2, [] { return false; });
    int off = 0;
    for (int i = 0; i < target.pieces.pieces.count; ++i) off += !target.pieces.pieces[i]->attached;
    EXPECT_EQ(off, 1);
    ASSERT_EQ(shooter.stunts.stunts.size(), 1u) << "the hit's points panel";
    auto* panel = dynamic_cast<MULTIPLAYER*>(shooter.stunts.stunts[0]);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->amount, 15);

    // Each weapon changes the shooter's half of the picture.
    const char* shots = std::getenv("KESTRIX_SCREENSHOTS");
    int w = int(ScreenWidth), h = int(ScreenHeight);
    for (int type = WEAPON_TYPE_FIRST; type <= WEAPON_TYPE_LAST; ++type) {
        SCOPED_TRACE(type);
        Game.weapons.Clear();
        FaceOff();
        shooter.shieldTimer = shooter.weaponTimer[0] = 0;
        target.weaponTimer[2] = 0;
        RunFrames(30, [] { return false; });
        std::vector<uint32_t> before = Frame();
        if (type == WEAPON_SHIELD) {
            shooter.pendingWeapon = WEAPON_SHIELD;
            shooter.WeaponControls(false, false);
        } else if (type == WEAPON_BURST) {
            shooter.WeaponControls(true, false);
        } else {
            shooter.weapon = type;
            shooter.ammunition = 1;
            shooter.WeaponControls(false, true);
        }
        std::vector<uint32_t> after;
        for (int i = 0; i < 6; ++i) after = Frame();
        size_t changed = 0, half = 0;
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w; ++x, ++half) changed += before[size_t(y * w + x)] != after[size_t(y * w + x)];
        EXPECT_GT(changed, half / 200) << "weapon " << type << " drew nothing";
        if (type == WEAPON_BLIND) {
            // The other player's half turns orange.
            uint32_t p = after[size_t((3 * h / 4) * w + w / 2)];
            EXPECT_GT(int(p >> 16 & 0xFF), 200) << std::hex << p;
            EXPECT_LT(int(p & 0xFF), 60) << std::hex << p;
        }
        if (shots)
            test_png::WritePng(std::string(shots) + "/weapon-" + std::to_string(type) + ".png", after, w, h, 2);
    }
}

} // namespace
