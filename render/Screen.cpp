// The 2D layout screen in which sprites, fonts, 2D primitives and full-screen
// quads are placed, and against which texture sizes are measured.
#include "render/Texture.h"

float ScreenWidth = 800.0f;
float ScreenHeight = 600.0f;
