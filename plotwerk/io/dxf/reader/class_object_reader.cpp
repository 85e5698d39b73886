// The common half of the class-backed and registered-class object readers:
// the collection of one object's pairs and the choice of its kind.

#include "plotwerk/io/dxf/reader/class_object_reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "plotwerk/io/dxf/class_object_names.hpp"
#include "plotwerk/io/dxf/reader/class_object_kinds.hpp"
#include "plotwerk/io/dxf/reader/geometry_readers.hpp"
#include "plotwerk/io/dxf/reader/object_groups.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

// The names of the class-object table, compared byte for byte (two of them,
// the subentity-manager names, go to the associative reader first).
bool is_class_object_name(std::string_view name) noexcept { return class_object_names::find_exact(name) != nullptr; }

// The list is spelled in upper case, so the name is raised first and then compared exactly; an
// entry added in lower case would never match.
bool is_registered_class_object_name(std::string_view name) {
    static constexpr std::string_view kNames[] = {"NPOCOLLECTION",
                                                  "MCDBCONTAINER2",
                                                  "XREFPANELOBJECT",
                                                  "EXACXREFPANELOBJECT",
                                                  "ACAD_PROXY_OBJECT_WRAPPER",
                                                  "AEC_REFEDIT_STATUS_TRACKER"};
    const std::string upper = support::text::to_upper(name);
    return std::ranges::find(kNames, upper) != std::end(kNames);
}

// There are three outcomes: an error when the kind's groups fail to read, a successful but empty
// optional for a name without a kind, and the value otherwise. Callers test the expected first,
// then the optional.
DxfResult<std::optional<ClassObjectData>> class_object_data_from_fields(ClassDxfFields& fields,
                                                                        std::string_view type_name,
                                                                        DxfVersion version) {
    const class_object_names::Named* named = class_object_names::find(type_name);
    if (!named) return std::optional<ClassObjectData>();
    auto data = class_kinds::read_kind(fields, class_object_names::blank(*named), version);
    if (!data) return std::unexpected(std::move(data.error()));
    return std::optional<ClassObjectData>(std::move(*data));
}

std::optional<SectionViewStyleSummary> section_view_style_summary(const objects::class_object::SectionViewStyle& s) {
    SectionViewStyleSummary out = summary_of(s);
    // A NaN or infinity in a, b or c drops the whole summary, while one in d, e or f costs only
    // that value: an infinite e comes out as 0.0 and the rest stands.
    if (!std::isfinite(out.a) || !std::isfinite(out.b) || !std::isfinite(out.c)) return std::nullopt;
    for (double* v : {&out.d, &out.e, &out.f})
        if (!std::isfinite(*v)) *v = 0.0;
    return out;
}

DxfResult<ClassObject> read_class_object_dxf(DxfStreamReader& stream, std::string_view type_name,
                                             DxfVersion version) {
    ClassDxfFields fields;
    // All pairs of the object are collected before the name is looked up, so the stream has moved
    // past them even when the name turns out to have no kind.
    auto common = collect_object_groups(stream, [&](const std::string& marker, DxfCodePair&& pair) {
        fields.push(marker, pair.code, std::move(pair.value));
    });
    if (!common) return std::unexpected(std::move(common.error()));
    auto data = class_object_data_from_fields(fields, type_name, version);
    if (!data) return std::unexpected(std::move(data.error()));
    ClassObject o;
    set_common(o, *common);
    o.data.class_name = std::string(type_name);
    // The first star opens the expected, the second the optional. With an empty optional the value
    // stays as ClassObject makes it, and the object still carries its common data and class name.
    if (*data) o.value.mut() = std::move(**data);
    return o;
}

DxfResult<RegisteredClassObject> read_registered_class_object(DxfStreamReader& stream, std::string_view type_name) {
    RegisteredClassObject o;
    // The callback appends to o during the read, so o has to exist before the call; on an error it
    // is dropped with the properties gathered so far.
    auto common = collect_object_groups(stream, [&](const std::string& marker, DxfCodePair&& pair) {
        o.properties.push_back(semantic_property_from_pair(marker, pair));
    });
    if (!common) return std::unexpected(std::move(common.error()));
    set_common(o, *common);
    o.data.class_name = std::string(type_name);
    o.registered_class_name = std::string(registered_class_cpp_name(type_name));
    return o;
}

}  // namespace plotwerk::io::dxf::reader
