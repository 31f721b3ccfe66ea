// The message slots: the sweep's timing, and which text, picture, sound and
// place each event gives, as tables; a started message draws its three
// copies and a finished one nothing.
#include "tests/game/player/PlayerTestHost.h"
#include "game/player/HudMessage.h"
#include "game/save/SaveData.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "render/sprites/Language.h"

#include "render/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// The screen width the sweep is measured in: copies start at fractions of it and move one full
// width a second.
constexpr float W = 640;

// Copy i runs the same course 0.2 * i seconds late: it slides until its own time is 0.5, holds
// until 2, then grows by 4 a second while fading out over one second. The last copy is therefore
// done at 2 + 1 + 0.4 = 3.4, which the rows at 3.39 and 3.41 bracket.
TEST(HudMessageSweep, CopiesSlideInHoldThenSwellAndFadeUntilTheSlotFrees)
{
    render_test::SCREEN_SIZE screen(W, 480);
    struct CASE {
        float timer;
        int style;
        float offset[3]; // signed distance from the centre
        float scale[3];
        float alpha[3];
        bool active;
    };
    // Each echo a fifth of a second behind the one before, a third fainter.
    const float a1 = 2.0f / 3.0f, a2 = 1.0f / 3.0f;
    // For the row at 2.5 the copies' own times are 2.5, 2.3 and 2.1, so the scales are 1 + 4 * 0.5
    // = 3, 1 + 4 * 0.3 = 2.2 and 1 + 4 * 0.1 = 1.4, and the fades leave 0.5, 0.7 and 0.9 of each
    // copy's base alpha.
    const CASE cases[] = {
        {0.0f, HUD_MESSAGE_FROM_LEFT, {-0.5f * W, -0.7f * W, -0.9f * W}, {1, 1, 1}, {1, a1, a2}, true},
        {0.45f, HUD_MESSAGE_FROM_LEFT, {-0.05f * W, -0.25f * W, -0.45f * W}, {1, 1, 1}, {1, a1, a2}, true},
        {0.45f, HUD_MESSAGE_FROM_RIGHT, {0.05f * W, 0.25f * W, 0.45f * W}, {1, 1, 1}, {1, a1, a2}, true},
        {0.9f, HUD_MESSAGE_FROM_LEFT, {0, 0, 0}, {1, 1, 1}, {1, a1, a2}, true},
        {1.99f, HUD_MESSAGE_FROM_RIGHT, {0, 0, 0}, {1, 1, 1}, {1, a1, a2}, true},
        {2.5f, HUD_MESSAGE_FROM_LEFT, {0, 0, 0}, {3, 2.2f, 1.4f}, {0.5f, a1 * 0.7f, a2 * 0.9f}, true},
        {3.1f, HUD_MESSAGE_FROM_LEFT, {0, 0, 0}, {5.4f, 4.6f, 3.8f}, {0, a1 * 0.1f, a2 * 0.3f}, true},
        {3.39f, HUD_MESSAGE_FROM_LEFT, {0, 0, 0}, {6.56f, 5.76f, 4.96f}, {0, 0, a2 * 0.01f}, true},
        {3.41f, HUD_MESSAGE_FROM_LEFT, {0, 0, 0}, {6.64f, 5.84f, 5.04f}, {0, 0, 0}, false},
    };
    for (const CASE& c : cases) {
        HUD_MESSAGE m;
        m.Start("Gate", c.style, 100, COLOUR_ARGB(0xFFFFFFFFu), HUD_MESSAGE_NO_SPRITE);
        EXPECT_EQ(m.phase, HUD_MESSAGE_RUNNING);
        // A single update covers the whole time from the start, so the pose must follow from the
        // total time and not from the number of frames taken.
        m.Update(c.timer);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(m.position[i].x - W / 2, c.offset[i], 1e-3f) << c.timer << " copy " << i;
            EXPECT_FLOAT_EQ(m.position[i].y, 100);
            EXPECT_NEAR(m.scale[i], c.scale[i], 1e-4f) << c.timer << " copy " << i;
            EXPECT_NEAR(m.alpha[i], c.alpha[i], 1e-5f) << c.timer << " copy " << i;
        }
        // The slot stays active while the last echo is still showing, even when the leading copy
        // has long faded to 0.
        EXPECT_EQ(m.active != 0, c.active) << c.timer;
        EXPECT_EQ(m.phase, c.active ? HUD_MESSAGE_RUNNING : HUD_MESSAGE_FINISHED) << c.timer;
    }
}

