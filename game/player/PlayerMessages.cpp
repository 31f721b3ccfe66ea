// The player's message slots: which text, picture and sound each event
// shows, and where on the screen its slot sweeps.
#include "game/player/Player.h"

#include "game/player/PlayerHost.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "game/settings/SpecialConfig.h"
#include "core/Memory.h"
#include "render/sprites/Language.h"
#include "ui/TextFormat.h"

#include <algorithm>
#include <cstdio>

namespace {

// Language-table ids of the message texts.
constexpr int TEXT_CASH = 282;
constexpr int TEXT_TIME = 283;
constexpr int TEXT_SPECIAL = 284;
// Messages 4 to 12 map straight onto consecutive ids, id = 285 + message - 4, so message 12 reads
// 293. The table's order must follow the message numbers.
constexpr int TEXT_EVENTS_FIRST = 285;   // messages 4..12
constexpr int TEXT_COUNTDOWN = 296;      // message 15
// Mapped the same way: message 19 reads 298 and message 30 reads 309, the last id before the
// spare's text.
constexpr int TEXT_WEAPONS_FIRST = 298;  // messages 19..30
constexpr int TEXT_SPARE = 310;
constexpr int TEXT_STRIKE = 311;
constexpr int TEXT_GUTTER = 312;
constexpr int TEXT_GOAL = 313;
constexpr int TEXT_PLAYER = 114;
constexpr int TEXT_UNLOCKED = 339;
constexpr int TEXT_ONE_PIN = 473;
constexpr int TEXT_PINS = 474;
constexpr int TEXT_BALL = 475;
constexpr int TEXT_EXTRA_BALL = 476;
constexpr int TEXT_MATCH = 477;

constexpr int COUNTDOWN_SECONDS = 5;

// Menu sprites shown instead of the text in English.
constexpr int PICTURE_GOAL = 61;
constexpr int PICTURE_STRIKE = 62;
constexpr int PICTURE_SPARE = 63;

// Game samples.
constexpr int SOUND_STRIKE = 31;
constexpr int SOUND_GUTTER = 32;
constexpr int SOUND_SPARE = 33;
constexpr int SOUND_PINS = 34;
constexpr int SOUND_SECOND_BALL_BASE = 44; // less the pins of the ball
// Bounds the pin count taken from the base, so the sample number stays within 35 to 44.
constexpr int MOST_PINS_TO_GO = 9;

// Slot layout.
constexpr float LINE_TOP = 100, LINE_LOWER = 170;
constexpr float SPLIT_LINE_TOP = 180, SPLIT_LINE_LOWER = 230;
constexpr int SLOT_RED = 1;
constexpr int SLOT_FROM_RIGHT = 3;
constexpr uint32_t MESSAGE_WHITE = 0xFFFFFFFFu;
constexpr uint32_t MESSAGE_RED = 0xFFFF0000u;

constexpr int TEXT_BYTES = HUD_MESSAGE_TEXT_BYTES;

// Compares table slots rather than a language setting, so it follows the table the texts are read
// from.
bool EnglishInUse()
{
    return StringTable.current == LanguageTableFor(LANGUAGE_ENGLISH).slot;
}

} // namespace

