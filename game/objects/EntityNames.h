#pragma once
// Looking objects up by the names of their entities: the gates, the special
// surfaces and the camera's see-through objects all go by name.
class ENTITY;
class INSTANCE;

// The entity of instance's node, or null for no instance, a node outside
// its nodes or an entity index outside the table.
ENTITY* NodeEntity(const INSTANCE* instance, int node);
// The entity's name as a terminated string ("" for none).
const char* EntityName(const ENTITY* entity, char (&buffer)[17]);
// The radius of the root entity's bounding sphere, 0 for none.
float EntityRadius(const INSTANCE* instance);
// Whether the terminated name begins with prefix, in any case.
bool NameBegins(const char* name, const char* prefix);
// Whether name begins "GATE" in any case.
bool IsGateName(const char* name);
