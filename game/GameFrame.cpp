// The frame of a level as far as the level itself goes: the update steps
// the level (and so the physics), the draw shows the level through the
// game's views from behind the first start position. The players, cameras,
// effects, HUD and overlays join here when they are built. Also what the
// players see of the game object.
#include "audio/ChannelController.h"
#include "game/Game.h"
#include "game/player/Player.h"
#include "game/settings/LevelConfig.h"
#include "render/Camera.h"

namespace {

// Where the overview camera looks from, relative to the start.
const VECTOR OVERVIEW_OFFSET(0.0f, 6.0f, -14.0f);
constexpr float DEFAULT_NEAR = 1.5f;
constexpr int GATE_SAMPLE = 19;
constexpr int GATE_MESSAGE = 8;

CAMERA& OverviewCamera()
{
    static CAMERA camera;
    return camera;
}

class GAME_PLAYER_HOST : public PLAYER_HOST {
public:
    int GameType() const override { return Game.type; }
    bool Multiplayer() const override { return Game.multiplayer != 0; }
    bool Attract() const override { return Game.attract != 0; }
    bool Tournament() const override { return Game.tournament != 0; }
    int GameState() const override { return Game.state; }
    float GameStateTimer() const override { return Game.stateTimer; }
    bool IsPaused() const override { return Game.IsPaused(); }
    bool MouseControl() const override { return Game.mouseControl != 0; }
    int Theme() const override { return Game.theme; }
    int Level() const override { return Game.level; }
    const LEVEL_RECORD* LevelRecord() const override
    {
        if (!LevelConfig) return nullptr;
        return Game.IsBowling() ? LevelConfig->GetBowlingLane(Game.loadedLevel)
                                : LevelConfig->GetLevel(Game.loadedTheme, Game.loadedLevel);
    }
    bool StartPosition(int player, VECTOR& position, VECTOR& rotation) const override
    {
        const LEVEL& level = Game.currentLevel;
        int slot = Game.multiplayer ? player : 0;
        if (slot < 0 || slot >= level.startCount) return false;
        position = level.startPositions[slot];
        rotation = level.startRotations[slot];
        return true;
    }
    GATE_LIST* Gates() override { return &Game.currentLevel.gates; }
    int GoalCount() const override { return Game.currentLevel.goalCount; }
    INSTANCE* Goal(int i) const override { return Game.currentLevel.goals[i]; }
    int PortalCount() const override { return Game.currentLevel.portalCount; }
    INSTANCE* Portal(int i) const override { return Game.currentLevel.portals[i]; }
    PLAYER* Player(int i) override { return i >= 0 && i < Game.players.count ? Game.players[i] : nullptr; }
    int CurrentPlayer() const override { return Game.currentPlayer; }
    float NearDistance() const override { return Game.views.count > 0 ? Game.views[0]->nearClip : DEFAULT_NEAR; }
    void SetState(int state) override { Game.SetState(state); }
    int PlaySound(int sample, float volume, bool loop) override { return Game.PlaySound(sample, volume, loop); }
    void StopChannel(int channel) override { ChannelController.Stop(channel); }
    bool ChannelPlaying(int channel) const override { return channel >= 0; }
    void SetChannel(int channel, float volume, float pitch) override
    {
        (void)channel, (void)volume, (void)pitch;
    }
    int InsertRecord(PLAYER& player, int a, int b) override
    {
        (void)player, (void)a, (void)b;
        return -1;
    }
    bool MarkLevelComplete(PLAYER& player) override
    {
        (void)player;
        return false;
    }
    void OpenRetry() override {}
};

} // namespace

PLAYER_HOST& GamePlayerHost()
{
    static GAME_PLAYER_HOST host;
    return host;
}

// A gate the ball switched off: its sound and the current player's message.
void AnnounceGate(void* context)
{
    (void)context;
    Game.PlaySound(GATE_SAMPLE, 1.0f, false);
    if (Game.players.count > 0) Game.GetPlayerByIndex(Game.currentPlayer)->SetMessage(GATE_MESSAGE, 0);
}

void GAME::Update(float dt)
{
    stateTimer += dt;
    currentLevel.Update(dt);
}

void GAME::Draw()
{
    if (state == GAME_STATE_PLAY_REQUESTED) SetState(GAME_STATE_PLAY);
    CAMERA& camera = OverviewCamera();
    VECTOR start = currentLevel.startPositions[0];
    camera.SetPos(start + OVERVIEW_OFFSET);
    camera.LookAt(start);
    for (int i = 0; i < views.count; ++i) {
        VIEW* view = views[i];
        view->SetCamera(&camera);
        view->flags |= VIEW_CLEAR_DEPTH;
        view->Begin();
        currentLevel.Draw();
        view->Render(true);
    }
}
