#include "game/GameMain.h"
#include "game/WinMain.h"
#include "game/ui/PlaceholderMenu.h"

int main(int argc, char** argv)
{
    StartScreens = StartPlaceholderScreens;
    return WinMain(argc, argv);
}
