// Every screen fitted to the 640 × 480 frame in every shipped language: the
// title, the main menu, the level select, the arcade ladder, the key
// mappings, profiles, name entry, customising, tuning, career map, options,
// bowling and records screens (with records in them), a level's results and
// a career level's medal and new-best pages, a level with its heads-up
// display, the pause menu and its quit question, the saved-game loader, the
// multiplayer and time-attack set-ups and results, the credits roll, the
// play messages at rest and at their widest over a level's and the ball
// game's read-outs and over the attract run's title, and four players'
// views of an arena in split screen, drawn by the game over the generated
// data tree.
// Texts (through the fonts' print hook), sprites (through the sprite banks'
// draw hook) and filled rectangles are recorded with their boxes and layers,
// placed where their view shows them in the frame, then:
// - every text, and every sprite and rectangle that does not reach across
//   the whole of its view, lies inside its view (the frame, or a quarter);
// - in the four views, every text that has a letter or digit stands tall
//   enough to be read;
// - no two texts overprint each other;
// - nothing is drawn in front of a text it touches;
// - a text on a backing (a bar, plate, strip, card or filled rectangle)
//   lies wholly on it, not across its edge, unless the backing is a band
//   behind the text's middle or another backing in front of it holds the
//   text;
// - a text over a picture (a theme's picture, an arrow, a pip, an emblem)
//   stands on a backing drawn in front of that picture;
// - a plate from a sprite bank keeps clear of its view's edges;
// - nothing but an arrow's own glow lies in front of the arrow or on its
//   layer.
// The screens that show a player's name show the widest name a player can
// type (the standings' names a gap before the counts beside them), and each
// set-up line is checked at every value it takes, its arrows clear of it,
// and at both ends with no arrow the way the end refuses.
#include "frontend/ArcadeMenu.h"
#include "frontend/BowlingMenu.h"
#include "frontend/CareerMap.h"
#include "frontend/Credits.h"
#include "frontend/Customise.h"
#include "frontend/KeyMappings.h"
#include "frontend/LevelSelect.h"
#include "frontend/MainMenu.h"
#include "frontend/MultiplayerMenu.h"
#include "frontend/NameEntry.h"
#include "frontend/Options.h"
#include "frontend/ProfileSelect.h"
#include "frontend/Records.h"
#include "frontend/SavedGameLoader.h"
#include "frontend/TimeAttackMenu.h"
#include "frontend/TitleScreen.h"
#include "frontend/Tuning.h"
#include "game/defs/HudMessages.h"
#include "game/play/Game.h"
#include "game/player/HudMessage.h"
#include "game/player/Player.h"
#include "game/rules/TimeAttack.h"
#include "game/save/ArcadeLadder.h"
#include "game/save/SaveData.h"
#include "render/sprites/Font.h"
#include "render/sprites/Language.h"
#include "render/VideoCard.h"
#include "ui/GameFont.h"
#include "render/View.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/UserInterface.h"
#include "TestEnvironment.h"
#include "tests/game/DataTreeTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using game_test::FRAME;

constexpr int SETTLE_FRAMES = 45;
constexpr float FRAME_WIDTH = 640.0f, FRAME_HEIGHT = 480.0f;
// A text's box runs from the top of its line to the bottom of its
// descenders and from its pen to its last advance: boxes of neighbouring
// lines may touch by a few pixels without their letters meeting.
constexpr float SLACK = 1.0f;
// A drop shadow is the same text printed again two pixels off.
constexpr float SHADOW_OFFSET = 3.0f;
// Rectangles fainter than this are fades and dims, not backings.
constexpr float BACKING_ALPHA = 0.25f;
// The least height, in pixels of the 640 × 480 frame, of a text's letters
// and digits that can be read in a split-screen view.
constexpr float LEGIBLE_HEIGHT = 5.0f;
// The least room between a column's text and the next one on its line, in
// pixels of the 640 × 480 frame: a space of the big font.
constexpr float COLUMN_GAP = 8.0f;
// How far a plate stays inside its view.
constexpr float PLATE_MARGIN = 2.0f;
// A record time with every digit shown, in the arcade's record table.
constexpr float RECORD_TIME = 83.45f;
constexpr int ARCADE_RECORDS = GAME_TYPE_ARCADE;
// The set-up screens' value: its row's middle, left of the wheel; and the
// arrows beside it.
constexpr float VALUE_ROW_Y = 298.0f, VALUE_ROW_END = 400.0f;
const std::string ARROW_SPRITE = "Menus\\Menus.spr sprite " + std::to_string(MENU_ARROW_SPRITE);
const std::string ARROW_GLOW_SPRITE = "Menus\\Menus.spr sprite " + std::to_string(MENU_ARROW_GLOW_SPRITE);

enum BOX_KIND { BOX_TEXT, BOX_PICTURE, BOX_BACKING };

struct BOX {
    BOX_KIND kind;
    std::string name;
    int layer;
    float x0, y0, x1, y1;
    RECTANGLE view; // the part of the frame the box's view draws on
};

// The sprites texts are printed on; every other sprite of these banks is a
// picture that texts keep off. Sprites of other banks (the menu
// backgrounds, the flares) are scenery behind everything.
struct BANK_BACKINGS {
    const char* bank;
    std::set<int> backings;
};
const BANK_BACKINGS Backings[] = {
    // title and winner band, footer strip, wheel bars, level boxes, band,
    // slider back, record plates, profile card, ladder cells, description
    // panel, backdrop, keys
    {"Menus\\Menus.spr", {2, 3, 5, 6, 10, 11, 22, 23, 29, 30, 34, 36, 37, 38, 52, 64, 65, 66}},
    // gauge frame, gate symbol, label plate, bands, pause bars, confirmation
    // band and pill, bowling sheet
    {"Game\\Overlays.spr", {5, 7, 8, 9, 10, 12, 13, 14, 15, 21}},
};

std::vector<BOX> Drawn;

