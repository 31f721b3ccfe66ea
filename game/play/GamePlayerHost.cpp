// What the players see of the game object, and the gate announcement. The
// frame itself is in GameUpdate.cpp and GameDraw.cpp.
#include "audio/ChannelController.h"
#include "audio/Listener.h"
#include "game/fx/SpriteAnimations.h"
#include "game/objects/ObjectHost.h"
#include "game/objects/Props.h"
#include "game/play/BallGameHost.h"
#include "game/play/Game.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "game/settings/LevelConfig.h"
#include "render/Camera.h"

namespace {

constexpr float DEFAULT_NEAR = 1.5f;
// The shock wave of a crash: a ring on the ground that grows out and fades.
constexpr float CRASH_WAVE_SIZE = 6.0f;
constexpr float CRASH_WAVE_RATE = 45.0f;
constexpr float CRASH_WAVE_FADE_OUT = 0.5f;
constexpr float CRASH_WAVE_DEPTH = 0.1f;
// The shock wave of a break-up: it rides on the ball, grows fast and fades.
constexpr float BREAK_UP_WAVE_SIZE = 4.0f;
constexpr float BREAK_UP_WAVE_RATE = 30.0f;
constexpr float BREAK_UP_WAVE_FADE_OUT = 0.5f;
constexpr float BREAK_UP_WAVE_GROWTH = 10.0f;
constexpr float BREAK_UP_WAVE_SPURT = 100.0f;
// The spark where a piece leaves the ball.
constexpr float PIECE_SPARK_SIZE = 2.5f;

// Joins the player code to the global Game, the level it owns, the sound channels and the saved
// data. It stores nothing, so an answer holds only for the moment of the call. Questions about the
// loaded level use loadedTheme and loadedLevel, while records and progress use theme and level.
class GAME_PLAYER_HOST : public PLAYER_HOST {
public:
    int GameType() const override { return Game.type; }
    bool Multiplayer() const override { return Game.multiplayer != 0; }
    bool Attract() const override { return Game.attract != 0; }
    bool Tournament() const override { return Game.tournament != 0; }
    int MatchIndex() const override { return Game.matchIndex; }
    int ScoreMode() const override { return Game.scoreMode; }
    // A battle to a time limit without a limit is played to the target of
    // kills too.
    bool KillsCount() const override { return Game.BattleToKills(); }
    bool GhostPose(MATRIX& pose) const override
    {
        // On false the caller's pose is left as it was, so the result must be tested before the
        // pose is used.
        if (!Game.ghost.Playing()) return false;
        pose = Game.ghost.pose;
        return true;
    }
    int GameState() const override { return Game.state; }
    float GameStateTimer() const override { return Game.stateTimer; }
    bool IsPaused() const override { return Game.IsPaused(); }
    bool MouseControl() const override { return Game.mouseControl != 0; }
    int Theme() const override { return Game.theme; }
    int Level() const override { return Game.level; }
    int ShadowTexture() const override { return Game.sprites[GAME_SPRITES_SHADOWS].textureBase; }
    const LEVEL_RECORD* LevelRecord() const override
    {
        // Makes the same choice as the drawing code, so that the players and the picture work from
        // one record. In bowling loadedLevel is the lane number and the theme plays no part.
        if (!LevelConfig) return nullptr;
        return Game.IsBowling() ? LevelConfig->GetBowlingLane(Game.loadedLevel)
                                : LevelConfig->GetLevel(Game.loadedTheme, Game.loadedLevel);
    }
    bool StartPosition(int player, VECTOR& position, VECTOR& rotation) const override
    {
        const LEVEL& level = Game.currentLevel;
        // In split screen player 2 takes start position 2. In a single-view game the players share
        // start 0, so a level with one start is enough for hot-seat turns.
        int slot = Game.multiplayer ? player : 0;
        // A slot beyond the level's starts leaves position and rotation untouched, so the caller
        // must have its own fallback.
        if (slot < 0 || slot >= level.startCount) return false;
        position = level.startPositions[slot];
        rotation = level.startRotations[slot];
        return true;
    }
    GATE_LIST* Gates() override { return &Game.currentLevel.gates; }
    int GoalCount() const override { return Game.currentLevel.goalCount; }
    // The index is not checked here or in Portal: keep it from 0 to below GoalCount or
    // PortalCount.
    INSTANCE* Goal(int i) const override { return Game.currentLevel.goals[i]; }
    int PortalCount() const override { return Game.currentLevel.portalCount; }
    INSTANCE* Portal(int i) const override { return Game.currentLevel.portals[i]; }
    PLAYER* Player(int i) override { return i >= 0 && i < Game.players.count ? Game.players[i] : nullptr; }
    int CurrentPlayer() const override { return Game.currentPlayer; }
    // The first view speaks for the others. The default covers calls made while there are no
    // views.
    float NearDistance() const override { return Game.views.count > 0 ? Game.views[0]->nearClip : DEFAULT_NEAR; }
    void SetState(int state) override { Game.SetState(state); }
    int PlaySound(int sample, float volume, bool loop) override { return Game.PlaySound(sample, volume, loop); }
    void StopChannel(int channel) override { ChannelController.Stop(channel); }
    // PlaySound gives -1 when it starts nothing, and the range test answers false for that without
    // asking the controller.
    bool ChannelPlaying(int channel) const override { return channel >= 0 && ChannelController.IsActive(channel); }
    void SetChannel(int channel, float volume, float pitch) override
    {
        // The volume is passed on as given, whereas SetChannelVolume in GAME_OBJECT_HOST
        // multiplies by the effects volume. A caller here has to work that in itself.
        ChannelController.SetVolume(channel, volume);
        ChannelController.SetFrequency(channel, pitch);
    }
    int InsertRecord(PLAYER& player, int type, int useType) override
    {
        // type counts only when useType is nonzero. With Game.type 2, a call with type 5 and
        // useType 0 files under table 2, and with useType 1 under table 5.
        const int table = useType ? type : Game.type;
        return SaveData.InsertRecord(*player.Profile(), player.levelClock, table, Game.theme, Game.level);
    }
    bool MarkLevelComplete(PLAYER& player) override
    {
        (void)player;
        return SaveData.MarkLevelComplete(Game.type, Game.theme, Game.level, Game.arcadeRow, Game.arcadeColumn);
    }
    void OpenRetry() override { Game.pauseMenu.OpenRetry(); }
    BALL_GAME* BallGame() override { return &Game.currentLevel.ballGame; }
    const BOWLING_GAME* Bowling() const override
    {
        // Null outside bowling, which makes the three queries below fall back to 0. A 0 from them
        // can also be a real value, so ask Bowling() when the difference matters.
        return Game.IsBowling() ? &Game.currentLevel.bowling : nullptr;
    }
    int BowlingPlayer() const override { return Bowling() ? Bowling()->currentPlayer : 0; }
    int BowlingRollState() const override { return Bowling() ? Bowling()->rollState : 0; }
    int BowlingPinsThisBall() const override { return Bowling() ? Bowling()->pinsThisBall : 0; }

