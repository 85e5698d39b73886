#pragma once
// The bytes of a generated file of one shape and size, made once for the
// repetitions of a benchmark (made again when the shape or size changes).

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace bench {

template <typename Shape, typename Make>
const std::vector<std::byte>& made_once(Shape shape, std::size_t n, Make make) {
    static std::pair<Shape, std::size_t> made{Shape{}, 0};
    static std::vector<std::byte> bytes;
    if (bytes.empty() || made != std::pair{shape, n}) {
        const std::string s = make(shape, n);
        const auto* b = reinterpret_cast<const std::byte*>(s.data());
        bytes.assign(b, b + s.size());
        made = {shape, n};
    }
    return bytes;
}

}  // namespace bench
