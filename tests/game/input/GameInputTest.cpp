/*
 * Drives the input layer through virtual devices: a test attaches them, writes raw key bytes, runs
 * a frame and then asks about actions by number. Start builds the controllers and a GAME_INPUT
 * over them, and Frame polls the controllers before the input layer updates. A press query uses up
 * the press it reports, so the order of the expectations within a frame matters. The first test
 * needs no devices and checks the default binding tables alone.
 */
#include "game/input/GameInput.h"

#include "core/FatalText.h"
#include "game/settings/GameConfig.h"
#include "input/VirtualInput.h"

#include <gtest/gtest.h>

#include <memory>

using namespace test_input;
using namespace platform;

namespace {

constexpr float FrameTime = 1.0f / 60.0f;
// DirectInput scan codes, which serve both as binding codes and as indices into the virtual
// keyboard's keys.
constexpr int KEY_RETURN = 28, KEY_SPACE = 57, KEY_A = 30, KEY_LEFT = 203;

class GameInputTest : public VirtualInputTest {
protected:
    // The devices attached, in the order the engine lists them.
    void Start(bool withMouse, bool withPad)
    {
        // The devices come before InitControllers, and the controllers before Init, because the
        // sets that Init deals out depend on what is attached.
        keyboard = &Attach(DI8DEVTYPE_KEYBOARD, 0, 0, 0, "keyboard");
        if (withMouse) mouse = &Attach(DI8DEVTYPE_MOUSE, 0, 0, 0, "mouse");
        if (withPad) pad = &Attach(DI8DEVTYPE_GAMEPAD, 6, 32, 4, "pad");
        InitControllers();
        input = std::make_unique<GAME_INPUT>();
        input->Init();
    }
    void Frame()
    {
        // Polling comes first, so that the update works on the keys the test has just written.
        UpdateControllers();
        input->Update(FrameTime);
    }
    // Which default set a slot got, told by action 7's source.
    int SetOf(int slot) const
    {
        // No binding at all gives -1, while a binding that fits none of the three sets gives -2,
        // so a wrong set is not mistaken for an empty slot.
        const ACTION_BINDING* b = input->GetBinding(slot, 7);
        if (!b) return -1;
        if (b->kind == VALUE_KEY && b->code == KEY_LEFT) return BINDING_SET_A;
        if (b->kind == VALUE_KEY && b->code == KEY_A) return BINDING_SET_B;
        if (b->kind == VALUE_BUTTON && b->code == 15) return BINDING_SET_J;
        return -2;
    }

    // Start fills in only the devices it attaches; the mouse and pad pointers stay null otherwise.
    VIRTUAL_INPUT_DEVICE* keyboard = nullptr;
    VIRTUAL_INPUT_DEVICE* mouse = nullptr;
    VIRTUAL_INPUT_DEVICE* pad = nullptr;
    std::unique_ptr<GAME_INPUT> input;
};

} // namespace

