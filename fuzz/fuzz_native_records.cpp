// The native schema parser, the partition segment reader, the channel
// record split and the graph decoder over arbitrary bytes: the first two bytes give the length of
// a schema stream, the rest is walked as a partition stream with it (or with
// a fixed schema of the marker classes when the given one does not parse).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "rvt/research/native_document.hpp"
#include "rvt/research/native_parameters.hpp"
#include "rvt/research/native_segments.hpp"
#include "rvt/research/schema_registry.hpp"

namespace {

// ContentMarker, ContentKey, SegmentMarker, SegmentCheckback with tags 12 to 15.
std::vector<std::byte> marker_schema() {
    std::vector<std::byte> out;
    auto le = [&](std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) out.push_back(static_cast<std::byte>(v >> (8 * i)));
    };
    for (std::string_view name : {"ContentMarker", "ContentKey", "SegmentMarker", "SegmentCheckback"}) {
        le(0, 2);
        le(name.size(), 2);
        for (char c : name) out.push_back(static_cast<std::byte>(c));
        le(0, 2);   // no parent
        le(0, 4);   // header word
        le(0, 4);   // no fields
        le(0, 4);   // no trailer
    }
    le(0, 8);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace sr = rvt::research::schema_registry;
    static const sr::Registry fixed = *sr::parse(marker_schema());
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    if (bytes.size() < 2) return 0;
    const std::size_t schema_len = std::min<std::size_t>(bytes.size() - 2, std::to_integer<std::size_t>(bytes[0]) |
                                                                            (std::to_integer<std::size_t>(bytes[1]) << 8));
    auto parsed = sr::parse(bytes.subspan(2, schema_len));
    const sr::Registry& registry = parsed ? *parsed : fixed;
    const auto stream = bytes.subspan(2 + schema_len);
    // The rest also as one record body against the given schema.
    if (parsed) (void)rvt::research::native_parameters::decode_graph_with_limits(stream, registry, {10'000, 1'000, 64});
    for (std::uint32_t release : {2016u, 2024u}) {
        (void)rvt::research::native_segments::walk_inflated(
            stream, 0, nullptr, 1u << 20, registry,
            [&](const auto& header, std::span<const std::byte> group,
                std::optional<std::uint64_t>) -> std::expected<void, rvt::error::Error> {
                auto records = rvt::research::native_document::group_records(header, group, release);
                if (!records) return std::unexpected(records.error());
                for (const auto& r : *records)
                    (void)rvt::research::native_parameters::decode_graph_with_limits(
                        group.subspan(r.body_start, r.body_end - r.body_start), registry, {10'000, 1'000, 64});
                return {};
            });
    }
    return 0;
}
