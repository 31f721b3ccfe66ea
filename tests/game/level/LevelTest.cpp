// A level from model banks: the scene's instances sorted by their names into
// starts, object lists, goals, portals and physics objects for each game
// type; the goal model swap; the limits of the level record; the starts
// dropped to the floor; the career specials; the per-frame physics settings;
// and a course of the generated content.
#include "tests/game/level/LevelFixture.h"
#include "game/fx/LevelEffects.h"
#include "game/play/Game.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "game/settings/SpecialConfig.h"
#include "physics/ConfigPhysics.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/BankTestSupport.h"
#include "render/Instance.h"
#include "tests/core/FatalText.h"

#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace level_test;

// Where an object went, as letters: s start, p pickup, t teleport, o
// portal, f fan, g gate, l limit, G goal, P prop, B physics body, 1 the ball
// game's ball, 2 one of its goals, n the bowling pins.
std::string Roles(INSTANCE* instance)
{
    const LEVEL& level = Game.currentLevel;
    std::string roles;
    for (int k = 0; k < level.startCount; ++k)
        if (level.startPositions[k].x == instance->GetWorldMatrix(0).m[12] &&
            level.startPositions[k].z == instance->GetWorldMatrix(0).m[14])
            roles += 's';
    if (LevelTest::Holds(level.pickups, instance)) roles += 'p';
    if (LevelTest::Holds(level.teleports, instance)) roles += 't';
    if (LevelTest::IsPortal(instance)) roles += 'o';
    if (LevelTest::Holds(level.fans, instance)) roles += 'f';
    if (LevelTest::IsGate(instance)) roles += 'g';
    if ((instance->flags & 1) && instance->GetColour().a == 0) roles += 'l';
    if (LevelTest::IsGoal(instance)) roles += 'G';
    if (LevelTest::Holds(level.props, instance)) roles += 'P';
    if (LevelTest::HasBody(instance)) roles += 'B';
    if (level.ballGame.ball == instance) roles += '1';
    for (INSTANCE* goal : {level.ballGame.goalRing0, level.ballGame.goalRing1, level.ballGame.ballRing})
        if (goal == instance) roles += '2';
    if (level.pins == instance) roles += 'n';
    return roles;
}

struct ROW {
    OBJECT object;
    const char* roles;
};

// Each object at its own x, so a start is known by its place.
void RunTable(LevelTest& test, int type, std::vector<ROW> rows)
{
    std::vector<OBJECT> objects;
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].object.position = {float(i) * 3.0f + 1.0f, 0, float(i)};
        objects.push_back(rows[i].object);
    }
    test.InitLevel(type, objects);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(Roles(test.Object(int(i))), rows[i].roles) << "type " << type << ": " << rows[i].object.name;
}

} // namespace

TEST_F(LevelTest, NamesSortInstancesByTheirPrefixes)
{
    const int box = COLLISION_BOX, sphere = COLLISION_SPHERE;
    RunTable(*this, GAME_TYPE_LEVEL_SELECT,
             {
                 {{"START"}, "s"},
                 {{"Start"}, "s"},
                 {{"START2", box}, "PB"}, // START must be the whole name
                 {{"GATE12"}, "g"},
                 {{"GATEWAY"}, "g"},
                 {{"gatepost"}, "g"},
                 {{"TELE01", box}, "tPB"}, // a box-shaped teleport is a prop too
                 {{"PORTAL1"}, "o"},
                 {{"SUCK01"}, "f"},
                 {{"BlowHard"}, "f"},
                 {{"LIMIT01"}, "l"},
                 {{"GOAL", box}, "GP"}, // the goal model has no shape: a prop without a body
                 {{"PLASMA01", box}, ""},
                 {{"SPARK01", box}, ""},
                 {{"SMOKE01", box}, ""},
                 {{"GAMEBALL", sphere}, "1"},
                 {{"XBGOAL1", box}, "2"},
                 {{"XBGOAL2"}, "2"},
                 {{"BallRing"}, "2"},
                 {{"PINS", box}, "PB"}, // pins only in bowling
                 {{"WEAPON", box}, "PB"},
                 {{"POWER01", sphere}, "PB"},
                 {{"Crate", sphere}, "PB"},
                 {{"Rock"}, ""}, // no shape: no body
             });
    EXPECT_EQ(Game.currentLevel.startCount, 2);
    EXPECT_EQ(Bolts.Count(), 1);
    EXPECT_EQ(Bolts[0].start.x, 13 * 3.0f + 1.0f);
}

