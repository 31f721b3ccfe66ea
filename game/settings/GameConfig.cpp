/*
 * Fills the game's settings object by walking one fixed list of keys with a visitor.
 * VisitGameSettings pairs each key with its field and default, so Load only has to hand it a
 * reader bound to the same object. Handling values go into arrays indexed by ball class, while the
 * section selected last decides where in the file a key belongs, so each Section call must come
 * ahead of its keys. The menus' draw distance reads the same object through a global pointer that
 * starts null.
 */
#include "game/settings/GameConfig.h"

#include "ui/MenuHooks.h"

GAME_CONFIG* GameConfig = nullptr;

namespace {

// The menus' 3D views reach as far as the settings say once they are loaded.
const bool MenuDrawDistanceInstalled = [] {
    // The pointer is tested on each call, not when the hook is installed, because installation
    // happens during static initialisation, when the settings may not exist yet. Later calls then
    // follow the loaded value without a second installation.
    MenuDrawDistanceHook = [] { return GameConfig ? GameConfig->drawDistance : MENU_DEFAULT_DRAW_DISTANCE; };
    return true;
}();

} // namespace

namespace {

// The defaults of the 23 per-class keys, shared by "Settings" and the
// class sections; "ClassMULTI" differs in three.
struct CLASS_DEFAULTS {
    float minDamageKph = 150.0f;
    float maxDamageKph = 300.0f;
    float minBrake = 10.0f;
    float maxBrake = 20.0f;
    float minAccel = 10.0f;
    float maxAccel = 20.0f;
    float minTraction = 10.0f;
    float maxTraction = 20.0f;
    // A Min and Max pair like this is the span an attribute t in 0..1 moves through: t = 0.5 gives
    // 120 + (200 - 120) * 0.5 = 160 km/h.
    float minSpeed = 120.0f;
    float maxSpeed = 200.0f;
    float minBoostSpeed = 200.0f;
    float maxBoostSpeed = 300.0f;
    // Equal ends make the span flat: 4 + (4 - 4) * t is 4 for every t, so by default the attribute
    // has no effect on air braking.
    float minAirBrake = 4.0f;
    float maxAirBrake = 4.0f;
    float maxRollingResistance = 6.0f;
    float mass = 300.0f;
    float groundAccel = 60.0f;
    float groundBoost = 100.0f;
    float airAccel = 30.0f;
    float sideRatio = 0.85f;
    float responseCurve = 1.0f;
    float responseCurveZ = 1.0f;
    float tractionTurning = 0.7f;
};

const CLASS_DEFAULTS ExplorerDefaults{};

CLASS_DEFAULTS MultiDefaults()
{
    // Starts from the shared defaults, so a change to those reaches this class too, except for
    // ground acceleration (40 instead of 60) and both ends of air braking (20 instead of 4).
    CLASS_DEFAULTS d;
    d.groundAccel = 40.0f;
    d.minAirBrake = 20.0f;
    d.maxAirBrake = 20.0f;
    return d;
}

// The per-class keys in the order of the class sections.
void VisitClassKeys(GAME_SETTINGS& s, int c, const CLASS_DEFAULTS& d, SETTINGS_VISITOR& v)
{
    // c indexes the arrays unchecked and must be 0..3. The key names are the same for every class,
    // so the caller has to select the matching section first, or one class would get another's
    // values.
    v.Float("XOrbMinDamageKPH", s.minDamageKph[c], d.minDamageKph);
    v.Float("XOrbMaxDamageKPH", s.maxDamageKph[c], d.maxDamageKph);
    v.Float("XOrbMinBrake", s.minBrake[c], d.minBrake);
    v.Float("XOrbMaxBrake", s.maxBrake[c], d.maxBrake);
    v.Float("XOrbMinAccel", s.minAccel[c], d.minAccel);
    v.Float("XOrbMaxAccel", s.maxAccel[c], d.maxAccel);
    v.Float("XOrbMinTrac", s.minTraction[c], d.minTraction);
    v.Float("XOrbMaxTrac", s.maxTraction[c], d.maxTraction);
    v.Float("XOrbMinSpeed", s.minSpeed[c], d.minSpeed);
    v.Float("XOrbMaxSpeed", s.maxSpeed[c], d.maxSpeed);
    v.Float("XOrbMinBoostSpeed", s.minBoostSpeed[c], d.minBoostSpeed);
    v.Float("XOrbMaxBoostSpeed", s.maxBoostSpeed[c], d.maxBoostSpeed);
    v.Float("XOrbMinAirBrake", s.minAirBrake[c], d.minAirBrake);
    v.Float("XOrbMaxAirBrake", s.maxAirBrake[c], d.maxAirBrake);
    v.Float("XOrbMaxRollingResistance", s.maxRollingResistance[c], d.maxRollingResistance);
    v.Positive("XOrbMass", s.mass[c], d.mass);
    v.Float("XOrbGroundAccel", s.groundAccel[c], d.groundAccel);
    v.Float("XOrbGroundBoost", s.groundBoost[c], d.groundBoost);
    v.Float("XOrbAirAccel", s.airAccel[c], d.airAccel);
    v.Float("XOrbSideRatio", s.sideRatio[c], d.sideRatio);
    v.Float("XOrbResposeCurve", s.responseCurve[c], d.responseCurve);
    v.Float("XOrbResposeCurveZ", s.responseCurveZ[c], d.responseCurveZ);
    v.Float("XOrbTractionTurning", s.tractionTurning[c], d.tractionTurning);
}

} // namespace

