#pragma once
// INSTANCE::collisionKind, set by each instance's owner: which owner takes
// the contacts the physics world reports for the instance.
#include <cstdint>

enum COLLISION_KIND : int32_t {
    KIND_NONE = 0,
    KIND_PROP = 1,
    KIND_PLAYER_BALL = 2,
    KIND_PROJECTILE = 3,
    KIND_GAME_BALL = 4,
    KIND_PICKUP = 5,
    KIND_BOWLING_PIN = 6,
    COLLISION_KINDS = 7,
};
