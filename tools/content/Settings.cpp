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

void WriteSettings(OUTPUT& out)
{
    std::vector<SETTINGS_SECTION> sections = DefaultGameSettingsSections();
    SetThemeAmbients(sections);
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
