// The installation's settings: "KESTRIX.INI" (a 640 × 480 window, the
// physics grades and every game section at its default) and "Special.ini"
// (one career special per level of themes 1 to 8, on its course).
#include "Content.h"
#include "Themes.h"

#include "game/settings/SettingsKeys.h"

#include <array>
#include <cstdio>

namespace content {

std::vector<std::array<float, 3>> SpecialPositions(int theme, int level);
float CourseLowest(int theme, int level);
void SetBowlingLaneSettings(std::vector<SETTINGS_SECTION>& sections);

namespace {

const char* const EngineSections = "[Video Card (Adapter 0)]\n"
                                   "Active=1\n"
                                   "Width=640\n"
                                   "Height=480\n"
                                   "BitsPerPixel=32\n"
                                   "FullScreen=0\n"
                                   "ForceSoftwareTNL=0\n"
                                   "Gamma=1.000000\n"
                                   "ShadowsOn=1\n"
                                   "AntiAlias=0\n"
                                   "LockWindowFrameRate=30.000000\n"
                                   "[Physics]\n"
                                   "COR_Low=0.166666\n"
                                   "COR_MedLow=0.333333\n"
                                   "COR_Med=0.500000\n"
                                   "COR_MedHigh=0.666666\n"
                                   "COR_High=0.833333\n"
                                   "COF_Low=0.200000\n"
                                   "COF_MedLow=0.400000\n"
                                   "COF_Med=0.600000\n"
                                   "COF_MedHigh=0.800000\n"
                                   "COF_High=1.000000\n";

constexpr int CAREER_THEMES = 8, SPECIAL_THEMES = 10;

} // namespace

// Each level's ambient light from its theme's look.
void SetThemeAmbients(std::vector<SETTINGS_SECTION>& sections)
{
    for (SETTINGS_SECTION& section : sections) {
        int theme = 0;
        char letter = 0;
        if (std::sscanf(section.name.c_str(), "Theme%2d%c", &theme, &letter) != 2 || theme < 1) continue;
        uint32_t ambient = ThemeLook(theme - 1).ambient;
        for (auto& [key, value] : section.keys) {
            if (key == "AmbientRed") value = std::to_string((ambient >> 16) & 0xFF);
            else if (key == "AmbientGreen") value = std::to_string((ambient >> 8) & 0xFF);
            else if (key == "AmbientBlue") value = std::to_string(ambient & 0xFF);
        }
    }
}

namespace {

// What a career theme adds to its levels' look: the glow, a haze, water.
struct THEME_ATMOSPHERE {
    float glowIntensity, glowBrightness, glowThreshold, afterGlow;
    bool fog, fogAffectSky;
    float fogNear, fogFar;
    bool water;
    float waterBelowCourse;        // the water's height under the course's lowest corner
    float waterColour[3], highlightColour[3];
    float waterStrength;
};

const THEME_ATMOSPHERE Atmospheres[CAREER_THEMES] = {
    // Harbour: the sea round the piers, a gentle sparkle.
    {0.5f, 0.4f, 0.85f, 0.15f, false, true, 0, 0, true, 6.0f, {0.08f, 0.36f, 0.52f}, {0.45f, 0.55f, 0.6f}, 2.0f},
    // Canyon: the low sun glows warm.
    {0.7f, 0.45f, 0.75f, 0.2f, false, true, 0, 0, false, 0, {}, {}, 0},
    // Foundry: a haze over the plates that leaves the sky clear, sparks that linger.
    {0.8f, 0.5f, 0.7f, 0.3f, true, false, 120.0f, 700.0f, false, 0, {}, {}, 0},
    // Orbit: stars and planets glow strongly.
    {0.9f, 0.5f, 0.6f, 0.35f, false, true, 0, 0, false, 0, {}, {}, 0},
    // Jungle: a humid haze reaching the sky, a still green lake far below.
    {0.4f, 0.35f, 0.9f, 0.1f, true, true, 100.0f, 1300.0f, true, 10.0f, {0.12f, 0.34f, 0.2f}, {0.4f, 0.5f, 0.3f}, 1.2f},
    // Inferno: the lava's light bleeds and trails.
    {1.0f, 0.6f, 0.55f, 0.4f, false, true, 0, 0, false, 0, {}, {}, 0},
    // Clouds: only the sun's disc glows.
    {0.5f, 0.3f, 0.92f, 0.1f, false, true, 0, 0, false, 0, {}, {}, 0},
    // Temple: the moon and the lamps at dusk.
    {0.8f, 0.45f, 0.65f, 0.3f, false, true, 0, 0, false, 0, {}, {}, 0},
};

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

} // namespace

// Each career level's glow, fog and water from its theme.
void SetThemeAtmospheres(std::vector<SETTINGS_SECTION>& sections)
{
    for (SETTINGS_SECTION& section : sections) {
        int theme = 0;
        char letter = 0;
        if (std::sscanf(section.name.c_str(), "Theme%2d%c", &theme, &letter) != 2 || theme < 1 ||
            theme > CAREER_THEMES || letter < 'a' || letter > 'f')
            continue;
        const THEME_ATMOSPHERE& a = Atmospheres[theme - 1];
        const uint32_t haze = ThemeLook(theme - 1).horizon & 0xFFFFFF;
        float waterY = a.water ? CourseLowest(theme - 1, letter - 'a') - a.waterBelowCourse : 0;
        for (auto& [key, value] : section.keys) {
            if (key == "GlowIntensity") value = Number(a.glowIntensity);
            else if (key == "GlowBrightness") value = Number(a.glowBrightness);
            else if (key == "GlowThreshold") value = Number(a.glowThreshold);
            else if (key == "AfterGlow") value = Number(a.afterGlow);
            else if (key == "FogOn") value = a.fog ? "1" : "0";
            else if (key == "FogAffectSky") value = a.fogAffectSky ? "1" : "0";
            else if (key == "FogNear" && a.fog) value = Number(a.fogNear);
            else if (key == "FogFar" && a.fog) value = Number(a.fogFar);
            else if (key == "FogColour" && a.fog) value = std::to_string(haze);
            else if (key == "WaterOn") value = a.water ? "1" : "0";
            else if (!a.water) continue;
            else if (key == "WaterYpos") value = Number(waterY);
            else if (key == "WaterStrength") value = Number(a.waterStrength);
            else if (key == "WaterColourR") value = Number(a.waterColour[0]);
            else if (key == "WaterColourG") value = Number(a.waterColour[1]);
            else if (key == "WaterColourB") value = Number(a.waterColour[2]);
            else if (key == "HighlightColourR") value = Number(a.highlightColour[0]);
            else if (key == "HighlightColourG") value = Number(a.highlightColour[1]);
            else if (key == "HighlightColourB") value = Number(a.highlightColour[2]);
        }
    }
}

void WriteSettings(OUTPUT& out)
{
    std::vector<SETTINGS_SECTION> sections = DefaultGameSettingsSections();
    SetThemeAmbients(sections);
    SetThemeAtmospheres(sections);
    SetBowlingLaneSettings(sections);
    out.PutText("KESTRIX.INI", std::string(EngineSections) + SettingsSectionsText(sections));

    std::vector<SETTINGS_SECTION> specials;
    char key[16];
    for (int t = 0; t < SPECIAL_THEMES; ++t)
        for (int l = 0; l < 6; ++l) {
            SETTINGS_SECTION section;
            char name[16];
            std::snprintf(name, sizeof name, "Theme%02d%c", t + 1, 'a' + l);
            section.name = name;
            std::vector<std::array<float, 3>> at;
            if (t < CAREER_THEMES) at = SpecialPositions(t, l);
            section.keys.push_back({"NumberOfSpecials", std::to_string(at.size())});
            for (size_t k = 0; k < at.size(); ++k)
                for (int axis = 0; axis < 3; ++axis) {
                    std::snprintf(key, sizeof key, "Pos%c%03d", "XYZ"[axis], int(k));
                    char value[32];
                    std::snprintf(value, sizeof value, "%f", double(at[k][size_t(axis)]));
                    section.keys.push_back({key, value});
                }
            specials.push_back(section);
        }
    out.PutText("Special.ini", SettingsSectionsText(specials));
}

} // namespace content
