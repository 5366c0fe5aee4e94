#pragma once
#include "engine/core/object.h"
