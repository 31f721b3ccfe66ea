#include "frontend/XorbPreview.h"

#include "core/Maths.h"
#include "render/Entity.h"
#include "render/Light.h"
#include "ui/MenuController.h"

namespace {

// In front of the menu camera, to the left of the rows.
const VECTOR BALL_PLACE(-1.7f, -0.45f, 6.0f, 1.0f);
constexpr float REFLECTION_DROP = 4.5f;
const VECTOR LIGHT_PLACE(0.0f, 0.0f, 5.0f, 1.0f);
constexpr float LIGHT_TURN = PI / 4.0f;

} // namespace

XORB_PREVIEW::XORB_PREVIEW()
{
    lightEntity = EntityArray.Add(1);
    auto* light = new LIGHT;
    light->light.Type = D3DLIGHT_DIRECTIONAL;
    EntityArray[lightEntity] = light;
    lamp.AddLOD(lightEntity, 0.0f);
    lamp.flags |= INSTANCE_LIGHTS | INSTANCE_FOLLOWS_CAMERA;
    lamp.SetPos(LIGHT_PLACE, 0);
    lamp.SetRot(VECTOR(LIGHT_TURN, LIGHT_TURN, 0.0f, 1.0f), 0);
}

XORB_PREVIEW::~XORB_PREVIEW()
{
    Clear();
    lamp.Clear();
    if (lightEntity >= 0 && lightEntity < EntityArray.count) EntityArray.DeleteRange(lightEntity, 1);
}

void XORB_PREVIEW::Clear()
{
    pieces.Clear();
    ball.Clear();
    reflection.Clear();
    shownShell = -1;
}

void XORB_PREVIEW::Show(int shell)
{
    if (shell == shownShell) return;
    Clear();
    if (shell < 0 || shell >= XORB_MODEL_BANKS) return;
    const ENTITY_BANK& bank = MenuController.xorbs[shell];
    if (bank.entityCount == 0 || bank.firstEntity < 0) return;
    for (INSTANCE* instance : {&ball, &reflection}) {
        instance->AddLOD(bank.firstEntity, 0.0f);
        instance->flags |= INSTANCE_FOLLOWS_CAMERA | INSTANCE_ALWAYS_VISIBLE;
    }
    reflection.flags |= INSTANCE_REVERSED_CULLING;
    reflection.SetScale(VECTOR(1.0f, -1.0f, 1.0f, 1.0f), 0);
    pieces.Build(&ball);
    shownShell = shell;
}

void XORB_PREVIEW::Pose(float angle)
{
    if (shownShell < 0) return;
    const VECTOR turn(PI / 2.0f, angle, 0.0f, 1.0f);
    ball.SetRot(turn, 0);
    ball.SetPos(BALL_PLACE, 0);
    reflection.SetRot(turn, 0);
    reflection.SetPos(VECTOR(BALL_PLACE.x, BALL_PLACE.y - REFLECTION_DROP, BALL_PLACE.z, 1.0f), 0);
}

void XORB_PREVIEW::ResetToOrigin()
{
    if (shownShell < 0) return;
    const VECTOR origin(0.0f, 0.0f, 0.0f, 1.0f), unturned(0.0f, 0.0f, 0.0f, 1.0f);
    for (INSTANCE* instance : {&ball, &reflection}) {
        instance->SetRot(unturned, 0);
        instance->SetPos(origin, 0);
    }
}

void XORB_PREVIEW::Draw()
{
    lamp.Draw();
    if (shownShell < 0) return;
    ball.Draw();
    reflection.Draw();
}
