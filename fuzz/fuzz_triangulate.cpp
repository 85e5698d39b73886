// Triangulates arbitrary rings of small integer points (so that repeated,
// collinear and crossing points are common); the result must index the
// input, three indices per triangle, and the run must end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/triangulate.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t holes = data[0] % 4;
    std::vector<support::triangulate::Point> points;
    for (std::size_t i = 1; i + 1 < size && points.size() < 512; i += 2) {
        points.push_back({static_cast<double>(static_cast<std::int8_t>(data[i])),
                          static_cast<double>(static_cast<std::int8_t>(data[i + 1]))});
    }
    std::vector<std::size_t> starts;
    for (std::size_t h = 1; h <= holes; ++h) starts.push_back(points.size() * h / (holes + 1));
    auto tris = support::triangulate::triangulate(points, starts);
    if (tris.size() % 3 != 0) std::abort();
    for (auto i : tris)
        if (i >= points.size()) std::abort();
    return 0;
}
