// Where the level select and the arcade draw their pieces, read back from
// the view's primitive lists: the level cells in one row between their
// arrows, the level's digit in the middle of its box, the theme's name on a
// dark strip, the difficulty readable beside the theme's picture and the
// record line.
#include "core/AppWindow.h"
#include "frontend/ArcadeMenu.h"
#include "frontend/ArcadeReward.h"
#include "frontend/CareerMap.h"
#include "frontend/CareerTheme.h"
#include "frontend/Credits.h"
#include "frontend/LevelSelect.h"
#include "frontend/ProfileSelect.h"
#include "frontend/SavedGameLoader.h"
#include "frontend/Tuning.h"
#include "frontend/TimeAttackMenu.h"
#include "game/play/SaveFlow.h"
#include "game/play/Game.h"
#include "game/save/SaveData.h"
#include "render/sprites/Font.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "render/sprites/Language.h"

#include "render/SpriteTestSupport.h"
#include "tests/game/SaveFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct BOX {
    float x0, y0, x1, y1;
    int layer;
    uint32_t colour; // the first vertex's
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
    float MiddleX() const { return (x0 + x1) / 2; }
    float MiddleY() const { return (y0 + y1) / 2; }
};

class MenuScreensDrawTest : public sprite_test::SpriteTest {
protected:
    static constexpr int FONTS[] = {FONT_15, FONT_15B, FONT_30, FONT_30B, FONT_60};

    void SetUp() override
    {
        SpriteTest::SetUp();
        std::string fontFile = Write("font.spr", fixtures::FontFile(sprite_test::BlockFont()));
        for (int f : FONTS) {
            MenuController.fonts[f].Load(fontFile.c_str());
            MenuController.fonts[f].Init(0);
        }
        // Small squares but for the level boxes, the theme pictures and the pips.
        std::vector<fixtures::SPRITE_IMAGE> images;
        for (int i = 0; i < 67; ++i) {
            int w = 4, h = 4;
            if (i == 10 || i == 11) w = 44, h = 40;
            if (i >= 13 && i <= 20) w = 200, h = 100;
            if (i == 31 || i == 32) w = h = 12;
            images.push_back({fixtures::RGBA_IMAGE::Filled(w, h, 0xFFFFFFFFu), 0, 0, 0, 0});
        }
        MenuController.menuSprites.Load(
            Write("menus.spr", fixtures::SpriteBankFile(fixtures::PackSprites(images, 512))).c_str());
        MenuController.menuSprites.Init();
        StringTable.Load(Write("texts.txf", fixtures::LanguageFile(std::vector<std::string>(480, "ab"))).c_str(), 0);
        StringTable.SetLanguage(0);
        SaveData.Reset();
        SaveData.currentProfile = nullptr;
        Game.type = Game.theme = Game.level = 0;
    }
    void TearDown() override
    {
        StringTable.Free();
        StringTable.SetLanguage(-1);
        MenuController.menuSprites.Release();
        for (int f : FONTS) MenuController.fonts[f].Release();
        SaveData.Reset();
        Game.Reset();
        SpriteTest::TearDown();
    }

