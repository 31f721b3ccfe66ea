#include "game/play/MatchResults.h"

#include "core/Rectangle.h"
#include "game/play/Game.h"
#include "game/play/Hud.h"
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/rules/TimeAttack.h"
#include "game/save/SaveData.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/UserInterface.h"
#include "render/Texture.h"
#include "render/sprites/Language.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Closing ends a sixth of a second after the overlay has faded out.
constexpr float CLOSED_AT = -0.5f;
constexpr float PROMPT_DELAY = 2.0f;
constexpr uint32_t PANEL_COLOUR = 0x6F091A;
constexpr float PANEL_ALPHA = 192.0f;
constexpr float SHADE_ALPHA = 92.0f;
constexpr uint32_t BEST_TIME_COLOUR = 0xFFFFC90E;
constexpr uint32_t MISSED_COLOUR = 0xFFFF0000;
constexpr int BANNER_SPRITE = 2; // of the menu sprite bank
// The widest the winner's line is drawn: the layout's width less a margin
// at each side.
constexpr float WINNER_LINE_WIDTH = 600.0f;
constexpr float BANNER_TOP = 212.0f, BANNER_BOTTOM = 286.0f;
// The title in Font60 at the top right and the line under it in Font30,
// clear of the title's descenders.
constexpr float TITLE_X = 620.0f, TITLE_Y = 0.0f, SUBTITLE_Y = 68.0f;
// The bowling sheet (overlay sprite 21): ten frames of 46 and the tenth of
// 66, roll boxes 18 wide against each frame's right edge in its upper half,
// the running total in its lower half; printed in the sheet's own ink.
constexpr float SHEET_X = 20.0f, SHEET_ROW_Y = 100.0f, SHEET_ROW_STEP = 80.0f, SHEET_BELOW_NAME = 30.0f;
constexpr float SHEET_FRAME = 46.0f, SHEET_TENTH = 66.0f, SHEET_BOX = 18.0f;
constexpr float SHEET_ROLL_Y = 3.0f, SHEET_TOTAL_Y = 26.0f;
const COLOUR_ARGB SHEET_INK(0xFF303848u);
// A bowler's name over the sheet is at most as wide as the sheet.
constexpr float SHEET_WIDTH = 9.0f * SHEET_FRAME + SHEET_TENTH;
// The standings' columns: the names from their pen, the wins and the
// totals centred. The widest name is drawn smaller to end 40 before the
// wins' middle, clear of a two-digit count by more than a space.
constexpr float STANDINGS_NAME_X = 60.0f, STANDINGS_WINS_X = 360.0f, STANDINGS_TOTAL_X = 500.0f;
constexpr float STANDINGS_NAME_WIDTH = STANDINGS_WINS_X - 40.0f - STANDINGS_NAME_X;

enum : int {
    TEXT_BALL_GAME = 25,
    TEXT_BOWLING = 26,
    TEXT_BATTLE = 27,
    TEXT_WINNER = 103,
    TEXT_DRAW = 104,
    TEXT_PLAYER = 114,
    TEXT_RESULTS = 118,
    TEXT_WINS = 280,
    TEXT_POINTS = 277,
    TEXT_GOALS = 278,
    TEXT_SCORE = 279,
    TEXT_ALL_GATES_PASSED = 316,
    TEXT_BEST_TIME = 317,
    TEXT_GATES_MISSED = 335,
    TEXT_GATE_MISSED_ONE = 336,
    TEXT_GATE_MISSED_MORE = 337,
};

PLAYER* PlayerAt(int i) { return i >= 0 && i < Game.players.count ? Game.players[i] : nullptr; }

// The player whose run the results are about (-1 means the first).
PLAYER* RunningPlayer() { return PlayerAt(Game.currentPlayer == -1 ? 0 : Game.currentPlayer); }

