// Stands in for the gates' own code (Gate.cpp) until it is built, and goes
// when it lands: the list keeps the level's gate objects and does nothing
// with them.
#include "game/level/Gate.h"

GATE* GATE_LIST::Add(INSTANCE* instance)
{
    GATE* gate = gates.Add(new GATE());
    gate->instance = instance;
    return gate;
}

void GATE_LIST::Reset()
{
    nextExpected = 1;
}

bool GATE_LIST::AllActivated() const
{
    for (int i = 0; i < gates.count; ++i)
        if (!gates[i]->activated) return false;
    return true;
}

void GATE_LIST::Free()
{
    gates.Clear();
    nextExpected = 1;
}
