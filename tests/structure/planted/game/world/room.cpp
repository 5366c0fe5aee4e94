#include "room.h"
#include "game/camera/follow.h"
#include "../ui/hud.h"
