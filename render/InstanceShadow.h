#pragma once
// The projected shadow an instance may carry, and the receiver pass of the
// view's lists. Until projected shadows are drawn, a shadow cannot be made
// (Init reports false, so no instance carries one) and receivers draw
// nothing extra.
class INSTANCE;

class INSTANCE_SHADOW {
public:
    INSTANCE_SHADOW() = default;
    virtual ~INSTANCE_SHADOW() = default;
    INSTANCE_SHADOW(const INSTANCE_SHADOW&) = delete;
    INSTANCE_SHADOW& operator=(const INSTANCE_SHADOW&) = delete;

    // Prepares the shadow for the texture slot; false when it cannot be made.
    virtual bool Init(int textureSlot);
    // Renders the caster's shadow picture for this frame.
    virtual void Render(INSTANCE* caster);
    // Projects the caster's shadow onto receiver.
    virtual void Project(INSTANCE* caster, INSTANCE* receiver);
};

// The receiver pass of one instance in the current view: nothing while a
// shadow renders or for an instance that does not receive shadows;
// otherwise every shadow of another instance queued in the view is
// projected onto it.
void RenderShadowReceiver(INSTANCE* receiver);
