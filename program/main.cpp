#include "frontend/ScreenRegistry.h"
#include "game/play/Game.h"
#include "program/GameMain.h"
#include "program/WinMain.h"

int main(int argc, char** argv)
{
    StartScreens = StartFrontendScreens;
    return WinMain(argc, argv);
}
