#pragma once
// The in-game menu over a running level. It is the game object's, not a
// screen on the stack: the game update runs it every frame and the game draw
// draws it. By game type it offers restarting the level, another level or
// bowling lane, the two volumes, leaving for the menus and resuming; three
// of its choices ask yes or no first. Opening it pauses the game's sounds,
// and the game counts as paused exactly while they are.
#include "ui/MenuArrow.h"

#include <cstdint>
#include <string>

// The items, by the text id each shows.
enum : int32_t {
    PAUSE_ITEM_TITLE = 240,
    PAUSE_ITEM_RESTART = 241,
    PAUSE_ITEM_MENUS = 242, // back to the menu that started the level
    PAUSE_ITEM_LEVEL = 243,
    PAUSE_ITEM_MUSIC = 244,
    PAUSE_ITEM_EFFECTS = 245,
    PAUSE_ITEM_MAIN_MENU = 246,
    PAUSE_ITEM_RESUME = 247,
    PAUSE_ITEM_LANE = 249,
};

constexpr int PAUSE_MENU_ITEMS = 22;
// Values are kept for the item ids from the title's on.
constexpr int PAUSE_VALUES = PAUSE_ITEM_LANE - PAUSE_ITEM_TITLE + 1;
// Per second: a quarter of a second to open or close.
constexpr float PAUSE_MENU_SPEED = 4.0f;

class PAUSE_MENU {
public:
    PAUSE_MENU();

    // The item list for the game as it is, the current values, the game's
    // sounds paused and the open animation started on the last item.
    void BuildItems(bool withResume);
    // Over a finished level-select level and after a lost last ball: no
    // resume item, so an item must be chosen.
    void Open();
    // Straight into the restart question, answer yes.
    void OpenRetry();
    // The volume values into the save data, and the music takes its own.
    void ApplyVolumes();
    void Update(float dt);
    // alpha -1: the menu's own.
    void DrawConfirm(int textId, float alpha);
    // view: 0 in single view; the full-screen view's index in split screen.
    void Draw(int view);

    // The value kept for an item id: 0 for, and nothing kept of, an id
    // without one.
    float Value(int id) const;
    void SetValue(int id, float value);
    bool ConfirmOpen() const { return quitConfirm || restartConfirm || menusConfirm; }
    // The item the selection stands on, or 0 with no items.
    int Highlighted() const;

    float progress = 0.0f;
    uint8_t opening = 0;
    uint8_t closing = 0;
    int32_t chosen = 0;
    uint8_t quitConfirm = 0;
    uint8_t restartConfirm = 0;
    uint8_t menusConfirm = 0;
    uint8_t answerYes = 0;
    uint8_t openedByPlayer = 1;
    int32_t selection = 0;
    int32_t lane = 0; // the lane number on show
    int32_t count = 0;
    int32_t items[PAUSE_MENU_ITEMS] = {};
    float values[PAUSE_VALUES] = {};
    MENU_ARROW upArrow;
    MENU_ARROW downArrow;
    MENU_ARROW leftArrow;
    MENU_ARROW rightArrow;

private:
    bool Runs() const;
    float Alpha() const;
    void Animate(float dt);
    void UpdateConfirm();
    void UpdateList(float dt);
    // Left or right on a stepped value within 0..last; true when it moved.
    bool StepValue(int id, int direction, int last);
    void SweepVolume(int id, float dt);
    void Accept();
    void AcceptLevel();
    void AcceptLane();
    void AddItem(int id);
    void StartClosing(int item);

    void DrawList(float a);
    void DrawLevelCells(float a);
    void DrawVolume(float value, float a);
    void DrawLane(float a);
};

// The text of a confirmation's question: the item's text (by id) with a
// question mark, unless it already ends with one.
std::string ConfirmQuestion(int textId);
