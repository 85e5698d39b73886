#pragma once
// A record body written by a walk into a framed record (texts and handles
// in their own streams where the version has them) and walked back.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/record_walk.hpp"
#include "plotwerk/io/dwg/tests/objects_section_fixture.hpp"

namespace plotwerk::io::dwg::testing {

// `walk(io, record)` runs the record's walk in either direction.
template <typename D, typename Walk>
D walked_back(DxfVersion version, D d, Walk&& walk) {
    const DwgVersion family = family_of(version);
    ObjectsSection section(version);
    section.object(42, {0x30, 0x1}, [&](DwgMergedWriter& w) {
        record_walk::Writing io{w, family, version};
        walk(io, d);
    });
    const DwgObjectReader reader = section.reader();
    auto record = reader.read_record_at(0);
    EXPECT_TRUE(record);
    if (!record) return {};
    (void)read_common_non_entity_data(reader, record->reader, record->type_code);
    D back;
    record_walk::Reading io{record->reader, family, version};
    walk(io, back);
    EXPECT_TRUE(record->reader.check_error());
    return back;
}

}  // namespace plotwerk::io::dwg::testing
