#pragma once
// The read-out that shows a player. It reads the player; the player only
// tells it when a frame passes, when the ball is placed at a start, when
// the ball's resources go and when the player itself goes. The game gives
// each player its HUD and draws it through this too.
class PLAYER;

class PLAYER_HUD {
public:
    // The placement at the start: no speed shown.
    virtual void Clear() = 0;
    // Safe when nothing was set up.
    virtual void Unload() = 0;
    virtual void Update(float dt) = 0;
    // Queues the read-out into the current view.
    virtual void Draw() = 0;
    // Renders the HUD's own view.
    virtual void SetupView() = 0;
    // player goes; a HUD showing it shows nobody from now on.
    virtual void Forget(const PLAYER* player) = 0;

protected:
    ~PLAYER_HUD() = default;
};
