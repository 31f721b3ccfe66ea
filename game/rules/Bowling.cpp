// XOrb bowling's rules: the rack, the pins' upkeep, when a ball is finished,
// how many pins it knocked down, and the score sheet.
#include "game/rules/Bowling.h"

#include "audio/ChannelController.h"
#include "core/Containers.h"
#include "game/defs/CollisionKinds.h"
#include "game/settings/LevelConfig.h"
#include "render/model/EntityBank.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

constexpr uint32_t PIN_ENTITY_FLAG = 0x2;
// SetupPins clears these bits on each pin rather than setting them, so pins neither cast nor
// receive shadows.
constexpr uint32_t PIN_NO_SHADOW_FLAGS = INSTANCE_RECEIVES_SHADOWS | INSTANCE_HAS_SHADOW;
constexpr uint32_t PIN_OUT_OF_PLAY_MASK = 1;

// The lane under the marker: a ray from a little above it to well below.
constexpr float MARKER_RAY_UP = 3.0f;
constexpr float MARKER_RAY_DOWN = 30.0f;

// The pins are dropped onto the lane and held upright while they settle.
constexpr int SETTLE_STEPS = 100;
constexpr float SETTLE_STEP = 0.033333335f;
constexpr float PIN_MASS = 8.0f;
// The offset points down in the pin's own frame; a lower centre of mass makes the pin harder to
// tip.
const VECTOR PIN_CENTRE_OF_MASS(0, -0.5f, 0);

// A pin leaning more than 15 degrees is down.
const float DOWN_UPRIGHTNESS = std::cos(0.2617993950843811f);
// Used for all three coordinates. The height is positive, so a removed pin reads as far above the
// limit height and Update does not remove it again.
constexpr float REMOVED_AT = 1000000.0f;

// The ball at the pins: within this distance of the head pin.
constexpr float AT_PINS_DISTANCE = 30.0f;
// UpdatePins loads this into settleCountdown when the ball reaches the pins; Update runs it down
// only in frames where the standing pins are at rest.
constexpr float SETTLE_SECONDS = 2.0f;
constexpr float BEYOND_SECONDS = 5.0f;
// A ball that stops at the pins without touching one is finished after
// resting this long (it can no longer be steered).
constexpr float RESTING_SPEED = 0.1f;
constexpr float RESTING_SECONDS = 3.0f;
constexpr float AT_REST = 0.01f;

constexpr float PIN_FRICTION = 0.1f;
constexpr float LANE_FRICTION = 10.1f;
// A knock's volume is its speed divided by this: 60 gives 0.4, anything from 75 up gives the
// loudest 0.5, and 30 or less stays silent.
constexpr float KNOCK_SPEED_SCALE = 150.0f;
constexpr float KNOCK_LOUDEST = 0.5f;
constexpr float KNOCK_QUIETEST = 0.2f;
constexpr int KNOCK_SAMPLE = 24;
constexpr float KNOCK_RANGE = 500.0f;

constexpr float MESSAGE_WAIT = 4.2f;
constexpr float STRIKE_WAIT = 5.0f;
constexpr int ALL_PINS = BOWLING_PINS;

constexpr int LANES = 12;
// Each entry indexes RackSteps, so it must stay within 0 to 4.
const int LaneLayouts[LANES] = {0, 3, 1, 4, 2, 1, 1, 3, 0, 0, 2, 3};
struct RACK_STEPS {
    VECTOR row, pin;
};
// The row step goes one row back and half a pin spacing sideways, the pin step one full spacing
// along the row, which keeps every row centred behind the head pin. In layout 0 the second row
// stands at z -2 and +2, the last at -6, -2, 2 and 6.
const RACK_STEPS RackSteps[5] = {
    {VECTOR(3.2f, 0, -2), VECTOR(0, 0, 4)},
    {VECTOR(-3, 0, -2), VECTOR(0, 0, 4)},
    {VECTOR(-2, 0, 3.2f), VECTOR(4, 0, 0)},
    {VECTOR(-2, 0, -3.2f), VECTOR(4, 0, 0)},
    {VECTOR(-3, 0, -2), VECTOR(0, 0, 4)},
};
// Pin k stands at P + rows × A + pins × B.
const int PinRow[BOWLING_PINS] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3};
// With PinRow this numbers the pins row by row from the head pin. IsBallBeyondPins relies on that
// order: it takes pin 0 as the front and pin 5, the last of the third row, as the back.
const int PinInRow[BOWLING_PINS] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};

