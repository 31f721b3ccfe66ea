#pragma once
// What the level needs of the game that plays it. The game object
// implements it (next to the players' host), so the level does not reach
// up into the game.
#include "core/Vector.h"
#include "game/fx/LevelEffects.h"
#include "physics/PhysicsContact.h"

class PARTICLE_MANAGER;

class LEVEL_HOST {
public:
    virtual ~LEVEL_HOST() = default;

    virtual int GameType() const = 0;
    virtual int Theme() const = 0;
    virtual int Level() const = 0;
    // The theme whose look the level borrows (a bowling lane's).
    virtual int LookTheme() const = 0;
    // Whether player slot is in the game and plays.
    virtual bool PlayerActive(int slot) const = 0;
    // The physics world's contact callback for the level's contacts.
    virtual PHYSICS_CONTACT_CALLBACK ContactCallback() const = 0;
    // What a gate switched off by the ball announces.
    virtual void AnnounceGate() = 0;
    virtual void SpawnEffect(int effect, const VECTOR& position, const VECTOR& rotation) = 0;
    // The game's particle effects (the bolts' sparks); null for none.
    virtual PARTICLE_MANAGER* Particles() { return nullptr; }
    // The first player's ball and chase camera, which the ambient field
    // follows; all zero without players.
    virtual AMBIENT_VIEWER AmbientViewer() const { return AMBIENT_VIEWER{}; }
};

// The game object's host (next to the players' host).
LEVEL_HOST& GameLevelHost();
