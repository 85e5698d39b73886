#include "plotwerk/table_key.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace plotwerk {

std::string table_key(std::string_view name) {
    bool ascii = true;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return ascii_upper(name);
    // Full upper-casing with the root locale; invalid UTF-8 becomes U+FFFD.
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(name.data(), static_cast<std::int32_t>(std::min<std::size_t>(name.size(), INT32_MAX))));
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool ascii_equal_ignore_case(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

bool is_current_table_key(std::string_view key, std::string_view name) {
    std::string plain = table_key(name);
    if (key.size() < plain.size() || key.substr(0, plain.size()) != plain) return false;
    return key.size() == plain.size() || key[plain.size()] == '\0';
}

}  // namespace plotwerk
