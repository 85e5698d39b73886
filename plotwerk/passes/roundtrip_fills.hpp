#pragma once
// Fill settings that files up to AC1015 keep only as round-trip data, turned
// back into model values after reading (by the DWG reader for files before
// AC1018, by the DXF reader for files up to AC1015). Neither pass can fail;
// data that does not fit the pattern leaves its entity unchanged.

#include "plotwerk/document.hpp"

namespace plotwerk::passes {

// MTEXT background fill from the "ACAD_MTEXT_BBRT" group of "ACAD" data.
void recover_mtext_bg_roundtrip(CadDocument& doc);

// Hatch gradients from "GradientColor1ACI"/"GradientColor2ACI" data and an
// "ACAD_XREC_ROUNDTRIP" xrecord of the extension dictionary.
void recover_roundtrip_gradients(CadDocument& doc);

}  // namespace plotwerk::passes
