// What the bowling rules see of the game object: the level's pin bank, the
// bowler (the game's current player) and the game's sounds.
#include "audio/Listener.h"
#include "game/play/Game.h"
#include "game/player/Player.h"

namespace {

// Holds no state of its own: the answers come from the global Game at the moment of the call, so
// the one shared object stays right when players or the level change. The bowler queries go
// through GameBowler and give zero or false when there is no bowler.
class GAME_BOWLING_HOST : public BOWLING_HOST {
public:
    bool IsBowling() const override { return Game.IsBowling(); }
    ENTITY_BANK* PinBank() override { return &Game.currentLevel.banks[LEVEL_BANK_PINS]; }
    bool HasBowler() const override { return Bowler() != nullptr; }
    VECTOR BowlerPosition() const override { return Bowler() ? Bowler()->BallPosition() : VECTOR(0, 0, 0); }
    VECTOR BowlerVelocity() const override { return Bowler() ? Bowler()->LinearVelocity() : VECTOR(0, 0, 0); }
    bool BowlerLost() const override { return Bowler() && Bowler()->state == PLAYER_LOST; }
    bool BowlerAtPins() const override { return Bowler() && Bowler()->atPins; }
    void SetBowlerAtPins(bool at) override
    {
        if (PLAYER* bowler = Bowler()) bowler->atPins = at;
    }
    void ShowBowlerMessage(int message) override
    {
        if (PLAYER* bowler = Bowler()) bowler->SetMessage(message, MESSAGE_SLOT_TOP);
    }
    bool IsActiveBall(const INSTANCE* instance) const override
    {
        // The test is by address. The ball is a member of its PLAYER, so a copy or another
        // player's ball never matches, and the ball of an inactive player is turned down.
        for (int i = 0; i < Game.players.count; ++i)
            if (Game.players[i]->active && &Game.players[i]->ball == instance) return true;
        return false;
    }
    void PlayAt(int sample, float volume, const VECTOR& at, float range) override
    {
        if (SOUND3D* sound = Game.AddPositionedSound(sample, volume, false)) {
            sound->SetPos(at);
            sound->SetRange(0, range);
        }
    }

private:
    static PLAYER* Bowler() { return GameBowler(); }
};

} // namespace

PLAYER* GameBowler()
{
    if (Game.players.count == 0) return nullptr;
    // With two players, a currentPlayer of -1 gives player 0, 1 gives player 1, and 2 gives null.
    int i = Game.currentPlayer == -1 ? 0 : Game.currentPlayer;
    return i >= 0 && i < Game.players.count ? Game.players[i] : nullptr;
}

BOWLING_HOST& GameBowlingHost()
{
    static GAME_BOWLING_HOST host;
    return host;
}
