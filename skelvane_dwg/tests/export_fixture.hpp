#pragma once
// Helpers for the drawing builder tests: drawings built from exchange JSON.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "skelvane_dwg/export.hpp"
#include "skelvane_dwg/tests/exchange_fixture.hpp"

namespace export_test {

// The build of a read document; a failure of either stage is a test
// failure and gives an empty drawing.
inline skelvane_dwg::export_::Built built(std::expected<skelvane_dwg::exchange::Document, std::string> doc) {
    if (!doc) {
        ADD_FAILURE() << doc.error();
        return {};
    }
    auto made = skelvane_dwg::export_::build(std::move(*doc));
    if (!made) {
        ADD_FAILURE() << made.error();
        return {};
    }
    return std::move(*made);
}

inline skelvane_dwg::export_::Built build_members(std::string_view members) {
    return built(exchange_test::read(members));
}

}  // namespace export_test
