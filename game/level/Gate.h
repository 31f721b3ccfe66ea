#pragma once
// Gates: numbered rings the ball must pass in order. A level object named
// "GATEnn" becomes gate nn; only a gate with the next expected number counts
// when the ball touches it, and then every gate of that number switches off
// together. The level is done, as far as gates go, when all are off.
#include "core/Containers.h"
#include "core/Vector.h"

class ENTITY_BANK;
class INSTANCE;

// Themes whose gate models the game knows. A level of a later theme is
// refused when its gates are set up (at load, a fatal error); a gate that
// was set up can always be switched off, since switching happens inside the
// physics step, where ending the program would leave the world mid-step.
constexpr int GATE_RESET_THEME_LIMIT = 8;
// A gate's frame in the goal bank, before and after the ball has passed.
constexpr const char* GATE_MODEL = "GATEBIG";
constexpr const char* GATE_MODEL_OFF = "GATEBIGOFF";

class GATE_LIST;

class GATE {
public:
    void Init(GATE_LIST& list, INSTANCE* gateInstance);
    void Reset(GATE_LIST& list);
    // Switched off; not silent means the ball did it: sample 19 and the
    // current player's message 8.
    void Activate(GATE_LIST& list, bool silent);

    int number = -1;
    INSTANCE* instance = nullptr; // the level object, not owned
    bool activated = false;
    bool activatedByPlayer = false;
    VECTOR startPosition{0, 0, 0, 1};
    VECTOR startRotation{0, 0, 0, 1};

private:
    void ShowModel(GATE_LIST& list, const char* entity);
};

class GATE_LIST {
public:
    // Null unless the root entity's name begins "GATE" (any case).
    GATE* Add(INSTANCE* instance);
    void Reset();
    void ActivateNumber(int n);
    // True when name begins "GATE" and hit is a gate with the next expected
    // number: it and its number switch off and the next number is expected.
    bool ImpactHandler(INSTANCE* hit, const char* name);
    GATE* Find(const INSTANCE* instance) const;
    bool AllActivated() const;
    void Free();

    int nextExpected = 1;
    ARRAY<GATE*> gates;

    // Set by the level: the theme in play, the bank that holds "GATEBIG"
    // and "GATEBIGOFF" (none keeps the models as they are), and what a
    // gate switched off by the ball announces (sample 19, message 8).
    int theme = 0;
    ENTITY_BANK* goalBank = nullptr;
    void (*announce)(void* context) = nullptr;
    void* announceContext = nullptr;
};
