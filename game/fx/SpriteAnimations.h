#pragma once
// Short flip-book effects drawn as textured quads in the 3D scene: the spark
// burst when a piece breaks off the ball or a prop is knocked out of play,
// and the player's state rings and flashes. An animation runs through the
// frames of a sprite bank over its duration with an alpha ramp and a scale;
// the camera-facing kind faces the viewer, the polygon kind lies in a plane.
// The level's list advances and draws them and deletes each the frame after
// it stops running.
#include "core/Containers.h"
#include "core/Vector.h"

#include <cstdint>

class INSTANCE;
class SPRITE_BANK;

class ANIMATION {
public:
    ANIMATION() = default;
    virtual ~ANIMATION() = default;
    ANIMATION(const ANIMATION&) = delete;
    ANIMATION& operator=(const ANIMATION&) = delete;

    // Frame, alpha and scale from the progress before time advances, then
    // the size and time move on; reaching the duration stops it.
    virtual void Update(float dt);
    virtual void Draw() {}

    void SetAlphaRamp(float peak, float fadeInEnd, float fadeOutStart);
    void SetSprites(SPRITE_BANK* bank, int firstFrame, int frameCount);
    void SetScale(float size, float scaleStart, float scaleEnd);
    // Time restarts; the duration is one pass over the frames at rate
    // (a rate of 0 or less gives a duration of 0).
    void SetFrameRate(float framesPerSecond);
    void SetDuration(float seconds);

    int32_t running = 1;
    float time = 0.0f;
    float duration = 0.0f;
    SPRITE_BANK* sprites = nullptr;
    int32_t firstFrame = 0;
    int32_t frameCount = 0;
    float peakAlpha = 1.0f;
    float fadeInEnd = 0.0f;
    float fadeOutStart = 1.0f;
    float size = 5.0f;
    float scaleStart = 1.0f;
    float scaleEnd = 1.0f;
    int32_t currentFrame = 0;
    float currentAlpha = 0.0f;
    float currentScale = 1.0f;
    float sizeSpeed = 0.0f;
    float sizeAcceleration = 0.0f;

protected:
    // The current frame as white with the current alpha, for the draws.
    uint32_t CurrentColour() const;
};

// A quad facing the camera, riding on its parent's root node when it has one.
class CAMERA_POLYGON_ANIMATION : public ANIMATION {
public:
    void Draw() override;

    float depthOffset = 0.0f; // towards the camera (negative: in front)
    VECTOR position = {0, 0, 0, 1};
    INSTANCE* parent = nullptr;
};

// A quad lying in the plane through its centre with the given normal.
class POLYGON_ANIMATION : public ANIMATION {
public:
    void Draw() override;

    float depthOffset = 0.0f;
    VECTOR position = {0, 0, 0, 1};
    VECTOR normal = {0, 1, 0, 0};
    INSTANCE* parent = nullptr;
};

// The drawing layer of each kind in its view.
constexpr int ANIMATION_CAMERA_LAYER = 10;
constexpr int ANIMATION_POLYGON_LAYER = 5;

class ANIMATION_LIST {
public:
    // Updated once with no time (so its first frame is set), then owned.
    void Add(ANIMATION* animation);
    // The animations that stopped at the last update are deleted (so each
    // is drawn with its last frame once), then every other one advances.
    void Update(float dt);
    void Draw();
    void Clear() { list.Clear(); }
    int Count() const { return list.count; }
    ANIMATION* operator[](int i) const { return list[i]; }

private:
    ARRAY<ANIMATION*> list;
};

// The spark burst: every frame of the explosion bank at 30 frames a second,
// facing the camera 1.5 units in front of position (riding on parent when
// given), added to list. Nothing when the bank has no sprites.
void SpawnCameraPolygonAnimation(ANIMATION_LIST& list, SPRITE_BANK& explosion, const VECTOR& position,
                                 INSTANCE* parent, float size);
