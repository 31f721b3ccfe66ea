#pragma once
// The level's own weather: the ambient particle field and the electric
// bolts.
#include "core/Containers.h"
#include "core/Vector.h"

#include <cstdint>

// The ambient particle field's modes by theme.
enum : int {
    AMBIENT_NONE = 0,
    AMBIENT_FALLING = 1,
    AMBIENT_DRIFT_1 = 2,
    AMBIENT_DRIFT_2 = 3,
};

class AMBIENT_PARTICLES {
public:
    void Setup(int newMode) { mode = newMode; }
    void Clear() { mode = AMBIENT_NONE; }
    void Start() {}
    void Update(float dt) { (void)dt; }
    int32_t mode = AMBIENT_NONE;
};

class BOLT_LIST {
public:
    void Add(const VECTOR& position) { positions.Push(position); }
    void Clear() { positions.count = 0; }
    void Start() {}
    void Update(float dt) { (void)dt; }
    STRUCT_ARRAY<VECTOR> positions;
};

extern AMBIENT_PARTICLES AmbientParticles;
extern BOLT_LIST Bolts;
