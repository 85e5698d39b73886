#pragma once
// Helpers for the exchange reader tests: documents from JSON text.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "skelvane_dwg/exchange.hpp"

namespace exchange_test {

namespace ex = skelvane_dwg::exchange;

// A document with the two required members and `members` (a comma-led or
// empty list of further root members).
inline std::string root(std::string_view members) {
    std::string text = R"({"format": "skelvane-exchange", "version": 1)";
    if (!members.empty()) {
        text += ", ";
        text += members;
    }
    text += "}";
    return text;
}

inline std::expected<ex::Document, std::string> read_text(std::string_view text) { return ex::read_text(text); }

// The text of an object with `changes` (members as text) merged in: a
// member of both takes its value from `changes`. The reader refuses a key
// written twice, so a record is varied this way.
inline std::string with_members(std::string_view object, std::string_view changes) {
    auto merged = nlohmann::ordered_json::parse(object);
    if (!changes.empty()) merged.update(nlohmann::ordered_json::parse("{" + std::string(changes) + "}"));
    return merged.dump();
}

inline std::expected<ex::Document, std::string> read(std::string_view members) { return read_text(root(members)); }

// Reads a document whose model space is the one entity `entity`.
inline std::expected<ex::Document, std::string> read_entity(std::string_view entity, std::string_view extra = "") {
    std::string members = "\"entities\": [";
    members += entity;
    members += "]";
    if (!extra.empty()) {
        members += ", ";
        members += extra;
    }
    return read(members);
}

struct MessageCase {
    const char* members;
    const char* message;
};

inline void expect_messages(std::initializer_list<MessageCase> cases) {
    for (const MessageCase& c : cases) {
        auto doc = read(c.members);
        ASSERT_FALSE(doc.has_value()) << c.members;
        EXPECT_EQ(doc.error(), c.message) << c.members;
    }
}

}  // namespace exchange_test
