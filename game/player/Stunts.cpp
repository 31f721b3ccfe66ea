/*
 * Runs the score panels that STUNT_LIST owns, where a panel's place in the list is its row on
 * screen. Each derived Update calls STUNT::Update first, which slides the panel and steps its
 * state, and then measures the player only while Running() is true. Once the feat ends its points
 * stay fixed: the base class holds the read-out, adds the points to the owner's score and fades
 * the panel. STUNT_LIST::Update then deletes it.
 */
#include "game/player/Stunts.h"

#include "game/objects/Props.h"
#include "game/player/Player.h"
#include "game/player/PlayerHost.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "ui/UserInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float START_X = -200, TARGET_X = 16;
constexpr float START_Y = 164, TARGET_Y = 132, SPLIT_SHIFT = 100, ROW = 24;
constexpr float SLIDE_X = 1280, SLIDE_Y = 64; // units a second
constexpr float HOLD = 1.0f;                  // seconds an ended read-out holds
constexpr int BOX_FLAGS = 14;
constexpr int TEXT_LAYER = 13;
constexpr int32_t TEXT_STYLE = 0x01 | FONT_ALIGN_MIDDLE; // from the left, centred on the line
constexpr int FONT_SIZE_15 = 0;

bool Split(const PLAYER* owner) { return owner && owner->Host()->Multiplayer(); }

float Approach(float value, float target, float step)
{
    if (value < target) return std::min(value + step, target);
    return std::max(value - step, target);
}

COLOUR_ARGB Faded(uint32_t argb, float alpha)
{
    return COLOUR_ARGB((uint32_t(float(argb >> 24) * alpha) << 24) | (argb & 0xFFFFFFu));
}

} // namespace

// A panel begins off to the left and 32 units below its resting row. Without the split shift,
// index 2 starts at y = 164 + 48 = 212 and settles at 180.
void STUNT::Start(PLAYER* player, int index)
{
    owner = player;
    SetState(STUNT_STARTED);
    alpha = 1;
    x = START_X;
    y = START_Y + (Split(owner) ? SPLIT_SHIFT : 0) + ROW * float(index);
}

void STUNT::Update(float dt, int index)
{
    stateTimer += dt;
    // The target is worked out anew from the current index, so when a panel above is deleted the
    // ones below glide up a row, 24 units at 64 a second.
    targetX = TARGET_X;
    targetY = TARGET_Y + (Split(owner) ? SPLIT_SHIFT : 0) + ROW * float(index);
    x = Approach(x, targetX, SLIDE_X * dt);
    y = Approach(y, targetY, SLIDE_Y * dt);
    switch (state) {
    case STUNT_ENDED:
        if (stateTimer >= HOLD) SetState(STUNT_PAY);
        break;
    case STUNT_PAY:
    case STUNT_DISMISSED:
        // Moving on to STUNT_FADING in the same step is what keeps the points from being added
        // twice.
        if (owner) owner->score += points;
        SetState(STUNT_FADING);
        break;
    case STUNT_FADING:
        alpha = std::clamp(1 - stateTimer, 0.0f, 1.0f);
        if (alpha <= 0) SetState(STUNT_FINISHED);
        break;
    default: break;
    }
}

void STUNT::Draw()
{
    RECTANGLE box;
    box.Set(x - 16, y - 14, x + 159, y + 8);
    USER_INTERFACE::DrawGradientRect(box, BOX_FLAGS, Faded(0x80FF4040u, alpha), 0.6f, Faded(0x40FFA0A0u, alpha),
                                     COLOUR_ARGB(0x00FFFFFFu));
}

void STUNT::DrawText(const char* text) const
{
    if (state != STUNT_RUNNING && state != STUNT_ENDED && state != STUNT_PAY && state != STUNT_FADING) return;
    GAME_FONT& font = MenuController.fonts[FONT_15];
    if (font.spriteCount == 0) return;
    CurrentFontSize = FONT_SIZE_15;
    font.PrintString(VECTOR2(x, y), text, TEXT_LAYER, TEXT_STYLE, COLOUR_ARGB(uint32_t(alpha * 255) << 24 | 0xFFFFFFu),
                     VECTOR2(1, 1), 0.0f, FONT_NO_CLIP, FONT_NO_CLIP);
}

bool STUNT::Running()
{
    if (state == STUNT_STARTED) SetState(STUNT_RUNNING);
    return state == STUNT_RUNNING;
}

// True just on the frame of touchdown; a panel without an owner never lands.
bool STUNT::Landed() const { return owner && owner->grounded && !owner->groundedLastFrame; }

// Keeps the greatest height and length seen, so the points cannot drop on the way down: 3.4 and
// 20.8 give int(24.2) = 24.
void JUMP::Update(float dt, int index)
{
    STUNT::Update(dt, index);
    if (!Running()) return;
    bestHeight = std::max(bestHeight, owner->verticalTravel);
    bestLength = std::max(bestLength, owner->jumpDistance);
    points = int(bestHeight + bestLength);
    if (Landed()) SetState(STUNT_ENDED);
}

void JUMP::Draw()
{
    STUNT::Draw();
    char text[64];
    std::snprintf(text, sizeof text, "JUMP: %3.2fm", double(bestLength));
    DrawText(text);
}

// The points are cut to a whole number: a best time of 2.57 s gives 25.
void AIRTIME::Update(float dt, int index)
{
    STUNT::Update(dt, index);
    if (!Running()) return;
    bestAirTime = std::max(bestAirTime, owner->airTime);
    points = int(bestAirTime * 10);
    if (Landed()) SetState(STUNT_ENDED);
}

