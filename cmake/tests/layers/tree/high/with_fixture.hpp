#pragma once
#include "low/tests/fixture.hpp"
