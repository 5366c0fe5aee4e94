#include "game/audio/sounds.h"
#include "game/save/record.h"
