/*
 * Turns stored object records back into values, using the version they were read with, so that the
 * object writers can encode them anew. One path starts from an unsupported object that carries its
 * own record and ends in write_reencoded. The other starts from an object in the document's model
 * and looks up the record stored under its handle, which counts only while the object still equals
 * its loaded copy. Both decode through decode_kept_record, while kept_class_version reads just far
 * enough to get one number. Nothing is cached between calls, so can_reencode and write_reencoded
 * each decode the record afresh.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/objects/reencoded.hpp"

#include <algorithm>
#include <iterator>
#include <variant>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/data_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/fields.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/data_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/fields.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

using Body = decltype(KeptObjectValues::body);

}  // namespace

std::optional<KeptObjectValues> decode_kept_object(const UnsupportedObject& u) {
    if (!u.raw_record) return std::nullopt;
    return decode_kept_record(u.type_name, u.handle, std::as_bytes(std::span(*u.raw_record)), u.raw_handle_stream_bits,
                              u.source_version);
}

std::optional<KeptObjectValues> decode_kept_record(std::string_view type_name, Handle handle,
                                                   std::span<const std::byte> bytes, std::int64_t handle_stream_bits,
                                                   std::uint8_t source_version) {
    // Tested before the cast below, so 255 never reaches the reader as a DxfVersion;
    // kept_class_version makes the same test.
    if (source_version == 255) return std::nullopt;
    // The kind tests below compare exact upper-case names, so "Field" and "FIELD" take the same
    // branch.
    const std::string name = support::text::to_ascii_upper(type_name);
    const bool field = name == "FIELD", field_list = name == "FIELDLIST";
    const bool classed = object_reader::class_object::is_decoded_class_object_name(name);
    constexpr std::string_view kDataKinds[] = {
        "BREAKPOINTREF", "BREAKDATA", "CELLSTYLEMAP", "ACDSRECORD", "ACDSSCHEMA", "DUMMY", "IDBUFFER",
        "INDEX", "LAYER_INDEX", "LONG_TRANSACTION", "OBJECT_PTR", "PARTIAL_VIEWING_FILTER", "TABLEGEOMETRY"};
    const bool data = std::find(std::begin(kDataKinds), std::end(kDataKinds), name) != std::end(kDataKinds);
    // Other kinds are refused here, before a reader is built. A name that is both classed and in
    // the data list goes to the class reader, as that branch is tried first.
    if (!field && !field_list && !classed && !data) return std::nullopt;
    auto reader = DwgObjectReader::create({}, static_cast<DxfVersion>(source_version), {});
    if (!reader) return std::nullopt;
    // A negative bit count becomes 0 before the cast; -1 would otherwise turn into
    // 18446744073709551615.
    auto rec = reader->read_raw_record(bytes, static_cast<std::uint64_t>(std::max<std::int64_t>(handle_stream_bits, 0)));
    if (!rec) return std::nullopt;
    // The reader lives inside rec, so rec must outlast every read below.
    DwgMergedReader& r = rec->reader;
    // The common data comes first in the record, and reading it moves the reader on to the start
    // of the body.
    const NonEntityCommonData c = read_common_non_entity_data(*reader, r, rec->type_code);
    KeptObjectValues out{{handle, c.owner, c.xdictionary, c.reactors}, Body{}};
    if (field) {
        out.body = object_reader::field::read_field_object(r, reader->dwg_version());
    } else if (field_list) {
        object_reader::FieldListData l = object_reader::field::read_field_list(r);
        // The list carries its own handle and owner because write_field_list is given the body
        // alone, without the common fields.
        out.body = FieldList{handle, c.owner, std::move(l.fields), static_cast<std::uint8_t>(l.flag ? 1 : 0)};
    } else if (classed) {
        auto data = object_reader::class_object::read_class_object_data(r, name, reader->dwg_version(),
                                                                         reader->dxf_version());
        if (!data) return std::nullopt;
        out.body = std::move(*data);
    } else {
        // Dummies and object pointers hold the common data only.
        std::optional<object_reader::DataObjectData> data;
        if (name == "DUMMY") data = object_reader::data_objects::Dummy{};
        else if (name == "OBJECT_PTR") data = object_reader::data_objects::ObjectPtr{};
        else data = object_reader::data_objects::read_data_object_data(r, name);
        if (!data) return std::nullopt;
        out.body = std::move(*data);
    }
    // The field and field-list readers return plain values with no sign of failure, so this test
    // after the last read is what rejects a record that did not decode whole.
    if (!r.check_error()) return std::nullopt;
    return out;
}

namespace {

// The record the object was read with, while it is unchanged since.
const StoredRawRecord* record_of_unchanged(const DwgObjectWriter& w, const ObjectType& object) {
    const CadDocument& doc = *w.document;
    const Handle h = object.handle();
    const auto decoded = doc.loaded_objects.find(h);
    // Compares by value with the copy kept at load, so any difference that equality sees makes the
    // record stale.
    if (decoded == doc.loaded_objects.end() || !(decoded->second == object)) return nullptr;
    const auto raw = doc.raw_records.find(h.value);
    if (raw == doc.raw_records.end() || !raw->second.bytes) return nullptr;
    // Points into the document's own table, so it is good only while that entry stays in place.
    return &raw->second;
}

}  // namespace

std::optional<KeptObjectValues> record_as_read(const DwgObjectWriter& w, const ObjectType& object,
                                              std::string_view type_name) {
    const StoredRawRecord* raw = record_of_unchanged(w, object);
    if (!raw) return std::nullopt;
    return decode_kept_record(type_name, object.handle(), *raw->bytes, raw->handle_stream_bits, raw->version);
}

std::int16_t kept_class_version(const DwgObjectWriter& w, Handle handle) {
    const ObjectType* object = w.document->objects.find(handle);
    const StoredRawRecord* raw = object ? record_of_unchanged(w, *object) : nullptr;
    if (!raw || raw->version == 255) return 0;
    auto reader = DwgObjectReader::create({}, static_cast<DxfVersion>(raw->version), {});
    if (!reader) return 0;
    auto rec = reader->read_raw_record(*raw->bytes, static_cast<std::uint64_t>(std::max<std::int64_t>(raw->handle_stream_bits, 0)));
    if (!rec) return 0;
    (void)read_common_non_entity_data(*reader, rec->reader, rec->type_code);
    // The common data before it is read only to bring the main stream to this value.
    const std::int16_t version = rec->reader.main().read_bit_short();
    // The error state is tested after the read, so a failed read gives 0. Callers cannot tell that
    // from a stored version of 0.
    return rec->reader.check_error() ? version : 0;
}

namespace {

// A type code or class number of 0 means the drawing has no class to write the record under.
// Class-backed bodies also need the name they were read with to find their code.
bool has_class(const DwgObjectWriter& w, const Body& body, std::string_view read_name) {
    if (const auto* c = std::get_if<object_reader::ClassObjectData>(&body))
        return class_object_type_code(w, *c, read_name) != 0;
    if (const auto* d = std::get_if<object_reader::DataObjectData>(&body)) return data_object_type_code(w, *d) != 0;
    return w.class_number_or(std::holds_alternative<object_reader::FieldData>(body) ? "FIELD" : "FIELDLIST", 0) != 0;
}

}  // namespace

bool can_reencode(const DwgObjectWriter& w, const UnsupportedObject& u) {
    const std::optional<KeptObjectValues> d = decode_kept_object(u);
    return d && has_class(w, d->body, u.type_name);
}

// Makes the same tests as can_reencode and returns without a word when they fail, so a caller that
// must know whether a record was written has to ask can_reencode first.
void write_reencoded(DwgObjectWriter& w, const UnsupportedObject& u) {
    std::optional<KeptObjectValues> d = decode_kept_object(u);
    if (!d || !has_class(w, d->body, u.type_name)) return;
    if (auto* data = std::get_if<object_reader::DataObjectData>(&d->body)) return write_data_object(w, d->common, *data);
    if (auto* c = std::get_if<object_reader::ClassObjectData>(&d->body))
        return write_class_object(w, d->common, *c, u.type_name);
    if (auto* f = std::get_if<object_reader::FieldData>(&d->body)) return write_field_record(w, d->common, *f);
    // Only FieldList is left of the four alternatives, so this get cannot throw; a fifth one added
    // to the variant would need its own branch above.
    write_field_list(w, std::get<FieldList>(d->body));
}

}  // namespace plotwerk::io::dwg
