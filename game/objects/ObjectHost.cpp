/*
 * Holds the current host in a pointer that falls back to a do-nothing object, so callers need no
 * null check.
 */
#include "game/objects/ObjectHost.h"

namespace {

OBJECT_HOST NoHost;
OBJECT_HOST* Installed = &NoHost;

} // namespace

OBJECT_HOST& ObjectHost()
{
    return *Installed;
}

void SetObjectHost(OBJECT_HOST* host)
{
    Installed = host ? host : &NoHost;
}
