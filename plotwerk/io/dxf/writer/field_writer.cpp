// FIELD, written from its values in the layout of the version being
// written. Its kept groups are in the layout of the file they were read
// from (a DWG file's fields get groups of that file's version), which is
// not always the version of a later write: group 4 exists only up to AC1018
// and every value changes its form at AC1021.

#include <algorithm>

#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/writer/linked_object_head.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/table_groups.hpp"
#include "plotwerk/io/dxf/writer/value_objects.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

std::int32_t count_of(std::size_t n) noexcept { return support::saturating_cast<std::int32_t>(n); }

}  // namespace

DxfResult<void> write_field_object(SectionWriter& s, const Field& f) {
    const PreservedPairs& kept = f.data.pairs;
    // Groups that do not give the values are written back as they are.
    if (!reader::field_groups_decode(f)) return s.write_unknown_object("FIELD", f.handle, f.owner_handle, &kept);
    reader::FieldValues v = reader::field_values_of(f, reader::field_groups_version(f));
    const DxfVersion version = s.version();
    // From AC1021 the format lives in the value only: a format that groups
    // of an earlier layout kept on the field moves there.
    if (version >= DxfVersion::AC1021 && v.value.format.empty()) v.value.format = v.format_text;
    StickyWriter& w = write_linked_object_head(s, "FIELD", f.handle, f.owner_handle, "AcDbField", f.reactors,
                                               f.xdictionary_handle);
    w.write_string(1, f.evaluator_id);
    w.write_string(2, f.field_code);
    w.write_i32(90, count_of(f.child_fields.size()));
    for (Handle h : f.child_fields) w.write_handle(360, h);
    w.write_i32(97, count_of(f.objects.size()));
    for (Handle h : f.objects) w.write_handle(331, h);
    if (version <= DxfVersion::AC1018) w.write_string(4, v.format_text.empty() ? v.value.format : v.format_text);
    w.write_i32(91, v.evaluation_options);
    w.write_i32(92, v.filing_options);
    w.write_i32(94, v.state);
    w.write_i32(95, v.evaluation_status);
    w.write_i32(96, v.error_code);
    w.write_string(300, v.error_message);
    w.write_i32(93, count_of(v.data_set.size()));
    for (const auto& [key, value] : v.data_set) {
        w.write_string(6, key);
        write_field_value_dxf(w, version, value);
    }
    w.write_string(7, "ACFD_FIELD_VALUE");
    write_field_value_dxf(w, version, v.value);
    w.write_string(301, v.format_string);
    w.write_i32(98, v.format_string_length);
    // The field's own extended data, as kept.
    const auto xdata = std::find_if(kept.begin(), kept.end(), [](const auto& p) { return p.first == 1001; });
    for (auto it = xdata; it != kept.end(); ++it) w.write_string(it->first, it->second);
    return w.status();
}

}  // namespace plotwerk::io::dxf::writer
