#include "frontend/CareerMap.h"

#include "core/Maths.h"
#include "core/Matrix.h"
#include "frontend/ScreenRegistry.h"
#include "game/play/Game.h"
#include "game/input/GameInput.h"
#include "game/save/ArcadeLadder.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/UserInterface.h"
#include "core/AppWindow.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Camera.h"
#include "render/Entity.h"
#include "render/Light.h"
#include "render/Texture.h"
#include "render/model/EntityBank.h"
#include "render/scene/Scene.h"
#include "render/sprites/Language.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr CAREER_VIEW VIEWS[CAREER_LEVELS] = {{0.3f, 0.0f}, {1.0f, 1.5f}, {2.5f, 0.3f},
                                              {1.4f, 0.0f}, {3.1f, 2.4f}, {2.4f, -1.0f}};

// Texts.
constexpr int HEADING_TEXT = 119;
constexpr int LOCKED_TEXT = 120;
constexpr int TIMES_TEXT = 121;
constexpr int MEDAL_TEXTS[3] = {125, 124, 123}; // gold, silver, bronze
constexpr int LOCKED_FOOTER_TEXT = 126;
constexpr int LEVEL_TEXT = 127;
constexpr int ABOUT_TEXT = 128;
constexpr int OPEN_FOOTER_TEXT = 129;
constexpr int DESCRIPTION_TEXTS = 130;
constexpr int LEVEL_CAPTION_TEXT = 143;
constexpr int TUNING_FOOTER_TEXT = 144; // the key that opens the tuning shop
constexpr int DIFFICULTY_TEXT = 62;
constexpr int THEME_NAME_TEXT = 64;
constexpr int BACK_TEXT = 472;

// Sprites and layers.
constexpr int THEME_PICTURE_SPRITE = 13;
constexpr int PIP_FILLED_SPRITE = 31;
constexpr int PIP_EMPTY_SPRITE = 32;
constexpr int MARKER_SPRITE = 51;
constexpr int DESCRIPTION_PANEL_SPRITE = 52;
constexpr int TIMES_PANEL_SPRITE = 53;
constexpr int PANEL_LAYER = 15;
constexpr int TEXT_LAYER = 13;
// The footer's left end, up to the back prompt (right-aligned at 300).
constexpr float TUNING_FOOTER_WIDTH = 200.0f;
constexpr int PIP_LAYER = 14;
constexpr float MARKER_SCALE = 0.01f;
constexpr float TIMES_PANEL_WIDEN = 1.2f, TIMES_PANEL_HEIGHTEN = 1.6f;
constexpr uint8_t LOCKED_PICTURE_ALPHA = 128;
constexpr uint32_t LOCKED_PLANET_COLOUR = 0x80FFFFFF;
constexpr uint32_t CLEAR_COLOUR = 0x00808080;
constexpr uint32_t MAP_AMBIENT = 0xFF585868;
constexpr float NAME_BOX_HEIGHT = 16.0f;
// The map shows the first theme's flare over its sun.
constexpr int CAREER_FLARE_THEME = 0;

constexpr float ARROW_FLASH_FROM_REST = 0.2f;
constexpr float ARROW_FLASH_AGAIN = 0.1f;
const VECTOR START_EYE(0.0f, 0.0f, -30.0f);
const VECTOR LIGHT_PLACE(0.0f, 0.0f, -1000.0f);
constexpr float EYE_LIFT = 0.125f;
constexpr float ZOOM_OUT_SPEED = 2.0f;
constexpr float SKY_MARGIN = 1.25f;

VECTOR Turned(const VECTOR& v, float aboutY, float aboutZ)
{
    // About z first, then about y.
    MATRIX z, y;
    z.RotationZ(aboutZ);
    y.RotationY(aboutY);
    VECTOR out = v;
    z.Transform(out, out);
    y.Transform(out, out);
    return out;
}

void Flash(MENU_ARROW& arrow)
{
    arrow.flash = arrow.flash > 0.0f ? ARROW_FLASH_AGAIN : ARROW_FLASH_FROM_REST;
}

// The camera and the view the screen is drawn in: the outgoing ones while
// it leaves.
CAMERA& ScreenCamera() { return MenuController.cameras[MenuController.updatingOutgoing ? 1 : 0]; }
VIEW& ScreenView() { return MenuController.updatingOutgoing ? MenuController.outgoingView : MenuController.incomingView; }