    VECTOR FanForce(const VECTOR& point) override { return Game.currentLevel.fans.GetForce(point); }
    PICKUP* FindPickup(const INSTANCE* instance) override { return Game.currentLevel.pickups.Find(instance); }
    PICKUP_LIST* Pickups() override { return &Game.currentLevel.pickups; }
    TELEPORT* FindTeleport(const char* name) override { return Game.currentLevel.teleports.Find(name); }
    void SpawnAttachedEffect(int effect, INSTANCE* owner) override { Game.particles.SpawnAttached(effect, owner); }
    void CrashEffect(const VECTOR& point, const VECTOR& normal) override
    {
        SPRITE_BANK& wave = Game.sprites[GAME_SPRITES_SWAVE];
        // Tested before the ring is allocated, so an unloaded bank means no effect and nothing to
        // release.
        if (wave.spriteCount <= 0) return;
        auto* ring = new POLYGON_ANIMATION;
        ring->SetAlphaRamp(1.0f, 0.0f, CRASH_WAVE_FADE_OUT);
        ring->SetScale(CRASH_WAVE_SIZE, 1.0f, 1.0f);
        ring->SetSprites(&wave, 0, wave.spriteCount);
        ring->SetFrameRate(CRASH_WAVE_RATE);
        ring->depthOffset = CRASH_WAVE_DEPTH;
        ring->position = point;
        ring->normal = normal;
        // The ring is handed over to the level's animation list, and no pointer to it is kept
        // here.
        Game.currentLevel.animations.Add(ring);
    }
    bool FreePlainChannel() const override { return ChannelController.GetFreeChannelCount() > 0; }
    void PieceSpark(const VECTOR& position, INSTANCE* parent) override
    {
        SpawnCameraPolygonAnimation(Game.currentLevel.animations, Game.sprites[GAME_SPRITES_EXPLODE], position, parent,
                                    PIECE_SPARK_SIZE);
    }
    void BreakUpWave(INSTANCE* ball) override
    {
        SPRITE_BANK& wave = Game.sprites[GAME_SPRITES_SWAVE];
        if (wave.spriteCount <= 0) return;
        auto* ring = new POLYGON_ANIMATION;
        ring->SetAlphaRamp(1.0f, 0.0f, BREAK_UP_WAVE_FADE_OUT);
        ring->SetScale(BREAK_UP_WAVE_SIZE, 1.0f, 1.0f);
        ring->sizeSpeed = BREAK_UP_WAVE_GROWTH;
        ring->sizeAcceleration = BREAK_UP_WAVE_SPURT;
        ring->SetSprites(&wave, 0, wave.spriteCount);
        ring->SetFrameRate(BREAK_UP_WAVE_RATE);
        // With a parent set, the position is relative to the ball: the origin centres the wave on
        // it, and a w of 1 marks a point, which follows the ball's translation.
        ring->position = VECTOR(0, 0, 0, 1);
        ring->parent = ball;
        Game.currentLevel.animations.Add(ring);
    }
    SPRITE_BANK* EffectSprites() override
    {
        SPRITE_BANK& effect = Game.sprites[GAME_SPRITES_EFFECT];
        // An empty bank is reported as null, so callers need a single test before using its
        // sprites.
        return effect.spriteCount > 0 ? &effect : nullptr;
    }
    ANIMATION_LIST* Animations() override { return &Game.currentLevel.animations; }
    WEAPONS* Weapons() override { return &Game.weapons; }
    PARTICLE_MANAGER* Particles() override { return &Game.particles; }
    void KnockBallLoose(int carrier, const VECTOR& push) override
    {
        // Player() turns an index out of range, such as -1 for no carrier, into null, and the push
        // is then dropped.
        if (PLAYER* player = Player(carrier)) player->KnockBallLoose(push);
    }
};

// What the level's objects see of the game object.
class GAME_OBJECT_HOST : public OBJECT_HOST {
public:
    int PlaySound(int sample, float volume, bool loop) override { return Game.PlaySound(sample, volume, loop); }
    void SetChannelVolume(int channel, float volume) override
    {
        // Scaled here because PlaySound applies the effects volume only when the sound starts. At
        // an effects volume of 0.5, a request for 0.8 sets the channel to 0.4.
        ChannelController.SetVolume(channel, volume * SaveData.effectsVolume);
    }
    void StopChannel(int channel) override { ChannelController.Stop(channel); }
    bool FreePlainChannel() const override { return ChannelController.GetFreeChannelCount() > 0; }
    void PlayPositionedSound(int sample, float volume, const VECTOR& point) override
    {
        // No sound comes back when the effects volume is off or the bank is empty, so the position
        // is set only on a real one.
        if (SOUND3D* sound = Game.AddPositionedSound(sample, volume, false)) sound->SetPos(point);
    }
    int SampleCount() const override { return Game.samples.samples.count; }
    int PlayerOfBall(const INSTANCE* instance) const override
    {
        // Inactive players are matched too, unlike IsActiveBall for the bowling rules. A result of
        // -1 means that the instance is no player's ball.
        for (int i = 0; i < Game.players.count; ++i)
            if (Game.players[i] && &Game.players[i]->ball == instance) return i;
        return -1;
    }
    void CrashStunt(int player, INSTANCE* prop) override
    {
        if (player < 0 || player >= Game.players.count || !Game.players[player]) return;
        const LEVEL_PROP_LIST& props = Game.currentLevel.props;
        // The stunt needs the level's record of the prop, not just its instance, so the list is
        // searched by address. An instance that is not in the list starts no stunt.
        for (int i = 0; i < props.Count(); ++i)
            if (props[i].instance == prop) {
                Game.players[player]->stunts.StartCrash(Game.players[player], &props[i]);
                return;
            }
    }
    void SpawnEffect(int effect, const VECTOR& position) override
    {
        Game.particles.Spawn(effect, position, VECTOR(0, 0, 0, 0));
    }
    void SparkBurst(const VECTOR& position, float size) override
    {
        // No parent, so the position is a place in the world and the burst stays there, while
        // PieceSpark passes one on.
        SpawnCameraPolygonAnimation(Game.currentLevel.animations, Game.sprites[GAME_SPRITES_EXPLODE], position,
                                    nullptr, size);
    }
};

} // namespace

PLAYER_HOST& GamePlayerHost()
{
    static GAME_PLAYER_HOST host;
    return host;
}

void InstallGameObjectHost()
{
    // Static because SetObjectHost is given its address, which must stay valid after this function
    // returns. Calling again installs the same object.
    static GAME_OBJECT_HOST host;
    SetObjectHost(&host);
    InstallGameBallHost();
}

// A gate the ball switched off: its sound and the current player's message.
void AnnounceGate(void* context)
{
    (void)context;
    Game.PlaySound(SOUND_GATE, 1.0f, false);
    // The sound needs no player but the message does: GetPlayerByIndex takes -1 as slot 0, which
    // exists only when the count is above zero.
    if (Game.players.count > 0) Game.GetPlayerByIndex(Game.currentPlayer)->SetMessage(MESSAGE_GATE, MESSAGE_SLOT_TOP);
}
