#pragma once
// A screen of the game: title, menus, loading screens and the play screen
// are all MENUs held on the one stack of screens that MenuController
// updates and draws once a frame. Every operation of the base does nothing.
#include <cstdint>

// The transition of a Push, Pop or Replace. Every one but FADE_BLACK takes
// half a second; FADE_BLACK takes one and holds full black for two frames
// in the middle, while the leaving screen frees and the arriving one loads.
enum FADE_TYPE : int32_t {
    FADE_NONE = 0,        // a cut: no transition
    FADE_BLACK = 1,       // through black
    FADE_IN = 2,          // the arriving screen fades in from black
    FADE_OUT = 3,         // the leaving screen fades out to black
    FADE_SLIDE_LEFT = 4,  // both screens move to the left
    FADE_SLIDE_RIGHT = 5, // both screens move to the right
    FADE_BACKGROUND = 6,  // cross-fade over the background
};

class MENU {
public:
    MENU() = default;
    virtual ~MENU() = default;
    MENU(const MENU&) = delete;
    MENU& operator=(const MENU&) = delete;

    // About to be updated for the first time since it became the top or the
    // leaving screen.
    virtual void Activate() {}
    // No longer shown: its leaving transition ended, it was popped without
    // one, or the stack shut down.
    virtual void Deactivate() {}
    // isActive: the top screen while no screen is leaving (only that screen
    // reads input).
    virtual void Update(bool isActive, float dt)
    {
        (void)isActive;
        (void)dt;
    }
    virtual void Draw() {}
    // The top screen, once a black transition covers the whole screen.
    virtual void LoadAtBlack() {}
    // The leaving screen at the same moment, before the top's LoadAtBlack.
    virtual void FreeAtBlack() {}
    // True while the screen still has items to load, one an update: as the
    // active top its frames are not held back to the frame cap, since its
    // picture does not move and waiting would only lengthen the load.
    virtual bool Loading() const { return false; }

    // Set: the controller calls Draw directly rather than inside the
    // screen's view (the play screen draws its own views).
    bool drawsItself = false;
    // Set by the controller after Activate, cleared after Deactivate.
    bool active = false;
};
