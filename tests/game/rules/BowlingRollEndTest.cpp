// The ways a ball that never touched a pin is finished: rolled on past the
// rack for five seconds, at rest at the pins for three, or lost at once;
// and a ball still rolling at the pins that is not.
#include "game/rules/Bowling.h"

#include <gtest/gtest.h>

namespace {

// The bowler as the rules see it; the test places and moves it.
struct BOWLER : BOWLING_HOST {
    VECTOR position{0, 0, -20, 1};
    VECTOR velocity{0, 0, 0, 1};
    bool atPins = false, lost = false;

    bool IsBowling() const override { return true; }
    ENTITY_BANK* PinBank() override { return nullptr; }
    bool HasBowler() const override { return true; }
    VECTOR BowlerPosition() const override { return position; }
    VECTOR BowlerVelocity() const override { return velocity; }
    bool BowlerLost() const override { return lost; }
    bool BowlerAtPins() const override { return atPins; }
    void SetBowlerAtPins(bool at) override { atPins = at; }
    void ShowBowlerMessage(int) override {}
    bool IsActiveBall(const INSTANCE*) const override { return false; }
    void PlayAt(int, float, const VECTOR&, float) override {}
};

constexpr float DT = 1.0f / 30.0f;

TEST(BowlingRollEnd, ABallThatTouchedNoPinEndsPastTheRackAtRestOrLost)
{
    const struct {
        const char* name;
        VECTOR position, velocity;
        bool atPins, lost;
        float endsAfter; // seconds; 0 at once, -1 never within ten
    } cases[] = {
        {"rolled on past the pins", VECTOR(0, 0, 12, 1), VECTOR(0, 0, 6, 1), true, false, 5.0f},
        {"at rest at the pins", VECTOR(0, 0, 2, 1), VECTOR(0, 0, 0.05f, 1), true, false, 3.0f},
        {"lost", VECTOR(0, -30, 2, 1), VECTOR(0, -9, 0, 1), false, true, 0.0f},
        {"still rolling at the pins", VECTOR(0, 0, 2, 1), VECTOR(0, 0, 1, 1), true, false, -1.0f},
        {"not yet at the pins", VECTOR(0, 0, -20, 1), VECTOR(0, 0, 0, 1), false, false, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BOWLER bowler;
        BOWLING_GAME game;
        game.host = &bowler;
        game.active = 1;
        // The rack's front pin at the origin, its back row 4 further on.
        for (int i = 0; i < BOWLING_PINS; ++i) game.pins[i].startPosition = VECTOR(0, 0, i < 5 ? 0.0f : 4.0f, 1);
        bowler.position = c.position;
        bowler.velocity = c.velocity;
        bowler.atPins = c.atPins;
        bowler.lost = c.lost;
        float ended = -1.0f;
        for (int frame = 1; frame <= 300 && ended < 0; ++frame)
            if (game.Update(DT)) ended = frame * DT;
        if (c.endsAfter < 0) {
            EXPECT_LT(ended, 0.0f);
        } else if (c.endsAfter == 0) {
            EXPECT_FLOAT_EQ(ended, DT) << "the first frame";
        } else {
            EXPECT_GT(ended, c.endsAfter);
            EXPECT_LT(ended, c.endsAfter + 2 * DT);
        }
        EXPECT_FALSE(game.pinTouched);
    }
}

} // namespace
