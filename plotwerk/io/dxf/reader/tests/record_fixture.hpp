#pragma once
// Reads one OBJECTS-section record from a pair list with the record's reader.

#include <gtest/gtest.h>

#include <utility>

#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"

namespace plotwerk::io::dxf::reader::fixtures {

// Reads one record with reader from the pairs; the stream must then stand
// at the (0, NEXT) pair that ends the record.
template <typename Reader>
auto read_record(Pairs pairs, Reader&& reader) {
    pairs.push_back({0, "NEXT"});
    auto stream = pair_stream(pairs);
    auto record = reader(*stream);
    EXPECT_TRUE(record.has_value()) << record.error().to_string();
    auto next = stream->read_pair();
    EXPECT_TRUE(next && *next && (*next)->code == 0 && (*next)->value == "NEXT");
    return std::move(*record);
}

}  // namespace plotwerk::io::dxf::reader::fixtures
