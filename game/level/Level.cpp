#include "game/level/Level.h"

#include "game/level/LevelHost.h"
#include "game/defs/GameTypes.h"
#include "physics/PhysicsWorld.h"
#include "render/Instance.h"

LEVEL::LEVEL()
{
    for (int i = 0; i < LEVEL_STARTS; ++i) {
        startPositions[i] = VECTOR(0, 0, 0, 1);
        startRotations[i] = VECTOR(0, 0, 0, 1);
    }
}

LEVEL_HOST* LEVEL::Host() const
{
    return host ? host : &GameLevelHost();
}

LEVEL::~LEVEL()
{
    if (physicsSetUp) Free();
}

void LEVEL::Start()
{
    ballGame.Reset();
    pickups.Reset();
    teleports.Start();
    gates.Reset();
    // The world runs from here on: the props settle in it as they reset.
    PhysicsWorld.enabled = true;
    props.Reset();
    animations.Clear();
    bowling.Start();
    scene.SetTime(0.0f);
    AmbientParticles.Start();
    Bolts.Start();
}

void LEVEL::Update(float dt)
{
    banks[LEVEL_BANK_LEVEL].AnimateMaterials(dt);
    scene.Update(dt);
    lensFlare.Update(dt);
    // Written every frame: whatever changed them in between, the level
    // always steps at its own rate.
    PhysicsWorld.frameStep = LEVEL_PHYSICS_FRAME_STEP;
    PhysicsWorld.substeps = LEVEL_PHYSICS_SUBSTEPS;
    PhysicsWorld.solverIterations = LEVEL_PHYSICS_SOLVER_ITERATIONS;
    PhysicsWorld.Update(dt);
    if (Host()->GameType() == GAME_TYPE_BALL_GAME) ballGame.Update(dt);
    pickups.Update(dt);
    props.Update(dt);
    animations.Update(dt);
    bowling.UpdatePins(dt);
    AmbientParticles.Update(dt, Host()->AmbientViewer());
    Bolts.Update(dt, Host()->Particles());
}

void LEVEL::Draw()
{
    scene.Render();
    pickups.Draw();
    lensFlare.Draw();
    PhysicsWorld.DebugDraw();
    props.Draw();
    bowling.Draw();
    animations.Draw();
}

void LEVEL::ResetPickups()
{
    pickups.Reset();
}

void LEVEL::Free()
{
    lensFlare.Free();
    ClearObjectLists();
    scene.Clear();
    PhysicsShutdown();
    physicsSetUp = false;
    goalCount = 0;
    portalCount = 0;
    startCount = 0;
    pins = nullptr;
    // The game object releases the overlay sprites with its other banks.
    for (int bank = LEVEL_BANK_LEVEL; bank < LEVEL_BANKS; ++bank) banks[bank].Free();
}
