/*
 * Answers how well the element records of a release year are supported by looking the year up in a
 * JSON matrix built into the program. release_support hands that matrix to release_support_in,
 * which turns the year into a capability id with capability_for and then searches the document's
 * capabilities for that id. Nothing is cached: the document is parsed again on each call whose
 * year has an id. A malformed document isn't reported as an error but comes back as the status
 * unsupported.
 */
#include "rvt/capability.hpp"

#include <nlohmann/json.hpp>

namespace rvt::capability {

namespace {

// The lookup below reads only the id and status of the entries under capabilities; the other
// fields, the releases table included, don't affect its answer. The ids must stay spelled as in
// capability_for, since one differing letter makes the lookup miss and report unsupported. When a
// release moves to another capability, capability_for and the releases table both need the change
// to keep agreeing.
constexpr std::string_view kMatrix = R"json({
  "schema_version": 1,
  "matrix_id": "vossrel-support-matrix",
  "reviewed": "2026-12-19",
  "description": "What the reader of Revit files supports, per capability: opening containers, decoding streams, element records per release range and the IFC features built on them. A status never claims more than the tests and the real files behind it show.",
  "sources": ["the reader's tests", "reports of runs over real files"],
  "status_vocabulary": ["verified", "partial", "experimental", "unsupported", "unknown"],
  "audit_controls": ["status-backed-by-tests", "no-verified-without-real-files"],
  "honesty_invariants": {
    "never_verified": ["element-records-revit-2008-2010", "element-records-revit-2026", "element-records-revit-2027"],
    "highest_status": {"element-records-revit-2023": "partial", "typed-project-elements": "partial"}
  },
  "capabilities": [
    {"id": "element-records-revit-2008-2010", "area": "elements", "name": "Element records of Revit 2008 to 2010", "status": "experimental", "evidence": "partition record scanners", "notes": "", "user_impact": "Elements may be missing or incomplete."},
    {"id": "element-records-revit-2011-2014", "area": "elements", "name": "Element records of Revit 2011 to 2014", "status": "experimental", "evidence": "partition record scanners; real 2014 files", "notes": "", "user_impact": "Elements may be missing or incomplete."},
    {"id": "element-records-revit-2015-2018", "area": "elements", "name": "Element records of Revit 2015 to 2018", "status": "experimental", "evidence": "partition record scanners", "notes": "", "user_impact": "Elements may be missing or incomplete."},
    {"id": "element-records-revit-2019-2022", "area": "elements", "name": "Element records of Revit 2019 to 2022", "status": "experimental", "evidence": "partition record scanners", "notes": "", "user_impact": "Elements may be missing or incomplete."},
    {"id": "element-records-revit-2023", "area": "elements", "name": "Element records of Revit 2023", "status": "partial", "evidence": "2023 record layout readers", "notes": "", "user_impact": "Most common elements are exported."},
    {"id": "typed-project-elements", "area": "elements", "name": "Typed project elements of Revit 2024", "status": "partial", "evidence": "typed element decoders", "notes": "", "user_impact": "Most common elements are exported."},
    {"id": "element-records-revit-2025", "area": "elements", "name": "Element records of Revit 2025", "status": "partial", "evidence": "2025 record layout readers", "notes": "", "user_impact": "Most common elements are exported."},
    {"id": "element-records-revit-2026", "area": "elements", "name": "Element records of Revit 2026", "status": "experimental", "evidence": "record marker recognition", "notes": "", "user_impact": "Elements may be missing or incomplete."},
    {"id": "element-records-revit-2027", "area": "elements", "name": "Element records of Revit 2027", "status": "experimental", "evidence": "record marker recognition", "notes": "", "user_impact": "Elements may be missing or incomplete."}
  ],
  "releases": [
    {"release": 2008, "project_capability": "element-records-revit-2008-2010", "family_capabilities": []},
    {"release": 2009, "project_capability": "element-records-revit-2008-2010", "family_capabilities": []},
    {"release": 2010, "project_capability": "element-records-revit-2008-2010", "family_capabilities": []},
    {"release": 2011, "project_capability": "element-records-revit-2011-2014", "family_capabilities": []},
    {"release": 2012, "project_capability": "element-records-revit-2011-2014", "family_capabilities": []},
    {"release": 2013, "project_capability": "element-records-revit-2011-2014", "family_capabilities": []},
    {"release": 2014, "project_capability": "element-records-revit-2011-2014", "family_capabilities": []},
    {"release": 2015, "project_capability": "element-records-revit-2015-2018", "family_capabilities": []},
    {"release": 2016, "project_capability": "element-records-revit-2015-2018", "family_capabilities": ["element-records-revit-2015-2018"]},
    {"release": 2017, "project_capability": "element-records-revit-2015-2018", "family_capabilities": ["element-records-revit-2015-2018"]},
    {"release": 2018, "project_capability": "element-records-revit-2015-2018", "family_capabilities": ["element-records-revit-2015-2018"]},
    {"release": 2019, "project_capability": "element-records-revit-2019-2022", "family_capabilities": ["element-records-revit-2019-2022"]},
    {"release": 2020, "project_capability": "element-records-revit-2019-2022", "family_capabilities": ["element-records-revit-2019-2022"]},
    {"release": 2021, "project_capability": "element-records-revit-2019-2022", "family_capabilities": ["element-records-revit-2019-2022"]},
    {"release": 2022, "project_capability": "element-records-revit-2019-2022", "family_capabilities": ["element-records-revit-2019-2022"]},
    {"release": 2023, "project_capability": "element-records-revit-2023", "family_capabilities": ["element-records-revit-2023"]},
    {"release": 2024, "project_capability": "typed-project-elements", "family_capabilities": ["typed-project-elements"]},
    {"release": 2025, "project_capability": "element-records-revit-2025", "family_capabilities": ["element-records-revit-2025"]},
    {"release": 2026, "project_capability": "element-records-revit-2026", "family_capabilities": ["element-records-revit-2026"]},
    {"release": 2027, "project_capability": "element-records-revit-2027", "family_capabilities": ["element-records-revit-2027"]}
  ]
}
)json";

