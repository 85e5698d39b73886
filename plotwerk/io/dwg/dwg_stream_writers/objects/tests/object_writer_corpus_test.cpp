// Every corpus drawing written back by the DWG writer and read again: the
// same objects by kind, and its dynamic-block and class-backed objects with
// the same values.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include <fmt/format.h>

#include "plotwerk/io/dwg/tests/class_object_carried.hpp"
#include "plotwerk/io/dwg/tests/corpus_sections.hpp"
#include "plotwerk/io/dwg/tests/dwg_build_fixture.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/reencoded.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dxf/table_style_roundtrip.hpp"
#include "plotwerk/passes/visual_style_roundtrip.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::read_drawing;

// The objects of a drawing by kind: dynamic-block objects by their class,
// objects kept as read by their type; without `kept`, only those of them
// that are written again from their decoded values.
std::map<std::string, std::size_t> objects_by_kind(const CadDocument& doc, bool kept) {
    std::map<std::string, std::size_t> out;
    for (const auto& [h, o] : doc.objects) {
        if (const DynamicBlockObject* d = o.get_if<DynamicBlockObject>())
            ++out[support::text::to_ascii_upper(d->data.class_name)];
        else if (const UnsupportedObject* u = o.get_if<UnsupportedObject>()) {
            if (kept || decode_kept_object(*u)) ++out["kept:" + u->type_name];
        } else
            ++out[std::string(o.dxf_name())];
    }
    return out;
}

class ObjectsCorpus : public ::testing::TestWithParam<const char*> {};

// Written back at its own version, a drawing reads again with the same
// objects by kind; at another version, with the same objects of every
// kind that is encoded (of those kept as read, the ones decoded again and
// encoded), and its dynamic-block objects with the same values.
TEST_P(ObjectsCorpus, WritesBackWithTheSameObjects) {
    auto file = corpus_test::corpus_file(GetParam());
    if (!file) GTEST_SKIP() << "corpus not present";
    auto built = testing::build_dwg_file(file);
    ASSERT_TRUE(built) << built.error().to_string();
    const CadDocument& doc = built->document;
    const DxfVersion other = doc.version == DxfVersion::AC1018 ? DxfVersion::AC1024 : DxfVersion::AC1018;
    for (const DxfVersion target : {doc.version, other}) {
        SCOPED_TRACE(dxf_version_name(target));
        CadDocument copy = doc;
        copy.version = target;
        const CadDocument back = read_drawing(dwg_writer::write_to_vec(copy).value());
        const bool same = target == doc.version;
        // Less what the writer names as left out at that version (an R2000
        // file carries no table or multileader styles), with the
        // round-trip records it adds for visual and table styles at the
        // older ones (a cell style map reads back as a data object).
        CadDocument stored = copy;
        plotwerk::passes::store_visual_style_roundtrip(stored);
        plotwerk::io::dxf::store_table_style_roundtrip(stored);
        std::map<std::string, std::size_t> expected = objects_by_kind(stored, same);
        for (const dwg_writer::LeftOutKind& k : dwg_writer::left_out_kinds(copy))
            if (!k.entity)
                if (auto it = expected.find(k.kind); it != expected.end()) {
                    it->second -= std::min<std::size_t>(it->second, k.count);
                    if (it->second == 0) expected.erase(it);
                }
        EXPECT_EQ(objects_by_kind(back, same), expected);
        for (const auto& [h, o] : doc.objects)
            if (const DynamicBlockObject* d = o.get_if<DynamicBlockObject>()) {
                const ObjectType* b = back.objects.find(h);
                ASSERT_TRUE(b && b->get_if<DynamicBlockObject>()) << fmt::format("{:X}", h.value);
                EXPECT_EQ(b->get_if<DynamicBlockObject>()->value.get(), d->value.get()) << fmt::format("{:X}", h.value);
            } else if (const ClassObject* c = o.get_if<ClassObject>(); c && c->value.allocated()) {
                const ObjectType* b = back.objects.find(h);
                const ClassObject* read = b ? b->get_if<ClassObject>() : nullptr;
                if (!read) continue;  // left out, and counted above
                const DxfVersion both = std::min(doc.version, target);
                EXPECT_TRUE(testing::as_carried(read->value.get(), both) == testing::as_carried(c->value.get(), both))
                    << fmt::format("{} {:X}", c->data.class_name, h.value);
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ObjectsCorpus, corpus_test::kDwgFiles, corpus_test::file_test_name);

}  // namespace
}  // namespace plotwerk::io::dwg
