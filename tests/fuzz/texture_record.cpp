// A bank block of any content with a texture record at its start, made into
// a texture on a card of the null device: every format the card offers, DXT1
// kept as blocks or decoded (chosen by the record's reserved byte). Bad
// records end in the system's own fatal text, never outside their block.
#include "core/Config.h"
#include "platform/GraphicsNull.h"
#include "render/Texture.h"
#include "render/VideoCard.h"

#include <cstdint>
#include <cstdio>

namespace {

struct FIXTURE {
    platform::NULL_GRAPHICS_SCRIPT script;
    VIDEO_CARD* card = nullptr;
    int slot = 0;

    FIXTURE()
    {
        std::snprintf(IniBasePath, sizeof IniBasePath, "/nonexistent-kestrix-folder/Kestrix.exe");
        platform::NULL_ADAPTER& a = script.adapters[0];
        a.depthFormats = {D3DFMT_D16};
        a.textureFormats = {D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5,
                            D3DFMT_A4R4G4B4, D3DFMT_DXT1, D3DFMT_V8U8, D3DFMT_A8, D3DFMT_L8};
        a.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}};
        Direct3D = platform::CreateNullDirect3D(&script);
        card = new VIDEO_CARD(0);
        VideoCards[0] = card;
        card->CreateDevice();
        slot = card->TextureArray.Add(1);
    }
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
