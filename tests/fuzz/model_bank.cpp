// Any file loaded and built as a model bank on a card of the null device.
// Damaged banks end in a fatal text (the corrupt-file message, or the fatal
// texts of the packed blocks and textures), never in a read or write
// outside a block; every range a bank takes is given back. Seeds: banks
// from the bank writer (tests/fuzz/seeds/model_bank).
#include "core/Config.h"
#include "core/FileSystem.h"
#include "platform/GraphicsNull.h"
#include "render/Entity.h"
#include "render/Material.h"
#include "render/VideoCard.h"
#include "render/model/EntityBank.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct FIXTURE {
    platform::NULL_GRAPHICS_SCRIPT script;
    VIDEO_CARD* card = nullptr;
    std::string path;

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
        const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path = std::string(folder) + "/kestrix-fuzz-bank-" + std::to_string(getpid()) + ".3df";
    }
    ~FIXTURE() { std::remove(path.c_str()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FIXTURE fixture;
    if (size > (4u << 20)) return 0;
    std::FILE* f = std::fopen(fixture.path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    fixture.script.Clear();
    {
        ENTITY_BANK bank;
        try {
            bank.Load(fixture.path.c_str(), false);
            bank.Build();
        } catch (const char*) {
        }
    }
    FileSystem.ReleaseAll();
    return 0;
}
