// What the level sees of the game object.
#include "game/level/LevelHost.h"
#include "game/play/Game.h"
#include "game/player/Player.h"

namespace {

// Forwards the level's questions to the global Game at call time and keeps nothing between calls,
// so the level code depends on the LEVEL_HOST interface rather than on GAME.
class GAME_LEVEL_HOST : public LEVEL_HOST {
public:
    int GameType() const override { return Game.type; }
    int Theme() const override { return Game.theme; }
    int Level() const override { return Game.level; }
    int LookTheme() const override { return Game.LookTheme(); }
    bool PlayerActive(int slot) const override
    {
        // The range is tested before the slot is read, so a slot of -1 or one past the last player
        // counts as inactive.
        return slot >= 0 && slot < Game.players.count && Game.players[slot]->active;
    }
    PHYSICS_CONTACT_CALLBACK ContactCallback() const override { return GAME::CollisionCallback; }
    // The :: is needed because this member hides the free function of the same name inside the
    // class.
    void AnnounceGate() override { ::AnnounceGate(nullptr); }
    void SpawnEffect(int effect, const VECTOR& position, const VECTOR& rotation) override
    {
        Game.particles.Spawn(effect, position, rotation);
    }
    PARTICLE_MANAGER* Particles() override { return &Game.particles; }
    AMBIENT_VIEWER AmbientViewer() const override
    {
        // Before the players exist the caller gets this default viewer, and no player is
        // dereferenced.
        AMBIENT_VIEWER viewer{};
        if (Game.players.count == 0 || !Game.players[0]) return viewer;
        PLAYER& player = *Game.players[0];
        viewer.ballPosition = player.BallPosition();
        viewer.ballVelocity = player.LinearVelocity();
        viewer.cameraPosition = player.camera.eyePosition;
        viewer.cameraForward = player.camera.forward;
        return viewer;
    }
};

} // namespace

LEVEL_HOST& GameLevelHost()
{
    static GAME_LEVEL_HOST host;
    return host;
}
