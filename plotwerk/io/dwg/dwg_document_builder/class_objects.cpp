// Pass 2, objects known only by their class: proxy objects, registered
// payloads, object context data, class-backed objects (with their decoded
// value and its DXF groups), data objects (kept with their record and the
// DXF groups of their decoded values), architectural objects and the
// unknown objects that keep their record as read. The associative network
// goes to its own family first; DGN line styles are built like the
// class-backed objects. The class objects without a body decoder and cell-style maps
// are kept as unknown objects with their record.

#include <cstring>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_document_builder/record_dispatch.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/record_helpers.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/data_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/dgn_line_styles.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

namespace sp = objects::semantic_property;
namespace dgn = object_reader::dgn_linestyle;

std::vector<std::uint8_t> record_bytes(const DwgMergedReader& r) {
    const auto& bytes = *r.main().data();
    std::vector<std::uint8_t> out(bytes.size());
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

constexpr std::string_view kRegisteredPayloadNames[] = {"NPOCOLLECTION",
                                                        "MCDBCONTAINER2",
                                                        "XREFPANELOBJECT",
                                                        "EXACXREFPANELOBJECT",
                                                        "ACAD_PROXY_OBJECT_WRAPPER",
                                                        "AEC_REFEDIT_STATUS_TRACKER"};

// Object context data: the class version, the dictionary flag (R2010 on)
// and the default flag, then the class's own layout, then the scale handle.
// Classes whose bodies need decoders that are not there yet give nothing
// and go to the fallback, which takes their first handle as the scale.
std::optional<ObjectContextData> read_context_data(const std::string& upper, const NonEntityCommonData& c, Handle h,
                                                   DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    enum class Layout { None, Scale, Text, MText, MTextAttribute, BlockRef, Leader, Fcf, Dimension1, Dimension2 };
    Layout layout = Layout::None;
    if (upper == "ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS") layout = Layout::Scale;
    else if (upper == "ACDB_TEXTOBJECTCONTEXTDATA_CLASS") layout = Layout::Text;
    else if (upper == "ACDB_MTEXTOBJECTCONTEXTDATA_CLASS") layout = Layout::MText;
    else if (upper == "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS") layout = Layout::MTextAttribute;
    else if (upper == "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS") layout = Layout::BlockRef;
    else if (upper == "ACDB_LEADEROBJECTCONTEXTDATA_CLASS") layout = Layout::Leader;
    else if (upper == "ACDB_FCFOBJECTCONTEXTDATA_CLASS") layout = Layout::Fcf;
    else if (upper == "ACDB_ALDIMOBJECTCONTEXTDATA_CLASS" || upper == "ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS" ||
             upper == "ACDB_RADIMOBJECTCONTEXTDATA_CLASS")
        layout = Layout::Dimension1;
    else if (upper == "ACDB_DMDIMOBJECTCONTEXTDATA_CLASS" || upper == "ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS" ||
             upper == "ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS")
        layout = Layout::Dimension2;
    if (layout == Layout::None) return std::nullopt;

    DwgBitReader& m = r.main();
    auto skip_3bd = [&](int n) {
        for (int i = 0; i < n; ++i) (void)m.read_3bit_double();
    };
    auto skip_mtext_context = [&] {
        (void)m.read_bit_long();
        skip_3bd(2);
        for (int i = 0; i < 4; ++i) (void)m.read_bit_double();
        const std::int32_t column_type = m.read_bit_long();
        if (column_type == 0) return;
        const std::int32_t count = m.read_bit_long();
        (void)m.read_bit_double();
        (void)m.read_bit_double();
        const bool auto_height = m.read_bit();
        (void)m.read_bit();
        if (column_type == 2 && !auto_height)
            for (std::int64_t i = 0, n = r.checked_main_count(std::max(count, 0), 2); i < n; ++i)
                (void)m.read_bit_double();
    };

    ObjectContextData o;
    set_object_common(o, h, c);
    o.class_name = upper;
    const std::int16_t class_version = m.read_bit_short();
    (void)read_context_file_dictionary_flag(r, dwg);
    o.is_default = m.read_bit();
    std::size_t extra_handles = 0;
    std::int32_t embedded_handles = -1;
    bool embedded_optional = false;
    switch (layout) {
    case Layout::Scale: break;
    case Layout::Text:
        (void)m.read_bit_short();
        (void)m.read_bit_double();
        for (int i = 0; i < 4; ++i) (void)m.read_raw_double();
        break;
    case Layout::MText: skip_mtext_context(); break;
    case Layout::MTextAttribute:
        (void)m.read_bit_short();
        (void)m.read_bit_double();
        for (int i = 0; i < 4; ++i) (void)m.read_raw_double();
        if (m.read_bit()) {
            embedded_handles = static_cast<std::int32_t>(r.read_count());
            embedded_optional = !m.read_bit();
            if (dxf >= DxfVersion::AC1027) (void)m.read_bit();
            (void)m.read_bit_short();
            (void)read_context_file_dictionary_flag(r, dwg);
            (void)m.read_bit();
            skip_mtext_context();
        }
        break;
    case Layout::BlockRef:
        (void)m.read_bit_double();
        skip_3bd(2);
        break;
    case Layout::Leader: {
        const std::int64_t n = r.read_count();
        for (std::int64_t i = 0; i < n && !m.has_error(); ++i) (void)m.read_3bit_double();
        skip_3bd(1);
        (void)m.read_bit();
        skip_3bd(2);
        break;
    }
    case Layout::Fcf: skip_3bd(2); break;
    case Layout::Dimension1:
    case Layout::Dimension2:
        (void)m.read_2raw_double();
        (void)m.read_bit();
        (void)m.read_bit_double();
        for (int i = 0; i < 6; ++i) (void)m.read_bit();
        (void)m.read_byte();
        for (int i = 0; i < 3; ++i) (void)m.read_bit();
        skip_3bd(layout == Layout::Dimension1 ? 1 : 2);
        extra_handles = 1;
        break;
    case Layout::None: break;
    }
    o.scale_handle = Handle(r.read_handle());
    if (embedded_handles >= 0) {
        (void)r.read_handle();
        for (std::int32_t i = 0; i < embedded_handles; ++i) (void)r.read_handle();
        if (embedded_optional) (void)r.read_handle();
        (void)r.read_handle();
    }
    for (std::size_t i = 0; i < extra_handles; ++i) (void)r.read_handle();
    o.data.pairs.emplace_back(70, std::to_string(class_version));
    o.data.payload = record_bytes(r);
    return o;
}

}  // namespace

