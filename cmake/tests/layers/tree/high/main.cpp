/*
 * Exits with 0 when high() is 2 and with 1 otherwise.
 */
#include "high.hpp"
int main() { return high() == 2 ? 0 : 1; }
