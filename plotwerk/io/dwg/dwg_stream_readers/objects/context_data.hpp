#pragma once
// The values of an object context data record (the copy of an annotative
// object's placement kept for one annotation scale) and of a geographic
// data record, in the three forms the drawing meets them: the DWG record,
// and the DXF groups the model keeps (read from a DXF file, or made from a
// DWG record so that both formats fill the model alike). The DWG writer
// encodes these objects from the values their groups give.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/objects/stub_objects.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::context_data {

struct MTextColumns {
    std::int32_t count = 0;
    double width = 0, gutter = 0;
    bool auto_height = false, flow_reversed = false;
    std::vector<double> heights;  // with column type 2 and no auto height
    friend bool operator==(const MTextColumns&, const MTextColumns&) = default;
};

struct MTextContext {
    std::int32_t attachment = 0;
    Vector3 insertion{}, x_direction{};
    double rectangle_width = 0, rectangle_height = 0, extents_width = 0, extents_height = 0;
    std::int32_t column_type = 0;
    std::optional<MTextColumns> columns;  // none with column type 0
    friend bool operator==(const MTextContext&, const MTextContext&) = default;
};

// Annotation scale and generic contexts: the common part alone.
struct ScaleOnly {
    friend bool operator==(const ScaleOnly&, const ScaleOnly&) = default;
};

struct BlockReference {
    double rotation = 0;
    Vector3 insertion{};
    Vector3 scale{1, 1, 1};
    friend bool operator==(const BlockReference&, const BlockReference&) = default;
};

struct Text {
    std::int16_t horizontal_mode = 0;
    double rotation = 0;
    Vector2 insertion{}, alignment{};
    friend bool operator==(const Text&, const Text&) = default;
};

struct MText {
    MTextContext context;
    friend bool operator==(const MText&, const MText&) = default;
};

// The flags are named by the DXF codes they are kept under.
struct Dimension {
    Handle block{};
    Vector2 text_location{};
    bool f294 = false, f293 = false, f298 = false, f291 = false, f70 = false, f292 = false, f71 = false;
    double v140 = 0;
    std::uint8_t v280 = 0;
    bool f295 = false, f296 = false, f297 = false;
    Vector3 first_point{}, second_point{};
    friend bool operator==(const Dimension&, const Dimension&) = default;
};

// The multi-line text an attribute context embeds.
struct EmbeddedMText {
    std::optional<Handle> xdictionary;
    std::vector<Handle> reactors;
    Handle owner{}, scale{};
    std::int16_t class_version = 0;
    bool r2013_flag = false, r2010_flag = true, is_default = false;
    MTextContext context;
    friend bool operator==(const EmbeddedMText&, const EmbeddedMText&) = default;
};

struct MTextAttribute {
    Text text;
    bool has_embedded = false;
    std::optional<EmbeddedMText> embedded;
    friend bool operator==(const MTextAttribute&, const MTextAttribute&) = default;
};

struct Leader {
    std::vector<Vector3> points;
    Vector3 horizontal{};
    bool hook_line = false;
    Vector3 block_offset{}, annotation_offset{};
    friend bool operator==(const Leader&, const Leader&) = default;
};

struct Tolerance {
    Vector3 insertion{}, x_direction{};
    friend bool operator==(const Tolerance&, const Tolerance&) = default;
};

// The viewport part of a hatch view context.
struct HatchView {
    Handle viewport{};
    Vector3 point{};
    double angle = 0;  // radians
    bool flag = false;
    friend bool operator==(const HatchView&, const HatchView&) = default;
};

struct Hatch {
    HatchScaleContext context;
    std::optional<HatchView> view;  // the hatch view kind only
    friend bool operator==(const Hatch&, const Hatch&) = default;
};

using Body = std::variant<ScaleOnly, BlockReference, Text, MText, Dimension, MTextAttribute, Leader, Tolerance, Hatch>;

struct Values {
    std::int16_t class_version = 0;
    bool r2010_flag = true;  // the file-dictionary flag of R2010 and later
    // Whether a record of R2010 or later holds that flag (and an embedded
    // text context its own): false for one read without them.
    bool holds_dictionary_flag = true;
    bool is_default = false;
    Handle scale{};
    Body body;
    friend bool operator==(const Values&, const Values&) = default;
};

// Dimension contexts, by their class: 0 aligned, 1 angular, 2 diametric,
// 3 radial, 4 radial large, 5 ordinate; none for another name.
std::optional<std::size_t> dimension_subtype(std::string_view upper_class_name) noexcept;
// Whether a dimension context of the class carries a second point
// (diametric, radial large and ordinate ones do).
bool dimension_has_second_point(std::string_view upper_class_name) noexcept;

// The empty body of a context class (upper-cased); none for the
// multileader context (written with its multileader) and unknown names.
std::optional<Body> body_of_class(std::string_view upper_class_name);

// The pattern lines and boundary loops of a hatch scale or hatch view
// context, from the record's main data; every count checked against the
// bits the record has left.
HatchScaleContext read_hatch_scale_context_data(DwgMergedReader& r, DwgVersion dwg);

// A DWG record's values after its common data; none for a class
// body_of_class does not know. `dxf` gates the fields of AC1027 on. A
// record of R2010 or later that the layout with the file-dictionary flags
// does not take whole, but the layout without them does, is read without
// them (holds_dictionary_flag false).
std::optional<Values> read_context_values(DwgMergedReader& r, std::string_view upper_class_name, DwgVersion dwg,
                                          DxfVersion dxf);

// The values a context kept as its DXF groups gives, read as the DXF
// reader reads them; the model's default flag, scale and hatch part
// stand. None for a class body_of_class does not know.
std::optional<Values> context_values_from_groups(const ObjectContextData& context);

// The class version a context keeps in its groups (its 70 after the
// AcDbObjectContextData marker), for kinds without values of their own
// here (the multileader context) as for the others.
std::int16_t context_class_version(const ObjectContextData& context);
// A multileader context record standing on its own, after its common
// data: its header, then the laid-out leaders and content in the form
// context data records use, as the groups of a DXF file of that version
// (those multileader_context_of reads). The default flag, the scale and
// whether the record holds no file-dictionary flag are the model's own
// fields and are set too.
PreservedPairs read_multileader_context_groups(DwgMergedReader& r, ObjectContextData& out, DwgVersion dwg,
                                               DxfVersion dxf);
// The DXF groups of the values (everything after the handle and owner),
// as a file of the version holds them, in the form
// context_values_from_groups reads back; the hatch part among them is for
// the DXF file alone (the model holds it typed, and reads it from there).
PreservedPairs context_data_groups(const Values& values, std::string_view upper_class_name,
                                   const std::vector<Handle>& reactors, const std::optional<Handle>& xdictionary,
                                   DxfVersion dxf);

}  // namespace plotwerk::io::dwg::object_reader::context_data