TEST(HudMessageSweep, TextsLongerThanTheSlotAreCut)
{
    HUD_MESSAGE m;
    std::string longText(300, 'x');
    // One byte of the slot is kept for the terminator, so 300 characters come out as
    // HUD_MESSAGE_TEXT_BYTES - 1.
    m.Start(longText.c_str(), HUD_MESSAGE_FROM_LEFT, 100, COLOUR_ARGB(0xFFFFFFFFu), HUD_MESSAGE_NO_SPRITE);
    EXPECT_EQ(std::string(m.text), std::string(HUD_MESSAGE_TEXT_BYTES - 1, 'x'));
    // Restarting the same slot with no text must also wipe the long text left there by the
    // previous start.
    m.Start(nullptr, HUD_MESSAGE_FROM_LEFT, 100, COLOUR_ARGB(0xFFFFFFFFu), HUD_MESSAGE_NO_SPRITE);
    EXPECT_STREQ(m.text, "");
}

// The player's events over a language table whose text i reads "T<i>" and
// whose numbered texts show their number as "T<i>:<n>".
class PlayerMessageTest : public sprite_test::SpriteTest {
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        // Large enough for the highest index the events here read, 477. Since each text names its
        // own index, a wrong lookup shows in the failure output.
        std::vector<std::string> texts(480);
        for (int i = 0; i < 480; ++i) texts[size_t(i)] = "T" + std::to_string(i);
        for (int i : {282, 283, 296, 473, 474, 475, 477}) texts[size_t(i)] += ":%d";
        texts[284] = std::string(300, 's'); // longer than a slot
        // Expected back unchanged when the roll state is 2. Running it as a format with just a
        // number would be undefined behaviour, as %s and %n both need pointers.
        texts[476] = "%s%s%n";              // a text not made for a number
        StringTable.Load(Write("texts.txf", fixtures::LanguageFile(texts)).c_str(), 0);
        StringTable.SetLanguage(LanguageTableFor(LANGUAGE_ENGLISH).slot);
        player.host = &game;
        // Player 1 rather than 0, so that the drawing test can tell the player's own view from
        // another's.
        player.number = 1;
        std::snprintf(player.Profile()->name, sizeof player.Profile()->name, "ANNA");
    }
    void TearDown() override
    {
        // Undoes the table, the chosen language and the profile name before the sprite fixture
        // itself is torn down.
        StringTable.Free();
        StringTable.SetLanguage(-1);
        player.Profile()->name[0] = '\0';
        SpriteTest::TearDown();
    }
    player_test::FAKE_HOST game;
    PLAYER player;
};

