/*
 * Runs the receiver pass, which offers one instance each shadow queued in the current view; the
 * shadow's own methods are virtual defaults that draw nothing.
 */
#include "render/InstanceShadow.h"

#include "render/Instance.h"
#include "render/Material.h"
#include "render/View.h"

bool INSTANCE_SHADOW::Init(int textureSlot)
{
    (void)textureSlot;
    return false;
}

void INSTANCE_SHADOW::Render(INSTANCE* caster)
{
    (void)caster;
}

void INSTANCE_SHADOW::Project(INSTANCE* caster, INSTANCE* receiver)
{
    (void)caster;
    (void)receiver;
}

void RenderShadowReceiver(INSTANCE* receiver)
{
    if (ShadowPass || !CurrentView || !(receiver->flags & INSTANCE_RECEIVES_SHADOWS)) return;
    for (int i = 0; i < CurrentView->shadowList.count; ++i) {
        VIEW_SHADOW* entry = CurrentView->shadowList[i];
        // An instance is skipped as receiver of its own shadow.
        if (entry->caster != receiver && entry->shadow) entry->shadow->Project(entry->caster, receiver);
    }
}
