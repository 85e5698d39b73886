#pragma once
// The surface entities with the profiles, paths, cross sections and guides
// they carry inside their records; LIGHT; and the drawing-view annotations
// SECTIONLINE and DRAWINGVIEW.

#include <cstdint>
#include <string>
#include <string_view>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

// The value rules of these readers: a pair without a usable value gives
// 0 (or false).
inline std::int16_t short_or_zero(const DxfCodePair& p) { return p.as_i16().value_or(0); }
inline double real_or_zero(const DxfCodePair& p) { return p.as_double().value_or(0.0); }
// A boolean, or a nonzero 16-bit integer.
inline bool set_or_nonzero(const DxfCodePair& p) { return p.as_i16().value_or(0) != 0; }

// The seven surface names ("SURFACE" and unknown names give the generic
// kind). `version` is the drawing's: it fixes the bit layout of the
// embedded DWG bodies.
DxfResult<Surface> read_surface_entity(SectionReader& section, std::string_view type_name, DxfVersion version);
DxfResult<Light> read_light_entity(SectionReader& section);
DxfResult<SectionSymbol> read_section_symbol(SectionReader& section);
DxfResult<ViewBorder> read_view_border(SectionReader& section);

// The SAT text of modeler records: a 1 group is a line of its own, a 3
// group continues the line before it; every line ends with a line feed. A
// line's groups are joined as the file holds them and decoded once, so a
// character split between two of them comes back whole.
class ModelerSatText {
public:
    explicit ModelerSatText(DxfStreamReader& stream) : line_(stream) {}
    // Adds the 1 or 3 pair just read.
    void add(const DxfCodePair& pair);
    // The model as stored: the character form undone for modeler format 1,
    // the end marker and what follows it cut off; empty lines alone give no
    // model.
    std::string finish(std::int16_t modeler_format);

private:
    void end_line();

    JoinedText line_;
    std::string sat_;
};

}  // namespace plotwerk::io::dxf::reader
