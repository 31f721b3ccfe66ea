#pragma once
// The new best time of a career level, shown after the level results: the
// level results' twin with nothing to compute and a smaller picture.
#include "game/play/LevelResults.h"

class RECORD_RESULTS : public LEVEL_RESULTS_PANEL {
public:
    void Open() { OpenPanel(); }
    void Draw();
};
