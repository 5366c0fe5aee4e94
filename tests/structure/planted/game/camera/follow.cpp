#include "game/camera/follow.h"


#include "game/world/room.h"