// A box of the 2D layout placed where the current view shows it in the
// frame: through the view's 2D matrix onto its viewport. A full-screen
// view leaves it where it is.
BOX Placed(BOX_KIND kind, const std::string& name, int layer, float x0, float y0, float x1, float y1)
{
    BOX b{kind, name, layer, x0, y0, x1, y1, {}};
    b.view.Set(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
    const VIEW* view = CurrentView;
    if (!view) return b;
    const RECTANGLE& v = view->viewportRect;
    const float vx0 = std::max(v.x0, 0.0f), vx1 = std::min(v.x1, ScreenWidth);
    const float vy0 = std::max(v.y0, 0.0f), vy1 = std::min(v.y1, ScreenHeight);
    const float kx = view->matrix2D.m[0] * (vx1 - vx0) / ScreenWidth;
    const float ky = view->matrix2D.m[5] * (vy1 - vy0) / ScreenHeight;
    const float cx = (vx0 + vx1) / 2, cy = (vy0 + vy1) / 2;
    b.x0 = cx + (x0 - ScreenWidth / 2) * kx;
    b.x1 = cx + (x1 - ScreenWidth / 2) * kx;
    b.y0 = cy + (y0 - ScreenHeight / 2) * ky;
    b.y1 = cy + (y1 - ScreenHeight / 2) * ky;
    b.view.Set(vx0, vy0, vx1, vy1);
    return b;
}

void RecordText(const char* text, int layer, float x0, float y0, float x1, float y1)
{
    if (std::string(text).find_first_not_of(' ') == std::string::npos) return;
    const BOX placed = Placed(BOX_TEXT, "\"" + std::string(text) + "\"", layer, x0, y0, x1, y1);
    for (const BOX& b : Drawn)
        if (b.kind == BOX_TEXT && b.name == placed.name && std::fabs(b.x0 - placed.x0) <= SHADOW_OFFSET &&
            std::fabs(b.y0 - placed.y0) <= SHADOW_OFFSET)
            return;
    Drawn.push_back(placed);
}

void RecordSprite(const SPRITE_BANK& bank, int index, int layer, const COLOUR_ARGB& colour, float x0, float y0,
                  float x1, float y1)
{
    if (colour.Alpha() == 0 || dynamic_cast<const FONT*>(&bank)) return;
    for (const BANK_BACKINGS& b : Backings) {
        if (std::strcmp(bank.name, b.bank) != 0) continue;
        BOX_KIND kind = b.backings.count(index) ? BOX_BACKING : BOX_PICTURE;
        Drawn.push_back(Placed(kind, std::string(bank.name) + " sprite " + std::to_string(index), layer, x0, y0, x1, y1));
    }
}

void RecordRect(int layer, float x0, float y0, float x1, float y1, float alpha)
{
    if (alpha < BACKING_ALPHA) return;
    Drawn.push_back(Placed(BOX_BACKING, "rectangle", layer, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1),
                           std::max(y0, y1)));
}

struct SHIPPED_LANGUAGE {
    int number;
    const char* name;
};
const SHIPPED_LANGUAGE Languages[] = {{LANGUAGE_ENGLISH, "English"},
                                      {LANGUAGE_FRENCH, "French"},
                                      {LANGUAGE_GERMAN, "German"},
                                      {LANGUAGE_ITALIAN, "Italian"},
                                      {LANGUAGE_SPANISH, "Spanish"}};
// A language's name in a test's name: the tests of each language are told
// apart by it.
void PrintTo(const SHIPPED_LANGUAGE& language, std::ostream* out) { *out << language.name; }

std::string Describe(const BOX& b)
{
    char where[96];
    std::snprintf(where, sizeof where, " at (%.0f, %.0f)-(%.0f, %.0f) layer %d", double(b.x0), double(b.y0),
                  double(b.x1), double(b.y1), b.layer);
    return b.name + where;
}

bool Overlap(const BOX& a, const BOX& b)
{
    return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > SLACK && std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > SLACK;
}

bool Holds(const BOX& outer, const BOX& inner)
{
    return inner.x0 >= outer.x0 - SLACK && inner.y0 >= outer.y0 - SLACK && inner.x1 <= outer.x1 + SLACK &&
           inner.y1 <= outer.y1 + SLACK;
}

bool InsideView(const BOX& b)
{
    const RECTANGLE& v = b.view;
    return b.x0 >= v.x0 - SLACK && b.y0 >= v.y0 - SLACK && b.x1 <= v.x1 + SLACK && b.y1 <= v.y1 + SLACK;
}

// Reaching across the whole of its view one way: a band, a strip or a
// backdrop.
bool Across(const BOX& b)
{
    const RECTANGLE& v = b.view;
    return (b.x0 <= v.x0 + SLACK && b.x1 >= v.x1 - SLACK) || (b.y0 <= v.y0 + SLACK && b.y1 >= v.y1 - SLACK);
}

// One character of a strip of them: the name entry's letters run out to
// both sides of the screen.
bool StripCharacter(const BOX& b) { return b.kind == BOX_TEXT && b.name.size() == 3; }

