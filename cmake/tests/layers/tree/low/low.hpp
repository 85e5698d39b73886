/*
 * Supplies the constant 1 that high() and fixture() build on.
 */
#pragma once
inline int low() { return 1; }
