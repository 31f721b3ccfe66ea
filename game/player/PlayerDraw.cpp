// What a player queues into a view besides the scene: its stunt panels (in
// split screen) and message slots in its own view, and the notice that its
// pickups are off.
#include "game/player/Player.h"

#include "game/player/PlayerHost.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"

namespace {

constexpr int NOTICE_LAYER = 13;
constexpr int FONT_SIZE_30 = 1;
constexpr int32_t CENTRED = FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE;
constexpr float LAYOUT_CENTRE_X = 400, LAYOUT_CENTRE_Y = 300;
constexpr uint32_t NOTICE_WHITE = 0xFFFFFFFFu;

} // namespace

void PLAYER::DrawHud(int viewPlayer)
{
    if (viewPlayer == number) {
        if (Host()->Multiplayer()) stunts.Draw();
        for (const HUD_MESSAGE& m : messages) m.Draw();
    }
    if (!pickupsEnabled && MenuController.fonts[FONT_30].spriteCount > 0) {
        CurrentFontSize = FONT_SIZE_30;
        MenuController.fonts[FONT_30].PrintString(VECTOR2(LAYOUT_CENTRE_X, LAYOUT_CENTRE_Y), "PICKUPS DISABLED",
                                                  NOTICE_LAYER, CENTRED, COLOUR_ARGB(NOTICE_WHITE), VECTOR2(1, 1),
                                                  0.0f, FONT_NO_CLIP, FONT_NO_CLIP);
    }
}
