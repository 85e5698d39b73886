/*
 * Gathers what a proxy record still holds after its head as raw bit payloads and handle
 * references. read_proxy_entity walks the head first, since that walk brings the streams to the
 * point where read_proxy_payload starts; the payload is then drained in the order main data, text,
 * handles. If the main payload decodes as a registered-class envelope, that result is returned,
 * else the proxy keeps its payload and graphics.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/proxy.hpp"

#include <algorithm>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/proxy_walk.hpp"

namespace plotwerk::io::dwg::object_reader::entities {
namespace {

// Saturates instead of wrapping: -5 gives 0, and 2^32 gives 0xFFFFFFFF where a plain cast would
// give 0.
std::uint32_t bit_count_of(std::int64_t n) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(n, 0, 0xFFFFFFFF));
}

}  // namespace

ProxyPayloadData read_proxy_payload(DwgMergedReader& r, std::uint64_t reference) {
    ProxyPayloadData out;
    // Sampled before the first read: a record already in error gives empty main and text payloads,
    // while its references are still tried.
    const bool clean = !r.has_error();

    const std::int64_t n = clean ? r.main_remaining_bits() : 0;
    const auto main_bytes = detail::read_bit_run(r.main(), n);
    out.main = ProxyPayload::from_data(main_bytes, bit_count_of(n), true);

    // The text stream from where it stands to its end.
    std::int64_t t = 0;
    std::vector<std::uint8_t> text_bytes;
    if (clean && r.text && !r.text->has_error() && r.text->text_cursor() >= 0 && r.text->text_stream_end() >= 0) {
        DwgBitReader& text = *r.text;
        t = std::max<std::int64_t>(0, text.text_stream_end() - text.text_cursor());
        // The run is read through a copy, so the record's own text cursor moves to the end only
        // after the whole run was read.
        DwgBitReader copy = text;
        copy.set_position_in_bits(text.text_cursor());
        copy.set_end_bit_limit(text.text_stream_end());
        text_bytes = detail::read_bit_run(copy, t);
        if (copy.has_error()) {
            t = 0;
            text_bytes.clear();
        } else {
            text.set_text_cursor(text.text_stream_end());
        }
    }
    out.text = ProxyPayload::from_data(text_bytes, bit_count_of(t), true);

    out.references = read_payload_references(r, reference, false);
    return out;
}

std::vector<ProxyObjectReference> read_payload_references(DwgMergedReader& r, std::uint64_t reference,
                                                          bool null_ends) {
    std::vector<ProxyObjectReference> out;
    DwgBitReader& h = r.handles ? *r.handles : r.main();
    const std::int64_t left = r.handle_remaining_bits();
    const std::int64_t budget =
        h.version() >= DxfVersion::AC1024 ? std::max<std::int64_t>(0, r.handle_stream_size) : left;
    std::int64_t a = std::min(left, budget);
    // Fewer than 8 bits cannot hold the code and length of a reference. With 40 bits left but a
    // framed size of 24, a starts at 24; a 16-bit reference leaves 8, enough for one more try.
    while (a > 7) {
        DwgBitReader probe = h;
        const std::int64_t before = probe.position_in_bits();
        const DwgHandleReference ref = probe.read_handle_reference(reference);
        const std::int64_t used = probe.position_in_bits() - before;
        if (probe.has_error() || used <= 0 || used > a) break;
        h = std::move(probe);
        // h has already moved past the null handle here, so it is consumed although it is not
        // kept.
        if (null_ends && ref.handle == 0) break;
        out.push_back({Handle(ref.handle), reference_kind_of_code(ref.code)});
        a -= used;
    }
    return out;
}

ProxyEntityResult read_proxy_entity(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf,
                                    const std::vector<std::byte>& graphics, std::uint64_t reference) {
    proxy_walk::ProxyHead head;
    proxy_walk::Reading io{r, dwg, dxf};
    proxy_walk::walk(io, head);
    ProxyEntityData d;
    d.application_class_id = static_cast<std::uint32_t>(head.class_id);
    d.class_name = std::move(head.class_name);
    d.format_word = head.format;
    d.version = d.format_word & 0xFFFF;
    d.maintenance_release = d.format_word >> 16;
    d.data_format = head.data_is_dxf;
    d.payload = read_proxy_payload(r, reference);

    if (auto envelope = objects::semantic_property::decode_registered_class_envelope(d.payload.main))
        return RegisteredClassData{std::move(*envelope), std::move(d.payload.text),
                                   std::move(d.payload.references)};

    const auto bytes = detail::to_octets(graphics);
    d.graphics = ProxyPayload::from_data(bytes, bit_count_of(static_cast<std::int64_t>(bytes.size()) * 8), false);
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
