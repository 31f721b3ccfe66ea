// A bank block of any content with a texture record at its start, made into
// a texture on a card of the null device: every format the card offers, DXT1
// kept as blocks or decoded (chosen by the record's reserved byte). Bad
// records end in the system's own fatal text, never outside their block.
#include "core/Config.h"
#include "fuzz/NullCard.h"
#include "platform/GraphicsNull.h"
#include "render/Texture.h"
#include "render/VideoCard.h"

#include <cstdint>
#include <cstdio>

namespace {

struct FIXTURE : fuzz::NULL_CARD {
    int slot = card->TextureArray.Add(1);
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FIXTURE fixture;
    if (size < size_t(TEXTURE_RECORD::FILE_SIZE) || size > (1u << 20)) return 0;
    fixture.script.Clear();
    TEXTURE_RECORD record = TEXTURE_RECORD::Read(data, data, uint32_t(size));
    VIDEO_MODE& mode = fixture.card->modes[fixture.card->modeIndex];
    mode.textureMap[SOURCE_DXT1] = (record.reserved & 1) ? CLASS_8888 : CLASS_DXT1;
    try {
        fixture.card->CreateTexture(fixture.slot, &record, false);
    } catch (const char*) {
    }
    return 0;
}
