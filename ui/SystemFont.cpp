/*
 * Defines the one shared font object that the header declares extern.
 */
#include "ui/SystemFont.h"

FONT SystemFont;