TEST_F(LevelTest, SomeNamesCountOnlyInSomeGameTypes)
{
    const int box = COLLISION_BOX;
    // A pickup becomes a static sphere trigger, so even a shapeless one gets a body.
    SaveData.weapons = 1;
    RunTable(*this, GAME_TYPE_MULTI_5, {{{"POWER", box}, "pPB"}, {{"PHYSICS"}, "pB"}, {{"WEAPON", box}, "pPB"}});
    Game.currentLevel.Free();
    RunTable(*this, GAME_TYPE_BALL_GAME, {{{"WEAPON", box}, "pPB"}, {{"POWER", box}, "PB"}, {{"GOAL", box}, "GP"}});
    // The ball game's goal is its own model from the level bank.
    EXPECT_EQ(Object(2)->nodes[0]->entity, Game.currentLevel.banks[LEVEL_BANK_LEVEL].FindEntity("GOAL01"));
    Game.currentLevel.Free();
    SaveData.weapons = 0;
    RunTable(*this, GAME_TYPE_BALL_GAME, {{{"WEAPON", box}, ""}});
    Game.currentLevel.Free();
    RunTable(*this, GAME_TYPE_MULTIPLAYER, {{{"WEAPON", box}, "pPB"}, {{"GOAL", box}, "PB"}});
    Game.currentLevel.Free();
    RunTable(*this, GAME_TYPE_BOWLING, {{{"PINS", box}, "n"}});
    EXPECT_EQ(Game.currentLevel.pins, Object(0));
}

TEST_F(LevelTest, AGoalTakesTheGoalModelInItsOwnPose)
{
    OBJECT goal{"Goal", COLLISION_BOX, {3, 1, 5}, {0, 0.5f, 0}};
    InitLevel(GAME_TYPE_CAREER, {goal});
    INSTANCE* instance = Object(0);
    EXPECT_EQ(instance->nodes[0]->entity, Game.currentLevel.banks[LEVEL_BANK_GOAL].FindEntity("GOAL"));
    VECTOR position = instance->GetPos(0), rotation = instance->GetRot(0);
    EXPECT_FLOAT_EQ(position.x, 3);
    EXPECT_FLOAT_EQ(position.y, 1);
    EXPECT_FLOAT_EQ(position.z, 5);
    EXPECT_FLOAT_EQ(rotation.y, 0.5f);
    EXPECT_EQ(Game.currentLevel.goalCount, 1);
}

TEST_F(LevelTest, TheLevelsArraysAreCheckedBeforeTheyAreWritten)
{
    std::vector<OBJECT> portals(LEVEL_MAX_PORTALS + 1, OBJECT{"PORTAL"});
    EXPECT_EQ(Fatal([&] { InitLevel(GAME_TYPE_LEVEL_SELECT, portals); }), "LEVEL::Init, Too many teleports in level");
    EXPECT_EQ(Game.currentLevel.portalCount, LEVEL_MAX_PORTALS);
    Game.currentLevel.Free();

    std::vector<OBJECT> goals(LEVEL_MAX_GOALS + 1, OBJECT{"GOAL"});
    EXPECT_EQ(Fatal([&] { InitLevel(GAME_TYPE_LEVEL_SELECT, goals); }), "LEVEL::Init, Too many goals in level");
    EXPECT_EQ(Game.currentLevel.goalCount, LEVEL_MAX_GOALS);
    Game.currentLevel.Free();

    // Starts beyond the sixth are scenery.
    std::vector<OBJECT> starts;
    for (int i = 0; i < LEVEL_STARTS + 2; ++i) starts.push_back(OBJECT{"START", 0, {float(i), 0, 0}});
    InitLevel(GAME_TYPE_LEVEL_SELECT, starts);
    EXPECT_EQ(Game.currentLevel.startCount, LEVEL_STARTS);
    EXPECT_EQ(Game.currentLevel.startPositions[LEVEL_STARTS - 1].x, float(LEVEL_STARTS - 1));
}