const VECTOR CameraOffsets[LANES] = {
    VECTOR(-30, 0, 0), VECTOR(0, 0, 30),   VECTOR(30, 0, 0), VECTOR(20, 0, 0),
    VECTOR(-9, 0, -30), VECTOR(35, 0, 0),  VECTOR(26, 0, 0), VECTOR(5, 0, 27),
    VECTOR(-30, 0, 0), VECTOR(-30, 0, 0), VECTOR(0, 0, -30), VECTOR(5, 0, 27),
};

// The root entity's name, compared without case.
bool RootNamed(const INSTANCE* instance, const char* name)
{
    if (!instance || instance->nodes.count < 1) return false;
    int entity = instance->nodes[0]->entity;
    if (entity < 0 || entity >= EntityArray.count || !EntityArray[entity]) return false;
    // One byte longer than the name field and zero-filled, so a name that uses the whole field is
    // still terminated for strcasecmp.
    char text[ENTITY_NAME_SIZE + 1] = {};
    std::memcpy(text, EntityArray[entity]->name, ENTITY_NAME_SIZE);
    return strcasecmp(text, name) == 0;
}

bool ValidPlayers(int n) { return n >= 1 && n <= BOWLING_PLAYERS; }

} // namespace

VECTOR BowlingCameraOffset(int lane)
{
    return CameraOffsets[lane >= 0 && lane < LANES ? lane : 0];
}

// The pin.

void BOWLING_PIN::Reset()
{
    down = 0;
    present = 1;
    if (nodes.count > 0) {
        SetPos(startPosition, 0);
        SetRot(startRotation, 0);
    }
    // A pin without a physics object, as after Free, gets only its flags and its drawn pose back.
    if (!physics) return;
    physics->SetPositionRotation(startPosition, startRotation);
    Stop(true);
    // Undoes the out-of-play mask that PrepareRoll gives fallen pins before a second ball.
    physics->collisionMask = 0;
    physics->SetForce(VECTOR(0, 0, 0), 0);
    // Undoes the DisableBody of Remove and of a pin that Update has put back at rest.
    physics->EnableBody(0);
    SetAnimationTime(0);
}

// The down and present flags are untouched, so a pin taken away during a roll still counts in
// CountPinsDown when the ball is scored. Reset brings the body back.
void BOWLING_PIN::Remove()
{
    if (!physics) return;
    physics->DisableBody(0);
    Stop(true);
    physics->SetPosition(VECTOR(REMOVED_AT, REMOVED_AT, REMOVED_AT), 0);
}

void BOWLING_PIN::Stop(bool torqueToo)
{
    if (!physics) return;
    VECTOR zero(0, 0, 0);
    physics->SetLinearVelocity(zero, 0);
    physics->SetAngularVelocity(zero, 0);
    if (torqueToo) physics->SetTorque(zero, 0);
}

VECTOR BOWLING_PIN::Position() const
{
    VECTOR p(0, 0, 0);
    if (physics) physics->GetPosition(p, 0);
    return p;
}

float BOWLING_PIN::LinearSpeed() const
{
    VECTOR v(0, 0, 0);
    if (physics) physics->GetLinearVelocity(v, 0);
    return v.Length();
}

float BOWLING_PIN::AngularSpeed() const
{
    VECTOR v(0, 0, 0);
    if (physics) physics->GetAngularVelocity(v, 0);
    return v.Length();
}

// Turns the pin's own up axis into the world and returns its height, which is the cosine of the
// lean: about 0.966 at 15 degrees, 0 when lying flat. Without a physics object the pin counts as
// standing.
float BOWLING_PIN::Uprightness() const
{
    if (!physics) return 1.0f;
    MATRIX r;
    physics->GetRotationMatrix(r, 0);
    VECTOR up;
    r.Transform(up, VECTOR(0, 1, 0));
    return up.y;
}

void BOWLING_PIN::Update(float dt, float limit)
{
    (void)dt;
    if (!physics || Position().y >= limit) return;
    // A pin that has left the lane is knocked down, however it landed.
    if (present) down = 1;
    // Pins already out of play are taken away here too, but their down flag is left as it was.
    Remove();
}

