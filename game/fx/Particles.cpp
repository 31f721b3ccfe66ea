/*
 * Turns the table of effect files into template emitters, then places, moves, draws and deletes
 * live instances of them. Load must run first, since Spawn looks its number up among the templates
 * and refuses it when there are none. The spawning calls all pass through Spawn, which appends to
 * the live list. Update walks that list every frame and drops what has burnt out, while Remove and
 * RemoveTimed delete effects early.
 */
#include "game/fx/Particles.h"

#include "core/Memory.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/effects/Emitter.h"
#include "ui/Loading.h"

#include <cstdio>

// Load fills the templates in this order, so a file's position is its effect number. A new file
// needs a matching enum value, and a missing entry would leave a null name for Load to format.
const char* const PARTICLE_EFFECT_FILES[PARTICLE_EFFECT_COUNT] = {
    "Collide.pef",         "Goal.pef",           "Goal2.pef",          "Smoke01.pef",
    "Flame01.pef",         "Goal3.pef",          "weapon_respawn.pef", "weapon_missile.pef",
    "weapon_emp.pef",      "weapon_miniguns.pef", "weapon_mines.pef",  "weapon_disc.pef",
    "weapon_energy.pef",   "weapon_deform.pef",  "weapon_matter.pef",  "weapon_Explosion.pef",
    "Sparks02.pef",        "ImpactSmoke.pef",    "xorbball.pef",       "xorbball2.pef",
    "smoke_trail.pef",     "mystic.pef",         "land.pef",
};

namespace {

constexpr const char* PARTICLE_SPRITES = "SparkSO.spr";

// Null for an index outside the entity array and, through the cast, for an entity of another kind.
const EMITTER* EmitterOf(int entity)
{
    if (entity < 0 || entity >= EntityArray.count) return nullptr;
    return dynamic_cast<const EMITTER*>(EntityArray[entity]);
}

// An effect is placed as one instance of its first emitter; the file's other
// emitters (a rocket's flame and its smoke) become that emitter's children,
// so the instance carries a node for every one of them. Effect emitters
// have no transform of their own: each child sits where its parent does.
void HangEmittersUnderTheFirst(const EFFECT_BANK& bank)
{
    // Relies on the bank's emitters lying next to each other in the entity array: with firstEntity
    // 40 and three emitters, entity 40 gets the children 41 and 42.
    if (bank.emitterCount < 2) return;
    ENTITY* first = EntityArray[bank.firstEntity];
    int others = bank.emitterCount - 1;
    first->children = static_cast<int32_t*>(Malloc(others * int(sizeof(int32_t))));
    first->childCount = others;
    for (int i = 0; i < others; ++i) first->children[i] = bank.firstEntity + 1 + i;
}

} // namespace

PARTICLE_EFFECT::~PARTICLE_EFFECT()
{
    // Only the instance is owned; the followed owner belongs to someone else.
    delete instance;
}

PARTICLE_MANAGER::PARTICLE_MANAGER()
{
    std::snprintf(spriteBanks.name, sizeof spriteBanks.name, "PARTICLE_MANAGER sprites");
    std::snprintf(templates.name, sizeof templates.name, "PARTICLE_MANAGER templates");
    std::snprintf(live.name, sizeof live.name, "PARTICLE_MANAGER effects");
}

void PARTICLE_MANAGER::Load()
{
    // Effect numbers index the templates from 0, so a second Load must not append behind the old
    // ones.
    Clear();
    char file[300];
    std::snprintf(file, sizeof file, "Game\\%s", PARTICLE_SPRITES);
    auto* sprites = spriteBanks.Add(new SPRITE_BANK);
    LoadSpriteBank(*sprites, file);
    for (const char* name : PARTICLE_EFFECT_FILES) {
        std::snprintf(file, sizeof file, "Game\\%s", name);
        auto* bank = templates.Add(new EFFECT_BANK);
        bank->Load(file);
        bank->CreateEmitters(sprites);
        HangEmittersUnderTheFirst(*bank);
        bank->FreeData();
    }
}

int PARTICLE_MANAGER::TemplateEntity(int number) const
{
    if (number < 0 || number >= templates.count) return -1;
    const EFFECT_BANK* bank = templates[number];
    return bank->emitterCount > 0 ? bank->firstEntity : -1;
}

