#pragma once
// Instances and their PRS nodes: a placed, drawable copy of an entity
// hierarchy with one node per entity, in depth-first order (node 0 is the
// root). Only what entities, cameras and animation read of them so far;
// building, updating and drawing instances come with the instance code.
#include "core/Containers.h"
#include "core/Matrix.h"
#include "core/Transform.h"

#include <cstdint>

// PRS node flags.
constexpr uint32_t PRS_WORLD_GIVEN = 0x1;   // the world matrix is set directly; the transform is not used
constexpr uint32_t PRS_VISIBLE = 0x2;       // visible this frame
constexpr uint32_t PRS_HIDDEN = 0x4;
constexpr uint32_t PRS_DIRTY = 0x8;         // the world matrix must be recomputed
constexpr uint32_t PRS_ANIMATING = 0x10;

class PRS {
public:
    PRS()
    {
        skinMatrix.Identity();
        worldMatrix.Identity();
    }
    virtual ~PRS() = default;
    PRS(const PRS&) = delete;
    PRS& operator=(const PRS&) = delete;
    // What a node holds beyond its placement (an emitter node's particles).
    virtual void Release() {}

    // Animation (render/Keyframe.cpp). Every call of one instance shares one
    // key cursor, -1 before the first node.
    // Plays the tracks of the entity named like this node's entity in the
    // hierarchy of entity (-1: its own), at once or fading over blendDuration.
    void SetAnimation(int entity, float blendDuration);
    void Evaluate(float time, float blend, float blendTimeNow, int& cursor);
    void SetTime(float time, int& cursor);
    void Advance(float seconds, int& cursor, bool force);

    uint32_t flags = PRS_DIRTY | PRS_ANIMATING;
    MATRIX skinMatrix;
    MATRIX worldMatrix;
    TRANSFORM transform;
    int32_t entity = -1;
    int32_t currentAnimation = -1;
    int32_t targetAnimation = -1;
    float time = 0.0f;
    float blendTime = 0.0f;
    float blendDuration = 0.0f; // 0 when not fading
    STRUCT_ARRAY<int32_t> children;
};

// The largest last-key time of the tracks of the node's current animation,
// or of its target animation while it fades; 0 when none.
float LongestAnimation(const PRS& node);

// Instance flags read so far.
constexpr uint32_t INSTANCE_ALWAYS_VISIBLE = 0x4;
constexpr uint32_t INSTANCE_NORMALISE_NORMALS = 0x20000000;

class INSTANCE {
public:
    INSTANCE() { std::strcpy(nodes.name, "INSTANCE::ChildPRS"); }
    virtual ~INSTANCE() = default;
    INSTANCE(const INSTANCE&) = delete;
    INSTANCE& operator=(const INSTANCE&) = delete;

    uint32_t flags = INSTANCE_NORMALISE_NORMALS;
    ARRAY<PRS*> nodes;
};
