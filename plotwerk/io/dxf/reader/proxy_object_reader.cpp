// ACAD_PROXY_OBJECT: an object of a class the writing application did not
// know, kept as its groups (for writing back), its binary data (object data
// then the second payload, as the DWG side keeps them) and the objects it
// refers to, each with the kind of reference its group tells.

#include <algorithm>
#include <initializer_list>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/proxy_fields.hpp"
#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// A bit count: the low 32 bits of a non-negative integer, else 0.
std::uint32_t bit_count(const DxfCodePair& p) noexcept {
    const auto i = p.as_i64();
    return i && *i >= 0 ? static_cast<std::uint32_t>(*i) : 0;
}

struct ProxyRead {
    ProxyObject object;
    std::uint32_t data_bits = 0;
    std::uint32_t second_bits = 0;
};

DxfResult<ProxyRead> read_proxy(DxfStreamReader& stream) {
    ProxyRead r;
    ProxyObject& o = r.object;
    std::string open_group;
    bool owner_taken = false;
    bool in_xdata = false;
    auto read = tables::read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        // The section loop keeps the extended data.
        in_xdata = p.code >= 1000 && (in_xdata || p.code == 1001);
        if (in_xdata) return {};
        const bool outside = open_group.empty();
        // A reference of the proxy's data, of the kind its group tells.
        auto reference = [&] { o.references.push_back({parse_dxf_handle(p.value), *reference_kind_of_group(p.code)}); };
        switch (p.code) {
        case 5:
            if (o.handle.is_null()) {
                o.handle = parse_dxf_handle(p.value);
                return {};
            }
            break;
        case 102:
            if (p.value == "}") open_group.clear();
            else open_group = p.value;
            break;
        case 330:
            if (open_group == "{ACAD_REACTORS") {
                o.reactors.push_back(parse_dxf_handle(p.value));
            } else if (outside && !owner_taken) {
                o.owner_handle = parse_dxf_handle(p.value);
                owner_taken = true;
                return {};
            } else if (outside) {
                reference();
            }
            break;
        case 360:
            if (open_group == "{ACAD_XDICTIONARY") o.xdictionary_handle = parse_dxf_handle(p.value);
            else if (outside) reference();
            break;
        case 340:
        case 350:
            if (outside) reference();
            break;
        case 93:
        case 161: r.data_bits = bit_count(p); break;
        case 96:
        case 162: r.second_bits = bit_count(p); break;
        case 310: append_hex_bytes(o.data.payload, trim_white_space(p.value)); break;
        default: break;
        }
        o.data.pairs.emplace_back(p.code, std::move(p.value));
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return r;
}

// The bit count of the first of the codes kept, in the order given.
std::optional<std::uint32_t> kept_bits(const PreservedPairs& groups, std::initializer_list<std::int32_t> codes) {
    for (const std::int32_t c : codes)
        if (const std::int64_t v = first_kept_integer(groups, c, -1); v >= 0)
            return static_cast<std::uint32_t>(v);  // its low 32 bits
    return std::nullopt;
}

}  // namespace

ProxyRecordFields proxy_record_fields(const PreservedPairs& groups) {
    ProxyRecordFields f;
    f.class_id = static_cast<std::int32_t>(first_kept_integer(groups, 91, 499));
    const auto low = static_cast<std::uint32_t>(first_kept_integer(groups, 71, 0));
    const auto high = static_cast<std::uint32_t>(first_kept_integer(groups, 97, 0));
    f.format = low != 0 || high != 0 ? high << 16 | (low & 0xFFFF)
                                     : static_cast<std::uint32_t>(first_kept_integer(groups, 95, 0));
    f.data_is_dxf = first_kept_integer(groups, 70, 0) != 0;
    f.data_bits = kept_bits(groups, {93, 161});
    f.string_bits = kept_bits(groups, {96, 162, 94}).value_or(0);
    return f;
}

ProxyPayloadSplit ProxyRecordFields::split(std::size_t payload_bytes) const noexcept {
    const std::uint64_t all = std::uint64_t{payload_bytes} * 8;
    ProxyPayloadSplit s;
    s.data_bits = static_cast<std::uint32_t>(std::min<std::uint64_t>({data_bits.value_or(UINT32_MAX), all, UINT32_MAX}));
    s.string_from = (std::size_t{s.data_bits} + 7) / 8;
    s.string_bits = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(string_bits, std::uint64_t{payload_bytes - s.string_from} * 8));
    return s;
}

DxfResult<ProxyObject> read_proxy_object_dxf(DxfStreamReader& stream) {
    auto r = read_proxy(stream);
    if (!r) return std::unexpected(std::move(r.error()));
    return std::move(r->object);
}

DxfResult<ObjectType> read_proxy_or_registered_object(DxfStreamReader& stream) {
    namespace sp = objects::semantic_property;
    auto r = read_proxy(stream);
    if (!r) return std::unexpected(std::move(r.error()));
    ProxyObject& p = r->object;
    // The second payload takes the last ceiling(bits / 8) bytes; the object
    // data is what comes before it.
    const std::size_t second = std::min<std::size_t>(p.data.payload.size(), (std::size_t{r->second_bits} + 7) / 8);
    const std::span<const std::uint8_t> data(p.data.payload.data(), p.data.payload.size() - second);
    if (auto envelope = sp::decode_registered_class_envelope(sp::ProxyPayload::from_data(data, r->data_bits, true))) {
        RegisteredClassObject o;
        o.handle = p.handle;
        o.owner_handle = p.owner_handle;
        o.reactors = std::move(p.reactors);
        o.xdictionary_handle = p.xdictionary_handle;
        o.data.class_name = std::move(envelope->dxf_name);
        o.data.payload = envelope->payload.data();
        o.references = std::move(p.references);
        o.registered_class_name = std::move(envelope->class_name);
        o.properties = std::move(envelope->properties);
        return ObjectType(std::move(o));
    }
    return ObjectType(std::move(p));
}

}  // namespace plotwerk::io::dxf::reader