float EntityRadius(const ENTITY& e)
{
    float r = 0.0f;
    for (float v : {e.bounds.min.x, e.bounds.min.y, e.bounds.min.z, e.bounds.max.x, e.bounds.max.y, e.bounds.max.z})
        r = std::max(r, std::fabs(v));
    if (r <= 0.0f) r = e.sphereRadius;
    return r > 0.0f ? r : 1.0f;
}

} // namespace

const CAREER_PLANET CareerPlanets[CAREER_PLANETS] = {
    {"Capritos", 5, 7, 0.0f, 0.01f, 0.002f, 0, 0.0f, {}},  {"Jade", 10, 5, 0.05f, 0.01f, 0.002f, 0, 1.0f, {}},
    {"Iridium", 14, 5, 0.2f, 0.01f, 0.002f, 0, 2.3f, {}}, {"Ecos", 19, 5, 0.1f, 0.01f, 0.002f, 0, 4.0f, {}},
    {"Ecos", 19, 5, 0.1f, 0.01f, 0.002f, 0, 4.0f, {}},    {"Hell", 27, 5, 0.01f, 0.01f, 0.002f, 0, 3.4f, {}},
    {"Heaven", 34, 5, 0.01f, 0.01f, 0.002f, 0, 4.9f, {}}, {"Mystic", 45, 5, 0.01f, 0.01f, 0.002f, 0, 0.7f, {}},
};

int SplitLines(const char* text, float width, const std::function<float(const char*, int)>& measure,
               TEXT_LINE* lines, int maxLines)
{
    int count = 0;
    const int length = int(std::strlen(text));
    int start = 0;
    while (start < length && count < maxLines) {
        while (start < length && text[start] == ' ') ++start;
        if (start >= length) break;
        // Take words while the line still fits.
        int end = start;
        int fits = -1;
        while (end < length) {
            int wordEnd = end;
            while (wordEnd < length && text[wordEnd] == ' ') ++wordEnd;
            while (wordEnd < length && text[wordEnd] != ' ') ++wordEnd;
            if (fits >= 0 && measure(text + start, wordEnd - start) > width) break;
            fits = wordEnd;
            end = wordEnd;
        }
        lines[count++] = {start, fits - start};
        start = fits;
    }
    return count;
}

VECTOR OrbitPosition(const CAREER_PLANET& planet, float orbitAngle)
{
    VECTOR at = Turned(VECTOR(planet.orbit * CAREER_UNIT, 0.0f, 0.0f), orbitAngle, 0.0f);
    MATRIX tilt;
    tilt.RotationZ(planet.tilt);
    tilt.Transform(at, at);
    return at;
}

VECTOR ViewDirection(const CAREER_VIEW& view, float spin)
{
    VECTOR d = Turned(VECTOR(1.0f, 0.0f, 0.0f), view.first, view.second);
    return Turned(d, spin, 0.0f);
}

void CAREER_SPRING::Step(const VECTOR& goal, float dt)
{
    if (!(dt > 0.0f)) return;
    const int steps = std::max(1, int(std::ceil(dt / CAREER_SPRING_STEP)));
    const float h = dt / float(steps);
    for (int i = 0; i < steps; ++i) {
        VECTOR pull = (position - goal) * -CAREER_SPRING_STIFFNESS - velocity * CAREER_SPRING_DAMPING;
        velocity = velocity + pull * h;
        position = position + velocity * h;
    }
}

MENU_CAREER_LEVEL_SELECT::MENU_CAREER_LEVEL_SELECT()
{
    eye.position = START_EYE;
    upArrow.angle = 0.0f;
    downArrow.angle = PI;
    leftArrow.angle = 4.712389f;
    rightArrow.angle = PI / 2.0f;
}

void MENU_CAREER_LEVEL_SELECT::LoadAtBlack()
{
    MenuBackground = BACKGROUND_NONE;
}

bool MENU_CAREER_LEVEL_SELECT::ThemeOpen() const
{
    return SaveData.IsFirstRowUnlocked(planet);
}