TEST(GameInputDefaults, SetsAreTheDocumentedSources)
{
    // One slot is refilled for every case, so the count check also shows that a new set replaces
    // the old one. An action without a source keeps its entry, with kind 0 and code -1.
    INPUT_SLOT slot;
    struct CASE {
        int set, action, kind, code;
    } cases[] = {
        {BINDING_SET_A, 0, VALUE_KEY, 20},   {BINDING_SET_A, 2, VALUE_BUTTON, 0}, {BINDING_SET_A, 3, 0, -1},
        {BINDING_SET_A, 15, VALUE_KEY, 1},   {BINDING_SET_A, 30, VALUE_BUTTON, 1}, {BINDING_SET_A, 37, VALUE_KEY, 78},
        {BINDING_SET_B, 1, VALUE_KEY, 42},   {BINDING_SET_B, 29, VALUE_KEY, 29},  {BINDING_SET_B, 11, 0, -1},
        {BINDING_SET_J, 3, VALUE_AXIS, 0},   {BINDING_SET_J, 6, VALUE_AXIS, 3},   {BINDING_SET_J, 15, VALUE_BUTTON, 9},
        {BINDING_SET_J, 32, VALUE_BUTTON, 0}, {BINDING_SET_J, 33, 0, -1},
    };
    for (const CASE& c : cases) {
        SetDefaultBindings(slot, c.set);
        ASSERT_EQ(slot.bindings.count, GAME_ACTIONS);
        EXPECT_EQ(slot.bindings[c.action]->kind, c.kind) << c.set << "/" << c.action;
        EXPECT_EQ(slot.bindings[c.action]->code, c.code) << c.set << "/" << c.action;
    }
    SetDefaultBindings(slot, -1);
    EXPECT_EQ(slot.bindings[7]->kind, 0) << "a slot past the second gets no sources";

    SetDefaultBindings(slot, BINDING_SET_J);
    // The pointers are kept, not the contents, to show that the swaps move whole bindings between
    // actions.
    ACTION_BINDING* before[GAME_ACTIONS];
    for (int a = 0; a < GAME_ACTIONS; ++a) before[a] = slot.bindings[a];
    GAME_SETTINGS settings;
    settings.leftAnalogSwap = settings.rightAnalogSwap = settings.reverseCameraRotate = true;
    ApplySwapOptions(slot, settings);
    // Right swap 16<->19, 17<->18, then the camera's 16<->17.
    const int from[][2] = {{3, 5}, {5, 3}, {4, 6}, {6, 4}, {16, 18}, {17, 19}, {18, 17}, {19, 16}, {7, 7}};
    // Each pair is an action and the action its binding came from. The right swap puts 18's
    // binding in 17 and 19's in 16; the camera swap then exchanges these two, so 16 ends with 18's
    // and 17 with 19's.
    for (const auto& f : from) EXPECT_EQ(slot.bindings[f[0]], before[f[1]]) << f[0];
}

TEST_F(GameInputTest, SlotsGetTheirSetsWithAndWithoutAMouse)
{
    // Without a mouse slot 0 stays empty and slot 1 takes set A instead of B; the pad's set stays
    // in slot 2 either way.
    struct CASE {
        bool mouse, pad;
        int sets[INPUT_SLOTS];
    } cases[] = {
        {true, true, {BINDING_SET_A, BINDING_SET_B, BINDING_SET_J, -1, -1}},
        {false, true, {-1, BINDING_SET_A, BINDING_SET_J, -1, -1}},
        {true, false, {BINDING_SET_A, BINDING_SET_B, -1, -1, -1}},
    };
    for (const CASE& c : cases) {
        Start(c.mouse, c.pad);
        for (int s = 0; s < INPUT_SLOTS; ++s) EXPECT_EQ(SetOf(s), c.sets[s]) << c.mouse << c.pad << " slot " << s;
        EXPECT_EQ(input->queryMask, ALWAYS_QUERIED_SLOTS);
        // Each case needs a fresh set of devices within one test. SetUp follows at once because
        // gtest calls TearDown again at the end, and the pointers are cleared because Start would
        // leave the last case's in place.
        TearDown();
        SetUp();
        mouse = pad = nullptr;
    }
}

TEST_F(GameInputTest, APressAnswersOnceAndTakesEveryDownBinding)
{
    Start(true, false);
    input->SetActiveSlots(0x3);
    // Bits 0 and 1 are the slots asked for; bit 4 is on without being asked for.
    EXPECT_EQ(input->queryMask, 0x13);

    // DirectInput marks a key as down by the high bit of its byte.
    keyboard->keys[KEY_RETURN] = 0x80;
    Frame();
    EXPECT_TRUE(input->acceptPressed);
    EXPECT_TRUE(input->Pressed(11));
    EXPECT_FALSE(input->Pressed(11)) << "a second query in the same frame";
    EXPECT_FALSE(input->Pressed(12)) << "the update took action 12";
    Frame();
    EXPECT_FALSE(input->acceptPressed);
    EXPECT_FALSE(input->Pressed(11)) << "held across frames";
    // A frame with the key up has to pass before the same key counts as a new press.
    keyboard->keys[KEY_RETURN] = 0;
    Frame();
    keyboard->keys[KEY_RETURN] = 0x80;
    Frame();
    EXPECT_TRUE(input->Pressed(11)) << "pressed again";

    // SPACE is action 24 in both the mouse slot's set A and the keyboard
    // slot's set B: one query takes both.
    keyboard->keys[KEY_SPACE] = 0x80;
    Frame();
    // FindDown only looks: the press is still there for the query after it.
    EXPECT_TRUE(input->FindDown(24));
    EXPECT_TRUE(input->Pressed(24));
    EXPECT_TRUE(input->GetBinding(0, 24)->flags & ACTION_CONSUMED);
    EXPECT_TRUE(input->GetBinding(1, 24)->flags & ACTION_CONSUMED);
    EXPECT_FALSE(input->Pressed(24));
    EXPECT_FALSE(input->Pressed(-1));
    EXPECT_FALSE(input->Pressed(GAME_ACTIONS));
}

