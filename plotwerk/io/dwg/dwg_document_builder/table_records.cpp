// Pass 1, first half: the control objects and table records of the
// catalogue, read, checked and decoded into parsed entries, with the
// handle-to-name maps that pass 2 names layers, blocks and styles by.

#include <new>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_document_builder/build_state.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/record_helpers.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

namespace tc = type_code;

// Turns the table part of the catalogue into build state. For each table code the loop reads the
// record, takes its common data, decodes the body by type code and files the result in the shared
// BuildState. Control objects give their handles to the table and the header and their record
// lists to control_entries, while ordinary records become parsed entries whose names go into the
// handle maps. The reader's error is asked after the common data and again after the body, before
// either is used. Decoded carries one result between these steps and stays at monostate when
// nothing was decoded. The lookups at the end answer from the filled maps, with a fallback for an
// unknown handle.
struct Decoded {
    std::variant<std::monostate, tables::TableControlData, tables::BlockControlData, tables::VxControlData, ParsedData>
        value;
};

// A control object that holds nothing but the list of its table's records.
bool lists_only(std::uint16_t type) {
    // The block and VX controls are absent because they have decoders of their own. A failure in
    // one of those is reported, while a failure in one of these is passed over without a report.
    switch (type) {
    case tc::kLayerControl:
    case tc::kStyleControl:
    case tc::kLTypeControl:
    case tc::kViewControl:
    case tc::kUcsControl:
    case tc::kVPortControl:
    case tc::kAppIdControl:
    case tc::kDimStyleControl: return true;
    default: return false;
    }
}

// Errors are not returned: the caller has to ask r.check_error() before it uses the value. The
// reader must already stand behind the common data. Wrapping a record in ParsedData keeps it apart
// from the control alternatives, which the caller tells apart with get_if.
Decoded decode_table_record(std::uint16_t type, DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    Decoded d;
    switch (type) {
    case tc::kBlockControl: d.value = tables::read_block_control(r); break;
    case tc::kBlockHeader: d.value = ParsedData(tables::read_record<tables::BlockHeaderData>(r, dwg)); break;
    case tc::kLayer: d.value = ParsedData(tables::read_record<tables::LayerData>(r, dwg, dxf)); break;
    case tc::kStyle: d.value = ParsedData(tables::read_record<tables::TextStyleData>(r, dwg)); break;
    case tc::kLType: d.value = ParsedData(tables::read_linetype(r, dwg)); break;
    case tc::kView: d.value = ParsedData(tables::read_record<tables::ViewData>(r, dwg)); break;
    case tc::kUcs: d.value = ParsedData(tables::read_record<tables::UcsData>(r, dwg)); break;
    case tc::kVPort: d.value = ParsedData(tables::read_record<tables::VPortData>(r, dwg)); break;
    case tc::kAppId: d.value = ParsedData(tables::read_appid(r, dwg)); break;
    case tc::kDimStyle: d.value = ParsedData(tables::read_record<tables::DimStyleData>(r, dwg)); break;
    case tc::kVxControl: d.value = tables::read_vx_control(r); break;
    case tc::kVxTableRecord: d.value = ParsedData(tables::read_vx_table_record(r)); break;
    default:
        // These controls share one reader, picked by the same predicate with which the caller
        // forgives their failures. Any other code leaves the value at monostate.
        if (lists_only(type)) d.value = tables::read_table_control(r);
        break;
    }
    return d;
}

