// Object context data: the copy of an annotative object's placement kept
// for one annotation scale. The groups are kept as read for writing back
// (the record holds no field for most kinds' own values, and a multileader
// context is decoded from them on demand); the reader takes the common
// values (the default flag and the scale) and the hatch contexts, and links
// the context to its scale.

#include <algorithm>

#include "plotwerk/io/dxf/reader/class_dxf_fields.hpp"
#include "plotwerk/io/dxf/reader/hatch_context_reader.hpp"
#include "plotwerk/io/dxf/reader/multileader_reader.hpp"
#include "plotwerk/io/dxf/reader/object_groups.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/table_content_reader.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

constexpr std::string_view kContextDataNames[] = {
    "ACDB_FCFOBJECTCONTEXTDATA_CLASS",       "ACDB_HATCHVIEWCONTEXTDATA_CLASS",
    "ACDB_TEXTOBJECTCONTEXTDATA_CLASS",      "ACDB_HATCHSCALECONTEXTDATA_CLASS",
    "ACDB_MTEXTOBJECTCONTEXTDATA_CLASS",     "ACDB_ALDIMOBJECTCONTEXTDATA_CLASS",
    "ACDB_DMDIMOBJECTCONTEXTDATA_CLASS",     "ACDB_RADIMOBJECTCONTEXTDATA_CLASS",
    "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS",    "ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS",
    "ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS",    "ACDB_LEADEROBJECTCONTEXTDATA_CLASS",
    "ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS",   "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS",
    "ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS", "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS",
};

}  // namespace

bool is_object_context_data_name(std::string_view name) noexcept {
    return std::ranges::find(kContextDataNames, name) != std::end(kContextDataNames);
}

DxfResult<ObjectContextData> read_object_context_data(DxfStreamReader& stream, std::string_view type_name,
                                                      HandleHashMap<Handle>& context_scales) {
    ClassDxfFields fields;
    auto common = collect_object_groups(stream, [&](const std::string& marker, DxfCodePair&& pair) {
        fields.push(marker, pair.code, std::move(pair.value));
    });
    if (!common) return std::unexpected(std::move(common.error()));
    ObjectContextData o;
    set_common(o, *common);
    // The DWG side names the kind upper-cased as well.
    o.class_name = support::text::to_ascii_upper(type_name);
    o.is_default = fields.i32("AcDbObjectContextData", 290) != 0;
    o.scale_handle = fields.handle("AcDbAnnotScaleObjectContextData", 340);
    if (!o.scale_handle.is_null()) context_scales.insert_or_assign(o.handle, o.scale_handle);
    if (o.class_name == "ACDB_HATCHSCALECONTEXTDATA_CLASS" || o.class_name == "ACDB_HATCHVIEWCONTEXTDATA_CLASS") {
        o.hatch = class_dxf_hatch_scale_context(fields);
    }
    return o;
}

std::optional<MultiLeaderAnnotContext> multileader_context_of(const ObjectContextData& o) {
    if (o.class_name != "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS") return std::nullopt;
    MultiLeaderAnnotContext context;
    PairListReader groups(o.data.pairs);
    // A list of pairs gives no read error; the loop ends at its end.
    for (;;) {
        auto pair = groups.read_pair();
        if (!pair || !*pair) return context;
        const DxfCodePair& p = **pair;
        if (p.code != 300 || p.value.size() < 12 || !p.value.starts_with("CONTEXT_DATA")) continue;
        if (!read_mleader_context(groups, context)) return context;
    }
}

}  // namespace plotwerk::io::dxf::reader
