#include "engine/core/internal/state.h"
#include "engine/core/object.h"
// the engine must not know the game:
#include "game/world/room.h"