void BOWLING_PIN::ImpactHandler(PHYSICS_CONTACT* contact)
{
    INSTANCE* other = contact->otherInstance;
    bool pinOrBall = RootNamed(other, "BPIN") || (other && other->collisionKind == KIND_PLAYER_BALL);
    // Friction is set per contact: low between pins and against the ball so that they slide off
    // each other, high against anything else so that a standing pin grips the lane and does not
    // bounce.
    if (contact->contact) {
        if (pinOrBall) {
            contact->contact->surface.mu = PIN_FRICTION;
        } else {
            contact->contact->surface.mu = LANE_FRICTION;
            contact->contact->surface.bounce = 0;
        }
    }
    BOWLING_HOST* host = game ? game->host : nullptr;
    // The friction above applies even without a host; only the touch and the sound need one.
    if (!host) return;
    // This flag switches BOWLING_GAME::Update from waiting for the ball to waiting for the pins. A
    // pin hit only by another pin does not set it.
    if (other && other->collisionKind == KIND_PLAYER_BALL && host->IsActiveBall(other)) game->pinTouched = 1;
    float strength = std::clamp(std::fabs(contact->normalVelocity.Length()) / KNOCK_SPEED_SCALE, 0.0f, KNOCK_LOUDEST);
    // Needs more than one free channel, so knocks never take the last one when many pins fall
    // together.
    if (strength > KNOCK_QUIETEST && ChannelController.GetFreeChannelCount() > 1)
        host->PlayAt(KNOCK_SAMPLE, strength, contact->point, KNOCK_RANGE);
}

// The game.

BOWLING_GAME::BOWLING_GAME()
{
    Reset(1);
}

void BOWLING_GAME::Reset(int players)
{
    playerCount = ValidPlayers(players) ? players : 1;
    active = 0;
    rollState = BOWLING_FIRST_BALL;
    currentPlayer = 0;
    next = BOWLING_NEXT_NONE;
    resultsStep = 0;
    pinTouched = 0;
    rollOver = 0;
    gameOver = 0;
    for (auto& player : scoreSheet)
        for (auto& row : player)
            for (int32_t& cell : row) cell = BOWLING_SHEET_EMPTY;
}

// Static and range-checked, so the result can index RackSteps directly whatever the lane.
int BOWLING_GAME::LaneLayout(int lane)
{
    return LaneLayouts[lane >= 0 && lane < LANES ? lane : 0];
}

float BOWLING_GAME::LimitHeight() const
{
    const LEVEL_RECORD* record = LevelConfig ? LevelConfig->GetBowlingLane(lane) : nullptr;
    // No height lies below -FLT_MAX, so without a record no pin is ever treated as fallen off the
    // lane.
    return record ? record->objectLimitHeight : -FLT_MAX;
}

void BOWLING_GAME::SetupPins(INSTANCE* marker)
{
    ENTITY_BANK* bank = host ? host->PinBank() : nullptr;
    int entity = bank && bank->entityCount > 0 ? bank->FindEntity(BOWLING_PIN_MODEL) : -1;
    // Returning here leaves active as it was, so on a game not yet set up the update, draw and
    // start calls keep doing nothing.
    if (!marker || entity < 0 || !EntityArray[entity]) {
        Log("BOWLING_GAME::SetupPins, no pin model\n");
        return;
    }
    ENTITY* model = EntityArray[entity];
    float height = model->extents.y;

    VECTOR at;
    marker->GetWorldMatrix(0).GetTranslation(at);
    VECTOR rotation = marker->GetRot(0);
    ARRAY<PHYSICS_HIT*> hits;
    VECTOR p = at;
    // The head pin's centre goes half a model height above the surface the ray hits. If the ray
    // hits nothing, the marker's own position is used unchanged.
    if (PhysicsWorld.RayQuery(at + VECTOR(0, MARKER_RAY_UP, 0), at - VECTOR(0, MARKER_RAY_DOWN, 0), hits, true)) {
        p = hits[0]->position;
        p.y += 0.5f * height;
    }
    p.w = 1;
    headPin = p;

    // Set once on the model, since all ten pins are instances of this one entity.
    model->collisionType = COLLISION_CYLINDER;
    model->flags |= PIN_ENTITY_FLAG;
    const RACK_STEPS& steps = RackSteps[LaneLayout(lane)];
    for (int k = 0; k < BOWLING_PINS; ++k) {
        BOWLING_PIN& pin = pins[k];
        pin.AddLOD(entity, 0);
        pin.flags &= ~PIN_NO_SHADOW_FLAGS;
        pin.collisionKind = KIND_BOWLING_PIN;
        pin.game = this;
        pin.startRotation = rotation;
        pin.present = 1;
        pin.down = 0;
        // For pin 9 in layout 0 this is three row steps and three pin steps: x 9.6 and z -6 + 12 =
        // 6 from the head pin.
        VECTOR place = p + steps.row * float(PinRow[k]) + steps.pin * float(PinInRow[k]);
        place.w = 1;
        pin.startPosition = place;
        pin.SetPos(place, 0);
        pin.SetRot(rotation, 0);
        PhysicsWorld.AddInstance(&pin);
        // The physics object can be looked up only after AddInstance has put the pin into the
        // world.
        pin.physics = PhysicsWorld.FindObject(&pin);
    }
    // Runs after the loop because settling steps the whole world: every pin must be racked by
    // then.
    ResetPins();
    active = 1;
}

