#pragma once
// The drawing's summary information (title, author and the like, and the
// custom properties), as the document holds it and the DWG summary section
// stores it.

#include <string>
#include <utility>
#include <vector>

namespace plotwerk {

struct SummaryInfo {
    std::string title, subject, author, keywords, comments, last_saved_by, revision_number, hyperlink_base;
    std::vector<std::pair<std::string, std::string>> custom_properties;
    friend bool operator==(const SummaryInfo&, const SummaryInfo&) = default;
};

}  // namespace plotwerk
