#pragma once
// The game's tunable values: control options, pickups and fans, the view,
// motion blur, the XOrb's handling ranges per ball class, the debug handling
// profile, the credits paid per medal and the preferred controller. Read
// once from the main settings file; nothing writes them back.
#include "game/settings/SettingsKeys.h"

#include <cstdint>

constexpr int BALL_CLASSES = 4;
constexpr int BALL_CLASS_EXPLORER = 0; // the class every profile plays ("ClassExplorer")
constexpr int BALL_CLASS_MULTI = 3;    // "ClassMULTI"

// The fields, in the order the sections list them. Per-class values are
// indexed by ball class; classes 1 and 2 have no section and stay 0.
struct GAME_SETTINGS {
    float version = 0.0f;
    bool leftAnalogSwap = false;
    bool rightAnalogSwap = false;
    bool reverseCameraRotate = false;
    bool cameraPitchLock = false;
    float suctionMaxPower = 0.0f;
    float suctionRadius = 0.0f;
    int32_t pickupTime = 0; // seconds
    int32_t pickupCash = 0;
    float drawDistance = 0.0f;
    float chaseCameraSpeed = 0.0f;
    float motionBlurMinKph = 0.0f;
    float motionBlurMaxKph = 0.0f;
    float motionBlurMinAps = 0.0f; // the rate at the upper speed limit
    float motionBlurMaxAps = 0.0f; // the rate at the lower speed limit
    float terminalVelocity = 0.0f; // km/h

    float groundAccel[BALL_CLASSES] = {};
    float groundBoost[BALL_CLASSES] = {};
    float sideRatio[BALL_CLASSES] = {};
    float responseCurve[BALL_CLASSES] = {};
    float responseCurveZ[BALL_CLASSES] = {};
    float tractionTurning[BALL_CLASSES] = {};
    float airAccel[BALL_CLASSES] = {};

    bool useDebugProfile = false;
    float profileAccel = 0.0f; // the debug profile, 1..10
    float profileBrake = 0.0f;
    float profileAirControl = 0.0f;
    float profileTraction = 0.0f;
    float profileMaxSpeed = 0.0f;
    float profileMaxBoostSpeed = 0.0f;

    float minDamageKph[BALL_CLASSES] = {};
    float maxDamageKph[BALL_CLASSES] = {};

    int32_t tuningAcceleration = 0; // "Tuning": kept, used by nothing
    int32_t tuningBrake = 0;
    int32_t tuningInAir = 0;
    int32_t tuningMass = 0;

    int32_t medalBronze = 0; // credits paid per medal
    int32_t medalSilver = 0;
    int32_t medalGold = 0;

    // Handling ranges: a value is min + (max - min) * t for an attribute t
    // in 0..1.
    float minAccel[BALL_CLASSES] = {};
    float maxAccel[BALL_CLASSES] = {};
    float minTraction[BALL_CLASSES] = {};
    float maxTraction[BALL_CLASSES] = {};
    float minBrake[BALL_CLASSES] = {};
    float maxBrake[BALL_CLASSES] = {};
    float minAirBrake[BALL_CLASSES] = {};
    float maxAirBrake[BALL_CLASSES] = {};
    float minSpeed[BALL_CLASSES] = {}; // km/h
    float maxSpeed[BALL_CLASSES] = {};
    float minBoostSpeed[BALL_CLASSES] = {}; // km/h
    float maxBoostSpeed[BALL_CLASSES] = {};
    float maxRollingResistance[BALL_CLASSES] = {};
    float mass[BALL_CLASSES] = {};

    int32_t anchorsPerPickup = 0;
    float airBrakeTimePerPickup = 0.0f;
    float cameraPitchSpeed = 0.0f;
    float cameraPullBackScale = 0.0f;
    float anchorPullBackVelocity = 0.0f;

    char controllerGuid[256] = ""; // at most 255 characters
};

// Every key of the game settings in file order: "Settings", "Tuning",
// "Medals", "ClassExplorer", "ClassMULTI", then "Settings" again with no
// keys (the section the object is left on).
void VisitGameSettings(GAME_SETTINGS& settings, SETTINGS_VISITOR& visitor);

class GAME_CONFIG : public GAME_SETTINGS_CONFIG, public GAME_SETTINGS {
public:
    // file: null for the main settings file. Loads at once.
    GAME_CONFIG(const char* section, const char* file);
    void Load() override;
    void Save() override {} // the game settings are never written back
};

extern GAME_CONFIG* GameConfig; // made by the game's start-up