void MENU_CAREER_LEVEL_SELECT::Activate()
{
    Game.tournament = false;
    flare.Load(CAREER_FLARE_THEME);

    ENTITY_BANK& bank = MenuController.planets;
    for (int i = 0; i < CAREER_PLANETS; ++i) {
        const CAREER_PLANET& record = CareerPlanets[i];
        planets[i].Clear();
        const int entity = bank.entityCount > 0 ? bank.FindEntity(record.name) : -1;
        if (entity >= 0) {
            planets[i].AddLOD(entity, 0.0f);
            planets[i].flags |= INSTANCE_LIGHTS;
        }
        spin[i] = record.spin0;
        orbitAngle[i] = record.orbit0;
        position[i] = OrbitPosition(record, orbitAngle[i]);
    }
    AddPlanetBodies();

    const float drawDistance = GameConfig ? GameConfig->drawDistance : 1000.0f;
    const int sky = bank.entityCount > 0 ? bank.FindEntity(CAREER_SKY_MODEL) : -1;
    skyBox.Clear();
    if (sky >= 0) {
        skyBox.AddLOD(sky, 0.0f);
        skyBox.flags |= SceneTopLevelInstanceFlags(EntityArray[sky]->flags);
        const float scale = drawDistance / (EntityRadius(*EntityArray[sky]) * 2.0f * SKY_MARGIN);
        skyBox.SetScale(VECTOR(scale, scale, scale), 0);
    }

    for (int i = 0; i < 2; ++i) {
        VIEW& view = i == 0 ? MenuController.incomingView : MenuController.outgoingView;
        savedClearColour[i] = view.clearColour;
        savedAmbient[i] = view.ambient;
        MenuController.cameras[i].transform.GetPos(savedCameraPos[i]);
        MenuController.cameras[i].transform.GetRot(savedCameraRot[i]);
    }
    built = true;
    auto* sun = new LIGHT();
    sun->light.Type = D3DLIGHT_DIRECTIONAL;
    lightEntity = EntityArray.Add(1);
    EntityArray[lightEntity] = sun;
    light.Clear();
    light.AddLOD(lightEntity, 0.0f);
    light.flags |= INSTANCE_LIGHTS;
    light.SetPos(LIGHT_PLACE, 0);
    ScreenView().clearColour = COLOUR_ARGB(CLEAR_COLOUR);
    // The map's scene is drawn unlit; levels and the other screens light theirs.
    EnableLighting = false;

    ScreenCamera().SetPos(START_EYE);
    mode = CAREER_CHOOSING_PLANET;
    upArrow.angle = 0.0f;
    downArrow.angle = PI;
    leftArrow.angle = 4.712389f;
    rightArrow.angle = PI / 2.0f;
}

void MENU_CAREER_LEVEL_SELECT::RestoreView()
{
    if (!built) return;
    for (int i = 0; i < 2; ++i) {
        VIEW& view = i == 0 ? MenuController.incomingView : MenuController.outgoingView;
        view.clearColour = savedClearColour[i];
        view.ambient = savedAmbient[i];
        MenuController.cameras[i].SetPos(savedCameraPos[i]);
        MenuController.cameras[i].SetRot(savedCameraRot[i]);
    }
    // The screen that follows is lit while it fades in.
    EnableLighting = true;
}

void MENU_CAREER_LEVEL_SELECT::Deactivate()
{
    flare.Free();
    light.Clear();
    skyBox.Clear();
    RemovePlanetBodies();
    for (int i = 0; i < CAREER_PLANETS; ++i) {
        planets[i].Clear();
    }
    if (lightEntity != -1) {
        EntityArray.DeleteRange(lightEntity, 1);
        lightEntity = -1;
    }
    RestoreView();
    built = false;
}

void MENU_CAREER_LEVEL_SELECT::AddPlanetBodies()
{
    if (!PhysicsWorld.world) {
        PhysicsInit();
        openedWorld = PhysicsWorld.world;
    }
    for (int i = 0; i < CAREER_PLANETS; ++i) {
        bodies[i] = nullptr;
        if (planets[i].nodes.count == 0) continue;
        // The shared model's root: every instance of it becomes a sphere.
        EntityArray[planets[i].nodes[0]->entity]->collisionType = COLLISION_SPHERE;
        bodies[i] = PhysicsWorld.AddInstance(&planets[i]);
    }
}

