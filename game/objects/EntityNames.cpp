/*
 * Finds the entity behind an instance's node and compares entity names by prefix without regard to
 * case, which is how fans and pickups recognise their objects.
 */
#include "game/objects/EntityNames.h"

#include "render/Entity.h"
#include "render/Instance.h"

#include <cstring>
#include <strings.h>

ENTITY* NodeEntity(const INSTANCE* instance, int node)
{
    if (!instance || node < 0 || node >= instance->nodes.count || !instance->nodes[node]) return nullptr;
    int entity = instance->nodes[node]->entity;
    return entity >= 0 && entity < EntityArray.count ? EntityArray[entity] : nullptr;
}

const char* EntityName(const ENTITY* entity, char (&buffer)[17])
{
    buffer[0] = 0;
    if (!entity) return buffer;
    // A name can fill all 16 characters without a terminator, so the buffer holds a seventeenth.
    std::memcpy(buffer, entity->name, 16);
    buffer[16] = 0;
    return buffer;
}

bool NameBegins(const char* name, const char* prefix)
{
    return name && strncasecmp(name, prefix, std::strlen(prefix)) == 0;
}

bool IsGateName(const char* name) { return NameBegins(name, "GATE"); }

float EntityRadius(const INSTANCE* instance)
{
    ENTITY* e = NodeEntity(instance, 0);
    return e ? e->sphereRadius : 0;
}