    void Draw(MENU& screen)
    {
        view.primitives.Clear();
        screen.Draw();
    }
    std::vector<BOX> Boxes(int kind) const
    {
        std::vector<BOX> boxes;
        for (int layer = 0; layer < PRIM_LAYERS; ++layer)
            for (const PRIM* p = view.primitives.Head(layer, kind); p; p = p->next) {
                const bool textured = kind == PRIM_TEXTURED_2D;
                const size_t stride = textured ? sizeof(PRIM_VERTEX_TEX) : sizeof(PRIM_VERTEX);
                BOX b{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, layer, 0};
                for (int v = 0; v < p->vertexCount; ++v) {
                    const auto* at = reinterpret_cast<const PRIM_VERTEX*>(p->vertices + size_t(v) * stride);
                    b.x0 = std::min(b.x0, at->x), b.y0 = std::min(b.y0, at->y);
                    b.x1 = std::max(b.x1, at->x), b.y1 = std::max(b.y1, at->y);
                    if (v == 0) b.colour = at->colour;
                }
                boxes.push_back(b);
            }
        return boxes;
    }
    // Textured quads of about the size given (glyphs of the block font are
    // 10 high).
    std::vector<BOX> Quads(float width, float height) const
    {
        std::vector<BOX> out;
        for (const BOX& b : Boxes(PRIM_TEXTURED_2D))
            if (std::abs(b.Height() - height) <= 1.5f && (width < 0 || std::abs(b.Width() - width) <= 1.5f))
                out.push_back(b);
        return out;
    }
    std::vector<BOX> GlyphsIn(float x0, float y0, float x1, float y1) const
    {
        std::vector<BOX> out;
        for (const BOX& g : Quads(-1, 10))
            if (g.MiddleX() >= x0 && g.MiddleX() <= x1 && g.MiddleY() >= y0 && g.MiddleY() <= y1) out.push_back(g);
        return out;
    }
    // The untextured fill covering a rectangle, or a box of colour 0.
    BOX FillAt(float x0, float y0, float x1, float y1) const
    {
        for (const BOX& b : Boxes(PRIM_TRIANGLES_2D))
            if (std::abs(b.x0 - x0) <= 1 && std::abs(b.y0 - y0) <= 1 && std::abs(b.x1 - x1) <= 1 &&
                std::abs(b.y1 - y1) <= 1)
                return b;
        return BOX{0, 0, 0, 0, -1, 0};
    }
    // The digit printed in a 44 × 40 box whose corner is at (x, y) stands in
    // it, in the middle across (the block font's glyphs hang above the line
    // they are centred on, so down it need only be inside).
    void ExpectDigitInTheMiddleOf(float x, float y)
    {
        std::vector<BOX> digit = GlyphsIn(x, y, x + 44, y + 40);
        ASSERT_EQ(digit.size(), 1u) << "box at " << x << ", " << y;
        EXPECT_NEAR(digit[0].MiddleX(), x + 22, 3.0f);
    }
    // A strip under white text is dark.
    static bool Dark(const BOX& strip) { return strip.layer >= 0 && (strip.colour & 0xFFFFFF) == 0; }
};

TEST_F(MenuScreensDrawTest, LevelSelectCellsDigitsNameAndDifficulty)
{
    MENU_LEVEL_SELECT screen;
    screen.Activate();
    Draw(screen);

    // Six cells in one row between the arrows at x 32 and 360, level with
    // them (y 136), under the heading.
    std::vector<BOX> cells;
    for (const BOX& b : Quads(44, 40))
        if (b.x0 < 400) cells.push_back(b);
    ASSERT_EQ(cells.size(), 6u);
    for (const BOX& c : cells) {
        EXPECT_EQ(c.y0, cells[0].y0);
        EXPECT_TRUE(c.x0 > 32 && c.x1 < 360) << c.x0 << ".." << c.x1;
        EXPECT_TRUE(c.y0 < 136 && c.y1 > 136) << c.y0 << ".." << c.y1;
        ExpectDigitInTheMiddleOf(c.x0, c.y0);
    }
    ExpectDigitInTheMiddleOf(587, 136);

    EXPECT_TRUE(Dark(FillAt(153, 332, 353, 346))) << "the theme's name strip";

    // The difficulty caption in front of the theme's picture it lies on.
    std::vector<BOX> pictures = Quads(200, 100);
    auto box = std::find_if(pictures.begin(), pictures.end(), [](const BOX& b) { return b.x0 < 400; });
    ASSERT_NE(box, pictures.end());
    std::vector<BOX> caption = GlyphsIn(230, 255, 330, 280);
    ASSERT_FALSE(caption.empty());
    for (const BOX& g : caption) EXPECT_LT(g.layer, box->layer);
}

TEST_F(MenuScreensDrawTest, ArcadeDigitNameAndDifficultyClearOfTheRecordLine)
{
    MENU_ARCADE screen;
    Draw(screen);

    ExpectDigitInTheMiddleOf(587, 270);
    EXPECT_TRUE(Dark(FillAt(412, 178, 616, 199))) << "the theme's name strip";
    // The pips stand above their caption (343) and the record's line (360).
    std::vector<BOX> pips = Quads(12, 12);
    ASSERT_EQ(pips.size(), 6u);
    for (const BOX& p : pips) EXPECT_LE(p.y1, 343.0f) << "a pip at " << p.x0 << ", " << p.y0;
}

