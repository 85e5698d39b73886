#pragma once
// An element with the record box fields the recovery driver writes on the
// elements it builds from partition records.

#include <array>
#include <cstdint>
#include <string>

#include "rvt/elements.hpp"

namespace boxed_element_fixture {

// Box: lowest x, y, z, then highest x, y, z.
inline rvt::DecodedElement boxed_element(std::string cls, std::uint32_t id, const std::array<double, 6>& box) {
    rvt::DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    auto f = [&](std::string n, double v) { e.fields.emplace_back(std::move(n), rvt::InstanceField::floating(v, 8)); };
    f("m_locationX", (box[0] + box[3]) / 2);
    f("m_locationY", (box[1] + box[4]) / 2);
    f("m_locationZ", box[2]);
    f("m_bboxWidth", box[3] - box[0]);
    f("m_bboxDepth", box[4] - box[1]);
    f("m_bboxHeight", box[5] - box[2]);
    return e;
}

}  // namespace boxed_element_fixture
