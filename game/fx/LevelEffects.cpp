#include "game/fx/LevelEffects.h"

AMBIENT_PARTICLES AmbientParticles;
BOLT_LIST Bolts;
