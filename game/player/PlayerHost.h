#pragma once
// What a player needs of the game it plays in. The game object implements
// it (through an adapter next to the game's frame update), so the players'
// rules can run, and be tested, without a whole game behind them.
#include "core/Matrix.h"
#include "core/Vector.h"
#include "game/defs/GameSounds.h"
#include "game/defs/GameTypes.h"

class ANIMATION_LIST;
class BALL_GAME;
class BOWLING_GAME;
class GATE_LIST;
class TELEPORT;
class PICKUP;
class PICKUP_LIST;
class PARTICLE_MANAGER;
class WEAPONS;
class INSTANCE;
class PLAYER;
class SPRITE_BANK;
struct LEVEL_RECORD;

// A match's scoring: to the time limit by score, or to a target of kills.
constexpr int SCORE_TO_TIME_LIMIT = 0;
constexpr int SCORE_TO_TARGET = 1;

class PLAYER_HOST {
public:
    virtual ~PLAYER_HOST() = default;

    virtual int GameType() const = 0;
    virtual bool Multiplayer() const = 0; // split-screen play
    virtual bool Attract() const = 0;
    virtual bool Tournament() const = 0;
    virtual int GameState() const = 0;
    virtual float GameStateTimer() const = 0;
    virtual bool IsPaused() const = 0;
    virtual bool MouseControl() const = 0;
    virtual int Theme() const = 0;
    virtual int Level() const = 0;
    // The settings record of the level in play (the lane's in bowling);
    // null when none is loaded.
    virtual const LEVEL_RECORD* LevelRecord() const = 0;
    // The start of player (the only start in single view); false when the
    // level has none for that player.
    virtual bool StartPosition(int player, VECTOR& position, VECTOR& rotation) const = 0;
    virtual GATE_LIST* Gates() = 0;
    virtual int GoalCount() const = 0;
    virtual INSTANCE* Goal(int i) const = 0;
    virtual int PortalCount() const = 0;
    virtual INSTANCE* Portal(int i) const = 0;
    // Players 0..3; null outside.
    virtual PLAYER* Player(int i) = 0;
    virtual int CurrentPlayer() const = 0;
    virtual float NearDistance() const = 0; // of the game's first view
    // The texture slot of the ball's projected shadow; -1 when none is loaded.
    virtual int ShadowTexture() const { return -1; }
    // What the messages name: the bowler whose turn it is, the ball of the
    // frame (0 first, 1 second, 2 extra), the pins the last ball took, and
    // the match of a tournament (0 first).
    virtual int BowlingPlayer() const { return 0; }
    virtual int BowlingRollState() const { return 0; }
    virtual int BowlingPinsThisBall() const { return 0; }
    virtual int MatchIndex() const { return 0; }
    // The match's scoring, SCORE_TO_TIME_LIMIT or SCORE_TO_TARGET.
    virtual int ScoreMode() const { return SCORE_TO_TIME_LIMIT; }
    // Whether a knock-out changes the killer's match points: in a match
    // played to a target of kills.
    virtual bool KillsCount() const { return ScoreMode() == SCORE_TO_TARGET; }
    // The recorded run's pose while the ghost plays one; false when not.
    virtual bool GhostPose(MATRIX& pose) const { (void)pose; return false; }

    virtual void SetState(int state) = 0;
    // A game sample; the channel, -1 when none was free.
    virtual int PlaySound(int sample, float volume, bool loop) = 0;
    virtual void StopChannel(int channel) = 0;
    // Whether channel still plays; its volume (times nothing) and pitch.
    virtual bool ChannelPlaying(int channel) const = 0;
    virtual void SetChannel(int channel, float volume, float pitch) = 0;
    // The finish of player's level in the save data: the record place
    // (-1 none) in the record table of the game type in play, or of type
    // when useType is set; and whether SAVE_DATA::MarkLevelComplete marked it.
    virtual int InsertRecord(PLAYER& player, int type, int useType) = 0;
    virtual bool MarkLevelComplete(PLAYER& player) = 0;
    // The pause menu's retry question after a lost last ball.
    virtual void OpenRetry() = 0;
    // The level's ball-and-goals game; null where there is none.
    virtual BALL_GAME* BallGame() { return nullptr; }
    // The bowling rules of the level; null outside bowling.
    virtual const BOWLING_GAME* Bowling() const { return nullptr; }

    // The level's objects and effects as a player meets them; a host without
    // a level has no fans, teleports or effects.
    // The summed push of the level's fans at point (w = 1).
    virtual VECTOR FanForce(const VECTOR& point) { (void)point; return VECTOR(0, 0, 0, 1); }
    // The waiting pickup of instance, null for none.
    virtual PICKUP* FindPickup(const INSTANCE* instance) { (void)instance; return nullptr; }
    // The level's pickups; null where the host has no level.
    virtual PICKUP_LIST* Pickups() { return nullptr; }
    // The teleport destination a portal's material names, null for none.
    virtual TELEPORT* FindTeleport(const char* name) { (void)name; return nullptr; }
    // A particle effect that follows instance (its number, as the particle
    // manager numbers them).
    virtual void SpawnAttachedEffect(int effect, INSTANCE* owner) { (void)effect, (void)owner; }
    // The shock wave where the ball crashed onto the ground.
    virtual void CrashEffect(const VECTOR& point, const VECTOR& normal) { (void)point, (void)normal; }
    // Whether a plain sound channel is free for a one-shot sound.
    virtual bool FreePlainChannel() const { return true; }
    // The spark where a piece left the ball: at position in the world, or
    // riding on parent at position on it.
    virtual void PieceSpark(const VECTOR& position, INSTANCE* parent) { (void)position, (void)parent; }
    // The shock wave that grows out of a ball breaking up.
    virtual void BreakUpWave(INSTANCE* ball) { (void)ball; }
    // The effect sprites the ball's halo takes its pictures from; null for
    // none loaded.
    virtual SPRITE_BANK* EffectSprites() { return nullptr; }
    // The level's flip-book animations; null where the host has no level.
    virtual ANIMATION_LIST* Animations() { return nullptr; }

    // The weapons of split-screen play and the level's particle effects;
    // null when the host has none.
    virtual WEAPONS* Weapons() { return nullptr; }
    virtual PARTICLE_MANAGER* Particles() { return nullptr; }
    // A hit on carrier knocks the ball-and-goals game's ball loose when
    // carrier holds it, with push added to its velocity.
    virtual void KnockBallLoose(int carrier, const VECTOR& push) { (void)carrier, (void)push; }
};

// The game object's host (next to the game's frame).
PLAYER_HOST& GamePlayerHost();
