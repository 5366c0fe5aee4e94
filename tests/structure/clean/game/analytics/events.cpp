#include "game/save/record.h"
