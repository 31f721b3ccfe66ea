#pragma once
// The first font, "Menus\\Font22.spr", loaded as the engine starts: the
// error messages are printed in it, and screens print small running text
// in it too.
#include "render/sprites/Font.h"

extern FONT SystemFont;
