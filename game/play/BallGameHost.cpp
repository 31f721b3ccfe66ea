// What the ball-and-goals game sees of the game object and its players.
#include "game/play/BallGameHost.h"

#include "game/defs/HudMessages.h"
#include "game/level/Level.h"
#include "game/play/Game.h"
#include "game/player/Player.h"

namespace {

// Forwards the ball game's requests to the global Game object and holds no state of its own.
class GAME_BALL_HOST : public PLAYERS_BALL_GAME_HOST {
public:
    int GameType() const override { return Game.type; }
    PLAYER* Player(int i) override { return i >= 0 && i < Game.players.count ? Game.players[i] : nullptr; }
    void PlaySound(int sample, float volume) override { Game.PlaySound(sample, volume, false); }
    void SpawnEffect(int effect, const VECTOR& at) override { Game.particles.Spawn(effect, at, VECTOR(0, 0, 0, 1)); }
    INSTANCE* StartTrail(int effect, INSTANCE* ball) override
    {
        // A negative index means no effect was started, which becomes null. The returned instance
        // is the trail's handle for TrailLive and RemoveTrail.
        const int index = Game.particles.SpawnAttached(effect, ball);
        return index >= 0 ? Game.particles.LiveInstance(index) : nullptr;
    }
    // Looks the trail up among the particles again instead of reading through a pointer whose
    // effect may have ended.
    bool TrailLive(INSTANCE* trail) const override { return Game.particles.Find(trail) != nullptr; }
    void RemoveTrail(INSTANCE* trail) override { Game.particles.Remove(trail); }
    int GoalsToWin() const override { return Game.goalsToWin; }
    void SetTimeUp() override { Game.timeUp = 1; }
    int FindModel(const char* name) const override
    {
        return Game.currentLevel.banks[LEVEL_BANK_BALL_GAME].FindEntity(name);
    }
};

} // namespace

bool PLAYERS_BALL_GAME_HOST::GetPlayer(int i, BALL_GAME_PLAYER& out)
{
    // Player is virtual, so each host decides where its players come from. When there is none,
    // `out` stays unwritten.
    const PLAYER* p = Player(i);
    if (!p) return false;
    out.active = p->active;
    out.rolling = p->state == PLAYER_ROLLING;
    out.ball = p->BallPosition();
    out.radius = p->ballRadius;
    out.velocity = p->LinearVelocity();
    out.heading = p->GetHeading();
    out.goals = p->matchPoints;
    return true;
}

void PLAYERS_BALL_GAME_HOST::AddGoal(int i)
{
    // A goal for an absent player is dropped without a message.
    if (PLAYER* p = Player(i)) {
        p->matchPoints += 1;
        p->SetMessage(MESSAGE_GOAL, MESSAGE_SLOT_TOP);
    }
}

void PLAYERS_BALL_GAME_HOST::FinishPlayer(int i)
{
    if (PLAYER* p = Player(i)) p->SetAnimState(PLAYER_FINISHED);
}

void InstallGameBallHost()
{
    // SetBallGameHost receives the address, so the host is static: it is built on the first call
    // and lasts until the program ends.
    static GAME_BALL_HOST host;
    SetBallGameHost(&host);
}
