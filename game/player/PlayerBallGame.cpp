// A player's part in the ball-and-goals game: while it carries the game
// ball, holding a fire button charges a throw and letting go throws; a hard
// hit from another ball knocks the carried ball loose.
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/player/PlayerHost.h"
#include "game/rules/BallGame.h"

namespace {

constexpr int ACTION_FIRE_HELD = 34;
constexpr int ACTION_FIRE_HELD_TOO = 36;

// The game's ball while this player carries it (being picked up counts).
BALL_GAME* CarriedBall(PLAYER& player)
{
    PLAYER_HOST* game = player.Host();
    if (game->GameType() != GAME_TYPE_BALL_GAME) return nullptr;
    BALL_GAME* ball = game->BallGame();
    if (!ball || ball->owner != player.number) return nullptr;
    if (ball->state != BALL_PICKING_UP && ball->state != BALL_CARRIED) return nullptr;
    return ball;
}

} // namespace

void PLAYER::BallGameControls()
{
    BALL_GAME* ball = CarriedBall(*this);
    if (!ball) return;
    const int mask = 1 << number;
    if (GameInput.GetAnalogMasked(ACTION_FIRE_HELD, mask) != 0 ||
        GameInput.GetAnalogMasked(ACTION_FIRE_HELD_TOO, mask) != 0)
        ball->Charge();
    else if (ball->throwStage == THROW_CHARGING)
        ball->throwStage = THROW_RELEASED;
}

void PLAYER::KnockBallLoose(const VECTOR& push)
{
    if (BALL_GAME* ball = CarriedBall(*this)) ball->KnockLoose(push);
}
