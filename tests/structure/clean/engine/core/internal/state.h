/*
 * Defines an empty type that engine/core/object.cpp includes from its own module.
 */
#pragma once
struct State {};
