/*
 * Derives record keys from names and checks stored keys against them.
 */
#include "plotwerk/table_key.hpp"

#include "support/text.hpp"

namespace plotwerk {

std::string table_key(std::string_view name) { return support::text::to_upper(name); }

bool is_current_table_key(std::string_view key, std::string_view name) {
    std::string plain = table_key(name);
    if (key.size() < plain.size() || key.substr(0, plain.size()) != plain) return false;
    // For the name "Wall", "WALL" passes and "WALLS" fails.
    return key.size() == plain.size() || key[plain.size()] == '\0';
}

}  // namespace plotwerk
