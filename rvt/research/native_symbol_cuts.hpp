#pragma once
// The cuts that hosted family instances (doors, windows, face-based
// instances) make in their hosts, read from the native records: the
// instance's symbol, host, flips and placement, the cut loop or cut solid of
// its symbol, the cuts of instances placed on the faces of other elements,
// and the drawn width of symbols.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"

namespace rvt::research::native_symbol_cuts {

using native_graph_reads::FaceMesher;
using native_graph_reads::Fv;
using native_graph_reads::Ids;
using native_graph_reads::ObjectGraph;
using native_graph_reads::Point3;
using native_graph_reads::RecordWalk;
using Error = rvt::error::Error;

// The extent of a symbol's cut loop; it lies in a plane of constant y.
using CutLoop = std::array<double, 6>;  // minimum x, y, z, maximum x, y, z
// The extent of a symbol's cut solid along its axes, each above 0.
using CutSolidSize = std::array<double, 3>;

struct Transform {
    std::array<std::array<double, 3>, 3> matrix{};  // columns: the stored triples in order
    Point3 origin{};
};

struct InstanceCuts {
    std::map<std::uint64_t, CutLoop> cut_loops;
    Ids loopless;
    std::map<std::uint64_t, std::uint64_t> symbols;
    std::map<std::uint64_t, std::uint64_t> hosts;
    std::map<std::uint64_t, CutSolidSize> cut_solids;
    std::map<std::uint64_t, std::pair<bool, bool>> flips;  // flipped x, flipped y
    std::map<std::uint64_t, Transform> transforms;
};

std::expected<InstanceCuts, Error> instance_cuts_and_symbols(RevitFile& file, const Ids& instances,
                                                             const RecordWalk& walk = native_graph_reads::extract_graphs(),
                                                             const FaceMesher& mesher = native_graph_reads::saved_face_points());
std::expected<std::map<std::uint64_t, std::uint64_t>, Error> instance_hosts(
    RevitFile& file, const Ids& instances, const RecordWalk& walk = native_graph_reads::extract_graphs());

std::optional<CutLoop> cut_loop(const ObjectGraph& graph);
std::optional<std::vector<Point3>> cut_solid_vertices(const ObjectGraph& graph, const FaceMesher& mesher);
// A list of exactly two finite numbers.
std::optional<std::pair<double, double>> point2(const Fv* value);

// ---- Face-hosted cuts and symbol widths ----------------------------------------

struct HostedCut {
    std::vector<Point3> vertices;  // the symbol's cut solid, in the symbol's coordinates
    std::uint64_t instance = 0;
    std::uint64_t host_element = 0;  // the element whose face the instance's plane lies on
};

std::expected<std::vector<HostedCut>, Error> face_hosted_cuts(RevitFile& file, const Ids& instances,
                                                              const RecordWalk& walk = native_graph_reads::extract_graphs(),
                                                              const FaceMesher& mesher = native_graph_reads::saved_face_points());
// Symbol id -> the width along x of the plain lines of its graphics.
std::expected<std::map<std::uint64_t, double>, Error> symbol_wire_widths(
    RevitFile& file, const Ids& symbols, const RecordWalk& walk = native_graph_reads::extract_graphs());

}  // namespace rvt::research::native_symbol_cuts
