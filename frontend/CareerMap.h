#pragma once
// The career map: a solar system of eight planets, one per theme, turning
// and orbiting in front of a sky box with the sun's flare. The player picks
// a planet; the camera flies up to it on a spring, the planet's description
// is typed out letter by letter, and the player picks one of its six levels
// and starts it when the theme is open. A further action opens the XOrb's
// tuning. The scene is drawn in the screen's own menu view, whose camera
// and clear colour are given back when the screen is deactivated.
#include "core/Colour.h"
#include "core/Vector.h"
#include "game/fx/LensFlare.h"
#include "ui/Menu.h"
#include "ui/MenuArrow.h"
#include "render/Instance.h"

#include <cstdint>
#include <functional>

class PHYSICS_OBJECT;

constexpr int CAREER_PLANETS = 8;
// The stars round the career map in "Game\\Planets.3df".
constexpr const char* CAREER_SKY_MODEL = "SKYBOX";
constexpr int CAREER_LEVELS = 6;
constexpr int CAREER_LAST_PLANET = CAREER_PLANETS - 1;
constexpr int CAREER_LAST_LEVEL = CAREER_LEVELS - 1;
constexpr float CAREER_UNIT = 5.0f; // orbits and viewing distances are in these
constexpr int CAREER_VISIBLE_LINES = 5;
constexpr int CAREER_MAX_LINES = 32;
constexpr float CAREER_LINE_WIDTH = 148.0f; // in Font15
constexpr int CAREER_FRAMES_PER_LETTER = 3;
constexpr float CAREER_SPRING_STIFFNESS = 256.0f;
constexpr float CAREER_SPRING_DAMPING = 32.0f;
constexpr float CAREER_SPRING_STEP = 0.002f;

struct CAREER_VIEW {
    float first, second; // turns about y, then the tilt about z
};

struct CAREER_PLANET {
    const char* name; // the planet's entity in the menus' planet bank
    float orbit;      // CAREER_UNITs
    float size;       // viewing distance, CAREER_UNITs
    float tilt;       // about z, radians
    float spinStep;   // radians a frame
    float orbitStep;
    float spin0;
    float orbit0;
    CAREER_VIEW views[CAREER_LEVELS];
};

extern const CAREER_PLANET CareerPlanets[CAREER_PLANETS];

// The modes.
enum : int32_t {
    CAREER_CHOOSING_PLANET = 0,
    CAREER_CHOOSING_LEVEL = 1,
};

// The level mode's reveal.
enum : int32_t {
    REVEAL_ZOOMING_IN = 0,
    REVEAL_TYPING = 1,
    REVEAL_READING = 2,
    REVEAL_ZOOMING_OUT = 3,
};

struct TEXT_LINE {
    int32_t start;  // offset in the text
    int32_t length; // characters, without the space it broke at
};

// Splits text into lines no wider than width as measure reports it,
// breaking at spaces (a word wider than the line stands alone); the number
// of lines, at most maxLines.
int SplitLines(const char* text, float width, const std::function<float(const char*, int)>& measure,
               TEXT_LINE* lines, int maxLines);

// A planet's place on its tilted orbit at the orbit angle.
VECTOR OrbitPosition(const CAREER_PLANET& planet, float orbitAngle);
// The direction from a planet's centre for one of its level views, with the
// planet's spin.
VECTOR ViewDirection(const CAREER_VIEW& view, float spin);

// One spring pulling a point to its goal.
struct CAREER_SPRING {
    VECTOR position;
    VECTOR velocity;
    // In steps of at most CAREER_SPRING_STEP.
    void Step(const VECTOR& goal, float dt);
};

class MENU_CAREER_LEVEL_SELECT : public MENU {
public:
    MENU_CAREER_LEVEL_SELECT();

    void Activate() override;
    void Deactivate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;
    void LoadAtBlack() override;

    // One frame of the scene: planets, the camera spring, the camera.
    void StepScene(float dt);
    // The choices of each mode, while the screen is active.
    void ChoosePlanet();
    void ChooseLevel(float dt);
    // Puts the description of the planet into lines and starts the reveal.
    void StartLevelChoice();

    INSTANCE planets[CAREER_PLANETS];
    // Each planet's sphere in the physics world, where the flare's sight
    // line meets it; null for a planet the bank lacks.
    PHYSICS_OBJECT* bodies[CAREER_PLANETS] = {};
    // The physics world the map opened itself (none is open between levels)
    // and closes when its scene goes; null when it found one open.
    const void* openedWorld = nullptr;
    INSTANCE skyBox;
    INSTANCE light;
    int32_t lightEntity = -1;
    int32_t mode = CAREER_CHOOSING_PLANET;
    int32_t revealState = REVEAL_READING;
    float revealProgress = 0.0f;
    int32_t letterCountdown = 0;
    int32_t firstVisibleLine = 0;
    int32_t typingLine = 0;
    int32_t lettersTyped = 0;
    int32_t lineCount = 0;
    TEXT_LINE lines[CAREER_MAX_LINES] = {};
    float spin[CAREER_PLANETS] = {};
    float orbitAngle[CAREER_PLANETS] = {};
    VECTOR position[CAREER_PLANETS]; // where each planet stands now
    int32_t planet = 0;
    int32_t level = 0;
    CAREER_SPRING target;
    CAREER_SPRING eye;
    VECTOR targetGoal;
    VECTOR eyeGoal;
    LENS_FLARE flare;
    COLOUR_ARGB savedClearColour[2];
    COLOUR_ARGB savedAmbient[2];
    VECTOR savedCameraPos[2];
    VECTOR savedCameraRot[2];
    bool built = false;
    MENU_ARROW upArrow;
    MENU_ARROW downArrow;
    MENU_ARROW leftArrow;
    MENU_ARROW rightArrow;

private:
    // The planets' spheres added to the physics world, opened for them when
    // no level holds one.
    void AddPlanetBodies();
    void RemovePlanetBodies();
    // The planet's body while it is still in the world.
    PHYSICS_OBJECT* Body(int i) const;
    void PlaceCamera();
    void RestoreView();
    bool ThemeOpen() const;
    void DrawLevelPanel(float a, COLOUR_ARGB faded);
};
