#pragma once
// A test-side check of written STEP text: every DATA line is "#n=NAME(...);",
// numbers are unique, every #ref is defined somewhere in the section, and
// every GlobalId (first attribute of a rooted entity) is 22 characters of
// the IFC alphabet, starts with 0 to 3 and is unique, and no list is empty.

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rvt/ifc/step_writer.hpp"
#include "rvt/ifc/step_writer/global_ids.hpp"

namespace rvt::ifc::testing {

struct StepLine {
    std::uint64_t number = 0;
    std::string name;
    std::string args;  // the text between the outer parentheses
};

// The entity lines of the DATA section; problems go to `errors`.
inline std::vector<StepLine> parse_data(const std::string& text, std::vector<std::string>& errors) {
    std::vector<StepLine> lines;
    std::istringstream in(text);
    std::string line;
    bool in_data = false;
    while (std::getline(in, line)) {
        if (line == "DATA;") {
            in_data = true;
            continue;
        }
        if (!in_data) continue;
        if (line == "ENDSEC;") break;
        StepLine l;
        const auto eq = line.find('=');
        const auto open = line.find('(');
        if (line.size() < 6 || line[0] != '#' || eq == std::string::npos || open == std::string::npos || open < eq ||
            !line.ends_with(");")) {
            errors.push_back("malformed line: " + line);
            continue;
        }
        try {
            l.number = std::stoull(line.substr(1, eq - 1));
        } catch (...) {
            errors.push_back("bad number: " + line);
            continue;
        }
        l.name = line.substr(eq + 1, open - eq - 1);
        for (const char ch : l.name) {
            if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) errors.push_back("bad name: " + line);
        }
        l.args = line.substr(open + 1, line.size() - open - 3);
        lines.push_back(std::move(l));
    }
    return lines;
}

// The #n references outside quoted texts.
inline std::vector<std::uint64_t> references_of(const std::string& args) {
    std::vector<std::uint64_t> out;
    bool quoted = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == '\'') quoted = !quoted;
        if (quoted || args[i] != '#') continue;
        std::uint64_t v = 0;
        std::size_t j = i + 1;
        while (j < args.size() && args[j] >= '0' && args[j] <= '9') v = v * 10 + static_cast<std::uint64_t>(args[j++] - '0');
        out.push_back(v);
        i = j - 1;
    }
    return out;
}

// Whether an empty list "()" stands outside quoted texts.
inline bool has_empty_list(const std::string& args) {
    bool quoted = false;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == '\'') quoted = !quoted;
        if (!quoted && args[i] == '(' && args[i + 1] == ')') return true;
    }
    return false;
}

// All problems of the text; empty when it passes.
inline std::vector<std::string> check_step(const std::string& text) {
    std::vector<std::string> errors;
    if (!text.starts_with("ISO-10303-21;\nHEADER;\n")) errors.push_back("missing header");
    if (!text.ends_with("ENDSEC;\nEND-ISO-10303-21;\n")) errors.push_back("missing trailer");
    const auto lines = parse_data(text, errors);
    std::set<std::uint64_t> numbers;
    for (const auto& l : lines) {
        if (!numbers.insert(l.number).second) errors.push_back("repeated number #" + std::to_string(l.number));
    }
    // Rooted entities name the owner history as their second attribute.
    std::string owner;
    for (const auto& l : lines) {
        if (l.name == "IFCOWNERHISTORY") owner = ",#" + std::to_string(l.number) + ",";
    }
    if (owner.empty()) errors.push_back("no owner history");
    std::set<std::string> gids;
    for (const auto& l : lines) {
        for (const auto r : references_of(l.args)) {
            if (!numbers.contains(r)) errors.push_back("undefined #" + std::to_string(r) + " in #" + std::to_string(l.number));
        }
        // IFC4 polylines hold at least two points.
        if (l.name == "IFCPOLYLINE" && references_of(l.args).size() < 2)
            errors.push_back("polyline of fewer than two points in #" + std::to_string(l.number));
        // Every list the writer writes holds at least one member in IFC4.
        if (has_empty_list(l.args)) errors.push_back("empty list in #" + std::to_string(l.number));
        if (owner.empty() || l.args.empty() || l.args[0] != '\'') continue;
        const auto close = l.args.find('\'', 1);
        if (close == std::string::npos || l.args.compare(close + 1, owner.size(), owner) != 0) continue;
        const std::string g = l.args.substr(1, close - 1);
        if (!step_writer::is_valid_global_id(g)) errors.push_back("bad GlobalId " + g);
        if (!gids.insert(g).second) errors.push_back("repeated GlobalId " + g + " in #" + std::to_string(l.number));
    }
    return errors;
}

// Writes the header and DATA section of a model without a sink.
inline std::string write_model(const IfcModel& model, std::int64_t time_seconds = 0) {
    step_writer::StepWriter w(nullptr, 1, time_seconds);
    w.emit_header(model);
    w.emit_data(model);
    const std::string text = std::string(w.buffer()) + "END-ISO-10303-21;\n";
    return text;
}

}  // namespace rvt::ifc::testing
