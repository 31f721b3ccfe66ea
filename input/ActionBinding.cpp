#include "input/ActionBinding.h"

#include "input/Controller.h"

#include <cmath>

namespace {

const float DownThreshold = 0.5f;
const float RepeatDelay = 0.5f;
const float RepeatPeriod = 0.1f;
const float DoublePressWindow = 0.2f;

} // namespace

void ACTION_BINDING::Update(CONTROLLER* controller, float dt)
{
    if (controller) {
        float v = controller->GetValue(kind, code);
        if (v < 0.0f || std::isnan(v)) v = 0.0f;
        if (v > 1.0f) v = 1.0f;
        value = v;
    }
    bool down = value > DownThreshold;

    if (flags == ACTION_LATCHED) {
        if (!down) flags = 0;
        return;
    }

    if (flags & ACTION_CONSUMED) {
        if (!down) {
            // A taken press opens no double-press window.
            flags &= ~(ACTION_DOWN | ACTION_CONSUMED);
            held = repeat = 0.0f;
        }
    } else if (down) {
        if (!(flags & ACTION_DOWN)) flags |= ACTION_DOWN | ACTION_EVENT;
    } else {
        if (flags & ACTION_DOWN) {
            flags = (flags & ~ACTION_DOWN) | ACTION_RELEASED;
            release = 0.0f;
        }
        held = repeat = 0.0f;
    }

    if (down) {
        held += dt;
        repeat += dt;
        if (held > RepeatDelay && repeat > RepeatPeriod) {
            flags |= ACTION_EVENT;
            repeat = 0.0f;
        }
    }

    if (flags & ACTION_RELEASED) {
        release += dt;
        if (release > DoublePressWindow)
            flags = (flags & ~ACTION_RELEASED) | ACTION_SINGLE;
        else if (down)
            flags = (flags & ~ACTION_RELEASED) | ACTION_DOUBLE;
    }
}

void INPUT_SLOT::Update(float dt)
{
    for (int i = 0; i < bindings.count; ++i) bindings[i]->Update(controller, dt);
}