UnsupportedObject unknown_object(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& c,
                                 const DwgMergedReader& r) {
    UnsupportedObject u;
    u.handle = rec.handle;
    u.owner_handle = c.owner;
    u.type_name = unknown_object_type_name(*ctx.classes, rec.raw_type);
    u.raw_record = record_bytes(r);
    u.raw_handle_stream_bits = r.handle_stream_size;
    u.source_version = static_cast<std::uint8_t>(ctx.version);
    return u;
}

namespace {

// A record whose body decoder stopped part way: kept as read, so writing
// it back loses nothing, and noted, so the stop is never silent.
void keep_partly_read(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& c,
                      const DwgMergedReader& r, Pass2Chunk& chunk, std::string_view why) {
    UnsupportedObject u = unknown_object(ctx, rec, c, r);
    chunk.out.notices.push_back(
        {rec.handle,
         fmt::format("{} {:X} was read only in part ({}) and is kept as read", u.type_name, rec.handle.value, why),
         "object-partly-read"});
    chunk.out.objects.insert_or_assign(rec.handle, std::move(u));
}

}  // namespace

void process_proxy_object(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& c,
                          DwgMergedReader& r, Pass2Chunk& chunk) {
    DwgBitReader& m = r.main();
    const DxfVersion dxf = ctx.version;
    const std::int32_t class_id = m.read_bit_long();
    std::string class_name;
    std::uint32_t format = 0;
    if (dxf < DxfVersion::AC1018) {
        format = static_cast<std::uint32_t>(m.read_bit_long());
    } else if (dxf < DxfVersion::AC1032) {
        class_name = object_reader::read_record_text(r);
        format = static_cast<std::uint32_t>(m.read_bit_long());
    } else {
        class_name = object_reader::read_record_text(r);
        const auto version = static_cast<std::uint32_t>(m.read_bit_long());
        const auto maintenance = static_cast<std::uint32_t>(m.read_bit_long());
        format = maintenance << 16 | (version & 0xFFFF);
    }
    const bool original_dxf = ctx.reader->dwg_version() >= DwgVersion::AC15 && m.read_bit();
    std::uint32_t bits = 0;
    std::vector<std::uint8_t> main_payload = read_remaining_main_bits(r, bits);
    std::vector<std::uint8_t> text_payload;
    std::uint32_t text_bits = 0;
    if (r.text && !r.text->has_error() && r.text->text_cursor() >= 0) {
        const std::int64_t n = std::clamp<std::int64_t>(r.text->text_stream_end() - r.text->text_cursor(), 0, UINT32_MAX);
        text_bits = static_cast<std::uint32_t>(n);
        text_payload.assign(static_cast<std::size_t>((n + 7) / 8), 0);
        for (std::int64_t i = 0; i < n; ++i)
            if (r.text->read_text_stream_bit())
                text_payload[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    }
    std::vector<Handle> handles;
    std::vector<std::uint8_t> kinds;
    while (!any_stream_error(r) && r.handle_remaining_bits() >= 8) {
        const DwgHandleReference ref = r.read_handle_reference(rec.handle.value);
        handles.emplace_back(ref.handle);
        kinds.push_back(ref.code >= 2 && ref.code <= 5 ? static_cast<std::uint8_t>(ref.code - 1) : 0);
    }
    const sp::ProxyPayload payload = sp::ProxyPayload::from_data(main_payload, bits, true);
    if (auto envelope = sp::decode_registered_class_envelope(payload)) {
        RegisteredClassObject o;
        set_object_common(o, rec.handle, c);
        o.data.class_name = envelope->dxf_name;
        o.data.payload = envelope->payload.data();
        o.data.handles = std::move(handles);
        chunk.out.objects.insert_or_assign(rec.handle, std::move(o));
        return;
    }
    ProxyObject o;
    set_object_common(o, rec.handle, c);
    o.data.class_name = std::move(class_name);
    o.data.pairs = {{90, "499"},
                    {91, std::to_string(class_id)},
                    {95, std::to_string(format)},
                    {70, original_dxf ? "1" : "0"},
                    {93, std::to_string(bits)}};
    if (text_bits > 0) o.data.pairs.emplace_back(94, std::to_string(text_bits));
    o.data.payload = std::move(main_payload);
    o.data.payload.insert(o.data.payload.end(), text_payload.begin(), text_payload.end());
    o.data.handles = std::move(handles);
    chunk.out.objects.insert_or_assign(rec.handle, std::move(o));
}

void process_class_object(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& c,
                          DwgMergedReader& r, Pass2Chunk& chunk) {
    const Handle h = rec.handle;
    const std::string* dxf = ctx.classes->dxf_name(rec.type);
    bool scale_from_first_handle = false;
    if (dxf) {
        if (process_associative_object(ctx, rec, c, r, *dxf, chunk)) return;
        const std::string upper = support::text::to_ascii_upper(*dxf);
        for (std::string_view n : kRegisteredPayloadNames)
            if (upper == n) {
                RegisteredPayload p = read_registered_payload(r, h);
                RegisteredClassObject o;
                set_object_common(o, h, c);
                o.data.class_name = *dxf;
                o.data.payload = p.payload.data();
                for (const auto& ref : p.references) o.data.handles.push_back(ref.first);
                chunk.out.objects.insert_or_assign(h, std::move(o));
                return;
            }
        const bool context = upper.find("OBJECTCONTEXTDATA") != std::string::npos ||
                             upper == "ACDB_HATCHSCALECONTEXTDATA_CLASS" || upper == "ACDB_HATCHVIEWCONTEXTDATA_CLASS";
        if (context) {
            if (auto o = read_context_data(upper, c, h, r, ctx.reader->dwg_version(), ctx.version)) {
                if (!o->scale_handle.is_null()) chunk.out.context_scales.insert_or_assign(h, o->scale_handle);
                chunk.out.objects.insert_or_assign(h, std::move(*o));
                return;
            }
            scale_from_first_handle = true;
        } else if (auto data = object_reader::data_objects::read_data_object_data(r, *dxf)) {
            // Kept with its record for writing back, its decoded values as
            // the groups a DXF file holds (a body whose groups cannot be made
            // stays as read).
            if (auto groups = object_reader::data_objects::data_object_groups(*data, c.reactors, c.xdictionary)) {
                UnsupportedObject u = unknown_object(ctx, rec, c, r);
                u.pairs = std::move(*groups);
                chunk.out.objects.insert_or_assign(h, std::move(u));
                return;
            }
        } else if (process_dynamic_block_object(ctx, rec, c, r, *dxf, chunk)) {
            return;
        } else if (dgn::is_dgn_line_style_name(*dxf)) {
            if (auto body = dgn::read_dgn_line_style_data(r, upper)) {
                DgnLineStyleObject o;
                set_object_common(o, h, c);
                o.data.class_name = *dxf;
                o.data.pairs = dgn::dgn_line_style_groups(*body, c.reactors, c.xdictionary);
                o.value = std::move(*body);
                chunk.out.objects.insert_or_assign(h, std::move(o));
                return;
            }
            return keep_partly_read(ctx, rec, c, r, chunk, "a component of an unknown type");
        } else if (auto body = object_reader::class_object::read_class_object_data(r, *dxf, ctx.reader->dwg_version(),
                                                                                   ctx.version)) {
            // Its groups go to a DXF file; its value to a DWG file of
            // another version (the record is copied at its own).
            ClassObject o;
            set_object_common(o, h, c);
            o.data.class_name = *dxf;
            o.data.pairs = object_reader::class_object::class_object_groups(*body, c.reactors, c.xdictionary, ctx.version);
            o.value.mut() = std::move(*body);
            chunk.out.objects.insert_or_assign(h, std::move(o));
            return;
        } else if (object_reader::class_object::class_object_may_read_partly(*dxf)) {
            return keep_partly_read(ctx, rec, c, r, chunk, "cells that do not fit or a column of an unknown kind");
        }
    }
    if (scale_from_first_handle)
        if (const Handle scale(r.read_handle()); !scale.is_null()) chunk.out.context_scales.insert_or_assign(h, scale);
    UnsupportedObject u = unknown_object(ctx, rec, c, r);
    if (is_architecture_name(u.type_name)) {
        ArchObject a;
        set_object_common(a, h, c);
        a.data.class_name = u.type_name;
        a.data.payload = std::move(*u.raw_record);
        chunk.out.objects.insert_or_assign(h, std::move(a));
        return;
    }
    ++chunk.undecoded[u.type_name];
    chunk.out.objects.insert_or_assign(h, std::move(u));
}

}  // namespace plotwerk::io::dwg::builder