void BOWLING_GAME::ResetPins()
{
    for (BOWLING_PIN& pin : pins) pin.Reset();
    // Simulates about 3.3 seconds at once. PhysicsWorld.Update moves everything in the world, not
    // just the pins.
    for (int step = 0; step < SETTLE_STEPS; ++step) {
        for (BOWLING_PIN& pin : pins) {
            if (!pin.physics || !pin.physics->HasBody(0)) continue;
            PHYSICS_BODY* body = pin.physics->bodies[0];
            body->SetMass(PIN_MASS);
            body->SetCentreOfMassOffset(PIN_CENTRE_OF_MASS);
            // Rotation and spin are put back before every step, so a pin can sink onto the lane
            // but not topple while it does.
            body->SetRotation(pin.startRotation);
            body->SetAngularVelocity(VECTOR(0, 0, 0));
        }
        PhysicsWorld.Update(SETTLE_STEP);
    }
    for (BOWLING_PIN& pin : pins) {
        if (!pin.physics) continue;
        // The last step may have turned the pins slightly, so they are straightened once more and
        // their remaining motion is cleared.
        pin.physics->SetRotation(pin.startRotation, 0);
        pin.Stop(false);
        pin.physics->SetForce(VECTOR(0, 0, 0), 0);
    }
}

void BOWLING_GAME::Start()
{
    if (active && host && host->IsBowling()) PrepareRoll();
}

// Clears the timers of the previous ball and stops the pins; it does not rack them again, which is
// ResetPins' work.
void BOWLING_GAME::PrepareRoll()
{
    restingTimer = 0;
    beyondTimer = 0;
    ballBeyond = 0;
    for (BOWLING_PIN& pin : pins) {
        pin.Stop(false);
        // Pins felled by the first ball leave play before the second, so CountPinsDown then
        // returns only the newly fallen ones: after 7 and then 2 it gives 2, not 9. Their down
        // flag stays set for AllPinsDown.
        if (rollState == BOWLING_SECOND_BALL && pin.down) {
            pin.present = 0;
            if (pin.physics) pin.physics->collisionMask = PIN_OUT_OF_PLAY_MASK;
        }
    }
}

void BOWLING_GAME::Free()
{
    if (!active) return;
    // The pins' methods check physics for null, so they remain callable after the pointers below
    // are cleared.
    pinTouched = 0;
    // The physics world's objects go with the level; the instances stay
    // for the next lane.
    for (BOWLING_PIN& pin : pins) pin.physics = nullptr;
    active = 0;
}

void BOWLING_GAME::UpdatePins(float dt)
{
    if (!active) return;
    float limit = LimitHeight();
    for (BOWLING_PIN& pin : pins) pin.Update(dt, limit);
    // The at-pins test passes once per approach: when the host reports the ball at the pins, or a
    // pin is touched, the countdown is not started again.
    if (!host || !host->HasBowler() || pinTouched || host->BowlerAtPins()) return;
    if ((host->BowlerPosition() - headPin).Length() < AT_PINS_DISTANCE) {
        host->SetBowlerAtPins(true);
        settleCountdown = SETTLE_SECONDS;
    }
}