void MENU_CAREER_LEVEL_SELECT::RemovePlanetBodies()
{
    for (int i = 0; i < CAREER_PLANETS; ++i) {
        PhysicsWorld.RemoveObject(Body(i));
        bodies[i] = nullptr;
    }
    // A world that a level has opened since is the level's.
    if (openedWorld && PhysicsWorld.world == openedWorld) PhysicsShutdown();
    openedWorld = nullptr;
}

PHYSICS_OBJECT* MENU_CAREER_LEVEL_SELECT::Body(int i) const
{
    // Gone when the world was set up again under the map.
    return bodies[i] && PhysicsWorld.FindObject(&planets[i]) == bodies[i] ? bodies[i] : nullptr;
}

void MENU_CAREER_LEVEL_SELECT::PlaceCamera()
{
    CAMERA& camera = ScreenCamera();
    camera.SetPos(eye.position);
    camera.LookAt(target.position);
}

void MENU_CAREER_LEVEL_SELECT::StepScene(float dt)
{
    const CAREER_PLANET& chosen = CareerPlanets[planet];
    const VECTOR before = position[planet];
    if (mode == CAREER_CHOOSING_PLANET) {
        for (int i = 0; i < CAREER_PLANETS; ++i) {
            const CAREER_PLANET& record = CareerPlanets[i];
            const VECTOR at = OrbitPosition(record, orbitAngle[i]);
            position[i] = at;
            MATRIX turn, place;
            turn.RotationY(spin[i]);
            place.Translation(at);
            const MATRIX world = turn * place;
            if (planets[i].nodes.count > 0) planets[i].SetMatrix(world, 0);
            if (PHYSICS_OBJECT* body = Body(i)) body->SetPositionFromMatrix(world, 0);
            // A step a frame, whatever the frame's length.
            spin[i] += record.spinStep;
            orbitAngle[i] += record.orbitStep;
        }
        targetGoal = before;
        const VECTOR lifted(0.0f, before.Length() * EYE_LIFT, 0.0f);
        VECTOR d = before - lifted;
        d.Normalise();
        eyeGoal = before - d * (chosen.size * CAREER_UNIT);
    } else {
        targetGoal = position[planet];
        eyeGoal = position[planet] + ViewDirection(VIEWS[level], spin[planet]) * (chosen.size * CAREER_UNIT);
    }
    eye.Step(eyeGoal, dt);
    target.Step(targetGoal, dt);
    PlaceCamera();
}

void MENU_CAREER_LEVEL_SELECT::Update(bool isActive, float dt)
{
    StepScene(dt);
    for (MENU_ARROW* arrow : {&upArrow, &downArrow, &leftArrow, &rightArrow})
        arrow->flash = std::max(arrow->flash - dt, 0.0f);
    if (light.nodes.count > 0) light.SetPos(LIGHT_PLACE, 0);
    flare.Update(dt);
    if (!isActive) return;
    if (GameInput.Pressed(GAME_ACTION_TUNING)) {
        OpenScreen(SCREEN_TUNING, FADE_BLACK, 0);
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        RestoreView();
        return;
    }
    if (mode == CAREER_CHOOSING_PLANET) ChoosePlanet();
    else ChooseLevel(dt);
}

void MENU_CAREER_LEVEL_SELECT::ChoosePlanet()
{
    if (GameInput.Pressed(GAME_ACTION_LEFT)) {
        if (planet <= 0) {
            MenuController.PlaySound(MENU_SOUND_BACK);
        } else {
            MenuController.PlaySound(MENU_SOUND_TOGGLE);
            Flash(leftArrow);
            --planet;
        }
    }
    if (GameInput.Pressed(GAME_ACTION_RIGHT)) {
        if (planet > CAREER_LAST_PLANET - 1) {
            MenuController.PlaySound(MENU_SOUND_BACK);
        } else {
            MenuController.PlaySound(MENU_SOUND_TOGGLE);
            Flash(rightArrow);
            ++planet;
        }
    }
    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        StartLevelChoice();
        PlaceCamera();
    } else if (GameInput.Pressed(GAME_ACTION_BACK)) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        MenuController.Back(FADE_BLACK);
        RestoreView();
    }
}

