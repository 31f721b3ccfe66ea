// What the ball-and-goals game sees of the game object.
#include "game/play/Game.h"
#include "game/level/Level.h"
#include "game/rules/BallGame.h"

namespace {

class GAME_BALL_HOST : public BALL_GAME_HOST {
public:
    int GameType() const override { return Game.type; }
    PLAYER* Player(int i) override { return i >= 0 && i < Game.players.count ? Game.players[i] : nullptr; }
    void PlaySound(int sample, float volume) override { Game.PlaySound(sample, volume, false); }
    void SpawnEffect(int effect, const VECTOR& at) override { Game.particles.Spawn(effect, at, VECTOR(0, 0, 0, 1)); }
    int GoalsToWin() const override { return Game.goalsToWin; }
    void SetTimeUp() override { Game.timeUp = 1; }
    int FindModel(const char* name) const override
    {
        return Game.currentLevel.banks[LEVEL_BANK_BALL_GAME].FindEntity(name);
    }
};

} // namespace

BALL_GAME_HOST& BallGameHost()
{
    static GAME_BALL_HOST host;
    return host;
}
