/*
 * Keeps the level's gates and enforces their order. Add turns a suitably named instance into a
 * GATE, ImpactHandler accepts only a touch on a gate numbered nextExpected, and Reset starts the
 * count again at 1. Gates change their look through the list's goalBank and report through its
 * announce callback, so the list is passed into their methods.
 */
#include "game/level/Gate.h"

#include "core/Memory.h"
#include "game/objects/EntityNames.h"
#include "render/Instance.h"
#include "render/model/EntityBank.h"

#include <cstdlib>

namespace {

// The decimal value after the first four characters ("GATE07" is 7; no
// digits give 0).
int GateNumber(const char* name) { return std::atoi(name + 4); }

} // namespace

void GATE::Init(GATE_LIST& list, INSTANCE* gateInstance)
{
    startPosition = gateInstance->GetPos(0);
    startRotation = gateInstance->GetRot(0);
    char buffer[17];
    number = GateNumber(EntityName(NodeEntity(gateInstance, 0), buffer));
    instance = gateInstance;
    // Comes last because ShowModel uses the instance and start transform stored above.
    Reset(list);
}

void GATE::ShowModel(GATE_LIST& list, const char* entity)
{
    if (list.goalBank) {
        int index = list.goalBank->FindEntity(entity);
        if (index >= 0) instance->AddLOD(index, 0);
    }
    // The start transform is applied even when no bank or model was found.
    instance->SetPos(startPosition, 0);
    instance->SetRot(startRotation, 0);
}

void GATE::Reset(GATE_LIST& list)
{
    if (list.theme > GATE_RESET_THEME_LIMIT) FatalError("GATE::Reset, unknown game enum");
    ShowModel(list, GATE_MODEL);
    activated = false;
}

void GATE::Activate(GATE_LIST& list, bool silent)
{
    // A gate already off keeps its activatedByPlayer value and announces nothing more.
    if (activated) return;
    activated = true;
    activatedByPlayer = false;
    if (!silent) {
        activatedByPlayer = true;
        if (list.announce) list.announce(list.announceContext);
    }
    ShowModel(list, GATE_MODEL_OFF);
}

GATE* GATE_LIST::Add(INSTANCE* instance)
{
    char buffer[17];
    if (!IsGateName(EntityName(NodeEntity(instance, 0), buffer))) return nullptr;
    GATE* gate = gates.Add(new GATE);
    gate->Init(*this, instance);
    return gate;
}

void GATE_LIST::Reset()
{
    nextExpected = 1;
    for (int i = 0; i < gates.count; ++i) gates[i]->Reset(*this);
}

void GATE_LIST::ActivateNumber(int n)
{
    for (int i = 0; i < gates.count; ++i)
        if (gates[i]->number == n) gates[i]->Activate(*this, true);
}

bool GATE_LIST::ImpactHandler(INSTANCE* hit, const char* name)
{
    if (!IsGateName(name)) return false;
    for (int i = 0; i < gates.count; ++i) {
        GATE* gate = gates[i];
        if (gate->instance != hit || gate->number != nextExpected) continue;
        gate->Activate(*this, false);
        // Runs after the touched gate's own activation, which makes that gate ignore this silent
        // pass. The other way round it would already be off, and nothing would be announced.
        ActivateNumber(nextExpected);
        ++nextExpected;
        return true;
    }
    return false;
}

GATE* GATE_LIST::Find(const INSTANCE* instance) const
{
    for (int i = 0; i < gates.count; ++i)
        if (gates[i]->instance == instance) return gates[i];
    return nullptr;
}

bool GATE_LIST::AllActivated() const
{
    for (int i = 0; i < gates.count; ++i)
        if (!gates[i]->activated) return false;
    // A level without gates also counts as done.
    return true;
}

void GATE_LIST::Free() { gates.Clear(); }
