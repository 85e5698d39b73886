// Pass 2, the associative network: a record of one of its classes becomes
// an associative object holding the decoded body and the drawing's
// version; its record is kept raw, so that an unchanged object is written
// back to DWG as read. Only the static sub-entity manager has DXF groups;
// the others are left out of DXF output.

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_document_builder/record_dispatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/associative.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

namespace model = plotwerk::objects;

PreservedPairs head_groups(const NonEntityCommonData& c) {
    PreservedPairs g;
    auto handle = [&](std::int32_t code, Handle h) { g.emplace_back(code, fmt::format("{:X}", h.value)); };
    if (!c.reactors.empty()) {
        g.emplace_back(102, "{ACAD_REACTORS");
        for (Handle h : c.reactors) handle(330, h);
        g.emplace_back(102, "}");
    }
    if (c.xdictionary) {
        g.emplace_back(102, "{ACAD_XDICTIONARY");
        handle(360, *c.xdictionary);
        g.emplace_back(102, "}");
    }
    return g;
}

// The manager's numbers in stream order, each as a 90 group.
PreservedPairs pers_subent_manager_groups(const model::PersSubentManager& p, const NonEntityCommonData& c) {
    PreservedPairs g = head_groups(c);
    g.emplace_back(100, "AcDbPersSubentManager");
    for (std::int32_t v : {p.value_a, p.value_b, p.value_c, p.value_d, p.value_e}) g.emplace_back(90, fmt::format("{}", v));
    for (std::int32_t v : p.values) g.emplace_back(90, fmt::format("{}", v));
    return g;
}

}  // namespace

bool process_associative_object(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& c,
                                DwgMergedReader& r, const std::string& dxf_name, Pass2Chunk& chunk) {
    if (!model::is_associative_object_name(dxf_name)) return false;
    std::optional<model::AssociativeData> data = object_reader::associative::read_associative_data(
        r, support::text::to_ascii_upper(dxf_name), ctx.reader->dwg_version(), ctx.version, c.has_ds_binary_data);
    if (!data) return false;
    AssociativeObject o;
    set_object_common(o, rec.handle, c);
    o.name = dxf_name;
    o.class_name = std::string(model::associative_cpp_class_name(dxf_name).value_or(""));
    o.dxf_version = static_cast<std::uint8_t>(ctx.version);
    if (const auto* p = std::get_if<static_cast<std::size_t>(model::AssociativeKind::PersSubentManager)>(&*data))
        o.groups = pers_subent_manager_groups(*p, c);
    o.data = std::move(*data);
    chunk.out.objects.insert_or_assign(rec.handle, std::move(o));
    return true;
}

}  // namespace plotwerk::io::dwg::builder
