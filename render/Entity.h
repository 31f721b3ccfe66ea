#pragma once
// Entities: the shared scene resources (meshes, bones, lights, cameras,
// height-map patches, emitters, user polygon lists) in the global table
// EntityArray, referred to everywhere by their index there. An entity is
// never drawn by itself: an instance places a copy of a hierarchy and calls
// the entity's operations with itself and the node index.
#include "core/Bounds.h"
#include "core/Containers.h"
#include "core/Transform.h"
#include "render/BankBlock.h"

#include <cstdint>

class INSTANCE;
class PRS;
class KEYFRAME_TRACK;
class SPATIALTREE;
class FILE_HANDLE;

// Entity type codes (there is no 4).
enum : int32_t {
    ENTITY_NONE = -1, // user polygon lists
    ENTITY_OBJECT = 0,
    ENTITY_BONE = 1,
    ENTITY_LIGHT = 2,
    ENTITY_CAMERA = 3,
    ENTITY_HEIGHTMAP = 5,
    ENTITY_EMITTER = 6,
};

// Entity flags the engine reads; the others travel unchanged from the file.
constexpr uint32_t ENTITY_COMPOSE_XYZ = 0x1;       // node matrix with ComposeXYZ instead of ComposeZXY
constexpr uint32_t ENTITY_CASTS_SHADOW = 0x2;
constexpr uint32_t ENTITY_RECEIVES_SHADOWS = 0x4;
constexpr uint32_t ENTITY_FACES_CAMERA = 0x8;      // turned to the camera's yaw
constexpr uint32_t ENTITY_SKY = 0x10;
constexpr uint32_t ENTITY_STATIC = 0x20;           // physics: no mass
constexpr uint32_t ENTITY_NO_CONTACT_JOINT = 0x40; // physics
constexpr uint32_t ENTITY_UNLIT = 0x100;
constexpr uint32_t ENTITY_NODE_DRIVEN = 0x1000000; // cameras: the world matrix is given

// Collision types read by the physics world.
enum : int32_t {
    COLLISION_NONE = 0, COLLISION_TRIMESH = 1, COLLISION_SPHERE = 2, COLLISION_BOX = 3,
    COLLISION_CAPSULE = 4, COLLISION_CYLINDER = 5,
};

constexpr int ENTITY_NAME_SIZE = 16;
constexpr uint32_t ENTITY_RECORD_SIZE = 368;     // entity record in a model bank
constexpr uint32_t STREAM_DESCRIPTOR_SIZE = 20;  // vertex descriptor in a model bank

class ENTITY {
public:
    // The default entity: "User Entity", type -1, no children or tracks.
    ENTITY();
    // From the 368-byte entity record at offset in block (the common part;
    // subclasses read their own). The bank fills the child list afterwards.
    // A null block gives the default entity. Fatal "Unknown transform type"
    // for a transform kind other than 0 or 1, "Invalid bank data: ..." for
    // an offset or count outside the block. A spatial tree in the record has
    // its polygon materials moved by firstMaterial.
    ENTITY(const BANK_BLOCK* block, uint32_t offset, int firstMaterial = 0);
    // Runs the base Release once more: every owned block is gone after the
    // subclass's Release, and a second run finds only null pointers.
    virtual ~ENTITY();
    // Copies would share the owned blocks and free them twice.
    ENTITY(const ENTITY&) = delete;
    ENTITY& operator=(const ENTITY&) = delete;

    virtual PRS* CreatePRS();
    virtual void Render(INSTANCE* instance, int node);
    virtual void RenderShadows(INSTANCE* instance, int node) { Render(instance, node); }
    // Frees the tracks, the children, the tree and the stream descriptor and
    // leaves null pointers, so a second run is harmless.
    virtual void Release();
    // The box test against the current view's camera (always true for an
    // instance with flag 0x4).
    virtual bool IsVisible(INSTANCE* instance, int node);
    virtual void Reset() {}
    virtual bool IsLoaded() { return true; }
    virtual void Stream(FILE_HANDLE* file) { (void)file; }
    virtual void Unload() {}
    virtual bool IsTransparent() { return false; }
    virtual bool HasGlow() { return false; }
    // The bounds' corners through matrix; the extents follow them.
    virtual void Transform(const MATRIX& matrix);

    // The EntityArray index of the first entity of this subtree, depth first
    // from this one, named name (16 characters, any case); -1 when none.
    int FindChild(const char* name);
    // Draws the subtree for an instance from node counter on; the counter
    // ends past the subtree whether it was drawn or skipped.
    void RenderTree(INSTANCE* instance, int& counter);
    // Fatal "Unable to SetPos" / "Unable to SetRot" for a matrix transform.
    // Both clear the camera's node-driven flag.
    void SetPos(const VECTOR& position);
    void SetRot(const VECTOR& rotation);

    uint32_t flags = 0;
    uint8_t streamed = 0;
    char name[ENTITY_NAME_SIZE] = "User Entity"; // not terminated when all 16 are used
    int32_t type = ENTITY_NONE;
    int32_t childCount = 0;
    int32_t* children = nullptr;        // EntityArray indices, owned (Malloc)
    TRANSFORM transform;
    int32_t trackCount = 0;
    KEYFRAME_TRACK* tracks = nullptr;   // owned
    int32_t collisionType = COLLISION_NONE;
    float mass = 0.0f;
    BOUNDS bounds;
    float sphereRadius = 0.0f;
    VECTOR extents;                     // box size for collision types 3-5
    VECTOR centre;                      // the point level of detail and fading measure from
    SPATIALTREE* tree = nullptr;        // owned
    uint64_t lastUse = 0;
    int32_t memorySize = 0;
    uint8_t* streamDescriptor = nullptr; // owned copy of the 20-byte vertex descriptor

protected:
    // A debug marker of edgeCount lines between vertices, in colour, at the
    // instance's node or, without one, at half size on the entity's own
    // transform.
    void DrawMarker(INSTANCE* instance, int node, const VECTOR* vertices, const int (*edges)[2], int edgeCount,
                    uint32_t colour);

private:
    // Index of this entity in EntityArray, -1 when it is not there.
    int TableIndex() const;
    int FindInSubtree(const char* name, int index, int depth);
};

// The global entity table; a bank owns the run of slots it added.
extern SPARSE_ARRAY<ENTITY*> EntityArray;

// Reads count track records from offset in block into a new owned block
// (null for count 0); fatal for records outside the block.
KEYFRAME_TRACK* ReadTracks(const BANK_BLOCK& block, int32_t count, uint32_t offset);
void FreeTracks(KEYFRAME_TRACK*& tracks, int32_t& count);

// Engine shut-down: every entity released and deleted, then the table's
// block freed and its count 0.
void FreeEntities();
