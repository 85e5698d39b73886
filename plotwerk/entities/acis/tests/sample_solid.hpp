#pragma once
// A small ACIS body in the SAT layout this library writes, for the tests
// of the DXF and DWG writers.

namespace plotwerk::acis::testing {

inline constexpr const char* kSampleSolidSat =
    "700 0 1 0\n"
    "8 plotwerk 8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023\n"
    "10 1e-006 1e-010\n"
    "body $-1 -1 $-1 $1 $-1 $-1 #\n"
    "lump $-1 -1 $-1 $-1 $2 $0 #\n"
    "shell $-1 -1 $-1 $-1 $-1 $3 $-1 $1 #\n"
    "face $-1 -1 $-1 $-1 $-1 $2 $-1 $4 forward single out #\n"
    "plane-surface $-1 -1 $-1 0 0 0 0 0 1 1 0 0 forward_v I I I I #\n"
    "End-of-ACIS-data\n";

}  // namespace plotwerk::acis::testing
