#pragma once
// Materials: how a surface is drawn — its colours, blending and depth
// behaviour and up to eight texture stages — turned into device state by
// MATERIAL::Apply through the card's render-state cache. Materials live in
// the global table MaterialArray and are referred to by index; a bank owns
// the run of slots it added.
#include "core/Colour.h"
#include "core/Containers.h"
#include "core/Matrix.h"
#include "platform/Graphics.h"
#include "render/BankBlock.h"
#include "render/Keyframe.h"

#include <cstdint>

class VIDEO_CARD;

// Material flags.
constexpr uint32_t MATERIAL_TWO_SIDED = 0x1;
constexpr uint32_t MATERIAL_ADDITIVE = 0x2;          // source alpha added, no depth writes, no fog; transparent
constexpr uint32_t MATERIAL_TRANSPARENT = 0x4;
constexpr uint32_t MATERIAL_HIDDEN = 0x8;            // mesh objects skip it
constexpr uint32_t MATERIAL_GLOW = 0x10;
constexpr uint32_t MATERIAL_WRITE_RGBA = 0x20;
constexpr uint32_t MATERIAL_DEST_ALPHA_ADD = 0x40;
constexpr uint32_t MATERIAL_REPLACE = 0x100;
constexpr uint32_t MATERIAL_ADD_WRITES_ALPHA = 0x200; // with an additive first stage
constexpr uint32_t MATERIAL_WRITE_ALPHA_ONLY = 0x800;
constexpr uint32_t MATERIAL_OPAQUE_REFERENCE = 0x2000; // alpha reference 254 even when transparent
constexpr uint32_t MATERIAL_SELF_LIT = 0x4000;
constexpr uint32_t MATERIAL_KNOWN_FLAGS = 0x7FFF;      // bits 0-14

// Texture-stage word bits.
constexpr uint32_t STAGE_ANIMATED = 0x80000000;  // the stage matrix on coordinate set = stage
constexpr uint32_t STAGE_SPHERE_MAP = 0x1;
constexpr uint32_t STAGE_ADD = 0x2;
constexpr uint32_t STAGE_ENVIRONMENT_MAP = 0x4;
constexpr uint32_t STAGE_SPECULAR_MAP = 0x8;
constexpr uint32_t STAGE_BUMP = 0x10;
constexpr uint32_t STAGE_REFLECTION = 0x20;
constexpr uint32_t STAGE_TO_TEMP = 0x80;
constexpr uint32_t STAGE_SCREEN = 0x100;
constexpr uint32_t STAGE_NORMAL_MATRIX = 0x200;  // first stage: the material blend override

// Sequence mode: draw the next material instead.
constexpr int32_t MATERIAL_USE_NEXT = 2;

// Track channels of materials and stages.
enum : int32_t {
    MATERIAL_CHANNEL_U_OFFSET = 12, MATERIAL_CHANNEL_V_OFFSET = 13,
    MATERIAL_CHANNEL_EMISSIVE = 18, MATERIAL_CHANNEL_ALPHA = 21,
};

constexpr uint32_t MATERIAL_RECORD_SIZE = 124;
constexpr uint32_t TEXTURE_STAGE_RECORD_SIZE = 16;
constexpr int MATERIAL_NAME_SIZE = 16;

class TEXTURE_STAGE {
public:
    TEXTURE_STAGE();
    ~TEXTURE_STAGE() = default;
    TEXTURE_STAGE(const TEXTURE_STAGE& other);
    TEXTURE_STAGE& operator=(const TEXTURE_STAGE&) = delete;

    // Channel 12 sets the U offset of the matrix, 13 the V offset.
    void SetTime(float t);

    uint32_t word = 0;
    int32_t texture = -1;  // texture slot, -1 none
    float time = 0.0f;
    ARRAY<KEYFRAME_TRACK*> tracks;
    MATRIX matrix;
};

class MATERIAL {
public:
    // White ambient, diffuse and specular, black emissive, power 50,
    // friction 6, bounce 3.
    MATERIAL();
    // From the 124-byte record at offset in block; the next material and the
    // stage textures are bank-relative and get the bank's first indices.
    MATERIAL(const BANK_BLOCK& block, uint32_t offset, int firstMaterial, int firstTexture);
    ~MATERIAL() { Clear(); }
    MATERIAL(const MATERIAL&) = delete;
    MATERIAL& operator=(const MATERIAL&) = delete;

    // Deletes every stage and track.
    void Clear();
    // What a table slot's owner runs before deleting it.
    void Release() { Clear(); }
    void CopyFrom(const MATERIAL& other);

    // Packed colours, each channel / 255; SetDiffuse also sets the base colour.
    void SetDiffuse(COLOUR_ARGB colour);
    void SetAmbient(COLOUR_ARGB colour);
    void SetSpecular(COLOUR_ARGB colour);
    void SetEmissive(COLOUR_ARGB colour);
    // Channel 18 sets the emissive grey, 21 the base alpha; then the stages.
    void SetTime(float t);
    void AddTime(float dt) { SetTime(time + dt); }

    // Sets the device up to draw with this material in the current view;
    // vertexBuffer is a slot of the card's VBufferArray or -1.
    void Apply(int vertexBuffer);
    bool IsTransparent() const;
    // Asks the streaming manager for the texture of every stage: the
    // environment map, the specular map or the stage's own slot.
    void RequestTextures() const;

    char name[MATERIAL_NAME_SIZE] = "NO NAME";
    ARRAY<TEXTURE_STAGE*> stages;
    float time = 0.0f;
    ARRAY<KEYFRAME_TRACK*> tracks;
    float keptFloat = 0.0f;
    D3DMATERIAL8 material = {};
    int32_t firstHardwareStage = 0;
    uint32_t flags = 0;
    COLOUR baseColour;       // the diffuse colour before the per-instance tint
    float bumpScale = 0.0f;
    int32_t friction = 6;    // physics: 0..6
    int32_t bounce = 3;      // physics: 0..6
    int32_t sequenceMode = 0;
    uint16_t kept16a = 0;
    int32_t nextMaterial = 0; // MaterialArray slot; 0 none
    int32_t useLimit = 0;
    int32_t useCount = 0;
    uint8_t kept8a = 0;
    uint16_t kept16b = 0;
    uint8_t kept8b = 0;

private:
    // The material drawn in its place: the end of its chain of next
    // materials, or this one.
    MATERIAL* Substitute();
    void ApplyStages(class VIDEO_CARD* card, class VIEW* view);
};

// The global material table.
extern SPARSE_ARRAY<MATERIAL*> MaterialArray;

// Engine shut-down: every material cleared and deleted, then the table's
// block freed and its count 0.
void FreeMaterials();

// The drawing switches of the instance being drawn. The instance sets them
// before its entities draw and puts the colour back to 1 and fog back on
// afterwards; MATERIAL::Apply reads them.
extern COLOUR DrawColour;
extern COLOUR DrawAmbient; // multiplies the view's ambient light; 1 afterwards
extern bool DrawDepthTest;
extern bool DrawDepthWrite;
extern bool DrawLighting;
extern bool DrawMirrored;
extern bool DrawFog;
// Set while a projected shadow draws its caster: objects draw with the
// shadow material and every node counts as visible.
extern bool ShadowPass;

// The fill mode RenderMode asks for on card: points, wireframe, or solid
// (for both solid and textured); any other mode leaves the fill mode as it is.
void SetRenderModeFillMode(VIDEO_CARD* card);
