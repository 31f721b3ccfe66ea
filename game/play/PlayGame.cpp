/*
 * Forwards updates and draws to the game object, holding back only the updates.
 */
#include "game/play/PlayGame.h"

#include "game/play/Game.h"
#include "ui/MenuController.h"

void MENU_PLAY_GAME::Update(bool isActive, float dt)
{
    if (isActive || MenuController.IsTopVisible()) Game.Update(dt);
}

void MENU_PLAY_GAME::Draw()
{
    Game.Draw();
}
