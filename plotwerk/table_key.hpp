#pragma once
// Keys of symbol-table records: names upper-cased by the full Unicode rules
// (one character may become several, as the sharp s becomes "SS").

#include <string>
#include <string_view>

namespace plotwerk {

// The plain key of a name: its Unicode upper-case form.
std::string table_key(std::string_view name);

// Whether key is current for name: it begins with the plain key of name and
// ends there or continues with a NUL character.
bool is_current_table_key(std::string_view key, std::string_view name);

}  // namespace plotwerk
