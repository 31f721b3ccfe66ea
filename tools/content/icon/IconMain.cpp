// kestrix_icon <file.cpp>: writes the window icon as a source file that the
// platform layer compiles in.
#include "Content.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The result becomes the program's exit code.
int WriteIconSource(const std::filesystem::path& path)
{
    constexpr int SIZE = 32;
    fixtures::RGBA_IMAGE icon = content::WindowIcon(SIZE);
    std::string text = "// Written by the content generator: the window icon, 0xAARRGGBB rows from the top.\n"
                       "#include \"platform/WindowIcon.h\"\n\nnamespace platform {\n\nconst int WindowIconSize = " +
                       std::to_string(SIZE) + ";\nconst uint32_t WindowIconPixels[] = {\n";
    char word[16];
    for (size_t i = 0; i < icon.pixels.size(); ++i) {
        // Each entry takes 12 characters and a terminator, so 16 bytes suffice. Eight pixels go on
        // a line; 32 by 32 makes 1024, so the last line is full and the closing brace starts its
        // own.
        std::snprintf(word, sizeof word, "0x%08X,%s", icon.pixels[i], i % 8 == 7 ? "\n" : " ");
        text += word;
    }
    text += "};\n\n} // namespace platform\n";
    // The stream creates the file but not its folders.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // A failed open also ends here as 1, while wrong usage gives 2.
    return file ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrix_icon <file.cpp>\n");
        return 2;
    }
    return WriteIconSource(argv[1]);
}
