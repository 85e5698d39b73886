#pragma once
// The walk over the native records of the partition streams: visits each
// record with its class name and element id. The object-graph reader that
// fills it in is not part of this library yet, so the walk visits nothing.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "rvt/error.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research {

struct NativeWalkOptions {
    std::optional<std::set<std::string>> names;
    std::set<std::uint32_t> wanted_ids;
    std::set<std::string> wanted_classes;
    std::set<std::uint32_t> second_ids;
    std::uint64_t byte_budget = 268'435'456;
    std::uint64_t record_budget = 100'000;
    std::uint64_t object_budget = 100'000;
    std::uint32_t release_from = 2015;
    std::uint32_t release_to = 2027;
    bool flag = false;
};

struct NativeRecord {
    std::string_view class_name;
    std::uint32_t element_id = 0;
};

struct NativeWalkSummary {
    std::uint64_t records_visited = 0;
};

using NativeVisitor = std::function<std::expected<void, rvt::error::Error>(const NativeRecord&)>;

std::expected<NativeWalkSummary, rvt::error::Error> extract_records(RevitFile& file, const NativeWalkOptions& options,
                                                                    const NativeVisitor& visit);

}  // namespace rvt::research
