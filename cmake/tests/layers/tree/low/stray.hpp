#pragma once
#include "loose/loose.hpp"
