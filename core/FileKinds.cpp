#include "core/FileKinds.h"

#include "core/FileSystem.h"
#include "platform/Profile.h"

#include <climits>
#include <strings.h>

namespace {

constexpr long long MiB = 1LL << 20;

// Banks of sprites and fonts: the largest written (the menus' bank) is
// about 4 MiB; 64 MiB holds sixteen 1024 x 1024 textures of 4 bytes a texel.
constexpr long long LARGEST_SPRITE_BANK = 64 * MiB;
// Model banks and levels: the largest level is under 400 KB.
constexpr long long LARGEST_MODEL_BANK = 64 * MiB;
// Particle effects: a few hundred bytes each.
constexpr long long LARGEST_EFFECT = 1 * MiB;
// Language tables: under 10 KB each, 498 short texts.
constexpr long long LARGEST_LANGUAGE_TABLE = 4 * MiB;
// Sounds read whole: the longest is under 1 MB. 128 MiB is over twelve
// minutes of 44.1 kHz 16-bit stereo. The music is streamed instead, never
// read whole, and held to LARGEST_STREAMED_FILE alone.
constexpr long long LARGEST_SOUND = 128 * MiB;
// Compressed sounds: the same length at a tenth of the size, and more.
constexpr long long LARGEST_COMPRESSED_SOUND = 64 * MiB;
// The recorded attract run: about 66 KB for its minutes of play.
constexpr long long LARGEST_RECORDED_RUN = 16 * MiB;
// A pack holds every other kind: as far as a 32-bit position reaches.
constexpr long long LARGEST_PACK = INT_MAX;
// Any other name (the save, for one, which its reader checks to the byte).
constexpr long long LARGEST_OTHER = 64 * MiB;

struct FILE_KIND {
    const char* extension;
    long long largest;
};

const FILE_KIND Kinds[] = {
    {".spr", LARGEST_SPRITE_BANK},
    {".3df", LARGEST_MODEL_BANK},
    {".pef", LARGEST_EFFECT},
    {".txf", LARGEST_LANGUAGE_TABLE},
    {".wav", LARGEST_SOUND},
    {".ogg", LARGEST_COMPRESSED_SOUND},
    {".mp3", LARGEST_COMPRESSED_SOUND},
    {".bin", LARGEST_RECORDED_RUN},
    {".ini", platform::LARGEST_SETTINGS_FILE},
    {".bra", LARGEST_PACK},
};

} // namespace

long long LargestFileOfKind(const char* name)
{
    const char* extension = GetFileExtension(name);
    for (const FILE_KIND& kind : Kinds)
        if (strcasecmp(extension, kind.extension) == 0) return kind.largest;
    return LARGEST_OTHER;
}
