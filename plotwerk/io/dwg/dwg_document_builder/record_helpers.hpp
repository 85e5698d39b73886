#pragma once
// Helpers that several record kinds share while the builder turns decoded
// records into model values, and the few record layouts that only the
// builder reads (section symbols, section view style summaries, registered
// payloads, the context-data dictionary flag).

#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/build_state.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/curves.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/polylines.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/text.hpp"
#include "plotwerk/objects/semantic_property.hpp"

namespace plotwerk::io::dwg::builder {

// The text of an aborted decoder: the exception's message, or "Record
// decoder failed" when there is none.
std::string unwind_message(const std::exception* e);

// Runs a decoder and gives the text it was aborted with, if it was. Memory
// exhaustion is let through: it ends the read and is no damage of a record.
template <typename F>
std::optional<std::string> unwound(F&& decode) {
    try {
        std::forward<F>(decode)();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& ex) {
        return unwind_message(&ex);
    } catch (...) {
        return unwind_message(nullptr);
    }
    return std::nullopt;
}

// The base of a viewport layer override ("base @ 12" gives "base").
std::optional<std::string> viewport_override_base_layer(std::string_view name);

// Raw extended data in the document's byte form.
RawExtendedData raw_extended_data(const std::vector<std::pair<Handle, std::vector<std::byte>>>& blocks);

// Extended data, extension dictionary and reactors of a record kept in the
// document's per-handle maps.
void keep_common_data(CadDocument& doc, Handle own, const NonEntityCommonData& common);

// The record as read, for writing it back unchanged.
StoredRawRecord stored_raw_record(const DwgMergedReader& r, std::uint16_t type, DxfVersion version);

// The handles of the records an owner lists, a polyline's vertices or an
// insert's attributes: the count clamped to 0 to 16777216, read from the
// handle stream.
std::vector<Handle> read_owned_vertex_handles(DwgMergedReader& r, std::int32_t count);

// The model values of decoded curve bodies, with default common data.
Spline spline_from_data(object_reader::entities::SplineData d);
LwPolyline lwpolyline_from_data(const object_reader::entities::LwPolylineData& p);

MText mtext_from_data(object_reader::entities::MTextData data, EntityCommon common, const HandleMaps& names);

struct RegisteredPayload {
    objects::semantic_property::ProxyPayload payload;
    std::vector<ProxyObjectReference> references;
};
// The remaining main-data bits and the handle references that follow.
RegisteredPayload read_registered_payload(DwgMergedReader& r, Handle reference);

// Before AC1024 true without reading; from AC1024 one bit.
bool read_context_file_dictionary_flag(DwgMergedReader& r, DwgVersion dwg);

// A section symbol from its class-backed record; nothing for an impossible
// vertex count.
std::optional<SectionSymbol> decode_section_symbol(DwgMergedReader& r);

// The bits from the main reader's position to the end of the main data,
// most significant bit first.
std::vector<std::uint8_t> read_remaining_main_bits(DwgMergedReader& r, std::uint32_t& bit_count);

// The name of an architectural (AEC) class.
bool is_architecture_name(std::string_view name);
// Names of the associative network's and the dynamic blocks' classes,
// whose records are kept raw for writing back.
bool is_associative_object_name(std::string_view name);
bool is_dynamic_block_object_name(std::string_view name);

}  // namespace plotwerk::io::dwg::builder