int PARTICLE_MANAGER::Spawn(int number, const VECTOR& position, const VECTOR& rotation)
{
    // Tested before anything is allocated, so a refusal leaves nothing to undo.
    if (live.count >= PARTICLE_EFFECTS_LIVE) return -1;
    int entity = TemplateEntity(number);
    if (entity < 0) return -1;
    auto* effect = new PARTICLE_EFFECT;
    effect->instance = new INSTANCE;
    effect->instance->AddLOD(entity, 0.0f);
    if (effect->instance->nodes.count == 0) { // the entity was refused
        // The destructor takes the new instance along.
        delete effect;
        return -1;
    }
    VECTOR placed = position;
    placed.w = 1.0f;
    effect->instance->SetPos(placed, 0);
    effect->instance->SetRot(rotation, 0);
    // Emitters give birth where their node's world matrix stands; until the
    // first drawing it would stand at the world's origin.
    effect->instance->UpdateMatrices();
    live.Add(effect);
    return live.count - 1;
}

// The owner is kept as a plain pointer and read at every Update, so it must outlive the effect, or
// the effect must be removed first.
int PARTICLE_MANAGER::SpawnAttached(int number, INSTANCE* owner)
{
    int index = Spawn(number, VECTOR(0, 0, 0), VECTOR(0, 0, 0, 0));
    if (index >= 0) live[index]->owner = owner;
    return index;
}

INSTANCE* PARTICLE_MANAGER::SpawnInstance(int number, const VECTOR& position)
{
    int index = Spawn(number, position, VECTOR(0, 0, 0, 0));
    return index >= 0 ? live[index]->instance : nullptr;
}

// Compares addresses without reading through the argument, so a caller can ask whether an instance
// it remembers is still live.
INSTANCE* PARTICLE_MANAGER::Find(INSTANCE* instance) const
{
    for (int i = 0; i < live.count; ++i)
        if (live[i]->instance == instance) return instance;
    return nullptr;
}

void PARTICLE_MANAGER::Remove(INSTANCE* instance)
{
    for (int i = 0; i < live.count; ++i)
        if (live[i]->instance == instance) {
            live.DeleteRange(i, 1);
            return;
        }
}

bool PARTICLE_MANAGER::BurntOut(const PARTICLE_EFFECT& effect) const
{
    const INSTANCE& instance = *effect.instance;
    // The minimum age gives the emitters time for their first births; without it a new effect,
    // still without particles, would be deleted in its first update.
    if (instance.GetAnimationTime(0) <= PARTICLE_EFFECT_MIN_AGE) return false;
    for (int i = 0; i < instance.nodes.count; ++i) {
        const auto* emitter = dynamic_cast<const EMITTER_INST*>(instance.nodes[i]);
        // One living particle in one node keeps the whole effect.
        if (emitter && emitter->liveCount > 0) return false;
    }
    return true;
}

void PARTICLE_MANAGER::Update(float dt)
{
    for (int i = 0; i < live.count; ++i) {
        PARTICLE_EFFECT& effect = *live[i];
        if (effect.owner && effect.owner->nodes.count > 0) {
            VECTOR at;
            // A matrix-driven owner is followed through its world matrix, others through their
            // position. The owner's rotation is not taken over.
            if (effect.owner->IsMatrixDriven(0)) effect.owner->GetWorldMatrix(0).GetTranslation(at);
            else at = effect.owner->GetPos(0);
            effect.instance->SetPos(at, 0);
        }
        // The effect may have been moved since it was last drawn (its owner,
        // or its caller placing it): its emitters give birth where it is now.
        effect.instance->UpdateMatrices();
        effect.instance->PostUpdate();
        effect.instance->Animate(dt);
    }
    for (int i = 0; i < live.count;) {
        // The index stays put after a deletion because the next effect moves into the slot: when 1
        // of 0, 1, 2 goes, the old 2 is tested at 1.
        if (BurntOut(*live[i])) live.DeleteRange(i, 1);
        else ++i;
    }
}

void PARTICLE_MANAGER::Draw()
{
    for (int i = 0; i < live.count; ++i) live[i]->instance->Draw();
}

void PARTICLE_MANAGER::RemoveTimed()
{
    for (int i = 0; i < live.count;) {
        // Spawn refuses instances without nodes, so node 0 exists here. An active time of 0 marks
        // a permanent emitter.
        const EMITTER* emitter = EmitterOf(live[i]->instance->nodes[0]->entity);
        if (emitter && emitter->activeTime != 0.0f) live.DeleteRange(i, 1);
        else ++i;
    }
}

void PARTICLE_MANAGER::Clear()
{
    // Users go before what they use: instances stand on the templates' entities, whose emitters
    // were made with the sprite bank.
    live.Clear();
    templates.Clear();
    spriteBanks.Clear();
}
