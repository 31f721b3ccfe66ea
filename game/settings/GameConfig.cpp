#include "game/settings/GameConfig.h"

GAME_CONFIG* GameConfig = nullptr;

namespace {

// The defaults of the 23 per-class keys; "ClassMULTI" differs in three.
struct CLASS_DEFAULTS {
    float groundAccel = 60.0f;
    float minAirBrake = 4.0f;
    float maxAirBrake = 4.0f;
};

// The per-class keys in the order of the class sections.
void VisitClassKeys(GAME_SETTINGS& s, int c, const CLASS_DEFAULTS& d, SETTINGS_VISITOR& v)
{
    v.Float("XOrbMinDamageKPH", s.minDamageKph[c], 150.0f);
    v.Float("XOrbMaxDamageKPH", s.maxDamageKph[c], 300.0f);
    v.Float("XOrbMinBrake", s.minBrake[c], 10.0f);
    v.Float("XOrbMaxBrake", s.maxBrake[c], 20.0f);
    v.Float("XOrbMinAccel", s.minAccel[c], 10.0f);
    v.Float("XOrbMaxAccel", s.maxAccel[c], 20.0f);
    v.Float("XOrbMinTrac", s.minTraction[c], 10.0f);
    v.Float("XOrbMaxTrac", s.maxTraction[c], 20.0f);
    v.Float("XOrbMinSpeed", s.minSpeed[c], 120.0f);
    v.Float("XOrbMaxSpeed", s.maxSpeed[c], 200.0f);
    v.Float("XOrbMinBoostSpeed", s.minBoostSpeed[c], 200.0f);
    v.Float("XOrbMaxBoostSpeed", s.maxBoostSpeed[c], 300.0f);
    v.Float("XOrbMinAirBrake", s.minAirBrake[c], d.minAirBrake);
    v.Float("XOrbMaxAirBrake", s.maxAirBrake[c], d.maxAirBrake);
    v.Float("XOrbMaxRollingResistance", s.maxRollingResistance[c], 6.0f);
    v.Float("XOrbMass", s.mass[c], 300.0f);
    v.Float("XOrbGroundAccel", s.groundAccel[c], d.groundAccel);
    v.Float("XOrbGroundBoost", s.groundBoost[c], 100.0f);
    v.Float("XOrbAirAccel", s.airAccel[c], 30.0f);
    v.Float("XOrbSideRatio", s.sideRatio[c], 0.85f);
    v.Float("XOrbResposeCurve", s.responseCurve[c], 1.0f);
    v.Float("XOrbResposeCurveZ", s.responseCurveZ[c], 1.0f);
    v.Float("XOrbTractionTurning", s.tractionTurning[c], 0.7f);
}

} // namespace

void VisitGameSettings(GAME_SETTINGS& s, SETTINGS_VISITOR& v)
{
    const int c = BALL_CLASS_EXPLORER;
    v.Section("Settings");
    v.Float("Version", s.version, 1.0f);
    v.Bool("LeftAnalogSwap", s.leftAnalogSwap, false);
    v.Bool("RightAnalogSwap", s.rightAnalogSwap, false);
    v.Bool("ReverseCameraRotate", s.reverseCameraRotate, false);
    v.Bool("CameraPitchLock", s.cameraPitchLock, false);
    v.Int("PickupTime", s.pickupTime, 10);
    v.Int("PickupCash", s.pickupCash, 100);
    v.Float("SuctionMaxPower", s.suctionMaxPower, 2.0f);
    v.Float("SuctionRadius", s.suctionRadius, 6.0f);
    v.Float("DrawDistance", s.drawDistance, 1000.0f);
    v.Float("ChaseCameraSpeed", s.chaseCameraSpeed, 4.0f);
    v.Float("MotionBlurMinKph", s.motionBlurMinKph, 60.0f);
    v.Float("MotionBlurMaxKph", s.motionBlurMaxKph, 100.0f);
    v.Float("MotionBlurMinAps", s.motionBlurMinAps, 15.0f);
    v.Float("MotionBlurMaxAps", s.motionBlurMaxAps, 60.0f);
    v.Float("TerminalVelocity", s.terminalVelocity, 200.0f);
    v.String("ControllerGuid", s.controllerGuid, "");
    v.Float("XOrbGroundAccel", s.groundAccel[c], 60.0f);
    v.Float("XOrbGroundBoost", s.groundBoost[c], 100.0f);
    v.Float("XOrbSideRatio", s.sideRatio[c], 0.85f);
    v.Float("XOrbResposeCurve", s.responseCurve[c], 1.0f);
    v.Float("XOrbResposeCurveZ", s.responseCurveZ[c], 1.0f);
    v.Float("XOrbTractionTurning", s.tractionTurning[c], 0.7f);
    v.Float("XOrbAirAccel", s.airAccel[c], 30.0f);
    v.Bool("UseDebugProfile", s.useDebugProfile, false);
    v.Float("ProfileAccel", s.profileAccel, 5.0f);
    v.Float("ProfileBrake", s.profileBrake, 5.0f);
    v.Float("ProfileAirControl", s.profileAirControl, 5.0f);
    v.Float("ProfileTraction", s.profileTraction, 5.0f);
    v.Float("ProfileMaxSpeed", s.profileMaxSpeed, 5.0f);
    v.Float("ProfileMaxBoostSpeed", s.profileMaxBoostSpeed, 5.0f);
    v.Float("XOrbMinDamageKPH", s.minDamageKph[c], 150.0f);
    v.Float("XOrbMaxDamageKPH", s.maxDamageKph[c], 300.0f);
    v.Float("XOrbMinAccel", s.minAccel[c], 10.0f);
    v.Float("XOrbMaxAccel", s.maxAccel[c], 20.0f);
    v.Float("XOrbMinTrac", s.minTraction[c], 10.0f);
    v.Float("XOrbMaxTrac", s.maxTraction[c], 20.0f);
    v.Float("XOrbMinBrake", s.minBrake[c], 10.0f);
    v.Float("XOrbMaxBrake", s.maxBrake[c], 20.0f);
    v.Float("XOrbMinAirBrake", s.minAirBrake[c], 4.0f);
    v.Float("XOrbMaxAirBrake", s.maxAirBrake[c], 4.0f);
    v.Float("XOrbMinSpeed", s.minSpeed[c], 120.0f);
    v.Float("XOrbMaxSpeed", s.maxSpeed[c], 200.0f);
    v.Float("XOrbMinBoostSpeed", s.minBoostSpeed[c], 200.0f);
    v.Float("XOrbMaxBoostSpeed", s.maxBoostSpeed[c], 300.0f);
    v.Float("XOrbMaxRollingResistance", s.maxRollingResistance[c], 6.0f);
    v.Float("XOrbMass", s.mass[c], 300.0f);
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
    VisitClassKeys(s, BALL_CLASS_EXPLORER, CLASS_DEFAULTS{}, v);
    v.Section("ClassMULTI");
    VisitClassKeys(s, BALL_CLASS_MULTI, CLASS_DEFAULTS{40.0f, 20.0f, 20.0f}, v);

    v.Section("Settings");
}

GAME_CONFIG::GAME_CONFIG(const char* sectionName, const char* file) : GAME_SETTINGS_CONFIG(sectionName, file)
{
    Load();
}

void GAME_CONFIG::Load()
{
    READER reader(*this);
    VisitGameSettings(*this, reader);
}