// The ranges are inclusive and don't overlap, so the order of the tests doesn't matter. 2016 falls
// into 2015 to 2018, while 2007 and 2028 match nothing and give nullopt. The views point to string
// literals and stay valid for the whole run.
std::optional<std::string_view> capability_for(std::uint32_t year) {
    if (year >= 2008 && year <= 2010) return "element-records-revit-2008-2010";
    if (year >= 2011 && year <= 2014) return "element-records-revit-2011-2014";
    if (year >= 2015 && year <= 2018) return "element-records-revit-2015-2018";
    if (year >= 2019 && year <= 2022) return "element-records-revit-2019-2022";
    if (year == 2023) return "element-records-revit-2023";
    if (year == 2024) return "typed-project-elements";
    if (year == 2025) return "element-records-revit-2025";
    if (year == 2026) return "element-records-revit-2026";
    if (year == 2027) return "element-records-revit-2027";
    return std::nullopt;
}

}  // namespace

// The second part of the answer tells two kinds of unsupported apart: nullopt for a year without a
// capability, the id for a year whose entry is absent or unusable. With the built-in matrix, 2024
// gives partial with typed-project-elements.
std::pair<std::string, std::optional<std::string>> release_support_in(std::string_view document, std::uint32_t year) {
    const auto id = capability_for(year);
    // Returns before parsing, so a year outside the ranges gets the same answer whatever the
    // document holds.
    if (!id) return {"unsupported", std::nullopt};
    const std::string ids(*id);
    const auto unsupported = std::pair<std::string, std::optional<std::string>>{"unsupported", ids};
    // The last argument turns exceptions off: malformed text yields a discarded value, tested on
    // the next line, instead of a throw.
    const nlohmann::json doc = nlohmann::json::parse(document.begin(), document.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return unsupported;
    const auto caps = doc.find("capabilities");
    if (caps == doc.end() || !caps->is_array()) return unsupported;
    for (const auto& c : *caps) {
        if (!c.is_object()) continue;
        const auto cid = c.find("id");
        // The order of the tests matters: the end iterator must not be dereferenced, and get_ref
        // throws on a value that isn't a string. Entries that fail are skipped, so a malformed one
        // doesn't hide a good one after it.
        if (cid == c.end() || !cid->is_string() || cid->get_ref<const std::string&>() != ids) continue;
        const auto st = c.find("status");
        // The first entry with the id decides. If its status is absent or not a string, later
        // entries with the same id aren't tried.
        if (st == c.end() || !st->is_string()) return unsupported;
        // Copied out because doc ends with this call; the text is passed on as the document spells
        // it.
        return {st->get<std::string>(), ids};
    }
    return unsupported;
}

std::pair<std::string, std::optional<std::string>> release_support(std::uint32_t year) {
    return release_support_in(kMatrix, year);
}

}  // namespace rvt::capability
