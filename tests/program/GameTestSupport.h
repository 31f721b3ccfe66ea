#pragma once
// What the program tests share: an installation folder of the test's own
// with the data files the start needs (fonts and language tables written
// from their byte layouts, the settings file), and per-user and runtime
// folders beside it.
#include "fixtures/Bytes.h"
#include "fixtures/SpriteBanks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace game_test {

// Characters ' ' to 'z' as solid white blocks 8 wide and 12 high (the
// space empty), advancing 10; with a shadow they show as white over black.
inline fixtures::FONT_DESCRIPTION BlockFont()
{
    fixtures::FONT_DESCRIPTION font;
    font.firstCharacter = 32;
    font.lineHeight = 14;
    for (int c = 32; c <= 'z'; ++c) {
        fixtures::GLYPH g;
        g.character = c;
        g.advance = 10;
        if (c != ' ') {
            g.image = fixtures::RGBA_IMAGE::Filled(8, 12, 0xFFFFFFFFu);
            g.pivotY = 10;
        }
        font.glyphs.push_back(g);
    }
    return font;
}

// A language table of as many texts as the game looks up (the rest empty),
// beginning with the given ones.
inline std::vector<std::string> Texts(std::vector<std::string> first)
{
    first.resize(498);
    return first;
}

// The settings the tests start from: windowed at 640 × 480.
inline const char* Settings()
{
    return "[Video Card (Adapter 0)]\r\nFullScreen=0\r\n";
}

class INSTALLATION {
public:
    explicit INSTALLATION(const std::string& prefix)
        : root(std::filesystem::temp_directory_path() /
               (prefix + "-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::remove_all(root);
        for (const char* folder : {"install/Menus", "install/Language", "data", "runtime"})
            std::filesystem::create_directories(root / folder);
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all); // a runtime folder is private
        Write("KESTRIX.INI", Settings());
        std::vector<uint8_t> font = fixtures::FontFile(BlockFont());
        fixtures::WriteFile((install() / "Menus" / "Font22.spr").string(), font);
        fixtures::WriteFile((install() / "Menus" / "Font30.spr").string(), font);
        fixtures::WriteFile((install() / "Language" / "English.txf").string(),
                            fixtures::LanguageFile(Texts({"HELLO", "DEEPER"})));
        fixtures::WriteFile((install() / "Language" / "French.txf").string(),
                            fixtures::LanguageFile(Texts({"BONJOUR", "PLUS LOIN"})));
    }
    ~INSTALLATION() { std::filesystem::remove_all(root); }
    INSTALLATION(const INSTALLATION&) = delete;
    INSTALLATION& operator=(const INSTALLATION&) = delete;

    std::filesystem::path install() const { return root / "install"; }
    std::filesystem::path data() const { return root / "data"; }
    std::filesystem::path runtime() const { return root / "runtime"; }
    // The per-user settings file the program copies and writes back.
    std::filesystem::path userSettings() const { return data() / "harrowdel" / "kestrix" / "KESTRIX.INI"; }

    void Write(const std::string& relative, const std::string& text) const
    {
        std::ofstream(install() / relative, std::ios::binary) << text;
    }
    static std::string Read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    const std::filesystem::path root;
};

} // namespace game_test