bool HasLetterOrDigit(const std::string& name)
{
    return std::any_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Along one axis a text lies on a backing, or the backing is a band behind
// the text's middle (a big number over its read-out's box).
bool SitsOn(float textFrom, float textTo, float from, float to)
{
    return (textFrom >= from - SLACK && textTo <= to + SLACK) || (textFrom <= from + SLACK && textTo >= to - SLACK);
}

bool SitsOn(const BOX& text, const BOX& backing)
{
    return SitsOn(text.x0, text.x1, backing.x0, backing.x1) && SitsOn(text.y0, text.y1, backing.y0, backing.y1);
}

// A backing between the text and what it touches, holding the whole text:
// drawn in front of what it touches (on the same layer which of the two is
// drawn last is left to chance), and behind the text or on its layer.
bool Shielded(const std::vector<BOX>& boxes, const BOX& text, const BOX& touched)
{
    return std::any_of(boxes.begin(), boxes.end(), [&](const BOX& b) {
        return &b != &touched && b.kind == BOX_BACKING && b.layer < touched.layer && b.layer >= text.layer &&
               Holds(b, text);
    });
}

// A plate from a sprite bank (not a filled band, which may run flush with
// the frame) whose rounded edge meets the edge of its view looks cut off.
bool PlateAtViewEdge(const BOX& b)
{
    if (b.kind != BOX_BACKING || b.name == "rectangle" || Across(b)) return false;
    const RECTANGLE& v = b.view;
    return b.x0 < v.x0 + PLATE_MARGIN || b.x1 > v.x1 - PLATE_MARGIN || b.y0 < v.y0 + PLATE_MARGIN ||
           b.y1 > v.y1 - PLATE_MARGIN;
}

// What is wrong with the drawn boxes, one line each. With a strip across
// the view, its characters may leave the view at the sides. Texts shorter
// than minHeight are too small to read. Where texts roll under bars, a bar
// across the view in front of a text hides what passes under it.
std::vector<std::string> Faults(const std::vector<BOX>& boxes, bool stripAcross, float minHeight, bool rolling)
{
    std::vector<std::string> faults;
    for (const BOX& b : boxes) {
        if (b.kind == BOX_TEXT && HasLetterOrDigit(b.name) && b.y1 - b.y0 < minHeight)
            faults.push_back(Describe(b) + " is too small to read");
        if (PlateAtViewEdge(b)) faults.push_back(Describe(b) + " meets the edge of its view");
        if (InsideView(b) || (b.kind != BOX_TEXT && Across(b))) continue;
        const bool offTheSides = b.y0 >= b.view.y0 - SLACK && b.y1 <= b.view.y1 + SLACK;
        if (!(stripAcross && StripCharacter(b) && offTheSides)) faults.push_back(Describe(b) + " leaves its view");
    }
    // An arrow tells which way a value moves: nothing but its own glow lies
    // in front of it, nor on its layer, where which of the two ends on top
    // is left to chance.
    for (const BOX& arrow : boxes) {
        if (arrow.name != ARROW_SPRITE) continue;
        for (const BOX& b : boxes)
            if (&b != &arrow && b.kind != BOX_TEXT && b.name != ARROW_GLOW_SPRITE && b.layer <= arrow.layer &&
                Overlap(b, arrow))
                faults.push_back(Describe(b) + " hides " + Describe(arrow));
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        const BOX& text = boxes[i];
        if (text.kind != BOX_TEXT) continue;
        for (size_t j = 0; j < boxes.size(); ++j) {
            const BOX& other = boxes[j];
            if (j == i || !Overlap(text, other)) continue;
            if (other.kind == BOX_TEXT) {
                if (j > i) faults.push_back(Describe(text) + " overprints " + Describe(other));
            } else if (other.layer < text.layer && !Across(other)) {
                faults.push_back(Describe(other) + " covers " + Describe(text));
            } else if (rolling && other.layer < text.layer) {
                continue;
            } else if (other.kind == BOX_BACKING && !SitsOn(text, other) && !Shielded(boxes, text, other)) {
                faults.push_back(Describe(text) + " runs over the edge of " + Describe(other));
            } else if (other.kind == BOX_PICTURE && !Shielded(boxes, text, other)) {
                faults.push_back(Describe(text) + " is printed over " + Describe(other));
            }
        }
    }
    return faults;
}

class ScreenFitGL : public game_test::DATA_TREE_TEST {
protected:
    ScreenFitGL() : DATA_TREE_TEST("screen-fit-gl") {}
    void TearDown() override
    {
        FontPrintHook = nullptr;
        SpriteDrawHook = nullptr;
        RectDrawHook = nullptr;
        DATA_TREE_TEST::TearDown();
    }

    // The screen settled, then one frame with what it draws recorded and
    // checked. A strip that runs out to both screen edges lets its
    // characters leave the frame at the sides; texts shorter than minHeight
    // fail; on a rolling screen texts may pass under the bars across it.
    void Check(const std::string& screen, bool stripAcross = false, float minHeight = 0,
               int settleFrames = SETTLE_FRAMES, bool rolling = false)
    {
        game_test::RunFrames(settleFrames, [] { return false; });
        MenuController.Update(FRAME);
        Drawn.clear();
        FontPrintHook = RecordText;
        SpriteDrawHook = RecordSprite;
        RectDrawHook = RecordRect;
        MenuController.Draw();
        FontPrintHook = nullptr;
        SpriteDrawHook = nullptr;
        RectDrawHook = nullptr;
        EndFrame();
        SCOPED_TRACE(screen);
        if (std::getenv("KESTRIX_SCREEN_FIT_DUMP"))
            for (const BOX& b : Drawn) std::printf("%s: %s\n", screen.c_str(), Describe(b).c_str());
        EXPECT_TRUE(std::any_of(Drawn.begin(), Drawn.end(), [](const BOX& b) { return b.kind == BOX_TEXT; }))
            << "no text at all";
        for (const std::string& fault : Faults(Drawn, stripAcross, minHeight, rolling)) ADD_FAILURE() << fault;
    }

    // A wheel screen settled, then each of its items selected in turn (its
    // big label on the highlight bar and what the item shows).
    template <class SCREEN> void CheckEveryItem(const std::string& name, SCREEN* screen, const int32_t& count)
    {
        MenuController.Replace(screen, FADE_NONE);
        Check(name, false);
        EXPECT_GT(count, 1) << name;
        for (int item = 0; item < count; ++item) {
            screen->selection = item;
            Check(name + " item " + std::to_string(item), false, 0, 1);
        }
    }

    // A set-up line at each of its values (show puts the screen at the
    // value): the value is drawn, and every arrow drawn beside it keeps
    // clear of it.
    void CheckEveryValue(const std::string& line, int values, const std::function<void(int)>& show)
    {
        for (int value = 0; value < values; ++value) {
            show(value);
            const std::string name = line + " value " + std::to_string(value);
            Check(name, false, 0, 1);
            const BOX* shown = nullptr;
            for (const BOX& b : Drawn)
                if (b.kind == BOX_TEXT && b.y0 <= VALUE_ROW_Y && b.y1 >= VALUE_ROW_Y && b.x1 < VALUE_ROW_END) shown = &b;
            ASSERT_NE(shown, nullptr) << name << ": no value drawn";
            int arrows = 0;
            for (const BOX& b : Drawn) {
                if (b.name != ARROW_SPRITE || !(b.y0 <= VALUE_ROW_Y && b.y1 >= VALUE_ROW_Y)) continue;
                ++arrows;
                EXPECT_FALSE(Overlap(b, *shown)) << name << ": " << Describe(b) << " covers " << Describe(*shown);
            }
            EXPECT_GT(arrows, 0) << name << ": no arrow beside the value";
        }
    }

    // Each line of an arena mode's set-up that takes a value, at each value;
    // the minutes end at no limit. The settings are put back after.
    void CheckSetUpValues(const std::string& name, MENU_MULTIPLAYER1* setUp)
    {
        const int32_t minutes = Game.matchMinutes, goals = Game.goalsToWin, target = Game.targetScore;
        for (int line = 0; line < setUp->itemCount; ++line) {
            setUp->selection = line;
            const std::string at = name + " line " + std::to_string(line);
            switch (setUp->items[line]) {
            case MP_ITEM_BALL_ARENA:
            case MP_ITEM_BATTLE_ARENA:
                CheckEveryValue(at, ArenaCount(Game.type), [&](int value) { setUp->arena = value; });
                break;
            case MP_ITEM_MINUTES:
                CheckEveryValue(at, MATCH_MINUTES_MAX, [&](int value) { Game.matchMinutes = value + 1; });
                break;
            case MP_ITEM_GOALS:
                CheckEveryValue(at, GOALS_MAX, [&](int value) { Game.goalsToWin = value + 1; });
                break;
            case MP_ITEM_SCORE:
                CheckEveryValue(at, TARGET_SCORE_MAX, [&](int value) { Game.targetScore = value + 1; });
                break;
            default: break;
            }
            Game.matchMinutes = minutes;
            Game.goalsToWin = goals;
            Game.targetScore = target;
        }
    }
};

// The widest name a player can type: the widest of the name entry's
// characters, as many times as a name holds.
std::string WidestName()
{
    GAME_FONT& font = MenuController.fonts[FONT_30];
    CurrentFontSize = FontSizeClass(FONT_30);
    char widest = NAME_CHARACTERS[0];
    float widestWidth = 0.0f;
    for (int c = 0; c < NAME_CHARACTER_COUNT; ++c) {
        const char one[2] = {NAME_CHARACTERS[c], 0};
        VECTOR2 size;
        font.MeasureText(size, one);
        if (size.x > widestWidth) {
            widest = NAME_CHARACTERS[c];
            widestWidth = size.x;
        }
    }
    return std::string(size_t(PROFILE_NAME_LENGTH), widest);
}

void GiveEveryProfile(const std::string& name)
{
    for (PROFILE& profile : SaveData.profiles) std::snprintf(profile.name, sizeof profile.name, "%s", name.c_str());
}

// A planet's description is typed into a panel of a few lines; one that
// needs more scrolls its beginning away before the player has read it.
TEST_F(ScreenFitGL, EveryPlanetsDescriptionFitsItsPanelInEveryLanguage)
{
    constexpr int DESCRIPTION_TEXTS = 130, PLANETS = 8;
    ASSERT_TRUE(game.LoadMenus());
    GAME_FONT& font = MenuController.fonts[FONT_15];
    const auto measure = [&](const char* from, int length) {
        std::string part(from, size_t(length));
        CurrentFontSize = 0;
        VECTOR2 size;
        font.MeasureText(size, part.c_str());
        return size.x;
    };
    for (const auto& language : Languages) {
        LoadLanguage(language.number);
        for (int planet = 0; planet < PLANETS; ++planet) {
            TEXT_LINE lines[CAREER_MAX_LINES];
            const char* text = StringTable.GetString(DESCRIPTION_TEXTS + planet);
            EXPECT_LE(SplitLines(text, CAREER_LINE_WIDTH, measure, lines, CAREER_MAX_LINES), CAREER_VISIBLE_LINES)
                << language.name << ": " << text;
        }
    }
}

// The longest checks, a test for each language: the five run side by side.
class ScreenFitGLInEachLanguage : public ScreenFitGL, public ::testing::WithParamInterface<SHIPPED_LANGUAGE> {};

TEST_P(ScreenFitGLInEachLanguage, EveryScreenKeepsItsTextsApartAndInside)
{
    ASSERT_TRUE(game.LoadMenus());
    GiveEveryProfile(WidestName());
    SCOPED_TRACE(GetParam().name);
    LoadLanguage(GetParam().number);
    MenuController.Push(new MENU_START(), FADE_NONE);
    Check("title");
    MenuController.Replace(new MENU_MAIN(), FADE_NONE);
    Check("main menu");
    MenuController.Replace(new MENU_LEVEL_SELECT(), FADE_NONE);
    Check("level select");
    // The record boxes with a record in them: the arcade's best under the
    // cursor and a full table for the records screen.
    const ARCADE_ENTRY& entry = ArcadeLadder[0][0];
    SaveData.InsertRecord(SaveData.GetCurrentProfile(), RECORD_TIME, ARCADE_RECORDS, entry.theme, entry.level);
    for (int place = 0; place < RECORD_PLACES; ++place)
        SaveData.InsertRecord(SaveData.GetCurrentProfile(), RECORD_TIME + float(place), GAME_TYPE_LEVEL_SELECT, 0, 0);
    MenuController.Replace(new MENU_ARCADE(), FADE_NONE);
    Check("arcade");
    MenuController.Replace(new MENU_KEYMAPPINGS(), FADE_NONE);
    Check("key mappings");
    MenuController.Replace(new MENU_PROFILE_SELECT(0), FADE_NONE);
    Check("profiles");
    MenuController.Replace(new MENU_NAME_ENTRY(0, false), FADE_NONE);
    Check("name entry", true);
    MenuController.Replace(new MENU_CUSTOMISE(0), FADE_NONE);
    Check("customise");
    MenuController.Replace(new MENU_TUNING(false), FADE_NONE);
    Check("tuning");
    // Through black, as the main menu opens it.
    MenuController.Replace(new MENU_CAREER_LEVEL_SELECT(), FADE_BLACK);
    game_test::RunFrames(SETTLE_FRAMES, [] { return !MenuController.Outgoing(); });
    Check("career map");
    CheckEveryItem("options", new MENU_OPTIONS(), OptionsItems.count);
    auto* bowling = new MENU_XORB_BOWLING();
    CheckEveryItem("bowling", bowling, bowling->itemCount);
    auto* tournament = new MENU_BOWLING_TOURNAMENT(2);
    CheckEveryItem("bowling tournament", tournament, tournament->itemCount);
    MenuController.Replace(new MENU_VIEW_RECORDS(GAME_TYPE_LEVEL_SELECT, 0, 0), FADE_NONE);
    Check("records");
    Game.type = GAME_TYPE_LEVEL_SELECT;
    Game.theme = 0;
    Game.level = 0;
    ASSERT_TRUE(game.LoadGame(true));
    Game.matchResults.Open(MATCH_RESULTS_LEVEL);
    Game.SetState(GAME_STATE_RESULTS);
    Check("level results");
    Game.matchResults.Close();
    // A career level's own pages: the medal and its credits, then the new
    // best time, each under the theme's name.
    Game.type = GAME_TYPE_CAREER;
    Game.levelResults.Open();
    Check("career results");
    // Every theme's name, descenders and all, above the heading.
    for (int theme = 1; theme <= LAST_THEME; ++theme) {
        Game.theme = theme;
        Check("career results, theme " + std::to_string(theme), false, 0, 1);
    }
    Game.theme = 0;
    Game.levelResults.Reset();
    Game.recordResults.Open();
    Check("new best time");
    Game.recordResults.Reset();
    Game.type = GAME_TYPE_LEVEL_SELECT;
    Game.SetState(GAME_STATE_PLAY_REQUESTED);
    Check("heads-up display");
    Game.pauseMenu.Open();
    Check("pause menu");
    Game.pauseMenu.quitConfirm = 1;
    Check("quit question");
}

// The choice of multiplayer mode with the players' names, the set-up
// screens of the multiplayer modes, their tournaments and the bowling
// tournament (each line at each of its values) and of time attack (each
// row, and the results table with every place taken), the saved-game loader
// and the credits roll as its lines pass the prompt.
TEST_P(ScreenFitGLInEachLanguage, SetUpLoaderAndCreditsScreensKeepTheirTextsApartAndInside)
{
    ASSERT_TRUE(game.LoadMenus());
    GiveEveryProfile(WidestName());
    TIME_ATTACK_RESULT* ranked = TimeAttack.Entry(0, 0);
    ASSERT_NE(ranked, nullptr);
    for (int place = 0; place < TIME_ATTACK_RUNNERS; ++place) {
        ranked->players[place] = place;
        ranked->times[place] = RECORD_TIME + float(place);
    }
    SCOPED_TRACE(GetParam().name);
    LoadLanguage(GetParam().number);
    MenuController.Push(new MENU_LOAD(true), FADE_NONE);
    Check("saved-game loader", false, 0, 1);
    // A save that cannot be read: the question, with the file and the
    // reason under the message at a long path's length.
    auto* unreadable = new MENU_LOAD(true);
    MenuController.Replace(unreadable, FADE_NONE);
    game_test::RunFrames(1, [] { return false; }); // activated, still looking
    unreadable->timer = 0.0f;
    unreadable->queued = false;
    unreadable->SetState(LOAD_STATE_UNREADABLE);
    std::snprintf(unreadable->detail, sizeof unreadable->detail,
                  "/home/a-player-with-a-long-name/.local/share/harrowdel/kestrix/KESTRIX (%s)",
                  "Too many levels of symbolic links");
    Check("saved-game loader, a save that cannot be read", false, 0, 1);
    auto* modes = new MENU_MULTIPLAYER();
    CheckEveryItem("multiplayer", modes, modes->itemCount);
    for (int type : {GAME_TYPE_BALL_GAME, GAME_TYPE_MULTIPLAYER}) {
        const std::string mode = type == GAME_TYPE_BALL_GAME ? "ball game" : "battle";
        Game.type = type;
        Game.scoreMode = 0;
        auto* setUp = new MENU_MULTIPLAYER1();
        CheckEveryItem(mode + " set-up", setUp, setUp->itemCount);
        CheckSetUpValues(mode + " set-up", setUp);
        auto* tournament = new MENU_MULTIPLAYER_TOURNAMENT();
        CheckEveryItem(mode + " tournament", tournament, tournament->itemCount);
        tournament->selection = 0;
        CheckEveryValue(mode + " tournament matches", TOURNAMENT_LENGTHS,
                        [&](int value) { tournament->lengthChoice = value; });
        tournament->selection = 1;
        CheckEveryValue(mode + " tournament arenas", ArenaCount(type) + 2,
                        [&](int value) { tournament->arenaChoice = value; });
    }
    // Without a time limit the battle's set-up adds its target row.
    Game.matchMinutes = NO_MATCH_LIMIT;
    auto* noLimit = new MENU_MULTIPLAYER1();
    EXPECT_EQ(noLimit->items[noLimit->itemCount - 1], MP_ITEM_SCORE);
    CheckEveryItem("battle set-up without a time limit", noLimit, noLimit->itemCount);
    CheckSetUpValues("battle set-up without a time limit", noLimit);
    Game.matchMinutes = 3;
    // The bowling tournament's matches, and its lanes beyond the
    // pictured ones: at random and in order.
    auto* bowling = new MENU_BOWLING_TOURNAMENT(2);
    CheckEveryItem("bowling tournament", bowling, bowling->itemCount);
    for (int line = 0; line < bowling->itemCount; ++line) {
        bowling->selection = line;
        if (bowling->items[line] == TOURNAMENT_ITEM_MATCHES)
            CheckEveryValue("bowling tournament matches", TOURNAMENT_LENGTHS,
                            [&](int value) { bowling->lengthChoice = value; });
        if (bowling->items[line] == TOURNAMENT_ITEM_LANE)
            CheckEveryValue("bowling tournament lanes", 2,
                            [&](int value) { bowling->laneChoice = BowlingLaneCount + value; });
    }
    Game.type = GAME_TYPE_TIME_ATTACK;
    auto* timeAttack = new MENU_TIMEATTACK1();
    MenuController.Replace(timeAttack, FADE_NONE);
    Check("time attack");
    for (int row = 0; row < TIME_ATTACK_ROWS; ++row) {
        timeAttack->row = row;
        Check("time attack row " + std::to_string(row), false, 0, 1);
    }
    MenuController.Replace(new MENU_TIMEATTACK2(), FADE_NONE);
    Check("time-attack results");
    // A line across the prompt, and one passing under the top of the
    // prompt's bar.
    auto* credits = new MENU_CREDITS();
    MenuController.Replace(credits, FADE_NONE);
    game_test::RunFrames(SETTLE_FRAMES, [] { return false; });
    for (float y : {452.0f, 428.0f}) {
        credits->y = y;
        Check("credits with a line at " + std::to_string(int(y)), false, 0, 0, true);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, ScreenFitGLInEachLanguage, ::testing::ValuesIn(Languages));

// A screen put on top and settled, with its line showing item selected.
template <class SCREEN> SCREEN* Opened(SCREEN* screen)
{
    MenuController.Replace(screen, FADE_NONE);
    game_test::RunFrames(SETTLE_FRAMES, [] { return false; });
    return screen;
}

template <class SCREEN> SCREEN* OpenedAt(SCREEN* screen, int32_t item)
{
    Opened(screen);
    for (int line = 0; line < screen->itemCount; ++line)
        if (screen->items[line] == item) screen->selection = line;
    return screen;
}

// The arrows beside a set-up line's value (the wheel's own are right of it).
std::vector<BOX> ValueArrows()
{
    std::vector<BOX> arrows;
    for (const BOX& b : Drawn)
        if (b.name == ARROW_SPRITE && b.x1 < VALUE_ROW_END) arrows.push_back(b);
    return arrows;
}

// Each set-up line that takes a value at its lowest value and its highest,
// where left and right are refused: a single arrow shows at each end, the
// one at the lowest right of the one at the highest.
TEST_F(ScreenFitGL, NoSetUpLineShowsAnArrowTheWayItRefuses)
{
    ASSERT_TRUE(game.LoadMenus());
    LoadLanguage(LANGUAGE_ENGLISH);
    MenuController.Push(new MENU_START(), FADE_NONE);
    OfferBowlingLanes();
    using SHOW = std::function<void(int)>;
    // A mode's set-up; a battle without a time limit shows its target line.
    const auto setUp = [](int type, int minutes, int32_t item) {
        Game.type = type;
        Game.scoreMode = 0;
        Game.matchMinutes = minutes;
        return OpenedAt(new MENU_MULTIPLAYER1(), item);
    };
    const auto tournament = [](int type, int32_t item) {
        Game.type = type;
        return OpenedAt(new MENU_MULTIPLAYER_TOURNAMENT(), item);
    };
    const auto timeAttack = [](int row) {
        Game.type = GAME_TYPE_TIME_ATTACK;
        auto* screen = Opened(new MENU_TIMEATTACK1());
        screen->row = row;
        return screen;
    };
    const struct {
        const char* name;
        std::function<SHOW()> open; // the screen on top at the line
        int low, high;
    } lines[] = {
        {"bowling players",
         [] {
             auto* s = OpenedAt(new MENU_XORB_BOWLING(), BOWLING_ITEM_BOWLERS);
             return SHOW([s](int v) { s->players = v; });
         },
         1, BOWLING_PLAYERS},
        {"bowling lane",
         [] {
             auto* s = OpenedAt(new MENU_XORB_BOWLING(), BOWLING_ITEM_LANE);
             return SHOW([s](int v) { s->laneIndex = v; });
         },
         0, BowlingLaneCount - 1},
        {"bowling tournament matches",
         [] {
             auto* s = OpenedAt(new MENU_BOWLING_TOURNAMENT(2), TOURNAMENT_ITEM_MATCHES);
             return SHOW([s](int v) { s->lengthChoice = v; });
         },
         0, TOURNAMENT_LENGTHS - 1},
        {"bowling tournament lane",
         [] {
             auto* s = OpenedAt(new MENU_BOWLING_TOURNAMENT(2), TOURNAMENT_ITEM_LANE);
             return SHOW([s](int v) { s->laneChoice = v; });
         },
         0, BowlingLaneCount + 1},
        {"ball game arena",
         [&] {
             auto* s = setUp(GAME_TYPE_BALL_GAME, 3, MP_ITEM_BALL_ARENA);
             return SHOW([s](int v) { s->arena = v; });
         },
         0, BALL_GAME_ARENAS - 1},
        {"ball game minutes",
         [&] {
             setUp(GAME_TYPE_BALL_GAME, 3, MP_ITEM_MINUTES);
             return SHOW([](int v) { Game.matchMinutes = v; });
         },
         1, MATCH_MINUTES_MAX},
        {"ball game goals",
         [&] {
             setUp(GAME_TYPE_BALL_GAME, 3, MP_ITEM_GOALS);
             return SHOW([](int v) { Game.goalsToWin = v; });
         },
         1, GOALS_MAX},
        {"battle arena",
         [&] {
             auto* s = setUp(GAME_TYPE_MULTIPLAYER, 3, MP_ITEM_BATTLE_ARENA);
             return SHOW([s](int v) { s->arena = v; });
         },
         0, BATTLE_ARENAS - 1},
        {"battle target",
         [&] {
             setUp(GAME_TYPE_MULTIPLAYER, NO_MATCH_LIMIT, MP_ITEM_SCORE);
             return SHOW([](int v) { Game.targetScore = v; });
         },
         1, TARGET_SCORE_MAX},
        {"ball game tournament matches",
         [&] {
             auto* s = tournament(GAME_TYPE_BALL_GAME, MP_ITEM_LENGTH);
             return SHOW([s](int v) { s->lengthChoice = v; });
         },
         0, TOURNAMENT_LENGTHS - 1},
        {"battle tournament arenas",
         [&] {
             auto* s = tournament(GAME_TYPE_MULTIPLAYER, MP_ITEM_TOURNAMENT_ARENA);
             return SHOW([s](int v) { s->arenaChoice = v; });
         },
         0, BATTLE_ARENAS + 1},
        {"time attack runners",
         [&] {
             auto* s = timeAttack(TA_ROW_RUNNERS);
             return SHOW([s](int v) { s->players = v; });
         },
         TIME_ATTACK_MIN_RUNNERS, TIME_ATTACK_RUNNERS},
        {"time attack theme",
         [&] {
             auto* s = timeAttack(TA_ROW_THEME);
             return SHOW([s](int v) { s->theme = v; });
         },
         0, TIME_ATTACK_THEMES - 1},
        {"time attack level",
         [&] {
             auto* s = timeAttack(TA_ROW_LEVEL);
             return SHOW([s](int v) { s->level = v; });
         },
         0, TIME_ATTACK_LEVELS - 1},
    };
    const int32_t minutes = Game.matchMinutes, goals = Game.goalsToWin, target = Game.targetScore;
    for (const auto& line : lines) {
        SCOPED_TRACE(line.name);
        const SHOW show = line.open();
        std::vector<float> arrowX;
        for (int value : {line.low, line.high}) {
            show(value);
            Check(std::string(line.name) + " at " + std::to_string(value), false, 0, 1);
            const std::vector<BOX> arrows = ValueArrows();
            EXPECT_EQ(arrows.size(), 1u) << "at " << value << ", one end of " << line.low << ".." << line.high;
            if (arrows.size() == 1) arrowX.push_back(arrows[0].x0 + arrows[0].x1);
        }
        if (arrowX.size() == 2) {
            EXPECT_GT(arrowX[0], arrowX[1]) << "the arrows point the ways the ends refuse";
        }
        Game.matchMinutes = minutes;
        Game.goalsToWin = goals;
        Game.targetScore = target;
    }
}

// The first player's top message at a point of its sweep: its clock put one
// frame before it, for the frame Check draws.
void ShowMessage(int message, float at)
{
    PLAYER* player = Game.players[0];
    HUD_MESSAGE& slot = player->messages[MESSAGE_SLOT_TOP];
    slot.active = 0;
    player->SetMessage(message, MESSAGE_SLOT_TOP);
    slot.timer = at - FRAME;
    slot.Update(0.0f);
}

constexpr int ATTRACT_TITLE_TEXT = 478, GATE_TEXT = 289, WINNER_TEXT = 103;
// Room between the attract run's title and the message below it.
constexpr float TITLE_GAP = 6.0f;

const BOX* DrawnText(const char* text)
{
    const std::string name = "\"" + std::string(text) + "\"";
    for (const BOX& b : Drawn)
        if (b.kind == BOX_TEXT && b.name == name) return &b;
    return nullptr;
}

// The moments of a message's sweep: at rest in the middle, and the last
// frame its leading copy shows as it swells and fades.
const struct {
    const char* name;
    float at;
} MessageMoments[] = {{"at rest", 1.0f}, {"at its widest", HUD_MESSAGE_HOLD_UNTIL + 1.0f - FRAME}};

// The messages that sweep over a level's read-out, the attract run's title
// over the first gate's message and the ball game's goal banner over the
// two players' read-outs.
TEST_F(ScreenFitGL, PlayMessagesInEveryLanguageKeepClearOfTheReadOutAndInside)
{
    ASSERT_TRUE(game.LoadMenus());
    Game.type = GAME_TYPE_LEVEL_SELECT;
    Game.theme = 0;
    Game.level = 0;
    ASSERT_TRUE(game.LoadGame(false));
    Game.SetState(GAME_STATE_PLAY_REQUESTED);
    game_test::RunFrames(SETTLE_FRAMES, [] { return false; });
    for (const auto& language : Languages) {
        SCOPED_TRACE(language.name);
        LoadLanguage(language.number);
        for (const auto& moment : MessageMoments) {
            ShowMessage(MESSAGE_OUT_OF_BOUNDS, moment.at);
            Check(std::string("out of bounds ") + moment.name, false, 0, 0);
        }
        Game.attract = 1;
        Game.SetState(GAME_STATE_ATTRACT);
        ShowMessage(MESSAGE_GATE, MessageMoments[0].at);
        Check("attract run with a gate's message", false, 0, 0);
        const BOX* title = DrawnText(StringTable.GetString(ATTRACT_TITLE_TEXT));
        const BOX* gate = DrawnText(StringTable.GetString(GATE_TEXT));
        ASSERT_TRUE(title && gate);
        EXPECT_GE(gate->y0 - title->y1, TITLE_GAP) << "the attract title touches the gate's message";
        Game.attract = 0;
        Game.SetState(GAME_STATE_PLAY);
    }
    Game.players[0]->messages[MESSAGE_SLOT_TOP].active = 0;
    Game.type = GAME_TYPE_BALL_GAME;
    Game.multiplayer = 1;
    Game.playerCount = 2;
    Game.theme = 8;
    Game.level = 0;
    ASSERT_TRUE(game.LoadGame(true));
    Game.SetState(GAME_STATE_PLAY_REQUESTED);
    game_test::RunFrames(SETTLE_FRAMES, [] { return false; });
    for (const auto& language : Languages) {
        SCOPED_TRACE(language.name);
        LoadLanguage(language.number);
        for (const auto& moment : MessageMoments) {
            ShowMessage(MESSAGE_GOAL, moment.at);
            Check(std::string("ball game goal ") + moment.name, false, 0, 0);
        }
    }
}

// Four players' views of an arena, each with its read-out laid out over the
// whole screen and drawn into its quarter: playing to the time limit (the
// clock and the points), to a time limit of none (the kills towards the
// target and the points) and to a target score.
TEST_F(ScreenFitGL, FourViewsKeepEachReadOutInsideItsQuarterAndLegible)
{
    ASSERT_TRUE(game.LoadMenus());
    ASSERT_TRUE(game.LoadFourViewArena());
    const struct {
        const char* name;
        int scoreMode, minutes;
    } modes[] = {{"four views, to the time limit", 0, 3},
                 {"four views, without a time limit", 0, NO_MATCH_LIMIT},
                 {"four views, to a score", 1, 3}};
    int settle = SETTLE_FRAMES;
    for (const auto& language : Languages) {
        SCOPED_TRACE(language.name);
        LoadLanguage(language.number);
        for (const auto& mode : modes) {
            Game.scoreMode = mode.scoreMode;
            Game.matchMinutes = mode.minutes;
            Check(mode.name, false, LEGIBLE_HEIGHT, settle);
            settle = 1;
        }
    }
}

// The end of a battle: the winner's banner across the four views, for a
// player with a ten-letter name and one with a two-letter name.
TEST_F(ScreenFitGL, TheWinnersBannerWithALongNameStaysInsideInEveryLanguage)
{
    ASSERT_TRUE(game.LoadMenus());
    ASSERT_TRUE(game.LoadFourViewArena());
    game_test::RunFrames(SETTLE_FRAMES, [] { return false; });
    Game.matchResults.Open(MATCH_RESULTS_FINAL);
    Game.SetState(GAME_STATE_RESULTS);
    for (const auto& language : Languages) {
        SCOPED_TRACE(language.name);
        LoadLanguage(language.number);
        for (const char* name : {"Maximilian", "Jo"}) {
            std::snprintf(Game.players[0]->Profile()->name, RECORD_NAME_BYTES, "%s", name);
            Game.matchResults.winner = 0;
            Check(std::string("winner's banner for ") + name, false, 0, 1);
            char line[128];
            std::snprintf(line, sizeof line, "%s - %s", StringTable.GetString(WINNER_TEXT), name);
            EXPECT_NE(DrawnText(line), nullptr) << "no winner's line";
        }
    }
}

// A tournament's standings between two matches, every player with the
// widest name and two-digit wins: each name ends a gap before the counts on
// its line.
TEST_F(ScreenFitGL, TheStandingsKeepTheWidestNameClearOfTheWinsInEveryLanguage)
{
    ASSERT_TRUE(game.LoadMenus());
    const std::string name = WidestName();
    GiveEveryProfile(name);
    ASSERT_TRUE(game.LoadFourViewArena());
    game_test::RunFrames(SETTLE_FRAMES, [] { return false; });
    Game.tournament = 1;
    Game.matchCount = TournamentLength(TOURNAMENT_LENGTHS - 1);
    Game.matchIndex = Game.matchCount - 1;
    for (int i = 0; i < Game.playerCount; ++i) {
        Game.players[i]->active = true;
        Game.players[i]->wins = Game.matchIndex;
    }
    Game.matchResults.Open(MATCH_RESULTS_LEVEL);
    Game.SetState(GAME_STATE_RESULTS);
    for (const auto& language : Languages) {
        SCOPED_TRACE(language.name);
        LoadLanguage(language.number);
        Check("standings");
        int names = 0;
        for (const BOX& b : Drawn) {
            if (b.kind != BOX_TEXT || b.name != "\"" + name + "\"") continue;
            ++names;
            for (const BOX& other : Drawn)
                if (&other != &b && other.kind == BOX_TEXT && other.x0 > b.x0 &&
                    std::min(b.y1, other.y1) - std::max(b.y0, other.y0) > SLACK) {
                    EXPECT_GE(other.x0 - b.x1, COLUMN_GAP) << Describe(b) << " runs up to " << Describe(other);
                }
        }
        EXPECT_EQ(names, Game.playerCount) << "a player's name is missing";
    }
}

// A bowler's banners ("Player 1" and "Ball 1" under it) give way to the
// pause menu opened over them, and come back as they were once it closes.
TEST_F(ScreenFitGL, TheBowlersBannersGiveWayToThePauseMenuInEveryLanguage)
{
    ASSERT_TRUE(game.LoadMenus());
    Game.type = GAME_TYPE_BOWLING;
    StartBowling(0, 2);
    ASSERT_TRUE(game.LoadGame(true));
    ASSERT_TRUE(game_test::RunFrames(game_test::GAME_LOAD_FRAMES, [] { return Game.state == GAME_STATE_PLAY; }));
    PLAYER* bowler = Game.GetPlayerByIndex(Game.currentPlayer);
    ASSERT_NE(bowler, nullptr);
    for (const auto& language : Languages) {
        SCOPED_TRACE(language.name);
        LoadLanguage(language.number);
        // Both banners at rest in the middle.
        for (auto [message, slot] : {std::pair{MESSAGE_BOWLER_NUMBER, MESSAGE_SLOT_TOP},
                                     std::pair{MESSAGE_BALL_START, MESSAGE_SLOT_UNDER}}) {
            HUD_MESSAGE& banner = bowler->messages[slot];
            banner.active = 0;
            bowler->SetMessage(message, slot);
            banner.timer = MessageMoments[0].at;
            banner.Update(0.0f);
        }
        Game.pauseMenu.Open();
        Check("bowling, paused over the banners");
        EXPECT_NE(DrawnText(StringTable.GetString(PAUSE_ITEM_TITLE)), nullptr);
        for (int slot : {MESSAGE_SLOT_TOP, MESSAGE_SLOT_UNDER}) {
            EXPECT_TRUE(bowler->messages[slot].active) << "the banner in slot " << slot << " was lost";
            EXPECT_EQ(bowler->messages[slot].timer, MessageMoments[0].at) << "the banner moved on while paused";
        }
        Game.pauseMenu = PAUSE_MENU();
        Game.PauseSounds(false);
        Check("bowling, the banners again", false, 0, 1);
        EXPECT_NE(DrawnText(bowler->messages[MESSAGE_SLOT_UNDER].text), nullptr) << "the ball's banner came not back";
    }
}

} // namespace