void MENU_CAREER_LEVEL_SELECT::StartLevelChoice()
{
    mode = CAREER_CHOOSING_LEVEL;
    revealState = REVEAL_ZOOMING_IN;
    revealProgress = 0.0f;
    level = 0;
    letterCountdown = CAREER_FRAMES_PER_LETTER;
    typingLine = 0;
    lettersTyped = 0;
    firstVisibleLine = 0;
    GAME_FONT& font = MenuController.fonts[FONT_15];
    const char* text = StringTable.GetString(DESCRIPTION_TEXTS + planet);
    lineCount = SplitLines(
        text, CAREER_LINE_WIDTH,
        [&](const char* from, int length) {
            if (font.spriteCount == 0) return 0.0f;
            std::string part(from, size_t(length));
            CurrentFontSize = 0;
            VECTOR2 size;
            font.MeasureText(size, part.c_str());
            return size.x;
        },
        lines, CAREER_MAX_LINES);
}

void MENU_CAREER_LEVEL_SELECT::ChooseLevel(float dt)
{
    switch (revealState) {
    case REVEAL_ZOOMING_IN:
        revealProgress += dt;
        if (revealProgress >= 1.0f) {
            revealProgress = 1.0f;
            revealState = REVEAL_TYPING;
        }
        break;
    case REVEAL_TYPING:
        if (--letterCountdown > 0) break;
        letterCountdown = CAREER_FRAMES_PER_LETTER;
        if (typingLine >= lineCount) {
            revealState = REVEAL_READING;
            break;
        }
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
        if (++lettersTyped >= lines[typingLine].length) {
            ++typingLine;
            lettersTyped = 0;
            if (typingLine - firstVisibleLine >= CAREER_VISIBLE_LINES && typingLine < lineCount) ++firstVisibleLine;
            if (typingLine >= lineCount) revealState = REVEAL_READING;
        }
        break;
    case REVEAL_READING:
        if ((GameInput.Pressed(GAME_ACTION_DOWN) || GameInput.Pressed(GAME_ACTION_ANALOG_DOWN)) &&
            firstVisibleLine < lineCount - CAREER_VISIBLE_LINES)
            ++firstVisibleLine;
        if ((GameInput.Pressed(GAME_ACTION_UP) || GameInput.Pressed(GAME_ACTION_ANALOG_UP)) && firstVisibleLine > 0)
            --firstVisibleLine;
        break;
    case REVEAL_ZOOMING_OUT:
        revealProgress -= ZOOM_OUT_SPEED * dt;
        if (revealProgress <= 0.0f) {
            revealProgress = 0.0f;
            revealState = REVEAL_READING;
            mode = CAREER_CHOOSING_PLANET;
        }
        break;
    default: break;
    }

    if (GameInput.Pressed(GAME_ACTION_LEFT) || GameInput.Pressed(GAME_ACTION_ANALOG_LEFT)) {
        if (level <= 0) {
            MenuController.PlaySound(MENU_SOUND_BACK);
        } else {
            MenuController.PlaySound(MENU_SOUND_TOGGLE);
            Flash(leftArrow);
            --level;
        }
    }
    if (GameInput.Pressed(GAME_ACTION_RIGHT) || GameInput.Pressed(GAME_ACTION_ANALOG_RIGHT)) {
        if (level > CAREER_LAST_LEVEL - 1) {
            MenuController.PlaySound(MENU_SOUND_BACK);
        } else {
            MenuController.PlaySound(MENU_SOUND_TOGGLE);
            Flash(rightArrow);
            ++level;
        }
    }
    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        if (!ThemeOpen()) {
            MenuController.PlaySound(MENU_SOUND_BACK);
        } else {
            Game.theme = planet;
            Game.level = level;
            OpenScreen(SCREEN_GAME_LOADER, FADE_BLACK, true);
            MenuController.PlaySound(MENU_SOUND_ACCEPT);
        }
    } else if (GameInput.Pressed(GAME_ACTION_BACK)) {
        revealState = REVEAL_ZOOMING_OUT;
    }
}

