#pragma once
// A level built from model banks written for the test: named objects of a
// collision type at their places under one root, optionally over a flat
// ground, loaded into the game's level and sorted as a level start sorts
// them. The level tests and the level-object tests share it.
#include "game/objects/ObjectHost.h"
#include "game/play/Game.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "physics/ConfigPhysics.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/BankTestSupport.h"
#include "render/Entity.h"
#include "render/Instance.h"

#include <array>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace level_test {

using namespace bank_test;

// One placed object of a level: its name, collision type and place.
struct OBJECT {
    std::string name;
    int collision = 0;
    std::array<float, 3> position = {0, 0, 0};
    std::array<float, 3> rotation = {0, 0, 0};
};

inline BANK_ENTITY Entity(const OBJECT& o)
{
    BANK_ENTITY e;
    e.name = o.name;
    e.type = BANK_BONE;
    e.position = o.position;
    e.rotation = o.rotation;
    e.collision = o.collision;
    e.radius = 0.5f;
    e.boxMin = {-0.5f, -0.5f, -0.5f};
    e.boxMax = {0.5f, 0.5f, 0.5f};
    e.mass = 1.0f;
    return e;
}

// A flat static ground, 60 units square at height y.
inline BANK_ENTITY Ground(float y)
{
    BANK_ENTITY ground;
    ground.name = "Ground";
    ground.type = BANK_BONE;
    ground.flags = ENTITY_STATIC;
    ground.collision = COLLISION_TRIMESH;
    ground.position = {0, y, 0};
    ground.tree = GroundTree(4, 60.0f, 0);
    return ground;
}

// A level bank: a root whose children are the objects, in order.
inline MODEL_BANK LevelBank(const std::vector<OBJECT>& objects, bool ground = false)
{
    MODEL_BANK bank;
    bank.materials = {PlainMaterial("Floor")};
    BANK_ENTITY root;
    root.name = "Root";
    root.type = BANK_BONE;
    bank.entities.push_back(root);
    std::vector<BANK_ENTITY> children;
    for (const OBJECT& o : objects) children.push_back(Entity(o));
    if (ground) children.push_back(Ground(0));
    for (BANK_ENTITY& child : children) {
        bank.entities[0].children.push_back(int(bank.entities.size()));
        bank.entities.push_back(child);
    }
    bank.entities[0].subtreeCount = uint32_t(bank.entities.size());
    return bank;
}

class LevelTest : public BANK_TEST {
protected:
    void SetUp() override
    {
        BANK_TEST::SetUp();
        std::snprintf(IniBasePath, sizeof IniBasePath, "%s", (root / "KESTRIX.INI").c_str());
        ConfigPhysics = new CONFIG_PHYSICS("Physics");
        Game.CreatePlayers(GAME_PLAYERS);
        Game.players[0]->active = true;
        weapons = SaveData.weapons;
    }
    void TearDown() override
    {
        Game.currentLevel.Free();
        Game.players.Clear();
        Game.type = GAME_TYPE_LEVEL_SELECT;
        Game.theme = Game.level = 0;
        SaveData.weapons = weapons;
        delete ConfigPhysics;
        ConfigPhysics = nullptr;
        BANK_TEST::TearDown();
    }

public:
    // Loads the level (and a goal bank holding "GOAL") and sorts it.
    void InitLevel(int type, const std::vector<OBJECT>& objects, bool ground = false)
    {
        Game.type = type;
        LEVEL& level = Game.currentLevel;
        MODEL_BANK spec = LevelBank(objects, ground);
        BANK_ENTITY ballGameGoal;
        ballGameGoal.name = "GOAL01";
        ballGameGoal.type = BANK_BONE;
        spec.entities.push_back(ballGameGoal); // not a child: only found by name
        level.banks[LEVEL_BANK_LEVEL].Load(Write(WriteModelBank(spec), "level.3df").c_str(), false);
        level.banks[LEVEL_BANK_LEVEL].Build();
        MODEL_BANK goal = LevelBank({{"GOAL"}});
        level.banks[LEVEL_BANK_GOAL].Load(Write(WriteModelBank(goal), "goal.3df").c_str(), false);
        level.banks[LEVEL_BANK_GOAL].Build();
        level.Init();
    }

    // The scene instance of the object at index i (the objects' order).
    INSTANCE* Object(int i) const { return Game.currentLevel.scene.instances[i]; }
    int RootEntity(int i) const { return Object(i)->nodes[0]->entity; }

    static bool Holds(const PICKUP_LIST& list, const INSTANCE* instance)
    {
        for (int i = 0; i < list.Count(); ++i)
            if (list[i].instance == instance) return true;
        return false;
    }
    static bool Holds(const FAN_LIST& list, const INSTANCE* instance)
    {
        for (int i = 0; i < list.Count(); ++i)
            if (list[i].instance == instance) return true;
        return false;
    }
    static bool Holds(const LEVEL_PROP_LIST& list, const INSTANCE* instance)
    {
        for (int i = 0; i < list.Count(); ++i)
            if (list[i].instance == instance) return true;
        return false;
    }
    // A destination keeps its marker's name, not the marker.
    static bool Holds(const TELEPORT_LIST& list, const INSTANCE* instance)
    {
        const ENTITY* root = EntityArray[instance->nodes[0]->entity];
        char name[ENTITY_NAME_SIZE + 1] = {};
        std::memcpy(name, root->name, ENTITY_NAME_SIZE);
        for (int i = 0; i < list.Count(); ++i)
            if (strcasecmp(list[i].name, name) == 0) return true;
        return false;
    }
    static bool IsGate(const INSTANCE* instance)
    {
        const GATE_LIST& gates = Game.currentLevel.gates;
        for (int i = 0; i < gates.gates.count; ++i)
            if (gates.gates[i]->instance == instance) return true;
        return false;
    }
    static bool IsPortal(const INSTANCE* instance)
    {
        const LEVEL& level = Game.currentLevel;
        for (int i = 0; i < level.portalCount; ++i)
            if (level.portals[i] == instance) return true;
        return false;
    }
    static bool IsGoal(const INSTANCE* instance)
    {
        const LEVEL& level = Game.currentLevel;
        for (int i = 0; i < level.goalCount; ++i)
            if (level.goals[i] == instance) return true;
        return false;
    }
    static bool HasBody(INSTANCE* instance) { return PhysicsWorld.FindObject(instance) != nullptr; }

protected:
    uint8_t weapons = 1;
};

// A level test whose objects talk to a host of the test's own (a recorder),
// installed for each test and taken away after it.
template <typename HOST>
class HostedLevelTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        SetObjectHost(&host);
    }
    void TearDown() override
    {
        SetObjectHost(nullptr);
        LevelTest::TearDown();
    }
    HOST host;
};

} // namespace level_test
