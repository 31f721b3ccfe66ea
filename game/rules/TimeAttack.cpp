#include "game/rules/TimeAttack.h"

TIME_ATTACK_STATE TimeAttack;