void BOWLING_GAME::Draw()
{
    if (!active || !host || !host->IsBowling()) return;
    for (BOWLING_PIN& pin : pins)
        if (pin.present) pin.Draw();
}

bool BOWLING_GAME::IsBallBeyondPins(const VECTOR& ball) const
{
    VECTOR front = pins[0].startPosition, back = pins[5].startPosition;
    VECTOR d = back - front;
    d.y = 0;
    d.Normalise();
    // The line to cross lies as far behind pin 5 as pin 5 lies from the head pin. In layout 0,
    // with the head pin at x 0, z 0, pin 5 is at 6.4, 4 and this point at 12.8, 8. Height is
    // ignored throughout.
    VECTOR q = back;
    q.x += back.x - front.x;
    q.z += back.z - front.z;
    VECTOR e = ball - q;
    e.y = 0;
    e.Normalise();
    // Positive when the ball is past that point in the direction from front to back; only the sign
    // matters.
    return e.Dot(d) > 0;
}

// Decides in order: a ball lost without a touch ends at once, an untouched rack ends on one of two
// timers, and a touched one ends when every pin still standing has come to rest. It only reports
// the end; ScoreRoll must follow to record it.
bool BOWLING_GAME::Update(float dt)
{
    if (!active) return false;
    if (!host || !host->HasBowler()) return false;
    const bool atPins = host->BowlerAtPins();

    // A ball lost before it touched a pin ends at once.
    if (host->BowlerLost() && !pinTouched) return true;

    // Latched while the ball is at the pins: one that rolls back in front of the line still runs
    // out its five seconds.
    if (atPins && IsBallBeyondPins(host->BowlerPosition())) ballBeyond = 1;
    else if (!atPins) ballBeyond = 0;
    beyondTimer = ballBeyond ? beyondTimer + dt : 0;
    bool beyond = beyondTimer > BEYOND_SECONDS;

    if (!pinTouched) {
        // Steering stops at the pins: a ball that comes to rest there
        // without reaching one would otherwise wait for ever.
        bool resting = atPins && host->BowlerVelocity().Length() < RESTING_SPEED;
        restingTimer = resting ? restingTimer + dt : 0;
        return beyond || restingTimer > RESTING_SECONDS;
    }

    // Called for its side effect: it marks leaning pins as down, so the loop below waits only for
    // those still standing.
    CountPinsDown();
    float limit = LimitHeight();
    bool settled = true;
    for (BOWLING_PIN& pin : pins) {
        if (!pin.present || pin.down || !pin.physics) continue;
        if (pin.Position().y < limit) pin.Stop(true);
        bool moving = pin.LinearSpeed() > AT_REST;
        if (moving) settled = false;
        else pin.physics->SetLinearVelocity(VECTOR(0, 0, 0), 0);
        if (pin.AngularSpeed() > AT_REST) {
            settled = false;
        } else {
            pin.physics->SetAngularVelocity(VECTOR(0, 0, 0), 0);
            if (!moving) {
                // A standing pin at rest goes back exactly to its place.
                pin.Reset();
                // Must follow Reset, which enables the body again.
                pin.physics->DisableBody(0);
            }
        }
    }
    if (!settled) return false;
    if (atPins) {
        // Counts only frames that get past the settled test, so pins that still move hold it
        // without restarting it.
        settleCountdown -= dt;
        if (settleCountdown > 0) return false;
    }
    // Fallen pins are cleared only now, and their flags stay, so ScoreRoll still finds them.
    for (BOWLING_PIN& pin : pins)
        if (pin.down) pin.Remove();
    return true;
}

// Marks and counts in one pass. A down mark lasts until the pin's Reset, so calling this every
// frame and again from ScoreRoll cannot count a pin twice or lose one.
int BOWLING_GAME::CountPinsDown()
{
    int count = 0;
    for (BOWLING_PIN& pin : pins) {
        if (!pin.present) continue;
        if (!pin.down && pin.Uprightness() < DOWN_UPRIGHTNESS) pin.down = 1;
        if (pin.down) ++count;
    }
    return count;
}

