#pragma once
// Old place of engine/core/internal/runtime_impl.h, left only while
// engine/physics still includes it from here. Nothing new includes this: the
// module boundary check reports every include of it as an include of core's
// private state.

#include "engine/core/internal/lifecycle.h"
#include "engine/core/internal/runtime_impl.h"