TEST_F(MenuScreensDrawTest, ACreditsTextThatAsksForMoreThanOneNumberIsShownAsItStands)
{
    // Text 227 takes the credits; a damaged table may ask for anything.
    const struct {
        const char* text;
        size_t glyphs; // of the line it makes, without spaces
    } cases[] = {
        {"%d cr", 4},       // "42 cr"
        {"%s%s%s%n", 8},    // as it stands
        {"%d %s", 4},       // as it stands
        {"%5d%%", 3},       // "   42%"
    };
    SaveData.profiles[0].credits = 42;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> texts(480, "ab");
        texts[227] = c.text;
        StringTable.Load(Write("texts.txf", fixtures::LanguageFile(texts)).c_str(), 0);
        MENU_TUNING tuning(false);
        tuning.Activate();
        MENU_PROFILE_SELECT profile(0);
        for (MENU* screen : {static_cast<MENU*>(&tuning), static_cast<MENU*>(&profile)}) {
            Draw(*screen);
            // The line's glyphs hang above its middle at y 446.
            EXPECT_EQ(GlyphsIn(300, 428, 640, 444).size(), c.glyphs);
        }
        tuning.Deactivate();
    }
}

// The texts printed in a box, by the print hook.
std::vector<std::string> PrintedIn;
BOX PrintedBox;
void RecordPrintedIn(const char* text, int, float x0, float y0, float x1, float y1)
{
    if ((x0 + x1) / 2 >= PrintedBox.x0 && (x0 + x1) / 2 <= PrintedBox.x1 && (y0 + y1) / 2 >= PrintedBox.y0 &&
        (y0 + y1) / 2 <= PrintedBox.y1)
        PrintedIn.push_back(text);
}

// The preview beside the picture names the theme, whatever level is chosen.
TEST_F(MenuScreensDrawTest, TimeAttackPreviewShowsTheThemesNumber)
{
    MENU_TIMEATTACK1 screen;
    screen.Activate();
    for (const auto& [theme, level, shown] : {std::tuple{2, 4, "3"}, {0, 5, "1"}, {7, 0, "8"}}) {
        screen.theme = theme;
        screen.level = level;
        PrintedIn.clear();
        PrintedBox = BOX{587, 136, 587 + 44, 136 + 40, 0, 0};
        FontPrintHook = RecordPrintedIn;
        Draw(screen);
        FontPrintHook = nullptr;
        EXPECT_EQ(PrintedIn, std::vector<std::string>{shown}) << "theme " << theme << ", level " << level;
    }
}

// The wheel's up and down arrows stand opaque while the screen fades in and
// fade with it only as it gives way to the results table.
TEST_F(MenuScreensDrawTest, TimeAttackWheelArrowsAreOpaqueButAsTheResultsOpen)
{
    MENU_TIMEATTACK1 screen;
    screen.Activate();
    MenuController.StartFade(FADE_IN); // the incoming screen's alpha is 0
    const float alpha = MenuController.GetFadeAlpha();
    ASSERT_EQ(alpha, 0.0f);
    // The selected row's bar starts at (427, 215); the arrows stand 12 to
    // its left, 10 above it and 27 below it.
    const VECTOR2 up = Layout(415, 205), down = Layout(415, 242);
    const auto arrowColour = [&](VECTOR2 at) {
        for (const BOX& b : Boxes(PRIM_TEXTURED_2D))
            if (b.layer == screen.upArrow.layer && b.x0 - 1 <= at.x && at.x <= b.x1 + 1 && b.y0 - 1 <= at.y &&
                at.y <= b.y1 + 1)
                return b.colour;
        return 0x12345678u; // none drawn there
    };
    for (const bool opening : {false, true}) {
        screen.openingResults = opening;
        Draw(screen);
        const uint32_t expected = opening ? FadedWhite(alpha).argb : OpaqueWhite().argb;
        EXPECT_EQ(arrowColour(up), expected) << "up, opening results " << opening;
        EXPECT_EQ(arrowColour(down), expected) << "down, opening results " << opening;
    }
    MenuController.StartFade(FADE_NONE);
}

} // namespace