// The table and header control handle of a control object's type code.
void store_control_handle(CadDocument& doc, std::uint16_t type, Handle h) {
    // Each case sets the handle in both the table and the header, so that the two agree. A case
    // added here needs both assignments.
    HeaderVariables& hv = doc.header;
    switch (type) {
    case tc::kBlockControl: doc.block_records.set_handle(h), hv.block_records_control = h; break;
    case tc::kLayerControl: doc.layers.set_handle(h), hv.layers_control = h; break;
    case tc::kStyleControl: doc.text_styles.set_handle(h), hv.text_styles_control = h; break;
    case tc::kLTypeControl: doc.line_types.set_handle(h), hv.line_types_control = h; break;
    case tc::kViewControl: doc.views.set_handle(h), hv.views_control = h; break;
    case tc::kUcsControl: doc.ucss.set_handle(h), hv.ucss_control = h; break;
    case tc::kVPortControl: doc.vports.set_handle(h), hv.vports_control = h; break;
    case tc::kAppIdControl: doc.app_ids.set_handle(h), hv.app_ids_control = h; break;
    case tc::kDimStyleControl: doc.dim_styles.set_handle(h), hv.dim_styles_control = h; break;
    case tc::kVxControl: doc.vx_table.set_handle(h), hv.vx_table_control = h; break;
    // Ordinary records such as layers come through here too, since the caller does not sort out
    // the controls first.
    default: break;
    }
}

// Record kinds without a branch, such as UCS, viewport and application id records, register
// nothing. A later record with the same handle overwrites the earlier name.
void register_names(HandleMaps& names, const ParsedEntry& e) {
    const Handle h = e.handle;
    std::visit(
        [&](const auto& d) {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, tables::LayerData>) {
                // A viewport override layer is registered under its base name, so "Walls @ 12" is
                // looked up as "Walls". Only the map is affected: the entry keeps its full name.
                auto base = viewport_override_base_layer(d.name);
                names.layers[h] = base ? std::move(*base) : d.name;
            } else if constexpr (std::is_same_v<T, tables::BlockHeaderData>) {
                names.blocks[h] = d.name;
            } else if constexpr (std::is_same_v<T, tables::TextStyleData>) {
                names.text_styles[h] = d.name;
            } else if constexpr (std::is_same_v<T, tables::LinetypeData>) {
                names.line_types[h] = d.name;
                // Both names stay in the handle map and are kept out of the list only. Case is
                // ignored, so "ByLayer" is left out as well.
                if (!support::text::equals_ignore_ascii_case(d.name, "BYLAYER") &&
                    !support::text::equals_ignore_ascii_case(d.name, "BYBLOCK"))
                    names.line_type_name_list.push_back(d.name);
            } else if constexpr (std::is_same_v<T, tables::DimStyleData>) {
                names.dim_styles[h] = d.name;
            } else if constexpr (std::is_same_v<T, tables::ViewData>) {
                names.views[h] = d.name;
            }
        },
        e.data);
}

}  // namespace

