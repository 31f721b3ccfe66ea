#pragma once
// A full-view effect (the water surface and its kin) queued into the current
// view with VIEW::AddViewEffect and drawn after the view's unsorted list.
// The effect must outlive the frame: the view never deletes it.
class VIEW_EFFECT {
public:
    VIEW_EFFECT() = default;
    virtual ~VIEW_EFFECT() = default;
    VIEW_EFFECT(const VIEW_EFFECT&) = delete;
    VIEW_EFFECT& operator=(const VIEW_EFFECT&) = delete;

    virtual void Render() = 0;
};
