#pragma once
// A player's heads-up display: the read-out drawn over that player's part of
// the screen while a level runs (level clock or countdown, previous and best
// times, speed, gates, air brake and anchors, lives, ammunition, the match
// scores), the countdown warning sounds, and a view of its own that carries
// one directional light. The game object keeps one per player slot and
// points the player at it; the player's update calls Update, the game draw
// calls Draw inside the player's view and SetupView after it.
#include "core/Colour.h"
#include "core/Rectangle.h"
#include "core/Vector.h"
#include "render/Camera.h"
#include "render/Instance.h"
#include "game/defs/GameSounds.h"
#include "game/player/PlayerHud.h"
#include "render/View.h"
#include "ui/MenuLayout.h"

#include <cstddef>
#include <cstdint>

class GAME_FONT;
class GATE_LIST;
class PLAYER;

// The layer of the read-out's texts and sprites.
constexpr int HUD_LAYER = 13;

// The game samples of the countdown.
constexpr int HUD_TICK_SAMPLE = SOUND_TIMER;
constexpr int HUD_WARNING_SAMPLE = SOUND_TIME_OUT;

// What one frame of a countdown sounds: a tick and/or the warning.
struct COUNTDOWN_SOUNDS {
    bool tick = false;
    bool warning = false;
};
// The frame that starts with remaining seconds and lasts dt: a tick each
// time a whole second of the last ten passes, and one warning when 15, 10
// or 5 seconds are crossed from above.
COUNTDOWN_SOUNDS CountdownSounds(float remaining, float dt);

class HUD final : public PLAYER_HUD {
public:
    HUD();
    ~HUD();
    HUD(const HUD&) = delete;
    HUD& operator=(const HUD&) = delete;

    // A level's start for owner on its part of the screen: the view (its
    // split-screen window when the game is split), the light, the camera.
    void Init(const RECTANGLE& screen, PLAYER* owner);
    // The placement at the start: no speed shown.
    void Clear() override { speed = 0; }
    // The light goes; safe when nothing was set up.
    void Unload() override;
    // Speed, fade and the countdown sounds.
    void Update(float dt) override;
    // Queues the read-out into the current view.
    void Draw() override;
    // Renders the HUD's own view with its light.
    void SetupView() override;
    // c with its alpha scaled by the fade (unchanged at full fade).
    // The player goes: the HUD forgets it when it shows that player.
    void Forget(const PLAYER* player) override
    {
        if (owner == player) owner = nullptr;
    }
    COLOUR_ARGB FadeColour(COLOUR_ARGB c) const;

    // A time as m'ss"hh, each character centred in its own cell: digits
    // count as wide as "7", so the text does not jitter as it changes. No
    // time (FLT_MAX) prints -'--"--.
    static void DrawTime(float seconds, const VECTOR2& position, COLOUR_ARGB colour, GAME_FONT* font, bool shadow);
    // Gates passed by the ball, and the gates to pass: gates sharing a
    // number count once.
    static void CountGates(const GATE_LIST& gates, int& total, int& passed);
    // The single-screen level time box's value: the owner's clock, or in a
    // run against the clock the seconds left (0 once the time is out).
    float LevelTimeShown() const;

    float speed = 0; // km/h
    RECTANGLE rect;
    PLAYER* owner = nullptr;
    VIEW view;
    CAMERA camera;
    int32_t lightEntity = -1; // EntityArray slot of the light, -1 none
    INSTANCE lightInstance;
    INSTANCE spareInstance;
    float fade = 0; // 0..1, every colour's alpha factor

private:
    void SetUpSplitView();
    void CreateLight();
    float Countdown() const;
    void PlayCountdown(float dt);
    void DrawAttract();
    void DrawSingleScreen();
    void DrawPhysicsPickup();
    bool LevelTimeCountsUp() const;
    void DrawLevelTime();
    void DrawRunTimes();
    void DrawSpeed();
    void DrawGates();
    void DrawLives();
    void DrawSplitScreen();
    void DrawMatchTime();
    void DrawPoints();
    void DrawScore(float x1);
    void DrawAmmunition();
    void DrawCorner();
    void DrawBox(float x0, float y0, float x1, float y1, uint32_t left, float fraction, uint32_t middle,
                 uint32_t right);
    void DrawTimeBox(float value, float valueX, bool countdown);
    void Caption(int id, float x, float y, int style = 0, int layer = HUD_LAYER);
    float CaptionWidth(int id) const;
    void Number(const char* format, int value, int font, float x, float y, int style, int layer);
    void OverlaySprite(int index, float x, float y, int layer, float scaleX = 1, float scaleY = 1);
};
