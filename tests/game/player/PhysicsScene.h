#pragma once
// A physics world for one test: a scratch settings folder with the physics
// and game settings read from it, the world opened, and the entities and
// instances the test makes. Close undoes all of it, the world first (a test
// that must clear its balls with the world gone shuts it down itself first).
#include "core/Config.h"
#include "game/settings/GameConfig.h"
#include "physics/ConfigPhysics.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"
#include "render/Instance.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace player_test {

class PHYSICS_SCENE {
public:
    // name: the scratch folder's name (the process id is added).
    void Open(const char* name)
    {
        folder = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::snprintf(IniBasePath, sizeof IniBasePath, "%s", (folder / "KESTRIX.INI").c_str());
        ConfigPhysics = new CONFIG_PHYSICS("Physics");
        GameConfig = new GAME_CONFIG("Settings", nullptr);
        PhysicsInit();
    }

    void Close()
    {
        PhysicsShutdown();
        for (INSTANCE* i : instances) delete i;
        for (int e : entities) EntityArray.DeleteRange(e, 1);
        instances.clear();
        entities.clear();
        delete GameConfig;
        GameConfig = nullptr;
        delete ConfigPhysics;
        ConfigPhysics = nullptr;
        IniBasePath[0] = 0;
        std::filesystem::remove_all(folder);
    }

    // An entity of mass 1 with the collision shape's sizes.
    int AddEntity(const char* name, int collision, float radius, const VECTOR& extents, uint32_t flags)
    {
        auto* e = new ENTITY();
        std::strncpy(e->name, name, sizeof e->name - 1);
        e->collisionType = collision;
        e->sphereRadius = radius;
        e->extents = extents;
        e->flags = flags;
        e->mass = 1.0f;
        int index = EntityArray.Add(1);
        EntityArray[index] = e;
        entities.push_back(index);
        return index;
    }

    // An instance of the entity at a place (not yet in the world).
    INSTANCE* Place(int entity, const VECTOR& at)
    {
        auto* i = new INSTANCE();
        i->AddLOD(entity, 0);
        i->SetPos(at, 0);
        instances.push_back(i);
        return i;
    }

    std::filesystem::path folder;
    std::vector<INSTANCE*> instances;
    std::vector<int> entities;
};

} // namespace player_test
