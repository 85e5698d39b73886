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

// Reads through the reader that keeps one entity record's value tree at a
// time, and checks that reading the whole value tree first agrees with it.
inline std::expected<ex::Document, std::string> read_text(std::string_view text) {
    auto streamed = ex::read_text(text);
    auto value = ex::parse(text);
    auto whole = value ? ex::from_value(std::move(*value)) : std::expected<ex::Document, std::string>(std::unexpected(value.error()));
    EXPECT_EQ(streamed.has_value(), whole.has_value()) << text;
    if (!streamed && !whole) {
        EXPECT_EQ(streamed.error(), whole.error()) << text;
    }
    if (streamed && whole) {
        EXPECT_EQ(streamed->entities.size(), whole->entities.size()) << text;
        EXPECT_EQ(streamed->blocks.size(), whole->blocks.size()) << text;
        EXPECT_EQ(streamed->layouts.size(), whole->layouts.size()) << text;
        EXPECT_EQ(streamed->skipped, whole->skipped) << text;
        for (std::size_t i = 0; i < streamed->blocks.size() && i < whole->blocks.size(); ++i)
            EXPECT_EQ(streamed->blocks[i].entities.size(), whole->blocks[i].entities.size()) << text;
    }
    return streamed;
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
