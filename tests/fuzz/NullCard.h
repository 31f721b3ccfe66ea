#pragma once
// The card the rendering fuzz targets draw on: card 0 of the null device with
// one 640 × 480 mode, made once per process, and settings that point at a
// folder that is not there so that nothing is read or written.
#include "core/Config.h"
#include "platform/GraphicsNull.h"
#include "render/Camera.h"
#include "render/Primitive.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "tests/render/NullDeviceCard.h"

#include <utility>
#include <vector>

namespace fuzz {

struct NULL_CARD {
    explicit NULL_CARD(std::vector<D3DFORMAT> textureFormats = render_test::AllTextureFormats())
    {
        card = render_test::MakeNullDeviceCard(script, std::move(textureFormats));
    }

    platform::NULL_GRAPHICS_SCRIPT script;
    VIDEO_CARD* card = nullptr;
};

// The card with the primitive blocks and a view with a camera on it.
struct NULL_VIEW_CARD : NULL_CARD {
    explicit NULL_VIEW_CARD(std::vector<D3DFORMAT> textureFormats = render_test::AllTextureFormats())
        : NULL_CARD(std::move(textureFormats))
    {
        PrimBuffer.Init();
        view.card = card;
        view.camera = &camera;
    }

    VIEW view;
    CAMERA camera;
};

} // namespace fuzz
