// A bank block of any content with a keyframe track, material or entity
// record in it, built as a bank builds it and then used: tracks evaluated
// and played on a node, materials animated and applied on a card of the
// null device in a view's frame. Bad records end in the system's own fatal
// text, never outside their block.
//
// Input: byte 0 chooses the record (0 track, 1 material, 2 entity, 3
// camera), bytes 1-4 its offset, bytes 5-8 a time; the whole input is the
// block.
#include "core/Config.h"
#include "fuzz/NullCard.h"
#include "platform/GraphicsNull.h"
#include "render/Camera.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/Keyframe.h"
#include "render/Material.h"
#include "render/Primitive.h"
#include "render/VideoCard.h"
#include "render/View.h"

#include <cstdint>
#include <cstring>

namespace {

struct FIXTURE : fuzz::NULL_CARD {
    VIEW* view = nullptr;

    FIXTURE() : NULL_CARD({D3DFMT_A8R8G8B8})
    {
        PrimBuffer.Init();
        view = new VIEW();
        view->SetRenderTarget(0, 0);
        view->fogOn = true;
    }
};

void PlayTracks(int entity, float time)
{
    PRS node;
    node.entity = entity;
    node.SetAnimation(-1, 0);
    int cursor = -1;
    node.SetTime(time, cursor);
    node.Advance(0.25f, cursor, true);
    LongestAnimation(node);
}

void UseRecord(FIXTURE& fixture, const BANK_BLOCK& block, int kind, uint32_t offset, float time)
{
    switch (kind) {
    case 0: {
        KEYFRAME_TRACK track(block, offset);
        int cursor = -1;
        track.Evaluate(time, cursor);
        track.Evaluate(time * 0.5f, cursor);
        track.Evaluate(-time, cursor);
        cursor = 1 << 20;
        track.Evaluate(time, cursor);
        cursor = -1;
        if (track.channel == CHANNEL_MATRIX && track.MatrixKeyAt(time, cursor) >= 0) {
            MATRIX m;
            track.GetMatrix(track.MatrixKeyAt(time, cursor), m);
        }
        break;
    }
    case 1: {
        MATERIAL material(block, offset, 1, 0);
        material.SetTime(time);
        material.IsTransparent();
        fixture.view->Begin();
        material.Apply(-1);
        fixture.view->Render();
        break;
    }
    default: {
        int slot = EntityArray.Add(1);
        EntityArray[slot] = kind == 2 ? new ENTITY(&block, offset) : new CAMERA(&block, offset);
        PlayTracks(slot, time);
        if (kind == 3) {
            auto* camera = static_cast<CAMERA*>(EntityArray[slot]);
            fixture.view->SetCamera(camera);
            fixture.view->Begin();
            fixture.view->Render();
        }
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FIXTURE fixture;
    if (size < 9 || size > (1u << 20)) return 0;
    int kind = data[0] & 3;
    uint32_t offset;
    float time;
    std::memcpy(&offset, data + 1, 4);
    std::memcpy(&time, data + 5, 4);
    BANK_BLOCK block = {data, uint32_t(size)};
    fixture.script.Clear();
    try {
        UseRecord(fixture, block, kind, offset, time);
    } catch (const char*) {
        // A frame cut short by the fatal error.
        if (CurrentView) fixture.card->device->EndScene();
        CurrentView = nullptr;
    }
    fixture.view->SetCamera(nullptr); // the camera goes with the table

    FreeEntities();
    return 0;
}
