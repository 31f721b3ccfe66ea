// The generated data tree, every file loaded through the game's own loader:
// model banks built into the tables, sprite banks and fonts made on a null
// card, language tables, sounds, the recorded run and the settings files.
#include "audio/WavFile.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "frontend/KeyMappings.h"
#include "game/input/GameInput.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "game/settings/SpecialConfig.h"
#include "render/Entity.h"
#include "render/Material.h"
#include "render/model/Object.h"
#include "render/effects/EffectBank.h"
#include "render/model/EntityBank.h"
#include "render/sprites/Font.h"
#include "render/sprites/Language.h"
#include "render/sprites/SpriteBank.h"
#include "tests/core/FatalText.h"
#include "render/BankTestSupport.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path DataTree = fs::path(KESTRIX_CONTENT_DIR);

// The tree's name of a file the way the game spells it ("Menus\\Font15.spr").
std::string GameName(const fs::path& file)
{
    std::string name = fs::relative(file, DataTree).string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

std::string Extension(const fs::path& file)
{
    std::string e = file.extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

// A null card for the banks (shared with the model-bank tests), the tree on
// the file system's search path, and the settings files copied to a
// scratch working folder, where the settings code reads them.
class ContentTest : public bank_test::BANK_TEST {
protected:
    void SetUp() override
    {
        BANK_TEST::SetUp();
        ASSERT_TRUE(fs::is_directory(DataTree)) << "no generated tree at " << DataTree;
        for (const char* name : {"KESTRIX.INI", "Special.ini"})
            fs::copy_file(DataTree / name, root / name, fs::copy_options::overwrite_existing);
        oldFolder = fs::current_path();
        fs::current_path(root);
        std::snprintf(IniBasePath, sizeof IniBasePath, "KESTRIX.INI");
        FileSystem.ClearPaths();
        FileSystem.Path(DataTree.c_str());
    }

    void TearDown() override
    {
        FileSystem.ClearPaths();
        if (!oldFolder.empty()) fs::current_path(oldFolder);
        BANK_TEST::TearDown();
    }

    fs::path oldFolder;
};

// What each kind of file must hold beyond loading: a failure text, or "".
std::string CheckModelBank(const std::string& name, const ENTITY_BANK& bank)
{
    // The draw tests a mesh's box against the view: a box shrunk to a
    // point hides a whole floor once that point has left the view.
    for (int i = 0; i < bank.entityCount; ++i) {
        auto* mesh = dynamic_cast<const OBJECT*>(EntityArray[bank.firstEntity + i]);
        if (!mesh || mesh->vertexCount == 0) continue;
        VECTOR span = mesh->bounds.corners[5] - mesh->bounds.corners[3];
        if (span.x <= 0 && span.y <= 0 && span.z <= 0)
            return "no box round mesh " + std::string(mesh->name, strnlen(mesh->name, sizeof mesh->name));
    }
    auto needs = [&](std::initializer_list<const char*> entities) -> std::string {
        for (const char* e : entities)
            if (bank.FindEntity(e) < 0) return std::string("no entity ") + e;
        return "";
    };
    if (name.rfind("Levels\\Theme11\\Theme11", 0) == 0) return needs({"START", "PINS", "OUT_AREA"});
    if (name.rfind("Levels\\Theme09\\Theme09", 0) == 0) return needs({"START", "GAMEBALL", "XBGOAL1", "XBGOAL2"});
    if (name.rfind("Levels\\Theme10\\", 0) == 0) return needs({"START", "WEAPON"});
    if (name.rfind("Levels\\Theme", 0) == 0 && name.find("ballstuff") == std::string::npos)
        return needs({"START", "GATE01", "GATE02", "GOAL", "OUT_AREA", "LIMIT", "Sun"});
    if (name == "Game\\Goal.3df") return needs({"GOAL", "GATEBIG", "GATEBIGOFF"});
    if (name == "Game\\Pickups.3df") return needs({"Cash02", "Special02", "Time02", "Power02", "Speed02", "Weapon02"});
    if (name == "Game\\Weapons.3df")
        return needs({"EMP", "Rocket", "ShieldRings", "DeathDisc", "Mine", "energycharge", "DeformCharge",
                      "MatterGrenade", "RepelRings"});
    if (name == "Game\\Planets.3df")
        return needs({"Capritos", "Jade", "Iridium", "Ecos", "Hell", "Heaven", "Mystic", "SKYBOX"});
    if (name == "Chars\\XorbRing.3df") return needs({"XorbRing"});
    if (name.rfind("Chars\\Xorb", 0) == 0) {
        const ENTITY* ball = EntityArray[bank.firstEntity];
        if (ball->collisionType != 2 || !(ball->mass > 0) || (ball->flags & ENTITY_STATIC))
            return "the ball's root is not a movable sphere";
    }
    return "";
}

std::string CheckSpriteBank(const std::string& name, const SPRITE_BANK& bank)
{
    auto atLeast = [&](int n) { return bank.spriteCount >= n ? "" : "only " + std::to_string(bank.spriteCount) + " sprites"; };
    if (name == "Menus\\Menus.spr") return atLeast(67);
    if (name == "Game\\Overlays.spr") return atLeast(22);
    if (name.rfind("Menus\\MenuBkg", 0) == 0)
        return bank.spriteCount == 1 || bank.spriteCount == 6 ? "" : "a background of neither 1 nor 6 sprites";
    if (name.rfind("Game\\spec", 0) == 0) return bank.textureCount >= 2 ? "" : "a specular bank of one texture";
    if (name.rfind("Game\\Flare", 0) == 0 || name == "Game\\Effect.spr") return atLeast(3);
    if (name == "Game\\weather.spr") return atLeast(9);
    if (name == "Game\\Lightning.spr") return atLeast(2);
    if (name == "Menus\\Load.spr") return atLeast(2);
    return atLeast(1);
}

std::string CheckLanguage(const STRING_TABLE& table)
{
    for (int id = 30; id <= 33; ++id)
        if (std::strlen(table.GetString(id)) > 11) return "profile name " + std::to_string(id) + " too long";
    for (int id : {227, 282, 283, 296, 473, 474, 475, 477})
        if (!std::strstr(table.GetString(id), "%d")) return "text " + std::to_string(id) + " lacks %d";
    if (!std::strstr(table.GetString(351), "%s")) return "text 351 lacks %s";
    return "";
}

std::string LoadEffectBank(const fs::path& file, const std::string& name)
{
    (void)file;
    EFFECT_BANK bank;
    bank.Load(name.c_str());
    bank.CreateEmitters(nullptr);
    bank.FreeData();
    int emitters = bank.emitterCount;
    bank.DeleteEmitters();
    return emitters >= 1 ? "" : "an effect without emitters";
}

std::string CheckRecordedRun(const fs::path& file)
{
    constexpr size_t SAMPLE = 52;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t samples = bytes.size() / SAMPLE;
    if (bytes.size() % SAMPLE || samples < 1226 || samples > 3000) return "a sample count out of range";
    float last;
    std::memcpy(&last, &bytes[(samples - 1) * SAMPLE], 4);
    return last == FLT_MAX ? "" : "no end marker";
}

} // namespace

TEST_F(ContentTest, EveryGeneratedFileLoadsThroughTheGamesLoader)
{
    std::map<std::string, std::function<std::string(const fs::path&, const std::string&)>> loaders = {
        {".3df",
         [](const fs::path&, const std::string& name) {
             ENTITY_BANK bank;
             bank.Load(name.c_str(), false);
             bank.Build();
             std::string problem = CheckModelBank(name, bank);
             bank.Free();
             return problem;
         }},
        {".spr",
         [](const fs::path& file, const std::string& name) {
             std::string problem;
             if (file.stem().string().rfind("Font", 0) == 0) {
                 FONT font;
                 font.Load(name.c_str());
                 font.Init(0);
                 problem = font.spriteCount == 224 ? "" : "a font without glyphs 32..255";
                 if (font.classCount == 0) problem = "a font without kerning";
             } else {
                 SPRITE_BANK bank;
                 bank.Load(name.c_str());
                 bank.Init();
                 problem = CheckSpriteBank(name, bank);
             }
             return problem;
         }},
        {".txf",
         [](const fs::path&, const std::string& name) {
             STRING_TABLE table;
             table.Load(name.c_str(), 0);
             table.current = 0;
             std::string problem = CheckLanguage(table);
             table.Free();
             return problem;
         }},
        {".wav",
         [](const fs::path& file, const std::string&) {
             WAV_FILE wav;
             wav.Open(file.c_str());
             bool pcm16 = wav.format.wFormatTag == 1 && wav.format.wBitsPerSample == 16 && wav.dataSize > 0;
             wav.Close();
             return pcm16 ? std::string() : std::string("not 16-bit PCM");
         }},
        {".bin", [](const fs::path& file, const std::string&) { return CheckRecordedRun(file); }},
        {".pef", LoadEffectBank},
        {".ini",
         [](const fs::path& file, const std::string&) {
             if (file.filename() == "Special.ini") {
                 SPECIAL_CONFIG specials("SPECIALS", "Special.ini");
                 return specials.total == 48 ? std::string() : "specials: " + std::to_string(specials.total);
             }
             GAME_CONFIG game("Settings", nullptr);
             LEVEL_CONFIG levels("Level", nullptr);
             return std::string();
         }},
    };

    int loaded = 0;
    for (const auto& entry : fs::recursive_directory_iterator(DataTree)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = GameName(entry.path());
        auto loader = loaders.find(Extension(entry.path()));
        ASSERT_NE(loader, loaders.end()) << name << ": no loader for this kind of file";
        std::string problem;
        std::string fatal = Fatal([&] { problem = loader->second(entry.path(), name); });
        EXPECT_EQ(fatal, "(nothing thrown)") << name;
        EXPECT_EQ(problem, "") << name;
        FileSystem.ReleaseAll();
        ++loaded;
    }
    EXPECT_GT(loaded, 250);
}

// The words the screens print, read back from the generated English table:
// the main menu's wheel and footer, the title and loading texts, the level
// select's labels, the HUD, the pause menu and the results. A text at the
// wrong id shows the wrong item.
TEST_F(ContentTest, EnglishTextsSayWhatTheScreensPrint)
{
    const std::map<int, std::string> expected = {
        // Main menu: the items in wheel order, the footer and the profile card.
        {48, "Arcade"}, {43, "Career"}, {41, "Single Level"}, {26, "Bowling"}, {51, "Multiplayer"},
        {45, "Profiles"}, {46, "Options"}, {47, "Quit"}, {52, "Accept"}, {180, "Profile"},
        // Title screen and the loading screens.
        {34, "Press Start"}, {28, "Loading"},
        // Level select: heading, rows, footer, the lock and the difficulty label.
        {58, "Level Select"}, {74, "Theme"}, {75, "Level"}, {80, "Records"}, {19, "Single Level"},
        {72, "Back"}, {73, "Accept"}, {120, "Locked"}, {62, "Difficulty"}, {64, "Harbour"}, {71, "Temple"},
        // The HUD's captions, the pause menu's items and the results' headings.
        {271, "Time"}, {275, "Gates"}, {276, "Lives"}, {280, "Wins"}, {281, "Air Brake"}, {478, "Demo"},
        {4, "Yes"}, {5, "No"}, {240, "Paused"}, {246, "Main menu"}, {247, "Resume"},
        {314, "Level Complete"}, {316, "Your Time"}, {317, "Best Time"}, {334, "New Best Time"},
    };
    STRING_TABLE table;
    table.Load("Language\\English.txf", 0);
    table.current = 0;
    for (const auto& [id, text] : expected) EXPECT_EQ(table.GetString(id), text) << "text id " << id;
    // The title's footnote is our own line, not a placeholder.
    EXPECT_STRNE(table.GetString(36), "Text 36");
    table.Free();
}

// Without a time limit a battle ends on the kills the heads-up display
// heads as the points, not on the hit score beside them: in every language
// the set-up's variant of that battle and its target line are named with the
// word of the one and not of the other. A compound may take the word without
// its ending (German "Punktlimit" beside "Punkte").
TEST_F(ContentTest, TheBattlesTargetLineIsNamedAfterTheCountThatDecidesIt)
{
    constexpr int VARIANT = 108, TARGET_LINE = 105, HUD_POINTS = 277, HUD_SCORE = 279;
    const auto lower = [](std::string text) {
        for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // The word itself, or the word less its last letter with the rest of a
    // compound after it.
    const auto names = [](const std::string& line, const std::string& word) {
        if (line.find(word) != std::string::npos) return true;
        const std::string stem = word.substr(0, word.size() - 1);
        for (size_t at = line.find(stem); at != std::string::npos; at = line.find(stem, at + 1))
            if (at + stem.size() < line.size() && std::isalpha(static_cast<unsigned char>(line[at + stem.size()])))
                return true;
        return false;
    };
    for (const char* language : {"English", "French", "German", "Italian", "Spanish"}) {
        STRING_TABLE table;
        table.Load((std::string("Language\\") + language + ".txf").c_str(), 0);
        table.current = 0;
        const std::string points = lower(table.GetString(HUD_POINTS)), score = lower(table.GetString(HUD_SCORE));
        for (int id : {VARIANT, TARGET_LINE}) {
            const std::string line = lower(table.GetString(id));
            EXPECT_TRUE(names(line, points))
                << language << ", text " << id << ": \"" << line << "\" lacks " << points;
            EXPECT_EQ(line.find(score), std::string::npos)
                << language << ", text " << id << ": \"" << line << "\" names " << score;
        }
        table.Free();
    }
}

// The key-mapping screen: each of the first player's keys is labelled with
// what its action does, whatever the language, and the columns are headed
// by the players.
TEST_F(ContentTest, TheKeyMapLabelsSayWhatTheFirstPlayersKeysDo)
{
    INPUT_SLOT slot;
    SetDefaultBindings(slot, BINDING_SET_A);
    auto labelOfKey = [&](const STRING_TABLE& table, const char* key) -> std::string {
        for (int row = 0; KeyMapRows[row].actions[0] != KEY_MAP_NO_ACTION; ++row) {
            const char* name = BoundKeyName(*slot.bindings[KeyMapRows[row].actions[0]]);
            if (name && std::strcmp(name, key) == 0) return table.GetString(KeyMapRows[row].labelText);
        }
        return "(no row)";
    };
    struct CASE {
        const char* language;
        const char *fire, *charge, *burst, *heading;
    };
    const CASE cases[] = {
        {"English", "Fire", "Charge", "Special burst", "Player 1"},
        {"French", "Tir", "Charger", "Salve sp\xE9" "ciale", "Joueur 1"},
        {"German", "Feuer", "Aufladen", "Spezialsalve", "Spieler 1"},
        {"Italian", "Fuoco", "Carica", "Raffica speciale", "Giocatore 1"},
        {"Spanish", "Disparo", "Cargar", "R\xE1" "faga especial", "Jugador 1"},
    };
    for (const CASE& c : cases) {
        STRING_TABLE table;
        table.Load((std::string("Language\\") + c.language + ".txf").c_str(), 0);
        table.current = 0;
        EXPECT_EQ(labelOfKey(table, "RSHIFT"), c.fire) << c.language;
        EXPECT_EQ(labelOfKey(table, "."), c.charge) << c.language;
        EXPECT_EQ(labelOfKey(table, "/"), c.burst) << c.language;
        EXPECT_STREQ(table.GetString(480), c.heading) << c.language;
        table.Free();
    }
}

// The messages that sweep across the play screen fit its 640 units of width
// in the large font, in every language table, with a three-digit number
// where they take one.
TEST_F(ContentTest, PlayMessagesFitTheScreenInEveryLanguage)
{
    FONT font;
    font.Load("Menus\\Font60.spr");
    font.Init(0);
    std::vector<int> ids;
    for (int id = 282; id <= 313; ++id)
        if (id != 294 && id != 295 && id != 297) ids.push_back(id);
    for (int id = 473; id <= 477; ++id) ids.push_back(id);
    for (const char* language : {"English", "French", "German", "Italian", "Spanish"}) {
        STRING_TABLE table;
        table.Load((std::string("Language\\") + language + ".txf").c_str(), 0);
        table.current = 0;
        for (int id : ids) {
            const char* text = table.GetString(id);
            EXPECT_EQ(std::string(text).rfind("Text ", 0), std::string::npos) << language << " " << id;
            char shown[256];
            std::snprintf(shown, sizeof shown, text, 100);
            VECTOR2 size;
            font.GetSize(size, shown);
            EXPECT_LE(size.x, 640.0f) << language << " " << id << " \"" << shown << "\"";
        }
        table.Free();
    }
    font.Release();
}

// The files the program loads on its way to the first level, by the names
// it uses.
TEST_F(ContentTest, TheStartAndFirstLevelFilesExist)
{
    const char* names[] = {
        "KESTRIX.INI", "Special.ini", "Language\\English.txf", "Language\\French.txf", "Language\\German.txf",
        "Language\\Italian.txf", "Language\\Spanish.txf", "Menus\\Font15.spr", "Menus\\Font15b.spr",
        "Menus\\Font22.spr", "Menus\\Font30.spr", "Menus\\Font30b.spr", "Menus\\Font60.spr",
        "Menus\\HarrowdelLogo.spr", "Menus\\LoadGen.spr", "Menus\\Load.spr", "Menus\\MemCard.spr",
        "Menus\\Menus.spr", "Menus\\EnvMap.spr", "Menus\\MenuBkg1.spr", "Menus\\MenuBkg2.spr",
        "Audio\\Menu\\Buy.wav", "Chars\\XorbN01.3df", "Chars\\XorbN04.3df", "Chars\\Xorb00.3df",
        "Chars\\Xorb13.3df", "Chars\\Chars.3df", "Game\\Planets.3df", "Menus\\Chars.spr", "Menus\\Body.spr",
        "Menus\\Hatch.spr", "Menus\\Light.spr", "Menus\\Trim.spr", "Menus\\Load1.spr",
        "Menus\\Body\\Body00.spr", "Menus\\Light\\Light06.spr", "Chars\\XorbRing.3df", "Chars\\XorbRep.3df",
        "Levels\\Theme01\\Theme01a.3df", "Levels\\Theme10\\Theme10f.3df", "Levels\\Theme11\\Theme11l.3df",
        "Game\\Goal.3df", "Game\\Pickups.3df", "Game\\Weapons.3df", "Game\\Flare1.spr", "Game\\Overlays.spr",
        "Game\\SWave.spr", "Game\\Effect.spr", "Game\\Explode.spr", "Game\\weather.spr", "Game\\Lightning.spr",
        "Game\\Shadows.spr", "Game\\spec01.spr", "Game\\spec09.spr", "Game\\SparkSO.spr", "Game\\bpin.3df",
        "Levels\\Theme09\\ballstuff.3df", "Audio\\Game\\Suction.wav", "Audio\\Game2\\X_Start.wav",
        "Audio\\Game3\\10togo.wav", "Levels\\rec.bin", "Menus\\Cloud.spr", "Game\\Collide.pef",
        "Game\\Goal.pef", "Game\\Goal2.pef", "Game\\Smoke01.pef", "Game\\Flame01.pef", "Game\\Goal3.pef",
        "Game\\weapon_respawn.pef", "Game\\weapon_missile.pef", "Game\\weapon_emp.pef",
        "Game\\weapon_miniguns.pef", "Game\\weapon_mines.pef", "Game\\weapon_disc.pef",
        "Game\\weapon_energy.pef", "Game\\weapon_deform.pef", "Game\\weapon_matter.pef",
        "Game\\weapon_Explosion.pef", "Game\\Sparks02.pef", "Game\\ImpactSmoke.pef", "Game\\xorbball.pef",
        "Game\\xorbball2.pef", "Game\\smoke_trail.pef", "Game\\mystic.pef", "Game\\land.pef",
    };
    for (const char* name : names) {
        std::string path = name;
        std::replace(path.begin(), path.end(), '\\', '/');
        EXPECT_TRUE(fs::is_regular_file(DataTree / path)) << name;
    }
}

// The gates the levels' "GATE" markers turn into: a mesh the ball's contacts
// reach (a collision tree) that never pushes it back, every surface named
// "GATE…" so a touch counts, and wide and tall enough that a ball on the
// course (10 wide between its rails) cannot pass beside or under it.
TEST_F(ContentTest, TheGateModelsAreTriggersAcrossTheWholeCourse)
{
    ENTITY_BANK bank;
    bank.Load("Game\\Goal.3df", false);
    bank.Build();
    for (const char* name : {"GATEBIG", "GATEBIGOFF"}) {
        SCOPED_TRACE(name);
        int index = bank.FindEntity(name);
        ASSERT_GE(index, 0);
        auto* gate = dynamic_cast<OBJECT*>(EntityArray[index]);
        ASSERT_NE(gate, nullptr);
        EXPECT_GT(gate->vertexCount, 0);
        EXPECT_EQ(gate->collisionType, COLLISION_TRIMESH);
        EXPECT_NE(gate->tree, nullptr);
        EXPECT_EQ(gate->flags & (ENTITY_STATIC | ENTITY_NO_CONTACT_JOINT), ENTITY_STATIC | ENTITY_NO_CONTACT_JOINT);
        for (int k = 0; k < gate->subMeshCount; ++k)
            EXPECT_EQ(std::strncmp(MaterialArray[gate->subMeshes[k].material]->name, "GATE", 4), 0);
        EXPECT_LE(gate->centre.x - gate->extents.x / 2, -5.0f);
        EXPECT_GE(gate->centre.x + gate->extents.x / 2, 5.0f);
        EXPECT_GE(gate->extents.y, 4.0f);
    }
    bank.Free();
}

// The overlay sprites fit where the HUD, the pause menu and the results
// place them (640 × 480 layout units): the corner emblem inside the view's
// corner, lives and the gauge frame round its fill, the pause bars inside
// the screen at their widest, a band thin enough to stretch, the bowling
// sheet's ten frames across the screen.
TEST_F(ContentTest, OverlaySpritesFitTheirPlacesOnTheScreen)
{
    SPRITE_BANK bank;
    bank.Load("Game\\Overlays.spr");
    bank.Init();
    auto size = [&](int index) {
        const SPRITE* s = bank.GetSprite(index);
        return s ? std::pair<float, float>(s->width, s->height) : std::pair<float, float>(0, 0);
    };
    const struct {
        int index;
        float minWidth, maxWidth, minHeight, maxHeight;
    } fits[] = {
        {2, 16, 40, 16, 50},       // emblem at 40 × 50 from the corner
        {3, 8, 16, 8, 16},         // lives 16 apart
        {7, 16, 30, 16, 30},       // the symbol under a number
        {8, 200, 248, 24, 48},     // label plate ending before its number
        {12, 120, 190, 14, 20},    // bars 20 apart, 1.2 wide from x 412
        {13, 120, 190, 14, 20},
        {15, 48, 120, 24, 48},     // behind a yes or no
        {16, 8, 32, 16, 64},       // air-brake bar and anchors 8 apart at a third
        {21, 400, 600, 32, 60},    // the bowling sheet beside a name
    };
    for (const auto& f : fits) {
        auto [w, h] = size(f.index);
        EXPECT_TRUE(w >= f.minWidth && w <= f.maxWidth && h >= f.minHeight && h <= f.maxHeight)
            << "sprite " << f.index << " is " << w << " x " << h;
    }
    EXPECT_EQ(size(5).first, size(4).first + 6) << "the gauge frame 3 round its fill";
    EXPECT_EQ(size(5).second, size(4).second + 6);
    for (int band : {9, 10, 14}) EXPECT_LE(size(band).first, 16) << "band " << band;
}

// The menu sprites fit where the screens place them (640 × 480 layout
// units): the logo and the title's band about a point, wheel bars 20 apart
// ending inside the screen wherever a wheel stands (the options' German
// wheel 66 further left with bars 1.55 times as wide reaches furthest),
// the selected one 20 longer so that both end together, arrows turned about their middle, level cells 50
// apart, the theme pictures between their arrows, the slider between its
// arrows, record plates meeting at x 370, the ladder's cells 38 apart with
// the cursor's mark (23 below a cell's top) under them; the loading bar's
// frame over its fill.
TEST_F(ContentTest, MenuSpritesFitTheirPlacesOnTheScreen)
{
    SPRITE_BANK bank;
    bank.Load("Menus\\Menus.spr");
    bank.Init();
    const struct {
        int first, last;
        float minWidth, maxWidth, minHeight, maxHeight;
        bool centred; // else hung from the top-left corner
    } fits[] = {
        {0, 0, 300, 600, 70, 160, true},     // the logo at the screen's middle, 160 down
        {2, 2, 32, 128, 16, 96, true},       // the band, twenty times as wide
        {5, 5, 150, 180, 14, 20, false},     // bars from x 427, inside at 361 and 1.55 times as wide
        {6, 6, 170, 192, 14, 20, false},     // the selected bar 20 further left
        {7, 8, 8, 32, 8, 32, true},          // arrow and glow, turned
        {10, 11, 36, 48, 30, 44, false},     // level cells 50 apart, the number 22 and 20 in
        {13, 20, 200, 200, 100, 100, false}, // pictures between arrows 240 apart, their name at +104
        {23, 23, 160, 182, 10, 20, false},   // the slider from x 190, its right arrow at 372
        {26, 26, 6, 10, 12, 24, false},      // the knob 4 left of the cut
        {29, 29, 200, 298, 28, 44, false},   // the record's name from x 72 to the time's plate
        {30, 30, 200, 270, 28, 44, false},   // the time's plate from x 370
        {31, 32, 6, 18, 6, 18, false},       // pips 20 apart
        {36, 38, 20, 38, 12, 23, false},     // ladder cells
        {39, 39, 40, 80, 12, 32, false},     // the ladder's start, ending before its first cell at 100
        {61, 63, 200, 400, 40, 100, true},   // the goal, strike and spare banners across the middle
    };
    for (const auto& f : fits)
        for (int i = f.first; i <= f.last; ++i) {
            const SPRITE* s = bank.GetSprite(i);
            ASSERT_NE(s, nullptr) << "sprite " << i;
            EXPECT_TRUE(s->width >= f.minWidth && s->width <= f.maxWidth && s->height >= f.minHeight &&
                        s->height <= f.maxHeight)
                << "sprite " << i << " is " << s->width << " x " << s->height;
            EXPECT_EQ(s->pivotX, f.centred ? s->width / 2 : 0.0f) << "sprite " << i;
            EXPECT_EQ(s->pivotY, f.centred ? s->height / 2 : 0.0f) << "sprite " << i;
        }

    EXPECT_EQ(bank.GetSprite(6)->width, bank.GetSprite(5)->width + 20) << "the wheel's bars end together";

    // The loading bar's two sprites are drawn from one corner at one stretch.
    SPRITE_BANK bar;
    bar.Load("Menus\\Load.spr");
    bar.Init();
    ASSERT_GE(bar.spriteCount, 2);
    EXPECT_EQ(bar.GetSprite(0)->width, bar.GetSprite(1)->width);
    EXPECT_EQ(bar.GetSprite(0)->height, bar.GetSprite(1)->height);
}

// The screens take each glyph picture's width as the glyph's advance, and a
// kerned pair's advance is the first glyph's advance with the pair's
// adjustment: a glyph's row holds its picture's width wherever the pair is
// not kerned, so letters stand as far apart whether their pair is kerned or
// not. (Most rows are mostly unkerned; a few capitals kern against most
// lowercase letters, so the row's commonest value or, failing that, its
// unadjusted value seen at least once is taken.)
TEST_F(ContentTest, FontsSpaceKernedAndPlainPairsAlike)
{
    for (const char* name : {"Menus\\Font15.spr", "Menus\\Font15b.spr", "Menus\\Font22.spr", "Menus\\Font30.spr",
                             "Menus\\Font30b.spr", "Menus\\Font60.spr"}) {
        FONT font;
        font.Load(name);
        font.Init(FONT_INIT_FIXED_ADVANCE);
        ASSERT_GT(font.classCount, 0) << name;
        int rows = 0, commonestIsWidth = 0;
        for (int i = 0; i < font.spriteCount; ++i) {
            const int row = font.kerningClasses[i];
            if (row == KERNING_NO_CLASS) continue;
            std::map<int, int> counts;
            for (int column = 0; column < font.classCount; ++column)
                ++counts[font.kerningMatrix[row * font.classCount + column]];
            const int width = int(font.sprites[i].advance);
            const int commonest = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                      return a.second < b.second;
                                  })->first;
            ++rows;
            if (commonest == width) ++commonestIsWidth;
            EXPECT_TRUE(counts.count(width)) << name << " character " << char(i + 32) << ": no pair advances " << width;
        }
        EXPECT_GE(commonestIsWidth * 10, rows * 9) << name << ": rows whose commonest advance is the glyph's width";
    }
}

