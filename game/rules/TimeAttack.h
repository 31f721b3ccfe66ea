#pragma once
// The time-attack series: two to four players run one level in turn on one
// screen, and the fastest wins. One record for the whole run of the
// program; so far it keeps the series' last and best completed runs, which
// the displays read.

struct TIME_ATTACK_STATE {
    float lastTime = 3.4028235e38f; // FLT_MAX until a run completes
    float bestTime = 3.4028235e38f;
};

extern TIME_ATTACK_STATE TimeAttack;
