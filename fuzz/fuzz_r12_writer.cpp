// The R12 writer and the flattening on hostile values: arbitrary bytes are
// read as a DXF drawing (failsafe) and written as R12 DXF; the same bytes
// also become a hatch (boundary edges and pattern lines of raw doubles)
// whose R12 pieces and flattening must end bounded. Never a crash, a hang or
// a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <span>

#include "plotwerk/entities/modification/explode.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/r12_hatch.hpp"
#include "support/byte_cursor.hpp"

namespace {

using support::ByteCursor;

// A failed read gives 0.0, so running out of input never stops the building of a hatch. Whatever
// bit pattern is read is kept, NaN and infinities included.
double real(ByteCursor& c) { return c.read_le<double>().value_or(0.0); }
std::uint8_t byte(ByteCursor& c) { return c.read_le<std::uint8_t>().value_or(0); }

// Takes its values from the cursor in one fixed order, since braced lists evaluate left to right;
// reordering the reads changes what a saved input means. Counts come from remainders, so a hatch
// has at most 3 paths of 7 edges each. Once single-byte reads fail, every later count is 0 and
// each edge still due in the current path is a line of zeros.
plotwerk::Hatch hatch_from(ByteCursor& c) {
    using namespace plotwerk;
    // An odd byte gives a solid hatch, an even one a pattern hatch with an empty pattern.
    Hatch h = byte(c) & 1 ? Hatch::solid() : Hatch::with_pattern(HatchPattern{});
    h.normal = {real(c), real(c), real(c)};
    h.elevation = real(c);
    const int paths = byte(c) % 4;
    for (int p = 0; p < paths; ++p) {
        BoundaryPath path;
        const int edges = byte(c) % 8;
        for (int e = 0; e < edges; ++e) {
            switch (byte(c) % 5) {
            case 0: path.edges.push_back(LineEdge{{real(c), real(c)}, {real(c), real(c)}}); break;
            case 1: path.edges.push_back(CircularArcEdge{{real(c), real(c)}, real(c), real(c), real(c), (byte(c) & 1) != 0}); break;
            case 2:
                path.edges.push_back(
                    EllipticArcEdge{{real(c), real(c)}, {real(c), real(c)}, real(c), real(c), real(c), (byte(c) & 1) != 0});
                break;
            case 3: {
                SplineEdge s;
                // Degrees run from -4 (byte 0) to 251 (byte 255), so negative, zero and far too
                // high ones all occur.
                s.degree = static_cast<std::int32_t>(byte(c)) - 4;
                s.rational = byte(c) & 1;
                const int n = byte(c) % 8;
                for (int k = 0; k < n; ++k) s.control_points.push_back({real(c), real(c), real(c)});
                // The knot count is drawn apart from the degree and the control points, so it
                // seldom fits them: degree 3 with 4 points needs 8 knots, but 0 to 11 may come.
                const int m = byte(c) % 12;
                for (int k = 0; k < m; ++k) s.knots.push_back(real(c));
                path.edges.push_back(std::move(s));
                break;
            }
            default: {
                PolylineEdge pl;
                pl.closed = byte(c) & 1;
                const int n = byte(c) % 8;
                for (int k = 0; k < n; ++k) pl.vertices.push_back({real(c), real(c), real(c)});
                path.edges.push_back(std::move(pl));
            }
            }
        }
        h.boundary_paths.push_back(std::move(path));
    }
    const int lines = byte(c) % 3;
    // Lines are added to solid hatches too.
    for (int l = 0; l < lines; ++l) {
        HatchPatternLine line{real(c), {real(c), real(c)}, {real(c), real(c)}, {}};
        const int dashes = byte(c) % 5;
        for (int k = 0; k < dashes; ++k) line.dash_lengths.push_back(real(c));
        h.pattern.lines.push_back(std::move(line));
    }
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = std::span<const std::byte>(reinterpret_cast<const std::byte*>(data), size);
    // Bytes that fail here or in the read skip only the DXF half; the hatch below is still built.
    if (auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(bytes)) {
        reader->set_failsafe(true);
        if (auto doc = std::move(*reader).read()) {
            plotwerk::io::dxf::writer::DxfWriter writer{*doc, static_cast<std::uint8_t>(plotwerk::DxfVersion::AC1009), false};
            (void)writer.write_to_vec();
        }
    }
    // A fresh cursor starts again at the first byte.
    ByteCursor cursor(bytes);
    const plotwerk::Hatch hatch = hatch_from(cursor);
    (void)plotwerk::io::dxf::writer::r12::hatch_entities(hatch);
    // Each piece is flattened once more, so the output of flattening is tried as its input.
    for (const plotwerk::EntityType& piece : plotwerk::modification::flatten(hatch))
        (void)plotwerk::modification::flatten(piece);
    return 0;
}
