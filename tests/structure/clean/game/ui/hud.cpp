#include "game/ui/hud.h"
#include "game/world/room.h"
#include "game/save/record.h"
