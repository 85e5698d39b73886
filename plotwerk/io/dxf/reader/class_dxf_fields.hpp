#pragma once
// The groups of one class-backed object while it is read from DXF. They are
// collected first, keyed by the subclass marker they stood under and by
// their code, and read back afterwards in the order the object's fields are
// defined: each read takes the next unread value of its (marker, code)
// slot, so a code that repeats inside one subclass (a count and its
// entries, a code reused for several fields) comes back in file order.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/types.hpp"

namespace plotwerk::io::dxf::reader {

class ClassDxfFields {
public:
    // Entries a list may make beyond the values collected before it stops
    // making entries that no value backs (a hostile count then costs at most
    // this much).
    static constexpr std::uint64_t kPaddingBudget = 100000;

    // Appends the value (taken over) to the back of its slot. Pairs before
    // any subclass marker go under the empty marker.
    void push(std::string_view marker, std::int32_t code, std::string value);

    // Whether the slot still holds a value.
    bool has(std::string_view marker, std::int32_t code) const;

    // Each of these takes the next value of the slot (whether or not it
    // parses); a missing value gives the neutral one (empty, 0, 0.0, the
    // null handle).
    std::string string(std::string_view marker, std::int32_t code);
    std::int16_t i16(std::string_view marker, std::int32_t code);
    std::int32_t i32(std::string_view marker, std::int32_t code);
    std::int64_t i64(std::string_view marker, std::int32_t code);
    double f64(std::string_view marker, std::int32_t code);
    Handle handle(std::string_view marker, std::int32_t code);
    // Code and code + 10 (and code + 20), one value of each slot.
    Vector2 point2(std::string_view marker, std::int32_t code);
    Vector3 point3(std::string_view marker, std::int32_t code);

    // The values still queued under code 310 of the marker, in file order;
    // the slot is removed.
    std::vector<std::string> strings(std::string_view marker);

    // Asked before each list entry is made, with the first code the entry
    // reads: false once the entries made exceed the values collected plus
    // the padding budget and no value of that code is left.
    bool may_add_entry(std::string_view marker, std::int32_t code);

private:
    struct Slot {
        std::vector<std::string> values;
        std::size_t next = 0;
    };
    using Codes = std::map<std::int32_t, Slot>;

    Slot* slot(std::string_view marker, std::int32_t code);
    const Slot* slot(std::string_view marker, std::int32_t code) const;

    std::map<std::string, Codes, std::less<>> markers_;
    // The marker of the last push: a run of pushes mostly shares it.
    Codes* last_codes_ = nullptr;
    std::string last_marker_;
    std::uint64_t pushed_ = 0;
    std::uint64_t entries_ = 0;
};

}  // namespace plotwerk::io::dxf::reader