void AIRTIME::Draw()
{
    STUNT::Draw();
    char text[64];
    std::snprintf(text, sizeof text, "AIR TIME: %3.1fs", double(bestAirTime));
    DrawText(text);
}

// The multiplier covers the whole run, not just the part at the higher level: 3 s at level 0 are
// worth 150, and the same 3 s become 300 once level 1 is reached.
void SPEED::Update(float dt, int index)
{
    STUNT::Update(dt, index);
    if (!Running()) return;
    timeAtSpeed += dt;
    float s = owner->LinearVelocity().Length();
    if (s >= STUNT_SPEED_KMH[level + 1] * KMH_TO_MPS) ++level; // the last entry is never reached
    points = int(float(level + 1) * timeAtSpeed * 50);
    // This tests the level as just raised, so a run that has reached 200 km/h (about 55.6 m/s)
    // ends on falling below that, not below 150.
    if (s < STUNT_SPEED_KMH[level] * KMH_TO_MPS) SetState(STUNT_ENDED);
}

void SPEED::Draw()
{
    STUNT::Draw();
    char text[64];
    std::snprintf(text, sizeof text, "> %dkph: x%d %3.1fs", int(STUNT_SPEED_KMH[level]), level + 1, double(timeAtSpeed));
    DrawText(text);
}

// Ends when the prop stops, its distance shrinks or there is no prop. A distance of 15 raises the
// level, which doubles the points from the next frame: 16 at level 1 gives 16 * 5 * 2 = 160.
void CRASH::Update(float dt, int index)
{
    STUNT::Update(dt, index);
    if (!Running()) return;
    float d = prop ? prop->distance : distance;
    points = int(distance * 5 * float(level + 1)); // the previous frame's distance
    bool shorter = d < distance;
    distance = d;
    if (d >= STUNT_CRASH_LEVELS[level]) ++level; // the last entry is never reached
    if (!prop || !prop->moving || shorter) SetState(STUNT_ENDED);
}

void CRASH::Draw()
{
    STUNT::Draw();
    char text[64];
    std::snprintf(text, sizeof text, "CRASH: x%d %3.2fm", level + 1, double(distance));
    DrawText(text);
}

void MULTIPLAYER::Update(float dt, int index)
{
    STUNT::Update(dt, index);
    if (Running()) SetState(STUNT_ENDED);
}

void MULTIPLAYER::Draw()
{
    STUNT::Draw();
    static const char* const formats[] = {"Player Hit %d pts", "Weapons Hit %d pts", "Player Kill %d pts"};
    char text[64];
    std::snprintf(text, sizeof text, formats[std::clamp(kind, 0, 2)], amount);
    DrawText(text);
}

// Takes ownership of the panel. The size is read before the push, so it equals the index the panel
// is about to get.
void STUNT_LIST::Add(STUNT* stunt, PLAYER* player)
{
    stunt->Start(player, int(stunts.size()));
    stunts.push_back(stunt);
    stunt->id = nextId++;
}

namespace {

bool StuntsScored(const PLAYER* player)
{
    int type = player->Host()->GameType();
    return type != GAME_TYPE_BALL_GAME && type != GAME_TYPE_MULTIPLAYER;
}

} // namespace

void STUNT_LIST::StartJump(PLAYER* player)
{
    if (enabled && StuntsScored(player)) Add(new JUMP, player);
}

void STUNT_LIST::StartAirTime(PLAYER* player)
{
    if (enabled && StuntsScored(player)) Add(new AIRTIME, player);
}

void STUNT_LIST::StartSpeed(PLAYER* player)
{
    if (enabled && StuntsScored(player)) Add(new SPEED, player);
}

void STUNT_LIST::StartCrash(PLAYER* player, const LEVEL_PROP* prop)
{
    if (!enabled || !player || !StuntsScored(player)) return;
    CRASH* crash = new CRASH;
    crash->prop = prop;
    Add(crash, player);
}

void STUNT_LIST::AddMultiplayerPoints(PLAYER* player, int amount, int kind)
{
    if (!enabled || !player || player->Host()->GameType() != GAME_TYPE_MULTIPLAYER ||
        player->Host()->ScoreMode() != SCORE_TO_TIME_LIMIT)
        return;
    MULTIPLAYER* panel = new MULTIPLAYER;
    panel->kind = kind;
    panel->amount = amount;
    Add(panel, player);
}

void STUNT_LIST::Update(float dt)
{
    for (size_t i = 0; i < stunts.size(); ++i) stunts[i]->Update(dt, int(i));
    // remove_if calls this once for each element, so no panel is deleted twice, and erase drops
    // the stale pointers left at the end. The order is kept, so rows do not swap.
    auto finished = [](STUNT* s) {
        if (s->state != STUNT_FINISHED) return false;
        delete s;
        return true;
    };
    stunts.erase(std::remove_if(stunts.begin(), stunts.end(), finished), stunts.end());
}

void STUNT_LIST::Draw()
{
    for (STUNT* s : stunts) s->Draw();
}

void STUNT_LIST::DismissAll()
{
    // A panel that has paid (fading or finished) is left to fade: sending
    // it back would pay it twice.
    for (STUNT* s : stunts)
        if (s->state < STUNT_DISMISSED) s->SetState(STUNT_DISMISSED);
    // This refuses new panels only. Update does not look at it, so dismissed panels still pay what
    // they had earned and fade.
    enabled = 0;
}

void STUNT_LIST::Reset()
{
    Clear();
    // The swap gives back the vector's memory, which clear() keeps. It would only drop the
    // pointers, so the panels have to be deleted first.
    std::vector<STUNT*>().swap(stunts);
    nextId = 0;
    enabled = 1;
}

void STUNT_LIST::Clear()
{
    for (STUNT* s : stunts) delete s;
    stunts.clear();
}
