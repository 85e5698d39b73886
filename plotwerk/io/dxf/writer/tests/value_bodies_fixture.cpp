/*
 * Takes written bytes apart into pairs of group code and value and narrows them down, first to one
 * record and then to a run of groups inside it, and also sends whole drawings through the writer
 * and the reader. Checks that fail are reported with EXPECT, so each helper still returns and the
 * calling test goes on with what it got.
 */
#include "value_bodies_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "sample_drawings.hpp"

namespace plotwerk::io::dxf::writer::value_bodies {

using testing::read_file;
using testing::read_pairs;
using testing::write_file;

Pairs record(const std::vector<std::uint8_t>& bytes, std::string_view type) {
    const Pairs pairs = read_pairs(bytes);
    EXPECT_EQ(testing::check_dxf(pairs), std::vector<std::string>{});
    return testing::record_of_type(pairs, type);
}

Pairs after_marker(const Pairs& r, std::string_view marker, std::size_t count) {
    auto it = std::find(r.begin(), r.end(), Pair{100, std::string(marker)});
    if (it == r.end()) return {};
    ++it;
    // The count is an upper bound: asking for 100 groups with 20 left returns those 20.
    return Pairs(it, it + static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, r.end() - it)));
}

DynamicBlockObject value_object(std::string name, Handle h, DynamicBlockData value) {
    DynamicBlockObject o;
    o.handle = h;
    o.data.class_name = std::move(name);
    o.value.mut() = std::move(value);
    return o;
}

CadDocument expect_values_read_back(const CadDocument& doc, const std::vector<DynamicBlockObject>& objects,
                                    DxfVersion version, bool binary) {
    const auto bytes = write_file(doc, version, binary);
    EXPECT_EQ(testing::check_dxf(read_pairs(bytes)), std::vector<std::string>{});
    CadDocument back = read_file(bytes);
    for (const DynamicBlockObject& o : objects) {
        SCOPED_TRACE(o.data.class_name);
        const ObjectType* read = back.get_object(o.handle);
        const DynamicBlockObject* d = read ? read->get_if<DynamicBlockObject>() : nullptr;
        // ASSERT_NE can't be used in a function that returns a value, so the check reports and the
        // test of d below guards the dereference.
        EXPECT_NE(d, nullptr);
        if (d) {
            EXPECT_TRUE(d->value.get() == o.value.get());
        }
    }
    return back;
}

}  // namespace plotwerk::io::dxf::writer::value_bodies
