#include "room.h"
#include "game/camera/follow.h"
