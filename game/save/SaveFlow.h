#pragma once
// The save flow run at the end of a level. Until its screens are built it
// only keeps its state.
#include <cstdint>

class MENU_SAVE_FLOW {
public:
    void SetState(int s) { state = s; }
    int32_t state = 0;
};
