#pragma once
// Instances and their PRS nodes: a placed, drawable copy of an entity
// hierarchy with one node per entity, in depth-first order (node 0 is the
// root). A node carries the local transform that game code and animation
// change and the world matrix computed from it. Once per frame an instance
// updates its node matrices, picks its level of detail and fade from its
// distance to the camera, culls itself and queues itself into the current
// view, which later calls Render to draw it (render/InstanceDraw.cpp).
#include "core/Colour.h"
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

// Instance flags.
constexpr uint32_t INSTANCE_NO_DEPTH_WRITE = 0x1;
constexpr uint32_t INSTANCE_NO_DEPTH_TEST = 0x2;
constexpr uint32_t INSTANCE_ALWAYS_VISIBLE = 0x4;       // culling skipped
constexpr uint32_t INSTANCE_UNLIT = 0x8;
constexpr uint32_t INSTANCE_UNSORTED = 0x10;            // the view's unsorted list
constexpr uint32_t INSTANCE_FOLLOWS_CAMERA = 0x20;      // root placed relative to the camera
constexpr uint32_t INSTANCE_TRANSPARENT = 0x40;
constexpr uint32_t INSTANCE_RECEIVES_SHADOWS = 0x80;
constexpr uint32_t INSTANCE_HAS_SHADOW = 0x100;
constexpr uint32_t INSTANCE_REVERSED_CULLING = 0x800;
constexpr uint32_t INSTANCE_NO_FOG = 0x1000;
constexpr uint32_t INSTANCE_GLOW = 0x4000;
constexpr uint32_t INSTANCE_LIGHTS = 0x10000000;        // light nodes register with the view
constexpr uint32_t INSTANCE_NORMALISE_NORMALS = 0x20000000;
constexpr uint32_t INSTANCE_HAS_EMITTER = 0x40000000;   // every node updated every frame

// One level of detail: drawn from this squared camera distance on.
struct INSTANCE_LOD {
    int32_t entity;
    float distanceSquared;
};

class INSTANCE_SHADOW;

class INSTANCE {
public:
    // Empty arrays and the default state.
    INSTANCE();
    // Clear, then the arrays go.
    virtual ~INSTANCE();
    INSTANCE(const INSTANCE&) = delete;
    INSTANCE& operator=(const INSTANCE&) = delete;

    // Sets the drawing switches that materials read and draws the hierarchy
    // of the current level of detail (the last one in a shadow pass).
    virtual void Render();
    // Recomputes the world matrices of the subtree of entity from node
    // counter on; the counter ends past the subtree. At the root it also
    // decides the level of detail and the fade and culls the instance.
    virtual void UpdateNodeMatrix(int entity, int& counter, const MATRIX& parent, bool force);
    // The whole hierarchy from level 0.
    virtual void UpdateMatrices();
    // Queues the visible nodes of the subtree of entity into the current
    // view: shadows, receivers, lights and the instance itself.
    virtual void AddToView(int entity, int& counter);
    // UpdateMatrices, then AddToView of the current level.
    virtual void Draw();
    // The shadow, then the play-once check.
    virtual void PostUpdate();
    // The receiver pass in the current view: nothing while a shadow draws
    // its caster or for an instance that does not receive shadows; otherwise
    // every shadow of another instance queued in the view is drawn onto
    // this one, in the order of the view's shadow list.
    void DrawReceivedShadows();
    virtual void Reserved(int unused) { (void)unused; }

    // Distance 0 rebuilds the nodes from entity; a larger distance adds a
    // level of detail drawn from that distance on (before levels of equal
    // distance). A level must have the same hierarchy shape as level 0: one
    // that does not, or an entity that is not in the table, is refused with
    // a log line.
    void AddLOD(int entity, float distance);
    // Shadow, levels and nodes deleted; game tag 0.
    void Clear();

    // Node operations; node indices are not checked. The setters make the
    // node use its transform again; a matrix transform is fatal.
    void SetPos(const VECTOR& position, int node);
    void SetRot(const VECTOR& rotation, int node);
    void SetScale(const VECTOR& scale, int node);
    void AddPos(const VECTOR& offset, int node);
    void AddRot(const VECTOR& offset, int node);
    VECTOR GetPos(int node) const;
    VECTOR GetRot(int node) const;
    // The physics world places bodies this way: the matrix is the world
    // matrix and the transform is ignored until the next setter.
    void SetMatrix(const MATRIX& matrix, int node);
    bool IsMatrixDriven(int node) const { return (nodes[node]->flags & PRS_WORLD_GIVEN) != 0; }
    MATRIX GetWorldMatrix(int node) const { return nodes[node]->worldMatrix; }
    MATRIX GetMatrix(int node, bool withoutTranslation = false) const;
    // Both change node and its subtree and return the first node after it.
    int ShowNode(int node);
    int HideNode(int node);
    // Clears the animating flag on node and its subtree; the index after it.
    int StopAnimating(int node);
    // The first node whose entity is named name (15 characters, any case),
    // or -1.
    int FindNode(const char* name) const;
    // Switches the optional texture stages of every mesh node's materials;
    // the materials are shared with every other instance of those meshes.
    void EnableTextureStages(bool on);

    // Packed ARGB.
    void SetColour(uint32_t argb);
    void SetColourVector(float r, float g, float b, float a) { colour = COLOUR(r, g, b, a); }
    COLOUR GetColour() const { return colour; }
    // Scales the view's ambient light on this instance while it is lit
    // (each channel clamped to full light): (1, 1, 1, 1) leaves it as the
    // view has it, (5, 5, 5, 1) lets a dim scene still show the instance.
    void SetAmbient(float r, float g, float b, float a) { ambient = COLOUR(r, g, b, a); }
    void SetFadeRange(float nearDistance, float farDistance);
    // Either distance non-zero: a shadow (an existing one is kept); both 0:
    // no shadow.
    void SetShadow(float nearDistance, float farDistance, int textureSlot);

    void SetAnimation(int entity, float blendDuration);
    void SetAnimationTime(float seconds);
    void Animate(float seconds, bool force = false);
    float GetAnimationTime(int node) const;
    float GetMaxTime() const;

    // Sets the node's world matrix as the device's world transform.
    void SetWorldTransform(int node);

    uint32_t flags = INSTANCE_NORMALISE_NORMALS;
    int32_t currentLOD = -1;
    ARRAY<INSTANCE_LOD*> lods;
    ARRAY<PRS*> nodes;
    INSTANCE_SHADOW* shadow = nullptr;
    float fade = 1.0f; // this frame's fade factor
    float fadeNearSquared = 3.4028235e38f;
    float fadeFarSquared = 3.4028235e38f;
    COLOUR colour = {1, 1, 1, 1};
    COLOUR ambient = {1, 1, 1, 1};
    uint8_t playOnceMode = 0;
    uint16_t playOnceFlags = 0;
    int32_t gameTag = 0;
    int32_t collisionKind = 0;

private:
    void BuildNodes(int entity, int depth);
    // The index after the subtree of node; never past the node count.
    int SubtreeEnd(int node) const;
    // The node a walk over the hierarchy stands on, for the entity at index;
    // null when there is nothing to visit there, with counter moved past it:
    // one step without usable or an entity, the whole subtree of a hidden
    // node (which is not visible either).
    PRS* EnterNode(int index, int& counter, bool usable);
    int SetSubtreeFlags(int node, uint32_t set, uint32_t clear);
    void ChooseDetailAndFade(float distanceSquared);
    PRS* Placeable(int node);
};
