/*
 * Turns scene markers into named destinations, stored in the order they are added, and finds them
 * again by name.
 */
#include "game/objects/Teleports.h"

#include "game/objects/EntityNames.h"
#include "render/Instance.h"

#include <cstdio>
#include <strings.h>

TELEPORT_LIST::TELEPORT_LIST()
{
    std::snprintf(records.name, sizeof records.name, "TELEPORT_LIST");
}

void TELEPORT_LIST::Add(INSTANCE* instance)
{
    if (!instance || instance->nodes.count == 0) return;
    auto* record = records.Add(new TELEPORT);
    EntityName(NodeEntity(instance, 0), record->name);
    // Transforming the node's origin yields its world position.
    instance->GetWorldMatrix(0).Transform(record->position, VECTOR(0, 0, 0));
    record->position.w = 1.0f;
    record->rotation = instance->GetRot(0);
    instance->HideNode(0);
}

TELEPORT* TELEPORT_LIST::Find(const char* name) const
{
    // Names without the prefix are turned away before the search.
    if (!NameBegins(name, "TELE")) return nullptr;
    for (int i = 0; i < records.count; ++i)
        if (strcasecmp(records[i]->name, name) == 0) return records[i];
    return nullptr;
}
