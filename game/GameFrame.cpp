// The frame of a level as far as the level itself goes: the update steps
// the level (and so the physics), the draw shows the level through the
// game's views from above the first start position. The players, cameras,
// effects, HUD and overlays join here when they are built.
#include "game/Game.h"
#include "render/Camera.h"

namespace {

// Where the stand-in camera looks from, relative to the start.
const VECTOR OVERVIEW_OFFSET(0.0f, 6.0f, -14.0f);

CAMERA& OverviewCamera()
{
    static CAMERA camera;
    return camera;
}

} // namespace

void GAME::Update(float dt)
{
    stateTimer += dt;
    currentLevel.Update(dt);
}

void GAME::Draw()
{
    if (state == GAME_STATE_PLAY_REQUESTED) SetState(GAME_STATE_PLAY);
    CAMERA& camera = OverviewCamera();
    VECTOR start = currentLevel.startPositions[0];
    camera.SetPos(start + OVERVIEW_OFFSET);
    camera.LookAt(start);
    for (int i = 0; i < views.count; ++i) {
        VIEW* view = views[i];
        view->SetCamera(&camera);
        view->flags |= VIEW_CLEAR_DEPTH;
        view->Begin();
        currentLevel.Draw();
        view->Render(true);
    }
}