// Looks at down alone, so pins already out of play count as well: 7 and then 3 gives true here,
// while CountPinsDown returns 3.
bool BOWLING_GAME::AllPinsDown() const
{
    for (const BOWLING_PIN& pin : pins)
        if (!pin.down) return false;
    return true;
}

bool BOWLING_GAME::ImpactHandler(INSTANCE* instance, int part, PHYSICS_CONTACT* contact)
{
    (void)part;
    for (BOWLING_PIN& pin : pins)
        if (pin.present && &pin == instance) pin.ImpactHandler(contact);
    return false;
}

void BOWLING_GAME::ScoreRoll()
{
    int n = CountPinsDown();
    int message = RecordBall(n);
    if (host) host->ShowBowlerMessage(message);
}

int BOWLING_GAME::RecordBall(int n)
{
    // Keeps the sheet's cells within 0 to 10, which the strike and spare tests depend on.
    n = std::clamp(n, 0, ALL_PINS);
    pinsThisBall = n;
    pinTouched = 0;
    messageWait = MESSAGE_WAIT;
    // A turn the sheet has no cell for (a bowler, count or frame out of
    // range) records nothing and ends the game.
    if (!ValidPlayers(playerCount) || currentPlayer < 0 || currentPlayer >= playerCount || frame < 0 ||
        frame >= BOWLING_FRAMES) {
        gameOver = 1;
        next = BOWLING_NEXT_PASSES_ON;
        return BOWLING_MESSAGE_PINS;
    }
    int32_t (&sheet)[BOWLING_SHEET_ROWS][BOWLING_SHEET_CELLS] = scoreSheet[currentPlayer];
    int32_t* first = sheet[BOWLING_ROW_FIRST];
    int32_t* second = sheet[BOWLING_ROW_SECOND];
    const int f = frame;
    bool strike = false, spare = false;
    switch (rollState) {
    case BOWLING_FIRST_BALL:
        first[f] = n;
        sheet[BOWLING_ROW_TOTAL][f] = BOWLING_SHEET_EMPTY;
        strike = n == ALL_PINS;
        if (strike) second[f] = 0;
        // Set after a strike too: the tenth-frame test below recognises a first or second ball by
        // this state, and a turn that passes on goes back to the first ball anyway.
        rollState = BOWLING_SECOND_BALL;
        next = strike ? BOWLING_NEXT_PASSES_ON : BOWLING_NEXT_SAME_BOWLER;
        break;
    case BOWLING_SECOND_BALL:
        second[f] = n;
        // A first ball of 0 followed by 10 is a spare, not a strike.
        spare = first[f] + n == ALL_PINS;
        next = BOWLING_NEXT_PASSES_ON;
        break;
    case BOWLING_AFTER_STRIKE:
        // Replaces the 0 that the first-ball strike wrote here with the real second ball.
        second[f] = n;
        strike = n == ALL_PINS;
        if (strike) {
            rollState = BOWLING_LAST_BALL;
            next = BOWLING_NEXT_SAME_BOWLER;
        } else {
            // Anything short of a second strike ends the turn, and the last ball is entered as 0
            // so that the frame can be totalled: a strike and then 7 gives 17.
            first[f + 1] = 0;
            second[f + 1] = 0;
            rollState = BOWLING_FIRST_BALL;
            next = BOWLING_NEXT_PASSES_ON;
        }
        break;
    default: // the tenth frame's last ball
        first[f + 1] = n;
        second[f + 1] = 0;
        strike = n == ALL_PINS;
        rollState = BOWLING_FIRST_BALL;
        next = BOWLING_NEXT_PASSES_ON;
        break;
    }

    int message = BOWLING_MESSAGE_PINS;
    if (spare) {
        message = BOWLING_MESSAGE_SPARE;
    } else if (strike) {
        message = BOWLING_MESSAGE_STRIKE;
        messageWait = STRIKE_WAIT;
    }
    // In the tenth frame a strike or a spare earns another ball, overriding the next chosen above.
    // The extra balls have already left this state, so they cannot earn more here.
    if (f >= BOWLING_FRAMES - 1 && rollState == BOWLING_SECOND_BALL) {
        if (strike) {
            rollState = BOWLING_AFTER_STRIKE;
            next = BOWLING_NEXT_SAME_BOWLER;
        } else if (spare) {
            rollState = BOWLING_LAST_BALL;
            next = BOWLING_NEXT_SAME_BOWLER;
        }
    }
    if (next == BOWLING_NEXT_PASSES_ON) {
        rollState = BOWLING_FIRST_BALL;
        // The frame advances only after the last bowler. With two bowlers, the first one's turn
        // moves currentPlayer to 1, the second one's moves it back to 0 and adds a frame.
        if (++currentPlayer >= playerCount) {
            currentPlayer = 0;
            if (++frame >= BOWLING_FRAMES) gameOver = 1;
        }
    }
    ScoreFrames();
    return message;
}

