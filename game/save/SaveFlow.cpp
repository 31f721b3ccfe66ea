/*
 * Holds two save flags and steps back from a pushed save screen while active.
 */
#include "game/save/SaveFlow.h"

#include "ui/MenuController.h"

bool SavePermitted = true;
bool SaveWanted = true;

void MENU_SAVE::Update(bool isActive, float dt)
{
    (void)dt;
    if (isActive && mode == SAVE_FLOW_PUSHED) MenuController.Back(FADE_BLACK);
}