TEST_F(GameInputTest, PlayerSlotsAndTheSelectedPlayer)
{
    Start(true, true);
    // Zero players count as two. Players beyond the count wrap round to the first slots, so three
    // players give 0, 1, 2, 0, and the mask has one bit for each slot in use: 0x7.
    struct CASE {
        int players, count, slots[MAX_PLAYERS], mask;
    } cases[] = {
        {0, 2, {0, 1, 0, 1}, 0x3}, {1, 1, {0, 0, 0, 0}, 0x1}, {2, 2, {0, 1, 0, 1}, 0x3},
        {3, 3, {0, 1, 2, 0}, 0x7}, {4, 4, {0, 1, 2, 3}, 0xF},
    };
    for (const CASE& c : cases) {
        input->SetNumPlayers(c.players);
        EXPECT_EQ(input->playerCount, c.count) << c.players;
        for (int i = 0; i < MAX_PLAYERS; ++i) EXPECT_EQ(input->playerSlot[i], c.slots[i]) << c.players << "/" << i;
        EXPECT_EQ(input->GetPlayerSlotMask(c.count), c.mask) << c.players;
    }

    input->SetNumPlayers(2);
    input->SetActiveSlots(0x3);
    // Selecting a player narrows the queries to that player's slot: 0x13 loses bit 0 and becomes
    // 0x12.
    input->SelectPlayer(1);
    EXPECT_EQ(input->selectedSlot, 1);
    EXPECT_EQ(input->queryMask, 0x12);
    keyboard->keys[KEY_LEFT] = 0x80; // action 7 of set A: the mouse slot, player 0's
    Frame();
    EXPECT_FALSE(input->FindDown(7)) << "only player 1's slot answers";
    EXPECT_FALSE(input->Pressed(7));
    // The masked queries go by the player bits they are given, whoever is selected, and a masked
    // press is used up like any other.
    EXPECT_TRUE(input->HeldMasked(7, 0x1));
    EXPECT_FLOAT_EQ(input->GetAnalogMasked(7, 0x3), 1.0f) << "the lowest player in the mask";
    EXPECT_FLOAT_EQ(input->GetAnalogMasked(7, 0x2), 0.0f);
    EXPECT_FLOAT_EQ(input->GetAnalogMasked(7, 0), 0.0f);
    EXPECT_TRUE(input->PressedMasked(7, 0x1));
    EXPECT_FALSE(input->PressedMasked(7, 0x1));

    // LEFT is still held, so the slot reported shows that player 0's key is passed over.
    keyboard->keys[KEY_A] = 0x80; // action 7 of set B: player 1's
    Frame();
    int slot = -1;
    EXPECT_TRUE(input->FindDown(7, &slot));
    EXPECT_EQ(slot, 1);
    EXPECT_FLOAT_EQ(input->GetAnalog(7), 1.0f);
    EXPECT_TRUE(input->Pressed(7));

    input->ForceTwoPlayers();
    input->SetNumPlayers(9);
    EXPECT_EQ(input->playerCount, MAX_PLAYERS);
    ACTION_BINDING copy;
    input->CopyBinding(&copy, 7, 1);
    EXPECT_EQ(copy.code, KEY_A);
}

TEST_F(GameInputTest, AControllerOfAnotherKindIsFatal)
{
    Start(false, false);
    // Changed only after Start, so the first Init succeeds and the second one meets the unknown
    // kind.
    CurrentKeyboard->kind = 5;
    EXPECT_EQ(Fatal([&] { input->Init(); }), "Invalid controller type");
    CurrentKeyboard->kind = CONTROLLER_KEYBOARD;
}