// Bowling and battles played to the clock rank by score; ball games and
// battles that end on kills (played to a target, or to a time limit of
// none) rank by points, so the player whose kills end the match wins it.
bool RanksByScore()
{
    return Game.type == GAME_TYPE_BOWLING || (Game.type == GAME_TYPE_MULTIPLAYER && !Game.BattleToKills());
}

bool RanksByPoints() { return Game.type == GAME_TYPE_BALL_GAME || Game.BattleToKills(); }

int BowlingPlayers() { return std::clamp(int(Game.currentLevel.bowling.playerCount), 0, BOWLING_PLAYERS); }

// The players taking part in a match: the bowlers, or the split-screen
// players; never more than the game has.
int MatchPlayers()
{
    int n = Game.type == GAME_TYPE_BOWLING ? BowlingPlayers() : int(Game.playerCount);
    return std::clamp(n, 0, std::min(int(GAME_PLAYERS), int(Game.players.count)));
}

struct WALK {
    int32_t best = -1;
    int count = 0;
};

// The first player with the top value, and how many matched the best as
// the walk went (all n only when every value is the same).
WALK Walk(const int32_t* values, int n)
{
    WALK walk;
    int32_t top = 0;
    for (int i = 0; i < n; ++i) {
        if (i == 0) {
            walk.best = 0;
            top = values[0];
            walk.count = 1;
        } else if (values[i] == top) {
            ++walk.count;
        } else if (values[i] > top) {
            walk.best = i;
            top = values[i];
        }
    }
    return walk;
}

const char* ProfileName(int player)
{
    PLAYER* p = PlayerAt(player);
    return p ? p->Profile()->name : "";
}

void DrawPanel(float a, uint32_t rgb, float alpha)
{
    DrawScreenShade(COLOUR_ARGB((uint32_t(alpha * std::clamp(a, 0.0f, 1.0f)) << 24) | rgb));
}

void PrintNumber(int font, float x, float y, const char* format, int32_t value, int flags, COLOUR_ARGB colour)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    PrintOverlayText(font, x, y, text, flags, colour);
}

// The title of the mode at the top right and a line under it.
void DrawTitle(float s, int titleId, const char* line)
{
    PrintOverlayTextId(FONT_60, TITLE_X - s, TITLE_Y, titleId, FONT_ALIGN_RIGHT, OpaqueWhite());
    if (line) PrintOverlayText(FONT_30, TITLE_X + s, SUBTITLE_Y, line, FONT_ALIGN_RIGHT, OpaqueWhite());
}

// Hidden in every other tenth of a second of the screen stack's clock.
bool BlinkHidden() { return int(MenuController.clockB * 10.0f) % 2 != 0; }

// One roll's mark: "X" for ten pins, else the count; nothing when empty.
void RollMark(char* out, int size, int32_t pins)
{
    if (pins == BOWLING_SHEET_EMPTY)
        out[0] = '\0';
    else if (pins == 10)
        std::snprintf(out, size_t(size), "X");
    else
        std::snprintf(out, size_t(size), "%d", pins);
}

} // namespace

int32_t MatchWinner(const int32_t* values, int n)
{
    WALK walk = Walk(values, n);
    return walk.count == n ? -1 : walk.best;
}

int32_t FinalWinner(const int32_t* wins, const int32_t* tieBreak, int n)
{
    WALK walk = Walk(wins, n);
    if (walk.count != n) return walk.best;
    return MatchWinner(tieBreak, n);
}

int32_t BowlingScore(const int32_t totals[BOWLING_SHEET_CELLS])
{
    for (int cell = 11; cell >= 9; --cell)
        if (totals[cell] != BOWLING_SHEET_EMPTY) return totals[cell];
    return BOWLING_SHEET_EMPTY;
}

