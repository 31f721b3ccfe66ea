// A sprite bank file of any content loaded, made into textures on a card of
// the null device and drawn into a view: every offset, count and texture
// number is checked, so a bad file ends in the system's own fatal text,
// never outside its blocks.
#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Memory.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/NullCard.h"
#include "platform/GraphicsNull.h"
#include "render/Camera.h"
#include "render/Primitive.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "render/sprites/Font.h"

#include <cstdint>
#include <cstdio>

namespace {

struct FIXTURE : fuzz::NULL_VIEW_CARD {
    FIXTURE()
    {
        ScreenWidth = 640;
        ScreenHeight = 480;
    }
};

void Draw(FONT& font)
{
    const COLOUR_ARGB white(0xFFFFFFFFu);
    const VECTOR2 one(1, 1);
    for (int i = -1; i <= font.spriteCount && i < 64; ++i) {
        font.Draw(i, RECTANGLE{10, 20, 10, 20}, 0, white);
        font.DrawRotated(i, VECTOR2(100, 100), 1, white, one, 0.5f);
        font.DrawStretched(i, VECTOR2(100, 100), RECTANGLE{90, 110, 90, 110}, 2, white, true, true);
        font.DrawBillboard(i, VECTOR(0, 0, 5), one, white, 0.25f);
    }
    font.Print(VECTOR2(50, 50), "AV ##Wy#n#p3#x", 0, 0x04, white, one, 0, -1, -1);
    font.PrintBox(RECTANGLE{0, 40, 0, 480}, "kerned text## that wraps#nhere", 0, 0x10, white, one, 0.1f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FIXTURE fixture;
    if (fuzz::WriteScratchFile("bank.spr", data, size).empty()) return 0;
    FileSystem.ClearPaths();
    FileSystem.Path(fuzz::ScratchFolder());
    fixture.script.Clear();
    fixture.view.primitives.Clear();
    CurrentView = &fixture.view;
    FONT font;
    try {
        font.Load("bank.spr");
        font.Init(size & 1);
        font.FreeFileData();
        Draw(font);
    } catch (const char*) {
    }
    CurrentView = nullptr;
    PrimBuffer.Flip();
    FileSystem.ReleaseAll();
    return 0;
}
