/*
 * Passes low() on to tests, so expectations built on it follow low().
 */
#pragma once
#include "low/low.hpp"
inline int fixture() { return low(); }