void MATCH_RESULTS::Open(int32_t openKind)
{
    kind = openKind;
    if (!BeginOpen()) return;
    if (kind != MATCH_RESULTS_LEVEL) GameInput.SelectPlayer(0);
    HUD::CountGates(Game.currentLevel.gates, totalGates, gatesPassed);

    const bool bowling = Game.type == GAME_TYPE_BOWLING;
    if (!Game.multiplayer && !(bowling && BowlingPlayers() >= 2)) return;
    const int n = MatchPlayers();
    if (bowling && (kind == MATCH_RESULTS_BOWLING_GAME || kind == MATCH_RESULTS_BOWLING_END))
        for (int i = 0; i < n; ++i) {
            int32_t score = BowlingScore(Game.currentLevel.bowling.scoreSheet[i][2]);
            if (score != BOWLING_SHEET_EMPTY) Game.players[i]->score = score;
        }

    const bool bowlingTournament = bowling && Game.bowlingTournament;
    switch (kind) {
    case MATCH_RESULTS_LEVEL:
        if (!bowling) Tally(n);
        break;
    case MATCH_RESULTS_BOWLING_GAME:
        if (bowling) Tally(n);
        break;
    case MATCH_RESULTS_FINAL:
        if (bowlingTournament || (Game.tournament && !bowling))
            Final(n);
        else if (!Game.tournament)
            Tally(n);
        break;
    case MATCH_RESULTS_BOWLING_END:
        if (bowling && !bowlingTournament) {
            Tally(n);
            kind = MATCH_RESULTS_FINAL;
        }
        Final(n);
        break;
    default:
        break;
    }
}

void MATCH_RESULTS::Tally(int n)
{
    int32_t values[GAME_PLAYERS] = {};
    for (int i = 0; i < n; ++i) {
        PLAYER* p = Game.players[i];
        p->totalPoints += p->matchPoints;
        p->totalScore += p->score;
        values[i] = RanksByScore() ? p->score : p->matchPoints;
    }
    winner = MatchWinner(values, n);
    if (winner >= 0) ++Game.players[winner]->wins;
}

void MATCH_RESULTS::Final(int n)
{
    int32_t wins[GAME_PLAYERS] = {}, tieBreak[GAME_PLAYERS] = {};
    for (int i = 0; i < n; ++i) {
        PLAYER* p = Game.players[i];
        wins[i] = p->wins;
        tieBreak[i] = RanksByScore() ? p->score : p->totalPoints;
    }
    winner = FinalWinner(wins, tieBreak, n);
}

void MATCH_RESULTS::Update(float dt)
{
    if (!Animate(dt, CLOSED_AT)) return;
    if (shown) model.Animate(dt);
    FadeOutFinishedBall(RunningPlayer());
}

void MATCH_RESULTS::Draw(int viewIndex)
{
    (void)viewIndex;
    if (!IsVisible()) return;
    const float a = std::clamp(progress, 0.0f, 1.0f);
    const float s = (1.0f - a) * LAYOUT_WIDTH;
    const bool split = Game.multiplayer != 0;
    const bool bowling = Game.type == GAME_TYPE_BOWLING;

    if (!split && kind == MATCH_RESULTS_LEVEL) {
        if (bowling)
            DrawBowlingSheet(a, s);
        else
            DrawLevelPanel(a, s);
    }
    if (!split && bowling) DrawBowlingHeading(a, s);
    if (Game.stateTimer > PROMPT_DELAY) {
        bool missed = gatesPassed < totalGates;
        DrawPrompt(Game.type == GAME_TYPE_ARCADE && missed ? TEXT_TRY_AGAIN_PROMPT : TEXT_CONTINUE_PROMPT, a);
    }
    if (ShowsStandings()) DrawStandings(a, s);
    // The winner of a match, a tournament or a time-attack contest.
    if (kind == MATCH_RESULTS_FINAL) DrawWinnerBanner(a);
}