void MENU_CAREER_LEVEL_SELECT::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB faded = FadedWhite(a);
    const bool open = ThemeOpen();
    // The camera of the view this frame is drawn in; the planets' night
    // sides stay readable.
    PlaceCamera();
    ScreenView().ambient = COLOUR_ARGB(MAP_AMBIENT);

    // The chosen theme's picture and name.
    COLOUR_ARGB picture = faded;
    if (!open && (picture.argb >> 24) > LOCKED_PICTURE_ALPHA)
        picture.argb = (picture.argb & 0x00FFFFFFu) | uint32_t(LOCKED_PICTURE_ALPHA) << 24;
    DrawMenuSprite(THEME_PICTURE_SPRITE + planet, 430.0f, 10.0f, PANEL_LAYER, picture);
    const SPRITE* shown = MenuController.menuSprites.GetSprite(THEME_PICTURE_SPRITE + planet);
    const float boxWidth = shown ? shown->width : 200.0f, boxTop = 10.0f + (shown ? shown->height : 100.0f);
    const VECTOR2 from = Layout(430.0f, boxTop), to = Layout(430.0f + boxWidth, boxTop + NAME_BOX_HEIGHT);
    USER_INTERFACE::FillRect(from.x, from.y, to.x, to.y, PANEL_LAYER, NameStrip(a));
    PrintTextId(open ? FONT_15B : FONT_15, 430.0f + boxWidth / 2, boxTop + NAME_BOX_HEIGHT / 2,
                open ? THEME_NAME_TEXT + planet : LOCKED_TEXT, TEXT_LAYER, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE,
                faded);

    // The scene.
    light.Draw();
    flare.Draw();
    const COLOUR_ARGB planetColour = open ? COLOUR_ARGB(0xFFFFFFFFu) : COLOUR_ARGB(LOCKED_PLANET_COLOUR);
    for (int i = 0; i < CAREER_PLANETS; ++i) {
        if (mode == CAREER_CHOOSING_LEVEL && i != planet) continue;
        if (planets[i].nodes.count == 0) continue;
        planets[i].SetColour(planetColour.argb);
        planets[i].Draw();
    }
    if (mode == CAREER_CHOOSING_LEVEL) DrawLevelPanel(a, faded);
    if (skyBox.nodes.count > 0) skyBox.Draw();
    PrintTextId(FONT_60, 7.0f, 46.0f, HEADING_TEXT, TEXT_LAYER, 0, faded);

    DrawFooterStrip(a);
    if (mode == CAREER_CHOOSING_LEVEL) {
        if (level > 0) PlaceArrow(leftArrow, 42.0f, 306.0f, a);
        if (level < CAREER_LAST_LEVEL) PlaceArrow(rightArrow, 192.0f, 306.0f, a);
    } else {
        if (planet > 0) PlaceArrow(leftArrow, 148.0f, 232.0f, a);
        if (planet < CAREER_LAST_PLANET) PlaceArrow(rightArrow, 500.0f, 232.0f, a);
    }
    const int footer = FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE;
    PrintTextId(FONT_15, 600.0f, 439.0f, open ? OPEN_FOOTER_TEXT : LOCKED_FOOTER_TEXT, TEXT_LAYER, footer,
                OpaqueWhite());
    PrintTextId(FONT_15, 300.0f, 439.0f, BACK_TEXT, TEXT_LAYER, footer, OpaqueWhite());
    PrintTextIdFitted(FONT_15, 20.0f, 439.0f, TUNING_FOOTER_TEXT, TUNING_FOOTER_WIDTH, TEXT_LAYER, FONT_ALIGN_MIDDLE,
                      OpaqueWhite());
}

