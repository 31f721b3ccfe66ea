/*
 * Draws the panel purely from its progress, the heading and the time sliding in from opposite
 * sides.
 */
#include "game/play/RecordResults.h"

#include "game/play/Game.h"
#include "game/player/Player.h"
#include "ui/MenuController.h"

namespace {

constexpr int TEXT_NEW_BEST_TIME = 334;
constexpr float HEADING_SIZE = 1.2f;
constexpr uint32_t TIME_COLOUR = 0xFFFFC90E;

} // namespace

void RECORD_RESULTS::Draw()
{
    if (!IsVisible()) return;
    const float a = progress;
    // At progress 0.75 a quarter of the slide is left: the heading is 160 units right of its
    // place, the time 160 left.
    const float s = (1.0f - a) * LAYOUT_WIDTH;
    DrawFrame(a, FONT_30, FONT_15, 30.0f);
    PrintOverlayTextId(FONT_30B, 320.0f + s, 132.0f, TEXT_NEW_BEST_TIME, FONT_ALIGN_CENTRE, OpaqueWhite(), HEADING_SIZE);
    if (Game.players.count > 0)
        DrawOverlayTime(Game.players[0]->levelClock, 210.0f - s, 204.0f, COLOUR_ARGB(TIME_COLOUR));
    DrawPrompt(TEXT_CONTINUE_PROMPT, a);
}
