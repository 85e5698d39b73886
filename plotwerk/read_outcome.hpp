#pragma once
// ReadStats and ReadOutcome: what a failsafe read returns beside the
// drawing.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/read_diagnostics.hpp"

namespace plotwerk {

struct ReadStats {
    std::string version;  // the drawing version's name
    std::vector<ReadDiagnostic> diagnostics;
    std::array<std::uint64_t, 4> reader_counts{};  // the calling reader's counts
    std::uint64_t entity_count = 0;                 // without Block and BlockEnd
    std::uint64_t object_count = 0;
    std::uint64_t table_entry_count = 0;
    std::uint64_t error_count = 0;  // kind-3 notifications, kept and dropped
    std::array<std::uint8_t, 4> reader_flags{};
    std::uint8_t maintenance_version = 0;

    static ReadStats from_document(const CadDocument& doc, std::vector<ReadDiagnostic> diagnostics,
                                   std::array<std::uint64_t, 4> reader_counts,
                                   std::array<std::uint8_t, 4> reader_flags);
};

struct ReadOutcome {
    CadDocument document;
    ReadStats stats;
    // Restores the kept surface data on the drawing, then takes both.
    static ReadOutcome make(CadDocument document, ReadStats stats);
};

}  // namespace plotwerk