void MENU_CAREER_LEVEL_SELECT::DrawLevelPanel(float a, COLOUR_ARGB faded)
{
    (void)a;
    // The level markers around the planet.
    if (planets[planet].nodes.count > 0) {
        const ENTITY* entity = EntityArray[planets[planet].lods[0]->entity];
        const float radius = entity ? EntityRadius(*entity) : 1.0f;
        for (int l = 0; l < CAREER_LEVELS; ++l) {
            const VECTOR site = position[planet] + ViewDirection(VIEWS[l], spin[planet]) * radius;
            MenuController.menuSprites.DrawBillboard(MARKER_SPRITE, site, VECTOR2(MARKER_SCALE, MARKER_SCALE),
                                                     l == level ? faded : FadedWhite(0.5f), 0.0f);
        }
    }

    // The times: the three objectives and the best, in time order.
    const float x = 428.0f + 192.0f * std::cos(revealProgress * PI / 2.0f), y = 136.0f;
    const VECTOR2 layout = LayoutScale();
    MenuController.menuSprites.DrawRotated(TIMES_PANEL_SPRITE, Layout(x, y), PANEL_LAYER, faded,
                                           VECTOR2(layout.x * TIMES_PANEL_WIDEN, layout.y * TIMES_PANEL_HEIGHTEN), 0.0f);
    PrintTextId(FONT_15B, x + 10.0f, y + 8.0f, TIMES_TEXT, TEXT_LAYER, 0, faded);
    const PROFILE& profile = SaveData.GetCurrentProfile();
    const LEVEL_RECORD* record = LevelConfig ? LevelConfig->GetLevel(planet, level) : nullptr;
    const RECORD_ENTRY* best = SaveData.GetBestRecord(profile.ballClass, planet, level);
    const float bestTime = best ? best->time : FLT_MAX;
    struct ROW {
        const char* label;
        float time;
    } rows[4];
    int count = 0;
    bool bestPlaced = false;
    for (int k = 0; k < 3; ++k) {
        const float objective =
            record && profile.ballClass >= 0 && profile.ballClass < OBJECTIVE_CLASSES
                ? record->objectiveTimes[profile.ballClass][k]
                : FLT_MAX;
        if (!bestPlaced && bestTime < objective) {
            rows[count++] = {best->name, bestTime};
            bestPlaced = true;
        }
        rows[count++] = {StringTable.GetString(MEDAL_TEXTS[k]), objective};
    }
    if (!bestPlaced) rows[count++] = {best && best->name[0] ? best->name : "", bestTime};
    for (int i = 0; i < count; ++i) {
        const float rowY = y + 34.0f + 25.0f * float(i);
        char time[32];
        FormatRecordTime(time, int(sizeof time), rows[i].time);
        PrintText(FONT_15, x + 10.0f, rowY, rows[i].label, TEXT_LAYER, FONT_ALIGN_MIDDLE, faded);
        PrintText(FONT_15, x + 180.0f, rowY, time, TEXT_LAYER, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, faded);
    }

    // The description, typed out.
    const float px = 16.0f, py = 110.0f;
    DrawMenuSprite(DESCRIPTION_PANEL_SPRITE, px, py, PANEL_LAYER, faded);
    PrintTextId(FONT_15B, px + 10.0f, py + 8.0f, ABOUT_TEXT, TEXT_LAYER, 0, faded);
    PrintTextId(FONT_15, px + 240.0f, py + 8.0f, LEVEL_TEXT, TEXT_LAYER, FONT_ALIGN_RIGHT, faded);
    const char* text = StringTable.GetString(DESCRIPTION_TEXTS + planet);
    for (int i = 0; i < CAREER_VISIBLE_LINES; ++i) {
        const int line = firstVisibleLine + i;
        if (line >= lineCount) break;
        int shown = lines[line].length;
        if (revealState == REVEAL_ZOOMING_IN) shown = 0;
        else if (revealState == REVEAL_TYPING && line > typingLine) shown = 0;
        else if (revealState == REVEAL_TYPING && line == typingLine) shown = lettersTyped;
        if (shown <= 0) continue;
        std::string part(text + lines[line].start, size_t(shown));
        PrintText(FONT_15, px + 10.0f, py + 34.0f + 20.0f * float(i), part.c_str(), TEXT_LAYER, 0, faded);
    }

    // The level's number and difficulty.
    char caption[64];
    std::snprintf(caption, sizeof caption, "%s %02d", StringTable.GetString(LEVEL_CAPTION_TEXT), level + 1);
    PrintText(FONT_30, 117.0f, 306.0f, caption, TEXT_LAYER, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, faded);
    PrintTextId(FONT_15, 117.0f, 336.0f, DIFFICULTY_TEXT, TEXT_LAYER, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, faded);
    const int filled = DifficultyOf(planet, level);
    for (int i = 0; i < DIFFICULTY_PIPS; ++i)
        DrawMenuSprite(i < filled ? PIP_FILLED_SPRITE : PIP_EMPTY_SPRITE, 62.0f + 20.0f * float(i), 350.0f, PIP_LAYER,
                       faded);
}