// Works through the whole sheet on each call, so a frame left open while its bonus balls were
// missing is filled in once they are recorded.
void BOWLING_GAME::ScoreFrames()
{
    if (!ValidPlayers(playerCount)) return;
    for (int p = 0; p < playerCount; ++p) {
        const int32_t* first = scoreSheet[p][BOWLING_ROW_FIRST];
        const int32_t* second = scoreSheet[p][BOWLING_ROW_SECOND];
        int32_t* total = scoreSheet[p][BOWLING_ROW_TOTAL];
        for (int k = 0; k < BOWLING_FRAMES; ++k) {
            const int32_t r0 = first[k], r1 = second[k];
            if (r0 == BOWLING_SHEET_EMPTY) continue;
            int32_t before = 0;
            if (k > 0) {
                before = total[k - 1];
                // Totals are cumulative, so a frame without one holds back all later frames of
                // that bowler.
                if (before == BOWLING_SHEET_EMPTY) continue;
            }
            // Each needed ball, or -1 while it is still to be bowled.
            int32_t value = BOWLING_SHEET_EMPTY;
            if (r0 == ALL_PINS && k < BOWLING_FRAMES - 1) {
                const int32_t a = first[k + 1], b = second[k + 1];
                if (a == ALL_PINS) {
                    // Two strikes in a row need one more ball: strike, strike, 5 gives 25. For the
                    // ninth frame that ball is the tenth frame's second one, not the first of a
                    // following frame.
                    const int32_t after = k < BOWLING_FRAMES - 2 ? first[k + 2] : second[BOWLING_FRAMES - 1];
                    if (after != BOWLING_SHEET_EMPTY) value = 2 * ALL_PINS + after;
                } else if (a != BOWLING_SHEET_EMPTY && b != BOWLING_SHEET_EMPTY) {
                    // Both balls of the next frame are the bonus: a strike followed by 3 and 4 is
                    // worth 17.
                    value = ALL_PINS + a + b;
                }
            } else if (r0 == ALL_PINS) {
                // The tenth frame's extra balls lie in its own second cell and in first[10]; three
                // strikes give 30.
                const int32_t a = second[k], b = first[k + 1];
                if (a != BOWLING_SHEET_EMPTY && b != BOWLING_SHEET_EMPTY) value = ALL_PINS + a + b;
            } else if (r1 != BOWLING_SHEET_EMPTY && r0 + r1 == ALL_PINS) {
                // A spare adds only the next ball: 7 and 3 followed by 5 is worth 15. For the
                // tenth frame, first[10] holds that ball.
                if (first[k + 1] != BOWLING_SHEET_EMPTY) value = ALL_PINS + first[k + 1];
            } else if (r1 != BOWLING_SHEET_EMPTY) {
                value = r0 + r1;
            }
            if (value != BOWLING_SHEET_EMPTY) total[k] = value + before;
        }
    }
}

int BOWLING_GAME::FinalScore(int player) const
{
    if (player < 0 || player >= BOWLING_PLAYERS) return BOWLING_SHEET_EMPTY;
    int score = BOWLING_SHEET_EMPTY;
    // Starts at the tenth frame's column, so a bowler whose tenth frame has no total yet gets -1
    // even when earlier totals are written.
    for (int c = BOWLING_FRAMES - 1; c < BOWLING_SHEET_CELLS; ++c)
        if (scoreSheet[player][BOWLING_ROW_TOTAL][c] != BOWLING_SHEET_EMPTY)
            score = scoreSheet[player][BOWLING_ROW_TOTAL][c];
    return score;
}
