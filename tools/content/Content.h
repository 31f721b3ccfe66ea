#pragma once
// The sample content generator: every data file the game loads, made from
// code into one folder. Each part of the tree has its own file here; they
// share the output folder, a seeded random source and a few drawing helpers.
// Nothing here reads the clock or the locale, so the same commit always
// writes the same bytes.
#include "fixtures/SpriteBanks.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace content {

// The folder the tree is written into, and what has been written so far.
class OUTPUT {
public:
    explicit OUTPUT(std::filesystem::path root) : root(std::move(root)) {}
    // Writes bytes to a path given the way the game names it ("Menus\\X.spr"
    // or "Menus/X.spr"), making its folders.
    void Put(const std::string& name, const std::vector<uint8_t>& bytes);
    void PutText(const std::string& name, const std::string& text);

    size_t files = 0;
    uint64_t bytes = 0;

private:
    std::filesystem::path root;
};

// A small deterministic random source (xorshift), the same on every
// machine, unlike the standard distributions.
class RANDOM {
public:
    explicit RANDOM(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) { Next(); }
    uint64_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Uniform in [0, 1).
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double low, double high) { return low + (high - low) * Unit(); }
    int Int(int low, int high) { return low + int(Next() % uint64_t(high - low + 1)); }

private:
    uint64_t state;
};

// ---- pictures ----------------------------------------------------------------------

uint32_t Argb(int a, int r, int g, int b);
uint32_t Mix(uint32_t from, uint32_t to, double t);
// A vertical gradient from top to bottom colour.
fixtures::RGBA_IMAGE Gradient(int width, int height, uint32_t top, uint32_t bottom);
// Value noise over the picture, darkening or lightening by up to amount.
void AddNoise(fixtures::RGBA_IMAGE& image, RANDOM& random, double amount, int cell);
void FillCircle(fixtures::RGBA_IMAGE& image, double cx, double cy, double radius, uint32_t argb);
void FillRect(fixtures::RGBA_IMAGE& image, int x0, int y0, int x1, int y1, uint32_t argb);
void Frame(fixtures::RGBA_IMAGE& image, int thickness, uint32_t argb);
// A soft round spot: opaque colour in the middle fading to clear at the edge.
fixtures::RGBA_IMAGE Spot(int size, uint32_t argb, double hardness);
// Text in one of the generated fonts, drawn onto the picture with its pen at
// (x, y) (the top of the line), tinted with the colour.
void DrawText(fixtures::RGBA_IMAGE& image, const std::string& text, int fontIndex, int x, int y, uint32_t argb,
              bool centred);
fixtures::SPRITE_IMAGE Sprite(fixtures::RGBA_IMAGE image, bool centredPivot = false);

// ---- the parts of the tree ------------------------------------------------------------

// The texts of one topic, laid over the shared language tables: English by
// id, and per translation (named by its file, "French") the ids it has.
struct TOPIC_TEXTS {
    std::map<int, const char*> english;
    std::map<std::string, std::map<int, const char*>> translations;
};
// The profile, name entry, customising, tuning, options, records and key
// mapping screens.
const TOPIC_TEXTS& FrontendScreenTexts();

// Renders the fonts (kept for DrawText) and writes the font banks.
void WriteFonts(OUTPUT& out);
void WriteLanguages(OUTPUT& out);
// The multiplayer screens' texts written over a language table's.
void AddMultiplayerTexts(std::vector<std::string>& texts, const char* language);
// The career, save, reward and credits screens' texts of a language table
// ("English", "French", ...), by id.
const std::map<int, const char*>& CareerTexts(const std::string& language);
void WriteSpriteBanks(OUTPUT& out);
void WriteModels(OUTPUT& out);
// The weapon models of split-screen play.
void WriteWeaponModels(OUTPUT& out);
// The career map's planets and sky box.
void WriteCareer(OUTPUT& out);
// The XOrb's models, its ring and ghost, its halo and shock-wave sprites.
void WriteXorb(OUTPUT& out);
void WriteLevels(OUTPUT& out);
void WriteArenas(OUTPUT& out);
// The bowling pin and the twelve lanes.
void WriteBowling(OUTPUT& out);
void WriteSounds(OUTPUT& out);
void WriteMusic(OUTPUT& out);
void WriteSettings(OUTPUT& out);
void WriteRecordedRun(OUTPUT& out);
void WriteEffects(OUTPUT& out);

// The key pictures of the key mappings screen: a key cap of the width
// (24 high), and the widths of a plain key and of Return, Shift and Control.
constexpr int KEY_CAP_WIDTH = 54, WIDE_KEY_CAP_WIDTH = 86;
fixtures::RGBA_IMAGE KeyCap(int width);
// How many skins a part of the XOrb (1 bodywork .. 4 light) has: its base
// skins, two arcade sets of six and one set of six per theme.
int PartSkinValues(int part);

// The window icon: a size × size picture of 0xAARRGGBB pixels.
fixtures::RGBA_IMAGE WindowIcon(int size);

} // namespace content
