// Any file loaded and built as a model bank on a card of the null device.
// Damaged banks end in a fatal text (the corrupt-file message, or the fatal
// texts of the packed blocks and textures), never in a read or write
// outside a block; every range a bank takes is given back. Seeds: banks of
// the bank writer, from the seed generator.
//
// A file whose header flags have bit 1 set (a bit the loader does not read)
// is loaded in streaming mode, and then every mesh and texture of it is
// requested and streamed from the file: the reads that the stream
// descriptors direct must stay inside their blocks too.
//
// Each built bank is then placed: an instance of every root entity (its
// nodes made, emitters' particle pools among them) animated for a few
// steps, so that what a bank's records size is used as well as read.
#include "core/Config.h"
#include "core/FileSystem.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/NullCard.h"
#include "platform/GraphicsNull.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/Material.h"
#include "render/VideoCard.h"
#include "render/effects/Stream.h"
#include "render/model/EntityBank.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using FIXTURE = fuzz::NULL_CARD;

// The fuzz input's choice of a streaming load (header flags, bit 1).
bool AsksToStream(const uint8_t* data, size_t size)
{
    constexpr size_t FLAGS = 16;
    return size > FLAGS && (data[FLAGS] & 0x2);
}

void StreamEverything(const ENTITY_BANK& bank)
{
    for (int j = 0; j < bank.entityCount; ++j) StreamManager.RequestEntity(bank.firstEntity + j);
    for (int i = 0; i < bank.textureCount; ++i) StreamManager.RequestTexture(bank.firstTexture + i);
    // One item per step; a request of a mesh re-queues nothing it already
    // asked for, so the queues run dry well within this.
    int steps = 2 * (bank.entityCount + bank.textureCount) + 2;
    for (int i = 0; i < steps && !StreamManager.Step(); ++i) {
    }
}

// One instance of every entity that no other entity of the bank lists as a
// child, animated for a few frames.
void PlaceRoots(const ENTITY_BANK& bank)
{
    std::vector<bool> child(size_t(bank.entityCount), false);
    for (int j = 0; j < bank.entityCount; ++j) {
        const ENTITY* entity = EntityArray[bank.firstEntity + j];
        for (int i = 0; entity && i < entity->childCount; ++i) {
            int c = entity->children[i] - bank.firstEntity;
            if (c >= 0 && c < bank.entityCount) child[size_t(c)] = true;
        }
    }
    constexpr int FRAMES = 3;
    constexpr float FRAME_SECONDS = 0.1f;
    for (int j = 0; j < bank.entityCount; ++j) {
        if (child[size_t(j)]) continue;
        INSTANCE instance;
        instance.AddLOD(bank.firstEntity + j, 0.0f);
        for (int f = 0; f < FRAMES; ++f) {
            instance.UpdateMatrices();
            instance.Animate(FRAME_SECONDS);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FIXTURE fixture;
    if (size > (4u << 20)) return 0;
    const std::string path = fuzz::WriteScratchFile("bank.3df", data, size);
    if (path.empty()) return 0;
    fixture.script.Clear();
    {
        ENTITY_BANK bank;
        try {
            bool stream = AsksToStream(data, size);
            bank.Load(path.c_str(), stream);
            bank.Build();
            if (stream) StreamEverything(bank);
            PlaceRoots(bank);
        } catch (const char*) {
        }
    }
    StreamManager.Shutdown();
    StreamManager.entityBytes = 0;
    StreamManager.textureBytes = 0;
    FileSystem.ReleaseAll();
    return 0;
}
