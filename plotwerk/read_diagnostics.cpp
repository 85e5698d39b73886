/*
 * Builds single diagnostics and appends them to a caller's list, which these appends never take
 * past 1000 entries.
 */
#include "plotwerk/read_diagnostics.hpp"

#include "plotwerk/notification.hpp"

namespace plotwerk {

ReadDiagnostic ReadDiagnostic::make(std::string code, std::string message, std::uint8_t stage) {
    ReadDiagnostic d;
    d.code = std::move(code);
    d.message = truncate_message(std::move(message));
    d.stage = stage;
    return d;
}

void push_read_diagnostic(std::vector<ReadDiagnostic>& list, ReadDiagnostic diagnostic) {
    if (list.size() < kMaxReadDiagnostics) {
        list.push_back(std::move(diagnostic));
    } else if (list.size() == kMaxReadDiagnostics) {
        // This push itself takes the size to 1000, which neither branch matches, so the marker
        // goes in once without a separate flag to remember it.
        list.push_back(ReadDiagnostic::make(kDiagnosticLimitCode,
                                            "Additional reader diagnostics were omitted after the safety limit",
                                            static_cast<std::uint8_t>(ReadStage::Records)));
    }
}

}  // namespace plotwerk
