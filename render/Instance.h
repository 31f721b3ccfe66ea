#pragma once
// Instances and their PRS nodes: a placed, drawable copy of an entity
// hierarchy with one node per entity, in depth-first order (node 0 is the
// root). A node carries the local transform that game code and animation
// change, and the world matrix computed from it. Updating and drawing
// instances are not here.
#include "core/Colour.h"
#include "core/Containers.h"
#include "core/Matrix.h"
#include "core/Transform.h"

#include <cfloat>
#include <cstdint>
#include <cstring>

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

// Instance flags.
constexpr uint32_t INSTANCE_NO_DEPTH_WRITE = 0x1;
constexpr uint32_t INSTANCE_NO_DEPTH_TEST = 0x2;
constexpr uint32_t INSTANCE_ALWAYS_VISIBLE = 0x4;
constexpr uint32_t INSTANCE_UNLIT = 0x8;
constexpr uint32_t INSTANCE_UNSORTED = 0x10;          // queued into the view's unsorted list
constexpr uint32_t INSTANCE_FOLLOWS_CAMERA = 0x20;
constexpr uint32_t INSTANCE_TRANSPARENT = 0x40;       // some node's entity is transparent
constexpr uint32_t INSTANCE_RECEIVES_SHADOWS = 0x80;
constexpr uint32_t INSTANCE_HAS_SHADOW = 0x100;
constexpr uint32_t INSTANCE_REVERSED_CULLING = 0x800;
constexpr uint32_t INSTANCE_NO_FOG = 0x1000;
constexpr uint32_t INSTANCE_GLOW = 0x4000;            // some node's entity glows
constexpr uint32_t INSTANCE_LIGHTS = 0x10000000;      // light nodes register with the view
constexpr uint32_t INSTANCE_NORMALISE_NORMALS = 0x20000000;
constexpr uint32_t INSTANCE_HAS_EMITTER = 0x40000000; // every node is updated every frame

// One level of detail: the entity drawn from this squared distance on.
struct INSTANCE_LOD {
    int32_t entity;
    float distanceSquared;
};

// Node indices given to the node operations are not checked against the
// node count.
class INSTANCE {
public:
    // No nodes yet; flags 0x20000000, white, no fading, no play-once.
    INSTANCE();
    virtual ~INSTANCE();
    INSTANCE(const INSTANCE&) = delete;
    INSTANCE& operator=(const INSTANCE&) = delete;

    // Distance 0 rebuilds the instance's nodes for entity's hierarchy;
    // otherwise a further level of detail, kept in order of distance.
    void AddLOD(int entity, float distance);
    // Deletes the levels of detail and the nodes; the game tag becomes 0.
    void Clear();

    // The node's transform ("Unable to SetPos", "Unable to SetRot", "Unable
    // to SetScale" on a matrix transform); the node drives itself again.
    void SetPos(const VECTOR& position, int node);
    void SetRot(const VECTOR& rotation, int node);
    void SetScale(const VECTOR& scale, int node);
    void AddPos(const VECTOR& offset, int node);
    void AddRot(const VECTOR& offset, int node);
    // A node given its world matrix: its translation; otherwise the
    // transform's position.
    VECTOR GetPos(int node) const;
    VECTOR GetRot(int node) const; // "Unable to GetRot" on a matrix transform
    // Gives the node its world matrix directly (the physics world places
    // bodies' instances this way).
    void SetMatrix(const MATRIX& m, int node);
    bool IsMatrixDriven(int node) const { return (nodes[node]->flags & PRS_WORLD_GIVEN) != 0; }
    MATRIX GetWorldMatrix(int node) const;
    MATRIX GetMatrix(int node, bool withoutTranslation = false) const;

    // Each changes node and its subtree and returns the first node after it.
    int ShowNode(int node);
    int HideNode(int node);
    int StopAnimating(int node);
    // The first node whose entity is named name (15 characters, any case),
    // or -1.
    int FindNode(const char* name) const;
    // Switches the optional texture stages of every mesh node's object;
    // the objects are shared, so every instance of them changes.
    void EnableTextureStages(bool on);

    void SetColour(uint32_t argb);
    void SetColourVector(float r, float g, float b, float a);
    COLOUR GetColour() const { return colour; }
    void SetFadeRange(float nearDistance, float farDistance);

    void SetAnimation(int entity, float blendDuration);
    void SetAnimationTime(float seconds);
    void Animate(float seconds, bool force = false);
    float GetAnimationTime(int node) const;
    float GetMaxTime() const;

    uint32_t flags = INSTANCE_NORMALISE_NORMALS;
    int32_t currentLOD = -1;
    ARRAY<INSTANCE_LOD*> lods; // by squared distance, ascending
    ARRAY<PRS*> nodes;         // depth first; node 0 is the root
    float fade = 1.0f;         // this frame's fade factor
    float fadeNearSquared = FLT_MAX;
    float fadeFarSquared = FLT_MAX;
    COLOUR colour{1, 1, 1, 1};
    uint8_t playOnceMode = 0;   // copied from a root OBJECT
    uint16_t playOnceFlags = 0;
    int32_t gameTag = 0;        // the game's
    int32_t collisionKind = 0;  // the game's: selects its contact handling

private:
    void BuildNodes(int entity, int depth);
    // The node after node's subtree; applies change to every node of it.
    template <typename CHANGE>
    int ForSubtree(int node, int depth, CHANGE change);
};