void MATCH_RESULTS::DrawBowlingSheet(float a, float s) const
{
    const BOWLING_GAME& bowling = Game.currentLevel.bowling;
    DrawPanel(a, PANEL_COLOUR, PANEL_ALPHA);
    char lane[96];
    int theme = bowling.lane >= 0 && bowling.lane < BOWLING_LANE_THEMES ? BowlingLaneThemes[bowling.lane] : 0;
    std::snprintf(lane, sizeof lane, "%s %d", StringTable.GetString(TEXT_THEME_NAMES + theme), bowling.lane + 1);
    DrawTitle(s, TEXT_BOWLING, lane);

    const int n = BowlingPlayers();
    for (int p = 0; p < n; ++p) {
        const float y = SHEET_ROW_Y + SHEET_ROW_STEP * float(p);
        const float left = SHEET_X - s, top = y + SHEET_BELOW_NAME;
        PrintTextFitted(FONT_30, left, y, ProfileName(p), SHEET_WIDTH, OVERLAY_TEXT_LAYER, 0, OpaqueWhite());
        DrawOverlaySprite(OVERLAY_SCORE_SHEET, left, top, OpaqueWhite());
        const int32_t(&sheet)[BOWLING_SHEET_ROWS][BOWLING_SHEET_CELLS] = bowling.scoreSheet[p];
        for (int f = 0; f < 10; ++f) {
            const int32_t first = sheet[0][f], second = sheet[1][f];
            const bool strike = first == 10;
            const bool spare =
                !strike && first != BOWLING_SHEET_EMPTY && second != BOWLING_SHEET_EMPTY && first + second == 10;
            char marks[3][12] = {};
            RollMark(marks[0], int(sizeof marks[0]), first);
            if (spare)
                std::snprintf(marks[1], sizeof marks[1], "/");
            else if (!strike || f == 9)
                RollMark(marks[1], int(sizeof marks[1]), second);
            // The tenth frame's last ball, earned by a strike or a spare.
            if (f == 9 && (strike || spare)) RollMark(marks[2], int(sizeof marks[2]), sheet[0][10]);
            // A frame's first roll in its open part and the second in its
            // box at the right; the tenth frame's three rolls in its three
            // boxes; the running total centred in the frame's lower half.
            const float frameLeft = left + SHEET_FRAME * float(f);
            const float frameWidth = f < 9 ? SHEET_FRAME : SHEET_TENTH;
            const float right = frameLeft + frameWidth;
            float rollX[3];
            if (f < 9) {
                rollX[0] = (frameLeft + right - SHEET_BOX) / 2;
                rollX[1] = right - SHEET_BOX / 2;
                rollX[2] = right; // only the tenth frame has a third roll
            } else {
                for (int roll = 0; roll < 3; ++roll) rollX[roll] = right - SHEET_BOX * (2.5f - float(roll));
            }
            for (int roll = 0; roll < 3; ++roll)
                if (marks[roll][0])
                    PrintOverlayText(FONT_15, rollX[roll], top + SHEET_ROLL_Y, marks[roll], FONT_ALIGN_CENTRE,
                                     SHEET_INK);
            if (sheet[2][f] != BOWLING_SHEET_EMPTY)
                PrintNumber(FONT_15, frameLeft + frameWidth / 2, top + SHEET_TOTAL_Y, "%d", sheet[2][f],
                            FONT_ALIGN_CENTRE, SHEET_INK);
        }
    }
}

