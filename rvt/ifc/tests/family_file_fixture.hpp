#pragma once
// A small Revit 2020 family file built in the test, for the family
// revolution pass and the command that reports what it refused.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rvt/research/tests/native_fixtures.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace family_file_fixture {

using namespace native_fixtures;

// A Revit 2020 family file whose plain group holds records of fieldless
// classes: RevolutionElem(16), ExtrusionElem(17), Other(18); a keyed group
// holds one more revolution, which the walk passes over. A last plain group
// may hold bytes that do not split into records. A visible revolution points
// to its integer parameters, which set the visibility to 1.
struct FamilyFile {
    bool unsplit_group = false;
    bool visible_revolution = false;
};
inline std::vector<std::byte> family_file_bytes(const std::vector<std::uint16_t>& classes, bool project = false,
                                                FamilyFile extra = {}) {
    SchemaWriter w;
    for (const char* name : {"ContentMarker", "ContentKey", "SegmentMarker", "SegmentCheckback", "RevolutionElem",
                             "ExtrusionElem", "Other"}) {
        w.begin_class(name, 0);
        if (extra.visible_revolution && std::string_view(name) == "RevolutionElem") w.field("m_pParamValueSetInt", 14, 1);
        w.end_class();
    }
    // Id(19), ElementId(20), the parameter entry (21) and ParamValueSetInt(22).
    w.begin_class("Id", 0);
    w.field("m_id64", 11);
    w.end_class();
    w.begin_class("ElementId", 0);
    w.field("m_id", 14);
    w.ref(19);
    w.end_class();
    w.begin_class("ParamEntryInt", 0);
    w.field("m_paramId", 14);
    w.ref(20);
    w.field("m_value", 4);
    w.end_class();
    w.begin_class("ParamValueSetInt", 0);
    w.field("m_paramSet", 14, 80);
    w.ref(21);
    w.end_class();
    const auto body = [&](std::uint16_t tag) {
        ByteWriter b;
        b.raw16(tag);
        if (tag == 16 && extra.visible_revolution) {
            b.raw32(2);   // pointer token
            b.raw16(22);  // to ParamValueSetInt
            b.raw32(1);   // one entry: visibility, 1
            b.raw64(static_cast<std::uint64_t>(std::int64_t{-1006205}));
            b.raw32(1);
        }
        return b.bytes();
    };
    // Each content block holds its records on channel 102, between the
    // empty groups of channels 101 and 103 that a sound block has.
    PartitionWriter p;
    const auto block = [&p](std::uint32_t records, std::uint32_t body_bytes, const Bytes& group) {
        p.segment(4, 0, 0, 101, rvt_test::gzip_member({}));
        p.segment(4, records, body_bytes, 102, rvt_test::gzip_member(group));
        p.segment(4, 0, 0, 103, rvt_test::gzip_member({}));
    };
    p.plain();
    Bytes group;
    std::uint32_t id = 1;
    std::size_t body_bytes = 0;
    for (const auto tag : classes) {
        const auto b = body(tag);
        body_bytes += b.size();
        append_record(group, id++, 4, 8, b);
    }
    block(static_cast<std::uint32_t>(classes.size()), static_cast<std::uint32_t>(body_bytes), group);
    p.keyed(1, 0xAA);
    Bytes keyed;
    append_record(keyed, 99, 4, 8, {std::byte{16}, std::byte{0}});
    block(1, 2, keyed);
    if (extra.unsplit_group) {
        p.plain();
        block(1, 2, Bytes(3, std::byte{0x7F}));
    }
    constexpr std::string_view kAtom = R"(<entry xmlns="http://www.w3.org/2005/Atom"><title>Family</title></entry>)";
    Bytes atom;
    for (const char c : kAtom) atom.push_back(static_cast<std::byte>(c));
    std::vector<cfb_test::StreamSpec> streams{{"BasicFileInfo", partition_fixture::basic_file_info(2020)},
                                              {"Formats/Latest", rvt_test::gzip_member(w.finish())},
                                              {"PartAtom", atom},
                                              {"Partitions/0", p.terminal()}};
    if (project) streams.push_back({"ProjectInformation", Bytes(4, std::byte{0})});
    return cfb_test::Writer(3).build(streams);
}

}  // namespace family_file_fixture
