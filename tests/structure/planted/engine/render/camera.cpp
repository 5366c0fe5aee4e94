#include <vector>

#include "engine/core/object.h"
#include "engine/core/internal/state.h"