// Builds the text for the event, then picks line, side and colour from the slot alone, and starts
// the slot. Needs a valid Host(), which is used for every message that gets shown.
void PLAYER::SetMessage(int message, int slot)
{
    // Must come before the slot is used as an index into messages.
    if (slot < 0 || slot >= PLAYER_MESSAGE_SLOTS) FatalError("PLAYER::SetMessage, Invalid message slot specified");
    HUD_MESSAGE& m = messages[slot];
    // A slot that is still showing keeps its message and the new one is dropped, not queued. As
    // this returns before the switch, the dropped message's sound is not played either.
    if (m.active) return;

    PLAYER_HOST* game = Host();
    char text[TEXT_BYTES] = "";
    int picture = HUD_MESSAGE_NO_SPRITE;
    switch (message) {
    // Without loaded settings the amount reads 0 here and in the time message.
    case 0: FormatWithInt(text, TEXT_BYTES, StringTable.GetString(TEXT_CASH), GameConfig ? GameConfig->pickupCash : 0); break;
    case 1: FormatWithInt(text, TEXT_BYTES, StringTable.GetString(TEXT_TIME), GameConfig ? GameConfig->pickupTime : 0); break;
    case 2: std::snprintf(text, TEXT_BYTES, "%s", StringTable.GetString(TEXT_SPECIAL)); break;
    case 3:
        std::snprintf(text, TEXT_BYTES, "%d / %d", SaveData.GetSpecialCount(), SpecialConfig ? int(SpecialConfig->total) : 0);
        break;
    case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
        std::snprintf(text, TEXT_BYTES, "%s", StringTable.GetString(TEXT_EVENTS_FIRST + message - 4));
        break;
    case 15: FormatWithInt(text, TEXT_BYTES, StringTable.GetString(TEXT_COUNTDOWN), COUNTDOWN_SECONDS); break;
    case MESSAGE_PROFILE_NAME: std::snprintf(text, TEXT_BYTES, "%s", Profile()->name); break;
    // Players count from 0 inside the game and from 1 on the screen.
    case MESSAGE_PLAYER_NUMBER: std::snprintf(text, TEXT_BYTES, "%s %d", StringTable.GetString(TEXT_PLAYER), number + 1); break;
    case MESSAGE_BOWLER_NUMBER:
        std::snprintf(text, TEXT_BYTES, "%s %d", StringTable.GetString(TEXT_PLAYER), game->BowlingPlayer() + 1);
        break;
    case MESSAGE_SPARE:
        std::snprintf(text, TEXT_BYTES, "%s", StringTable.GetString(TEXT_SPARE));
        game->PlaySound(SOUND_SPARE, 1.0f, false);
        picture = PICTURE_SPARE;
        break;
    case MESSAGE_STRIKE:
        std::snprintf(text, TEXT_BYTES, "%s", StringTable.GetString(TEXT_STRIKE));
        game->PlaySound(SOUND_STRIKE, 1.0f, false);
        picture = PICTURE_STRIKE;
        break;
    case MESSAGE_PINS: {
        // Zero or fewer pins takes the gutter text and sound; exactly one pin has a text of its
        // own for the singular.
        int pins = game->BowlingPinsThisBall();
        if (pins <= 0) {
            std::snprintf(text, TEXT_BYTES, "%s", StringTable.GetString(TEXT_GUTTER));
            game->PlaySound(SOUND_GUTTER, 1.0f, false);
        } else {
            FormatWithInt(text, TEXT_BYTES, StringTable.GetString(pins == 1 ? TEXT_ONE_PIN : TEXT_PINS), pins);
            game->PlaySound(SOUND_PINS, 1.0f, false);
        }
        break;
    }
    case MESSAGE_BALL_START: {
        // Rolls 0 and 1 show as balls 1 and 2; from 2 on it is the extra ball. Only roll 1 has a
        // call: with 3 pins down it plays sample 44 - 3 = 41.
        int roll = game->BowlingRollState();
        if (roll < 2) FormatWithInt(text, TEXT_BYTES, StringTable.GetString(TEXT_BALL), roll + 1);
        else std::snprintf(text, TEXT_BYTES, "%s", StringTable.GetString(TEXT_EXTRA_BALL));
        // Before a second ball the call names the pins still standing.
        if (roll == 1)
            game->PlaySound(SOUND_SECOND_BALL_BASE - std::clamp(game->BowlingPinsThisBall(), 0, MOST_PINS_TO_GO), 1.0f,
                            false);
        break;
    }
    case 35:
        std::snprintf(text, TEXT_BYTES, "%s", StringTable.GetString(TEXT_GOAL));
        picture = PICTURE_GOAL;
        break;
    case MESSAGE_MATCH_NUMBER: FormatWithInt(text, TEXT_BYTES, StringTable.GetString(TEXT_MATCH), game->MatchIndex() + 1); break;
    case 37: std::snprintf(text, TEXT_BYTES, "%s", StringTable.GetString(TEXT_UNLOCKED)); break;
    default:
        // The weapon pickups' messages, such as 22 or 27 from PICKUP::Collect, arrive here.
        if (message >= 19 && message <= 30) {
            std::snprintf(text, TEXT_BYTES, "%s", StringTable.GetString(TEXT_WEAPONS_FIRST + message - 19));
            break;
        }
        // Leaves before Start, so the slot stays free for the next message.
        return; // MESSAGE_BLANK_13, MESSAGE_BLANK_14 and from HUD_MESSAGES on: nothing
    }
    // The text was formatted in every case above, so dropping the picture still leaves something
    // to show.
    if (!EnglishInUse()) picture = HUD_MESSAGE_NO_SPRITE;

    bool split = game->Multiplayer();
    // Only slot 0 uses the upper line; all other slots share the lower one, at 170 or, in split
    // screen, 230.
    float y = slot == 0 ? (split ? SPLIT_LINE_TOP : LINE_TOP) : (split ? SPLIT_LINE_LOWER : LINE_LOWER);
    int style = slot == SLOT_FROM_RIGHT ? HUD_MESSAGE_FROM_RIGHT : HUD_MESSAGE_FROM_LEFT;
    COLOUR_ARGB colour(slot == SLOT_RED ? MESSAGE_RED : MESSAGE_WHITE);
    m.Start(text, style, y, colour, picture);
    m.message = message;
}