// A player who picks a language meets it on every screen: each text of the
// four translations differs from the English one, but for the words the
// language shares with English (listed, names among them); and every byte
// of every table prints with a glyph of its own in each menu font (a byte
// the faces lack would print as nothing).
TEST_F(ContentTest, EveryTextIsTranslatedAndPrintsInEveryFont)
{
    const std::set<std::string> everywhere = {"*KESTRIX", "Open Dynamics Engine", "Arcade", "km/h"};
    const std::map<std::string, std::set<std::string>> shared = {
        {"French",
         {"Bowling", "Options", "Records", "Canyon", "Jungle", "Temple", "Minutes", "Score", "Bronze", "Bonus",
          "Points", "Mine", "Champion", "Match %d", "Action", "Pause"}},
        {"German",
         {"Bowling", "Canyon", "Orbit", "Inferno", "Level", "Arena", "Start", "Team", "Bronze", "Gold", "Bonus",
          "Controller", "Vibration", "Name", "Tuning", "Mine", "EMP", "Spare!", "Strike!", "Champion", "Demo",
          "Pause", "*Engine"}},
        {"Italian",
         {"No", "Bowling", "Canyon", "Inferno", "Arena", "Bonus", "Video", "Controller", "Spare!", "Strike!", "Demo"}},
        {"Spanish", {"No", "Arena", "Demo"}},
    };
    // A placeholder, or a text whose only letters are a number's "%d", says
    // nothing to translate.
    const auto isText = [](const std::string& text) {
        std::string words = text;
        for (size_t at; (at = words.find("%d")) != std::string::npos;) words.erase(at, 2);
        return text.rfind("Text ", 0) != 0 &&
               std::any_of(words.begin(), words.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    };
    const char* const names[] = {"Menus\\Font15.spr", "Menus\\Font15b.spr", "Menus\\Font22.spr",
                                 "Menus\\Font30.spr", "Menus\\Font30b.spr", "Menus\\Font60.spr"};
    std::vector<std::unique_ptr<FONT>> fonts;
    for (const char* name : names) {
        fonts.push_back(std::make_unique<FONT>());
        fonts.back()->Load(name);
        fonts.back()->Init(0);
    }

    STRING_TABLE english;
    english.Load("Language\\English.txf", 0);
    english.current = 0;
    for (const char* language : {"English", "French", "German", "Italian", "Spanish"}) {
        STRING_TABLE table;
        table.Load((std::string("Language\\") + language + ".txf").c_str(), 0);
        table.current = 0;
        ASSERT_EQ(table.Count(), english.Count()) << language;
        std::set<unsigned char> bytes;
        for (int id = 0; id < table.Count(); ++id) {
            const std::string text = table.GetString(id);
            bytes.insert(text.begin(), text.end());
            if (std::string(language) == "English" || !isText(text) || text != english.GetString(id)) continue;
            EXPECT_TRUE(everywhere.count(text) || shared.at(language).count(text))
                << language << " text " << id << " is still English: \"" << text << "\"";
        }
        for (unsigned char c : bytes)
            for (size_t f = 0; f < fonts.size(); ++f) {
                const int glyph = fonts[f]->Glyph(c);
                EXPECT_TRUE(glyph >= 0 && glyph < fonts[f]->spriteCount && fonts[f]->sprites[glyph].advance > 0)
                    << language << ": byte " << int(c) << " has no glyph in " << names[f];
            }
        table.Free();
    }
    english.Free();
    for (auto& font : fonts) font->Release();
}
