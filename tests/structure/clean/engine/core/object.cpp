#include "engine/core/internal/state.h"
#include "engine/core/object.h"