namespace {

class CareerScreensDrawTest : public MenuScreensDrawTest {
protected:
    void SetUp() override
    {
        MenuScreensDrawTest::SetUp();
        std::filesystem::create_directories(root / "Menus");
        std::vector<fixtures::SPRITE_IMAGE> cloud = {{fixtures::RGBA_IMAGE::Filled(8, 8, 0xFFFFFFFFu), 0, 0, 0, 0}};
        Write("Menus/Cloud.spr", fixtures::SpriteBankFile(fixtures::PackSprites(cloud, 64)));
        std::filesystem::create_directories(root / "Game");
        const std::vector<fixtures::SPRITE_IMAGE> flare(3, cloud[0]);
        Write("Game/Flare1.spr", fixtures::SpriteBankFile(fixtures::PackSprites(flare, 64)));
        MenuController.memCard.Load(Write("card.spr", fixtures::SpriteBankFile(fixtures::PackSprites(cloud, 64))).c_str());
        MenuController.memCard.Init();
    }
    void TearDown() override
    {
        MenuController.memCard.Release();
        MenuScreensDrawTest::TearDown();
    }
    // A fill over the whole screen.
    bool Covered() const { return FillAt(0, 0, ScreenWidth, ScreenHeight).layer >= 0; }
};

} // namespace

TEST_F(CareerScreensDrawTest, TheSaveAndLoadScreensDimTheScreenAndShowTheirMessage)
{
    // A per-user folder to save into: without one the save screen has
    // nothing to do and ends at once.
    game_test::SAVE_FOLDER saves("save-screen-draw");
    MENU_SAVE save(SAVE_FLOW_GAME);
    save.Activate();
    Draw(save);
    EXPECT_TRUE(Covered()) << "the dimmed panel";
    EXPECT_FALSE(GlyphsIn(70, 100, 570, 350).empty()) << "the check's message";
    save.timer = 0.0f; // the check's message has had its time
    save.SetState(SAVE_FLOW_DONE);
    Draw(save);
    EXPECT_TRUE(Boxes(PRIM_TEXTURED_2D).empty() && Boxes(PRIM_TRIANGLES_2D).empty()) << "nothing once finished";

    MENU_LOAD load(true);
    load.state = LOAD_STATE_UNREADABLE;
    load.question = true;
    load.choice = LOAD_CHOICE_CONTINUE;
    Draw(load);
    EXPECT_FALSE(GlyphsIn(0, 405, 640, 435).empty()) << "going on without saving";
    EXPECT_FALSE(GlyphsIn(0, 445, 640, 475).empty()) << "deleting";
    EXPECT_TRUE(GlyphsIn(0, 365, 640, 395).empty()) << "a damaged save has no file named";
    std::snprintf(load.detail, sizeof load.detail, "/home/player/.local/share/harrowdel/kestrix/KESTRIX (%s)",
                  "Permission denied");
    Draw(load);
    EXPECT_FALSE(GlyphsIn(0, 365, 640, 395).empty()) << "the file that cannot be read and why";
}

TEST_F(CareerScreensDrawTest, TheRewardThemeAndCreditsScreensDrawTheirParts)
{
    MENU_CAREER_COMPLETE theme(3, -1);
    theme.Activate();
    theme.Update(false, 0.1f);
    Draw(theme);
    EXPECT_FALSE(GlyphsIn(0, 380, 640, 430).empty()) << "the theme's name and what happened";
    theme.Deactivate();

    for (bool all : {false, true}) {
        MENU_ARCADE_COMPLETE reward(5, all);
        reward.Activate();
        EXPECT_EQ(reward.ballModel, ARCADE_REWARD_FIXED_BALL);
        reward.Update(false, 0.1f);
        Draw(reward);
        EXPECT_FALSE(Boxes(PRIM_TEXTURED_2D).empty());
        reward.Deactivate();
    }

    MENU_CREDITS credits;
    credits.Activate();
    credits.y = 100.0f;
    credits.Update(false, 0.0f);
    Draw(credits);
    EXPECT_TRUE(Dark(FillAt(0, 0, 640, 94))) << "the header bar";
}

TEST_F(CareerScreensDrawTest, TheCareerMapDrawsBothModes)
{
    MENU_CAREER_LEVEL_SELECT map;
    EnableLighting = true;
    map.Activate();
    EXPECT_FALSE(EnableLighting) << "the map's own scene is drawn unlit";
    map.Update(false, 0.1f);
    Draw(map);
    EXPECT_TRUE(Dark(FillAt(430, 110, 630, 126))) << "the planet's name box";
    map.StartLevelChoice();
    map.revealProgress = 1.0f;
    map.revealState = REVEAL_READING;
    map.Update(false, 0.1f);
    Draw(map);
    EXPECT_FALSE(GlyphsIn(428, 136, 640, 280).empty()) << "the target times";
    EnableLighting = false; // turned off from the debug menu meanwhile
    map.Deactivate();
    EXPECT_TRUE(EnableLighting) << "lit again once the map's scene is gone";
}
