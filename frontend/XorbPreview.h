#pragma once
// The turning XOrb of the paint and tuning shops: a ball model of the menus'
// banks with its part skins, in front of the screen's camera, with a copy
// mirrored under it as its reflection, lit by a directional light of its own.
// The ball carries its pieces as it does in play.
#include "game/player/XorbPieces.h"
#include "render/Instance.h"

class XORB_PREVIEW {
public:
    XORB_PREVIEW();
    ~XORB_PREVIEW();
    XORB_PREVIEW(const XORB_PREVIEW&) = delete;
    XORB_PREVIEW& operator=(const XORB_PREVIEW&) = delete;

    // The ball model of the shell (a menu model bank) on both instances and
    // the ball's pieces built over the first when it changed; nothing while
    // the bank is empty.
    void Show(int shell);
    // Turned by angle (radians) about its upright axis.
    void Pose(float angle);
    // Both instances back at the origin, unturned, until the next Pose.
    void ResetToOrigin();
    // Queues the ball, its reflection and the light into the current view.
    void Draw();
    // The pieces cleared and both instances emptied; the next Show builds
    // them again.
    void Clear();

    INSTANCE ball;
    INSTANCE reflection;
    XORB_PIECES pieces; // over ball
    INSTANCE lamp;
    int32_t lightEntity = -1; // EntityArray slot of the light
    int32_t shownShell = -1;
};
