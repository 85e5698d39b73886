/*
 * Expects high() to be one more than low's fixture; exit status 0 means it is.
 */
#include "high/high.hpp"
#include "low/tests/fixture.hpp"
int main() { return high() == fixture() + 1 ? 0 : 1; }