void VisitGameSettings(GAME_SETTINGS& s, SETTINGS_VISITOR& v)
{
    const int c = BALL_CLASS_EXPLORER;
    const CLASS_DEFAULTS& d = ExplorerDefaults;
    v.Section("Settings");
    v.Float("Version", s.version, 1.0f);
    v.Bool("LeftAnalogSwap", s.leftAnalogSwap, false);
    v.Bool("RightAnalogSwap", s.rightAnalogSwap, false);
    v.Bool("ReverseCameraRotate", s.reverseCameraRotate, false);
    v.Bool("CameraPitchLock", s.cameraPitchLock, false);
    v.Int("PickupTime", s.pickupTime, 10);
    v.Int("PickupCash", s.pickupCash, 100);
    v.Float("SuctionMaxPower", s.suctionMaxPower, 2.0f);
    v.Positive("SuctionRadius", s.suctionRadius, 6.0f);
    v.Positive("DrawDistance", s.drawDistance, 1000.0f);
    v.Float("ChaseCameraSpeed", s.chaseCameraSpeed, 4.0f);
    v.Float("MotionBlurMinKph", s.motionBlurMinKph, 60.0f);
    v.Float("MotionBlurMaxKph", s.motionBlurMaxKph, 100.0f);
    v.Float("MotionBlurMinAps", s.motionBlurMinAps, 15.0f);
    v.Float("MotionBlurMaxAps", s.motionBlurMaxAps, 60.0f);
    v.Positive("TerminalVelocity", s.terminalVelocity, 200.0f);
    v.String("ControllerGuid", s.controllerGuid, "");
    // The per-class keys in this section go to class 0. Their order differs from that in
    // VisitClassKeys and other keys lie between them, so that function can't replace these lines
    // without changing the file order.
    v.Float("XOrbGroundAccel", s.groundAccel[c], d.groundAccel);
    v.Float("XOrbGroundBoost", s.groundBoost[c], d.groundBoost);
    v.Float("XOrbSideRatio", s.sideRatio[c], d.sideRatio);
    v.Float("XOrbResposeCurve", s.responseCurve[c], d.responseCurve);
    v.Float("XOrbResposeCurveZ", s.responseCurveZ[c], d.responseCurveZ);
    v.Float("XOrbTractionTurning", s.tractionTurning[c], d.tractionTurning);
    v.Float("XOrbAirAccel", s.airAccel[c], d.airAccel);
    v.Bool("UseDebugProfile", s.useDebugProfile, false);
    v.Float("ProfileAccel", s.profileAccel, 5.0f);
    v.Float("ProfileBrake", s.profileBrake, 5.0f);
    v.Float("ProfileAirControl", s.profileAirControl, 5.0f);
    v.Float("ProfileTraction", s.profileTraction, 5.0f);
    v.Float("ProfileMaxSpeed", s.profileMaxSpeed, 5.0f);
    v.Float("ProfileMaxBoostSpeed", s.profileMaxBoostSpeed, 5.0f);
    v.Float("XOrbMinDamageKPH", s.minDamageKph[c], d.minDamageKph);
    v.Float("XOrbMaxDamageKPH", s.maxDamageKph[c], d.maxDamageKph);
    v.Float("XOrbMinAccel", s.minAccel[c], d.minAccel);
    v.Float("XOrbMaxAccel", s.maxAccel[c], d.maxAccel);
    v.Float("XOrbMinTrac", s.minTraction[c], d.minTraction);
    v.Float("XOrbMaxTrac", s.maxTraction[c], d.maxTraction);
    v.Float("XOrbMinBrake", s.minBrake[c], d.minBrake);
    v.Float("XOrbMaxBrake", s.maxBrake[c], d.maxBrake);
    v.Float("XOrbMinAirBrake", s.minAirBrake[c], d.minAirBrake);
    v.Float("XOrbMaxAirBrake", s.maxAirBrake[c], d.maxAirBrake);
    v.Float("XOrbMinSpeed", s.minSpeed[c], d.minSpeed);
    v.Float("XOrbMaxSpeed", s.maxSpeed[c], d.maxSpeed);
    v.Float("XOrbMinBoostSpeed", s.minBoostSpeed[c], d.minBoostSpeed);
    v.Float("XOrbMaxBoostSpeed", s.maxBoostSpeed[c], d.maxBoostSpeed);
    v.Float("XOrbMaxRollingResistance", s.maxRollingResistance[c], d.maxRollingResistance);
    v.Positive("XOrbMass", s.mass[c], d.mass);
    v.Int("NumAnchorsPerPickup", s.anchorsPerPickup, 3);
    v.Float("AirBrakeTimePerPickup", s.airBrakeTimePerPickup, 7.0f);
    v.Float("CameraPitchSpeed", s.cameraPitchSpeed, 45.0f);
    v.Float("CameraPullBackScale", s.cameraPullBackScale, 0.5f);
    v.Float("AnchorPullBackVelocity", s.anchorPullBackVelocity, 10.0f);

    v.Section("Tuning");
    v.Int("Acceleration", s.tuningAcceleration, 10);
    v.Int("Brake", s.tuningBrake, 10);
    v.Int("InAir", s.tuningInAir, 10);
    v.Int("Mass", s.tuningMass, 10);

    v.Section("Medals");
    v.Int("Bronze", s.medalBronze, 100);
    v.Int("Silver", s.medalSilver, 200);
    v.Int("Gold", s.medalGold, 300);

    v.Section("ClassExplorer");
    // Visits the class 0 fields a second time. What a reader stores here replaces what it stored
    // under "Settings", so swapping the two sections would change which value wins.
    VisitClassKeys(s, BALL_CLASS_EXPLORER, ExplorerDefaults, v);
    v.Section("ClassMULTI");
    VisitClassKeys(s, BALL_CLASS_MULTI, MultiDefaults(), v);

    // Without this the object would stay on "ClassMULTI", and a later read by key alone would look
    // there.
    v.Section("Settings");
}

GAME_CONFIG::GAME_CONFIG(const char* sectionName, const char* file) : GAME_SETTINGS_CONFIG(sectionName, file)
{
    // Both bases are complete by now, so the values read are not overwritten by the field
    // initialisers of GAME_SETTINGS. A virtual call in a constructor runs this class's own Load,
    // not that of a class derived from it.
    Load();
}

void GAME_CONFIG::Load()
{
    READER reader(*this);
    VisitGameSettings(*this, reader);
}