// Calls SetMessage once per row and checks both what the event chooses (text, picture, sounds) and
// what the slot chooses (line, side, colour).
TEST_F(PlayerMessageTest, EachEventGivesItsTextPictureSoundAndPlace)
{
    struct CASE {
        int message, slot;
        int pins, roll;
        const char* text;
        int picture;
        std::vector<int> sounds;
    };
    // Rows repeat a message where the game's state changes the outcome. Message 33 reads T312 with
    // no pins, T473 with one and T474 with seven, with a different sound for none; message 34 goes
    // by the roll state instead. Rows with a picture expect the text to be filled in as well.
    const CASE cases[] = {
        {1, 0, 0, 0, "T283:0", -1, {}},
        {3, 3, 0, 0, "0 / 0", -1, {}},
        {4, 2, 0, 0, "T285", -1, {}},
        {8, 0, 0, 0, "T289", -1, {}},
        {12, 1, 0, 0, "T293", -1, {}},
        {15, 0, 0, 0, "T296:5", -1, {}},
        {16, 3, 0, 0, "ANNA", -1, {}},
        {17, 0, 0, 0, "T114 2", -1, {}},
        {18, 0, 0, 0, "T114 4", -1, {}},
        {19, 0, 0, 0, "T298", -1, {}},
        {30, 2, 0, 0, "T309", -1, {}},
        {31, 0, 0, 0, "T310", 63, {33}},
        {32, 0, 0, 0, "T311", 62, {31}},
        {33, 0, 0, 0, "T312", -1, {32}},
        {33, 0, 1, 0, "T473:1", -1, {34}},
        {33, 0, 7, 0, "T474:7", -1, {34}},
        {34, 0, 3, 0, "T475:1", -1, {}},
        {34, 0, 3, 1, "T475:2", -1, {41}},
        {34, 0, 3, 2, "%s%s%n", -1, {}},
        {35, 0, 0, 0, "T313", 61, {}},
        {36, 0, 0, 0, "T477:3", -1, {}},
        {37, 0, 0, 0, "T339", -1, {}},
    };
    // Distinct from zero so that the counting shows: bowler 3 is announced as 4 in the row for
    // message 18.
    game.bowler = 3;
    game.matchIndex = 2;
    for (const CASE& c : cases) {
        // Several rows share a slot, so it is emptied first; otherwise a message left from the row
        // before could pass for a started one. The sounds are cleared for the same reason, as the
        // host collects them.
        player.messages[c.slot] = HUD_MESSAGE();
        game.sounds.clear();
        game.pinsThisBall = c.pins;
        game.rollState = c.roll;
        player.SetMessage(c.message, c.slot);
        const HUD_MESSAGE& m = player.messages[c.slot];
        ASSERT_TRUE(m.active) << c.message;
        EXPECT_STREQ(m.text, c.text) << c.message;
        EXPECT_EQ(m.sprite, c.picture) << c.message;
        EXPECT_EQ(game.sounds, c.sounds) << c.message;
        EXPECT_EQ(m.message, c.message);
        // Slot 0 has the upper line and the other three share the lower one. Slot 3 alone comes in
        // from the right, and slot 1 alone is red.
        EXPECT_FLOAT_EQ(m.lineY, c.slot == 0 ? 100 : 170) << c.message;
        EXPECT_EQ(m.style, c.slot == 3 ? HUD_MESSAGE_FROM_RIGHT : HUD_MESSAGE_FROM_LEFT) << c.message;
        EXPECT_EQ(m.colour.argb, c.slot == 1 ? 0xFFFF0000u : 0xFFFFFFFFu) << c.message;
    }
}

TEST_F(PlayerMessageTest, SplitScreenLinesOtherLanguagesLongTextsAndSilentEvents)
{
    // Split screen moves the two lines from 100 and 170 to 180 and 230. Message 2 also reads the
    // 300-character text, so the cut is checked through the event path and not just through Start.
    game.multiplayer = true;
    player.SetMessage(2, 0);
    player.SetMessage(32, 1);
    EXPECT_FLOAT_EQ(player.messages[0].lineY, 180);
    EXPECT_FLOAT_EQ(player.messages[1].lineY, 230);
    EXPECT_EQ(std::string(player.messages[0].text), std::string(HUD_MESSAGE_TEXT_BYTES - 1, 's'));

    StringTable.Load("texts.txf", 1);
    // Message 35 has picture 61 in the English table above; here the same event must fall back to
    // its text alone.
    StringTable.SetLanguage(1); // not English: texts, never pictures
    player.SetMessage(35, 2);
    EXPECT_EQ(player.messages[2].sprite, HUD_MESSAGE_NO_SPRITE);
    EXPECT_STREQ(player.messages[2].text, "T313");

    // Slot 3 has not been used before this loop, so an active flag could only come from one of
    // these events. The -1 checks that a number outside the events is ignored too.
    for (int silent : {13, 14, 38, -1}) {
        player.SetMessage(silent, 3);
        EXPECT_FALSE(player.messages[3].active) << silent;
    }
}

