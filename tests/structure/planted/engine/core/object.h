#pragma once
#include "engine/core/internal/state.h"