void MATCH_RESULTS::DrawLevelPanel(float a, float s) const
{
    const bool allPassed = gatesPassed >= totalGates;
    if (allPassed)
        DrawPanel(a, PANEL_COLOUR, PANEL_ALPHA);
    else
        DrawPanel(a, 0, SHADE_ALPHA);
    PrintOverlayTextId(FONT_60, TITLE_X - s, TITLE_Y, TEXT_THEME_NAMES + Game.theme, FONT_ALIGN_RIGHT, OpaqueWhite());
    PrintOverlayTextId(FONT_30, TITLE_X + s, SUBTITLE_Y, allPassed ? TEXT_LEVEL_COMPLETE : TEXT_LEVEL_OVER, FONT_ALIGN_RIGHT,
                       OpaqueWhite());
    if (!allPassed) {
        const int missed = totalGates - gatesPassed;
        VECTOR2 top = Layout(0.0f, 145.0f), bottom = Layout(0.0f, 175.0f);
        USER_INTERFACE::FillRect(0.0f, top.y, ScreenWidth, bottom.y, OVERLAY_BAND_LAYER,
                                 COLOUR_ARGB(uint32_t(PANEL_ALPHA * a) << 24));
        PrintOverlayTextId(FONT_30, 320.0f + s, 145.0f, TEXT_LEVEL_OVER, FONT_ALIGN_CENTRE, OpaqueWhite());
        PrintNumber(FONT_60, 300.0f - s, 200.0f, "%02d", missed, FONT_ALIGN_RIGHT, COLOUR_ARGB(MISSED_COLOUR));
        PrintOverlayTextId(FONT_30, 320.0f + s, 205.0f, TEXT_GATES_MISSED, 0, OpaqueWhite());
        PrintOverlayTextId(FONT_30, 320.0f + s, 240.0f, missed == 1 ? TEXT_GATE_MISSED_ONE : TEXT_GATE_MISSED_MORE, 0,
                           OpaqueWhite());
        return;
    }
    PLAYER* player = RunningPlayer();
    DrawOverlayBand(OVERLAY_BAND, 132.0f, a);
    PrintOverlayTextId(FONT_30B, 320.0f + s, 137.0f, TEXT_ALL_GATES_PASSED, FONT_ALIGN_CENTRE, OpaqueWhite());
    if (player) DrawOverlayTime(player->levelClock, 250.0f - s, 214.0f, OpaqueWhite());
    DrawOverlayBand(OVERLAY_BAND_LOW, 272.0f, a);
    PrintOverlayTextId(FONT_30B, 320.0f + s, 277.0f, TEXT_BEST_TIME, FONT_ALIGN_CENTRE, OpaqueWhite());
    DrawBestTime(250.0f - s, 354.0f);
}

void MATCH_RESULTS::DrawBestTime(float x, float y) const
{
    PLAYER* player = RunningPlayer();
    float best = NO_TIME;
    bool blinks = false;
    if (Game.type == GAME_TYPE_TIME_ATTACK) {
        best = TimeAttack.bestTime;
        blinks = player && player->levelClock == best;
    } else {
        if (const RECORD_ENTRY* entry = SaveData.GetRecord(Game.type, Game.theme, Game.level, 0)) best = entry->time;
        blinks = !Game.IsPaused() && player && player->recordPlace == 0;
    }
    if (blinks && BlinkHidden()) return;
    DrawOverlayTime(best, x, y, COLOUR_ARGB(BEST_TIME_COLOUR));
}

void MATCH_RESULTS::DrawBowlingHeading(float a, float s) const
{
    if (kind == MATCH_RESULTS_BOWLING_GAME) {
        DrawPanel(a, PANEL_COLOUR, PANEL_ALPHA);
        DrawTitle(s, TEXT_BOWLING, "Results");
    } else if (kind == MATCH_RESULTS_FINAL) {
        DrawPanel(a, PANEL_COLOUR, PANEL_ALPHA);
        char arena[32];
        std::snprintf(arena, sizeof arena, "Arena %d", Game.currentLevel.bowling.lane + 1);
        DrawTitle(s, TEXT_BOWLING, arena);
    }
}

void MATCH_RESULTS::DrawWinnerLine(COLOUR_ARGB colour) const
{
    char line[128];
    if (winner == -1 || !PlayerAt(winner))
        std::snprintf(line, sizeof line, "%s", StringTable.GetString(TEXT_DRAW));
    else
        std::snprintf(line, sizeof line, "%s - %s", StringTable.GetString(TEXT_WINNER), ProfileName(winner));
    // A long word for the winner and a ten-letter name would run off both
    // sides: a wide line is drawn smaller, as the play messages are.
    PrintTextFitted(FONT_60, 320.0f, 245.0f, line, WINNER_LINE_WIDTH, OVERLAY_TEXT_LAYER,
                    FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, colour);
}

