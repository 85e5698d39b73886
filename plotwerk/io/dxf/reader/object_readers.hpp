#pragma once
// The readers of single OBJECTS-section records. Each takes the pair stream
// right after the record's code-0 pair, reads up to the next code-0 pair
// (pushed back) or the end of the stream and gives its record, or the
// stream's error. Values that do not parse never fail a read: the field
// keeps its value, or takes the neutral value its reader names.
//
// Value rules most of them share:
// - handle text: the value as an unsigned 64-bit hexadecimal number with an
//   optional leading "+", nothing trimmed; anything else leaves the field;
// - an integer field takes only a parsed integer that fits its width;
// - a flag takes a parsed integer that fits 16 bits (set when not 0) or a
//   parsed boolean.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/stream_reader.hpp"

namespace plotwerk::io::dxf::reader {

// An object no reader understands: its handle, its owner and every other
// group as read, in file order.
struct UnknownObjectGroups {
    Handle handle{};
    Handle owner_handle{};
    PreservedPairs groups;
};

// ACDBPLACEHOLDER: handle and owner (the last valid 330) only.
DxfResult<PlaceHolder> read_stub_object(DxfStreamReader& stream);
// Any object: the first 330 with a non-zero handle is the owner, every group
// but 5 and that 330 is kept raw.
DxfResult<UnknownObjectGroups> read_unknown_object_full(DxfStreamReader& stream);

DxfResult<Dictionary> read_dictionary(DxfStreamReader& stream);
// ACDBDICTIONARYWDFLT: entries and the default entry (the first non-zero 340
// while no entry name waits for its handle).
DxfResult<DictionaryWithDefault> read_dictionary_with_default(DxfStreamReader& stream);
DxfResult<XRecord> read_xrecord(DxfStreamReader& stream);

// LAYOUT with its plot-settings part, and PLOTSETTINGS.
DxfResult<Layout> read_layout(DxfStreamReader& stream);
DxfResult<PlotSettings> read_plot_settings(DxfStreamReader& stream);

DxfResult<Group> read_group(DxfStreamReader& stream);
DxfResult<ImageDefinition> read_image_definition(DxfStreamReader& stream);
// IMAGEDEF_REACTOR: handle and owner only.
DxfResult<ImageDefinitionReactor> read_image_definition_reactor(DxfStreamReader& stream);
DxfResult<RasterVariables> read_raster_variables(DxfStreamReader& stream);
// SPATIAL_FILTER: the clip boundary, the clip planes and the two transforms
// (twelve 40 values each, after the front clip distance when there is one).
DxfResult<SpatialFilter> read_spatial_filter(DxfStreamReader& stream);

// The small objects.
DxfResult<BookColor> read_bookcolor(DxfStreamReader& stream);
DxfResult<Scale> read_scale(DxfStreamReader& stream);
DxfResult<MLineStyle> read_mlinestyle_object(DxfStreamReader& stream);
DxfResult<WipeoutVariables> read_wipeout_variables(DxfStreamReader& stream);
DxfResult<DictionaryVariable> read_dictionary_variable(DxfStreamReader& stream);
// The table keeps the drawing's version byte.
DxfResult<SortEntitiesTable> read_sort_entities_table(DxfStreamReader& stream, std::uint8_t version);
DxfResult<ProxyObject> read_proxy_object_dxf(DxfStreamReader& stream);
// The proxy, or the registered-class object its data carries in the
// library's envelope.
DxfResult<ObjectType> read_proxy_or_registered_object(DxfStreamReader& stream);
// A DXF proxy's 91 counts its class's place among the file's CLASSES (500
// the first, `file_classes` in file order): each proxy, object or entity,
// takes the number the drawing gives that class, the number DWG lists it
// under.
// A 91 that names no place of the file is kept as it is.
void number_proxy_classes(CadDocument& doc, std::span<const std::string> file_classes);

// The sixteen object context data names, byte for byte. The reader enters
// a context that names a scale in context_scales.
bool is_object_context_data_name(std::string_view name) noexcept;
DxfResult<ObjectContextData> read_object_context_data(DxfStreamReader& stream, std::string_view type_name,
                                                      HandleHashMap<Handle>& context_scales);
// The laid-out leaders and content that a multileader context holds in its
// kept groups (every CONTEXT_DATA block read into one context, so a second
// block adds its leaders to the first); nothing for the other kinds.
std::optional<MultiLeaderAnnotContext> multileader_context_of(const ObjectContextData& context);
// The bookkeeping objects kept as one record kind (INDEX, IDBUFFER,
// LAYER_INDEX, BREAKDATA ...), byte for byte.
bool is_data_object_name(std::string_view name) noexcept;
DxfResult<DataObject> read_data_object(DxfStreamReader& stream, std::string_view type_name);
// FIELD, whose layout depends on the version.
DxfResult<Field> read_field_object(DxfStreamReader& stream, DxfVersion version);
// What a FIELD's groups hold besides its evaluator, code, children and
// objects: its flags, error, value, data set and format string, read from
// the kept groups for the version of the file they came from.
struct FieldValues {
    std::string format_text;  // files before AC1021
    std::int32_t evaluation_options = 0, filing_options = 0, state = 0, evaluation_status = 0, error_code = 0;
    std::string error_message;
    CellValue value;
    std::vector<std::pair<std::string, CellValue>> data_set;
    std::string format_string;
    std::int32_t format_string_length = 0;
    friend bool operator==(const FieldValues&, const FieldValues&) = default;
};
FieldValues field_values_of(const Field& field, DxfVersion version);
// The layout a FIELD's kept groups are in, whatever drawing holds them: from
// AC1021 every value ends with 304 "ACVALUE_END", which earlier files never
// write (AC1021 for that layout, else AC1018).
DxfVersion field_groups_version(const Field& field) noexcept;
// Whether the kept groups give the field's values: they hold its evaluator
// (1), or there are none (a field the library made).
bool field_groups_decode(const Field& field) noexcept;
// One value read by position from a FIELD's groups (codes and texts, as
// collected), from the cursor on. A group looked for and missing moves the
// cursor to the end; otherwise it moves past the groups used.
CellValue read_field_cell_value_dxf(std::span<const std::pair<std::int32_t, std::string>> groups, std::size_t& cursor,
                                    DxfVersion version);
// FIELDLIST: at most as many field handles as its count (capped) says.
DxfResult<FieldList> read_field_list(DxfStreamReader& stream);
// PDFDEFINITION (kind 0), DWFDEFINITION (1), DGNDEFINITION (2).
DxfResult<UnderlayDefinition> read_underlay_definition(DxfStreamReader& stream, std::uint8_t kind);
DxfResult<GeoData> read_geodata(DxfStreamReader& stream);

// The style objects. VISUALSTYLE in any of its three layouts (the legacy
// one of fixed groups, one value and operation per property, or counted);
// MLEADERSTYLE with every group our writer writes; TABLESTYLE with its three
// row styles and every group kept for writing back.
DxfResult<VisualStyle> read_visual_style_object(DxfStreamReader& stream);
DxfResult<MultiLeaderStyle> read_multileader_style_object(DxfStreamReader& stream);
DxfResult<TableStyle> read_table_style_object(DxfStreamReader& stream);
// MATERIAL with its seven maps; a procedural map reads its texture, whose
// named lists nest at most 32 deep.
DxfResult<Material> read_material_object(DxfStreamReader& stream);

}  // namespace plotwerk::io::dxf::reader
