/*
 * Defines an empty type included from both engine/core and engine/render.
 */
#pragma once
struct State {};