TEST_F(LevelTest, StartsDropOntoTheFloorWithinReach)
{
    // Three starts over a ground at 0, one far off its edge; starts stand
    // 4 units above their markers, and only the active players' starts and
    // (in split-screen types 6 and 7) the last two drop.
    std::vector<OBJECT> objects = {
        {"START", 0, {0, 10, 0}},    // player 0: 14 above the ground, drops
        {"START", 0, {5, 29, 0}},    // player 1, inactive: stays
        {"START", 0, {200, 10, 0}},  // player 2, inactive and off the ground
        {"START", 0, {0, 40, 5}},    // player 3, inactive, out of reach
    };
    Game.players[1]->active = false;
    InitLevel(GAME_TYPE_LEVEL_SELECT, objects, true);
    const LEVEL& level = Game.currentLevel;
    EXPECT_NEAR(level.startPositions[0].y, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(level.startPositions[1].y, 33.0f);
    EXPECT_FLOAT_EQ(level.startPositions[3].y, 44.0f);
    Game.currentLevel.Free();

    Game.players[2]->active = true;
    Game.players[3]->active = true;
    InitLevel(GAME_TYPE_LEVEL_SELECT, objects, true);
    EXPECT_FLOAT_EQ(level.startPositions[2].y, 14.0f); // nothing below it
    EXPECT_FLOAT_EQ(level.startPositions[3].y, 44.0f); // the ground is 44 below: out of reach
    EXPECT_EQ(level.startRotations[0].w, 1.0f);
}

TEST_F(LevelTest, CareerSpecialsNotYetCollectedBecomePickups)
{
    SpecialConfig = new SPECIAL_CONFIG("SPECIALS", (root / "Special.ini").c_str());
    const int theme = 2, level = 4, record = theme * LEVELS_PER_THEME + level;
    SpecialConfig->AddPosition(record, VECTOR(1, 2, 3));
    SpecialConfig->AddPosition(record, VECTOR(4, 5, 6));
    SpecialConfig->AddPosition(record, VECTOR(7, 8, 9));
    PROFILE& profile = SaveData.profiles[0];
    profile.specials[record].Resize(3);
    profile.specials[record].SetAt(1, true);
    Game.theme = theme;
    Game.level = level;
    InitLevel(GAME_TYPE_CAREER, {{"START"}});
    const PICKUP_LIST& placed = Game.currentLevel.pickups;
    ASSERT_EQ(placed.Count(), 2);
    EXPECT_EQ(placed[0].specialIndex, 0);
    EXPECT_EQ(placed[1].specialIndex, 2);
    EXPECT_EQ(placed[1].startPosition.z, 9.0f);
    EXPECT_EQ(placed[1].kind, PICKUP_KIND_SPECIAL);

    // Outside the career, none.
    Game.currentLevel.Free();
    InitLevel(GAME_TYPE_ARCADE, {{"START"}});
    EXPECT_EQ(Game.currentLevel.pickups.Count(), 0);
    profile.specials[record].Resize(0);
    delete SpecialConfig;
    SpecialConfig = nullptr;
}

TEST_F(LevelTest, EachFrameStepsThePhysicsAtTheLevelsOwnRate)
{
    InitLevel(GAME_TYPE_LEVEL_SELECT, {{"Ball", COLLISION_SPHERE, {0, 10, 0}}}, true);
    Game.currentLevel.Start();
    EXPECT_EQ(PhysicsWorld.contactGroup != nullptr, true);
    EXPECT_EQ(PhysicsWorld.PhysicsContactCallback, &GAME::CollisionCallback);
    INSTANCE* ball = Object(0);
    // New bodies rest until something wakes them.
    dBodyEnable(PhysicsWorld.FindObject(ball)->bodies[0]->body);
    float before = ball->GetWorldMatrix(0).m[13];
    PhysicsWorld.frameStep = 1.0f;
    PhysicsWorld.substeps = 1;
    PhysicsWorld.solverIterations = 1;
    PhysicsAccumulator = 0;
    Game.currentLevel.Update(0.1f);
    EXPECT_FLOAT_EQ(PhysicsWorld.frameStep, LEVEL_PHYSICS_FRAME_STEP);
    EXPECT_EQ(PhysicsWorld.substeps, LEVEL_PHYSICS_SUBSTEPS);
    EXPECT_EQ(PhysicsWorld.solverIterations, LEVEL_PHYSICS_SOLVER_ITERATIONS);
    float after = ball->GetWorldMatrix(0).m[13];
    EXPECT_LT(after, before); // it fell

    // A freed level steps nothing and keeps nothing.
    Game.currentLevel.Free();
    EXPECT_EQ(PhysicsWorld.world, nullptr);
    EXPECT_EQ(Game.currentLevel.scene.instances.count, 0);
    EXPECT_EQ(Game.currentLevel.gates.gates.count, 0);
    EXPECT_EQ(Game.currentLevel.startCount, 0);
    Game.currentLevel.Update(0.1f);
}

// The ambient field by theme: snow falls in themes 4 and 6, specks drift
// in 5 and 7, and the others have none.
TEST_F(LevelTest, OnlyFourThemesHaveAnAmbientParticleField)
{
    const int expected[] = {AMBIENT_NONE,    AMBIENT_NONE,    AMBIENT_NONE,    AMBIENT_NONE,
                            AMBIENT_FALLING, AMBIENT_DRIFT_2, AMBIENT_FALLING, AMBIENT_DRIFT_1,
                            AMBIENT_NONE,    AMBIENT_NONE,    AMBIENT_NONE};
    for (int theme = 0; theme < int(std::size(expected)); ++theme) {
        Game.theme = theme;
        InitLevel(GAME_TYPE_LEVEL_SELECT, {{"START"}});
        EXPECT_EQ(AmbientParticles.mode, expected[theme]) << "theme " << theme;
        EXPECT_EQ(AmbientParticles.Count() > 0, expected[theme] != AMBIENT_NONE) << "theme " << theme;
        Game.currentLevel.Free();
        EXPECT_EQ(AmbientParticles.Count(), 0);
    }
}
