#pragma once
// Test-side reading and checking of written DXF: pairs of text or binary
// DXF, and the structural checks every written file must pass.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plotwerk::io::dxf::writer::testing {

using Pair = std::pair<int, std::string>;

// The pairs of a text DXF (CR LF lines) or, when it begins with the binary
// sentinel, of a binary DXF (values shown as text: integers in decimal,
// doubles in the shortest form, handles as read, binary data in hex).
// An unreadable file gives an empty list.
std::vector<Pair> read_pairs(const std::vector<std::uint8_t>& bytes);

// Every problem found: sections balanced and named, EOF last, every 102
// group closed, handles unique and below $HANDSEED, every owner, pointer and
// reactor resolving to a written handle or 0. Empty when the file is sound.
std::vector<std::string> check_dxf(const std::vector<Pair>& pairs);

// The values of every pair with the code inside the named section.
std::vector<std::string> values_in(const std::vector<Pair>& pairs, std::string_view section, int code);
// The value pairs following "9 name" in HEADER, up to the next 9 or 0.
std::vector<Pair> header_variable(const std::vector<Pair>& pairs, std::string_view name);
// Every variable of the HEADER section in file order, with its value pairs.
std::vector<std::pair<std::string, std::vector<Pair>>> header_variables(const std::vector<Pair>& pairs);
// The pairs of a text DXF of another writer, whose lines may end with LF
// alone.
std::vector<Pair> read_other_writers_pairs(const std::vector<std::byte>& bytes);
// The groups of the first record of the type, after its group 0, with the
// leading spaces of each value taken off; none when there is no such record.
std::vector<Pair> record_of_type(const std::vector<Pair>& pairs, std::string_view type);

// A file name as a test name: every character but a letter or a digit
// made '_'.
std::string test_name_of(std::string_view file_name);

}  // namespace plotwerk::io::dxf::writer::testing
