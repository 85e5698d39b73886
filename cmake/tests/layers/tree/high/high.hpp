/*
 * Adds one to low(), so high() is 2 while low() is 1.
 */
#pragma once
#include "low/low.hpp"
inline int high() { return low() + 1; }
