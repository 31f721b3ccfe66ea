// kestrix_content <folder>: writes the game's whole data tree into folder.
#include "Content.h"

#include <chrono>
#include <cstdio>
#include <string>


// Runs the content writers one after another into a single OUTPUT, then prints its totals and the
// elapsed time. The exit status is 0 on success, 1 when a writer throws a std::exception, which
// skips the remaining writers and the summary, and 2 when the argument count is wrong.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrix_content <folder>\n");
        return 2;
    }
    // A monotonic clock, so a system time change during the run cannot distort the seconds
    // printed.
    auto start = std::chrono::steady_clock::now();
    try {
        content::OUTPUT out(argv[1]);
        content::WriteFonts(out); // first: the pictures below print with them
        content::WriteLanguages(out);
        content::WriteSpriteBanks(out);
        content::WriteModels(out);
        content::WriteWeaponModels(out);
        content::WriteCareer(out);
        content::WriteXorb(out);
        content::WriteLevels(out);
        content::WriteArenas(out);
        content::WriteBowling(out);
        content::WriteSounds(out);
        content::WriteMusic(out);
        content::WriteSettings(out);
        // Rebuilds the first course from its seed instead of reading back what WriteLevels put
        // out.
        content::WriteRecordedRun(out);
        content::WriteEffects(out);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("kestrix_content: %zu files, %llu bytes in %s, %.2f s\n", out.files,
                    static_cast<unsigned long long>(out.bytes), argv[1], seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrix_content: %s\n", e.what());
        return 1;
    }
    return 0;
}