bool MATCH_RESULTS::ShowsStandings() const
{
    const bool bowling = Game.type == GAME_TYPE_BOWLING;
    const bool match = Game.multiplayer || (bowling && kind > MATCH_RESULTS_LEVEL);
    const bool series = Game.tournament || (bowling && Game.bowlingTournament);
    return match && series && Game.matchIndex < Game.matchCount && kind != MATCH_RESULTS_FINAL;
}

void MATCH_RESULTS::DrawStandings(float a, float s) const
{
    DrawPanel(a, PANEL_COLOUR, PANEL_ALPHA);
    if (Game.type == GAME_TYPE_BALL_GAME || Game.type == GAME_TYPE_MULTIPLAYER) {
        PrintOverlayTextId(FONT_60, TITLE_X - s, TITLE_Y, Game.type == GAME_TYPE_BALL_GAME ? TEXT_BALL_GAME : TEXT_BATTLE,
                           FONT_ALIGN_RIGHT, OpaqueWhite());
        PrintOverlayTextId(FONT_30, TITLE_X + s, SUBTITLE_Y, TEXT_RESULTS, FONT_ALIGN_RIGHT, OpaqueWhite());
    }
    DrawOverlayBand(OVERLAY_BAND, 132.0f, a);
    int thirdHeading = Game.type == GAME_TYPE_BALL_GAME ? TEXT_GOALS : RanksByPoints() ? TEXT_POINTS : TEXT_SCORE;
    PrintOverlayTextId(FONT_15, STANDINGS_NAME_X - s, 144.0f, TEXT_PLAYER, 0, OpaqueWhite());
    PrintOverlayTextId(FONT_15, STANDINGS_WINS_X + s, 144.0f, TEXT_WINS, FONT_ALIGN_CENTRE, OpaqueWhite());
    PrintOverlayTextId(FONT_15, STANDINGS_TOTAL_X + s, 144.0f, thirdHeading, FONT_ALIGN_CENTRE, OpaqueWhite());
    const int n = MatchPlayers();
    float y = 190.0f;
    for (int i = 0; i < n; ++i) {
        PLAYER* p = Game.players[i];
        if (Game.type != GAME_TYPE_BOWLING && !p->active) continue;
        PrintTextFitted(FONT_30, STANDINGS_NAME_X - s, y, p->Profile()->name, STANDINGS_NAME_WIDTH, OVERLAY_TEXT_LAYER,
                        0, OpaqueWhite());
        PrintNumber(FONT_30, STANDINGS_WINS_X + s, y, "%d", p->wins, FONT_ALIGN_CENTRE, OpaqueWhite());
        PrintNumber(FONT_30, STANDINGS_TOTAL_X + s, y, "%d", RanksByPoints() ? p->totalPoints : p->totalScore,
                    FONT_ALIGN_CENTRE, OpaqueWhite());
        y += 50.0f;
    }
}

void MATCH_RESULTS::DrawWinnerBanner(float a) const
{
    DrawPanel(a, 0, PANEL_ALPHA);
    const float pulse = 0.5f + std::fabs(MenuController.clockB - std::floor(MenuController.clockB) - 0.5f);
    RECTANGLE band;
    // Deep enough to hold the line's descenders as well as its capitals.
    VECTOR2 top = Layout(0.0f, BANNER_TOP), bottom = Layout(0.0f, BANNER_BOTTOM);
    band.Set(0.0f, top.y, ScreenWidth - 1.0f, bottom.y);
    MenuController.menuSprites.Draw(BANNER_SPRITE, band, OVERLAY_BAND_LAYER,
                                    COLOUR_ARGB((uint32_t(pulse * 255.0f) << 24) | 0xFF0000u));
    DrawWinnerLine(OpaqueWhite());
}