TEST_F(PlayerMessageTest, AStartedMessageDrawsOverItsFaintEchoesInItsOwnViewOnly)
{
    std::string fontFile = Write("font.spr", fixtures::FontFile(sprite_test::BlockFont()));
    MenuController.fonts[FONT_60].Load(fontFile.c_str());
    MenuController.fonts[FONT_60].Init(0);
    player.SetMessage(8, 0);
    // At 1.0 the last echo has arrived (0.9) and no copy has begun to fade (2.0), so the alphas
    // are the plain 255, 170 and 85.
    player.messages[0].Update(1.0f);
    // The message is running at this point, so the empty result comes from the view number and not
    // from an idle slot.
    player.DrawHud(0); // another player's view
    EXPECT_TRUE(Filed(PRIM_TEXTURED_2D).empty());
    player.DrawHud(1);
    // All three texts on one layer, the echoes two and one thirds as strong.
    std::map<int, std::vector<uint32_t>> alphas;
    // The top byte of the colour is the alpha; the first vertex stands for its whole quad.
    for (const sprite_test::FILED& f : Filed(PRIM_TEXTURED_2D)) alphas[f.layer].push_back(f.vertices.at(0).colour >> 24);
    // Sorting leaves the drawing order within a layer out of the comparison, so only the strengths
    // and the number of letters count: four letters times three copies make twelve.
    for (auto& [layer, list] : alphas) std::sort(list.begin(), list.end());
    const std::map<int, std::vector<uint32_t>> expected = {
        {12, {85, 85, 85, 85, 170, 170, 170, 170, 255, 255, 255, 255}}}; // "T289", three copies
    EXPECT_EQ(alphas, expected);

    // Drops the quads of the earlier draw, which would otherwise still be found below.
    view.primitives.Clear();
    // Updates add up: 1.0 + 2.5 = 3.5, beyond the 3.4 at which the slot frees.
    player.messages[0].Update(2.5f); // past the last echo's fade
    player.DrawHud(1);
    EXPECT_TRUE(Filed(PRIM_TEXTURED_2D).empty());
    MenuController.fonts[FONT_60].Release();
}

// A picture's copies take a layer each, the leading copy the highest.
TEST_F(PlayerMessageTest, APicturesCopiesLieOnLayersNineEightAndSeven)
{
    std::vector<fixtures::SPRITE_IMAGE> images;
    // Message 31 shows picture 63, so the bank needs 64 images for that index to exist.
    for (int i = 0; i < 64; ++i) images.push_back({fixtures::RGBA_IMAGE::Filled(4, 4, 0xFFFFFFFFu), 0, 0, 0, 0});
    std::string bank = Write("menus.spr", fixtures::SpriteBankFile(fixtures::PackSprites(images)));
    MenuController.menuSprites.Load(bank.c_str());
    MenuController.menuSprites.Init();
    player.SetMessage(31, 0);
    ASSERT_EQ(player.messages[0].sprite, 63);
    // As with the text, 1.0 falls in the hold, where the three copies lie on top of each other at
    // full size and only the layer and alpha tell them apart.
    player.messages[0].Update(1.0f);
    player.DrawHud(1);
    std::map<int, uint32_t> alphaByLayer;
    for (const sprite_test::FILED& f : Filed(PRIM_TEXTURED_2D)) alphaByLayer[f.layer] = f.vertices.at(0).colour >> 24;
    EXPECT_EQ(alphaByLayer, (std::map<int, uint32_t>{{9, 255}, {8, 170}, {7, 85}}));
    MenuController.menuSprites.Release();
}

} // namespace
