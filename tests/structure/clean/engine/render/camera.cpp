#include <vector>

#include "engine/core/object.h"