// Adds to s.parsed without clearing it, but starts control_entries afresh. A failing record never
// ends the loop; it is skipped and the next one is read.
void read_table_records(BuildState& s) {
    CadDocument& doc = s.doc;
    const DwgVersion dwg = s.reader.dwg_version();
    const DxfVersion dxf = s.reader.dxf_version();
    // The drawing's own VX records replace whatever the new document holds.
    doc.vx_table = Table<VxTableRecord>();
    // The new table takes the handle the header holds so far. A VX control met in the catalogue
    // later replaces it in both places.
    doc.vx_table.set_handle(doc.header.vx_table_control);
    s.control_entries.clear();

    const bool raw_all = env_present("PLOTWERK_RAW_ALL");
    // Room for every table record at once: an entry is large, and the list
    // lives through the whole build.
    s.parsed.reserve(s.parsed.size() + static_cast<std::size_t>(std::ranges::count_if(
                                           s.catalogue, [](const CatalogEntry& e) { return tc::is_table_code(e.type); })));
    for (const CatalogEntry& e : s.catalogue) {
        const auto type = static_cast<std::uint16_t>(e.type);
        if (!tc::is_table_code(e.type)) continue;
        // A record that cannot be read or decoded is reported and left out.
        auto failed = [&](const char* code, std::string message) {
            s.report_record(code, std::move(message), e.handle, e.offset, e.type);
            ++s.pass1_failures;
        };
        auto record = s.reader.read_record_at(e.offset);
        if (!record) {
            failed("record-read-failed", fmt::format("Could not read table record at handle {}: {}",
                                                     hex_handle(e.handle), record.error().to_string()));
            continue;
        }
        // This refers into record, so it is valid only until the end of this iteration.
        DwgMergedReader& r = record->reader;
        // Stored ahead of the decoding, so a record that fails further down still has its raw
        // copy. The key is the catalogue's handle, as the record's own has not been read yet.
        if (raw_all) doc.raw_records[e.handle.value] = stored_raw_record(r, type, dxf);

        const NonEntityCommonData common = read_common_non_entity_data(s.reader, r, e.type);
        if (auto err = r.check_error(); !err) {
            failed("record-decode-failed", fmt::format("Invalid table common data at handle {}: {}",
                                                       hex_handle(e.handle), err.error().to_string()));
            continue;
        }
        // From here on the handle read from the record is the key for tables, common data and
        // names. Failure messages keep to the catalogue's handle.
        const Handle own = common.common.handle;
        // Done before the body is decoded, so a control whose list does not read still gives its
        // table a handle.
        store_control_handle(doc, type, own);
        keep_common_data(doc, own, common);

        Decoded decoded;
        // A body can fail in two ways: with an error held by the reader, or by unwinding, which
        // leaves a text in panic. A decoder that unwinds never reaches the assignment, so decoded
        // stays at monostate.
        const std::optional<std::string> panic = unwound([&] { decoded = decode_table_record(type, r, dwg, dxf); });
        auto err = r.check_error();
        // The list of a control that keeps nothing else only orders its
        // table: one that does not read leaves the table in handle order.
        if ((!err || panic) && lists_only(type)) continue;
        if (!err || panic) {
            // The reader's error wins when both are set. Without one, panic must hold a text, or
            // this branch would not have been entered.
            const std::string reason = !err ? err.error().to_string() : *panic;
            failed("record-decode-failed",
                   fmt::format("Skipped corrupt table record at handle {}, type_code={}: {}",
                               hex_handle(e.handle), e.type, reason));
            continue;
        }
        if (auto* control = std::get_if<tables::TableControlData>(&decoded.value)) {
            // Keyed by type code, so a second control of the same type replaces the list of the
            // first.
            s.control_entries.insert_or_assign(e.type, std::move(control->entries));
        } else if (auto* block = std::get_if<tables::BlockControlData>(&decoded.value)) {
            s.control_entries.insert_or_assign(e.type, block->entries);
            // A null handle leaves the value already in the header untouched.
            if (!block->model_space.is_null()) doc.header.model_space_block_record = block->model_space;
            if (!block->paper_space.is_null()) doc.header.paper_space_block_record = block->paper_space;
        } else if (auto* vx = std::get_if<tables::VxControlData>(&decoded.value)) {
            s.control_entries.insert_or_assign(e.type, std::move(vx->entries));
        } else if (auto* data = std::get_if<ParsedData>(&decoded.value)) {
            ParsedEntry entry{own, std::move(*data)};
            // Has to come before the push, which moves the names out of entry.
            register_names(s.names, entry);
            s.parsed.push_back(std::move(entry));
        }
    }
}

// An unknown handle still gets a name of its own, made from its decimal value: 0x1F becomes
// "*U31".
std::string HandleMaps::block_name(Handle h) const {
    if (const std::string* n = find(blocks, h)) return *n;
    return fmt::format("*U{}", h.value);
}

// An unknown handle gives "Standard", whether or not the drawing has a style of that name.
std::string HandleMaps::style_name(Handle h) const {
    if (const std::string* n = find(text_styles, h)) return *n;
    return "Standard";
}

std::string HandleMaps::dimstyle_name(Handle h) const {
    if (const std::string* n = find(dim_styles, h)) return *n;
    return "Standard";
}

}  // namespace plotwerk::io::dwg::builder
