#include "frontend/OtherScreens.h"
#include "game/Game.h"
#include "game/GameMain.h"
#include "game/WinMain.h"

int main(int argc, char** argv)
{
    StartScreens = StartFrontendScreens;
    return WinMain(argc, argv);
}
