#pragma once
// The document's own native class definitions ("Formats/Latest"): class
// names, parents and declared fields with their kind descriptors, parsed
// strictly under fixed budgets.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/error.hpp"

namespace rvt::research::schema_registry {

struct Reference {
    std::uint64_t offset = 0;
    std::uint16_t tag = 0;
    bool inline_flag = false;
};

struct Field {
    std::string name;
    std::vector<Reference> references;
    std::optional<std::uint32_t> element_count;  // present exactly for modifiers 16 to 19
    std::uint64_t record_offset = 0;
    std::uint64_t descriptor_offset = 0;
    std::uint64_t end_offset = 0;
    std::shared_ptr<const Field> element;  // present exactly for kind 13
    std::uint32_t descriptor = 0;
    std::uint16_t flags = 0;
    std::uint8_t kind = 0;
    std::uint8_t modifier = 0;

    bool counted() const noexcept { return element_count.has_value(); }
};

struct Class {
    std::string name;
    std::vector<Field> fields;
    std::string trailer_digest;
    Reference parent;
    std::uint64_t header_offset = 0;
    std::uint64_t trailer_offset = 0;
    std::uint64_t end_offset = 0;
    std::uint32_t header_word = 0;
    std::uint32_t trailer_count = 0;
    std::uint16_t tag = 0;
};

class Registry {
public:
    std::string digest;
    std::vector<Class> classes;  // index = tag - 12
    std::uint64_t bytes_read = 0;
    std::uint64_t references_read = 0;
    std::uint64_t terminator_offset = 0;

    // First class (lowest tag) with this exact name.
    const Class* named(std::string_view name) const;
    // The class of a tag of 12 or more, when defined.
    const Class* by_tag(std::uint32_t tag) const noexcept {
        return tag >= 12 && tag - 12 < classes.size() ? &classes[tag - 12] : nullptr;
    }

    Registry() = default;
    Registry(const Registry& other);
    Registry& operator=(const Registry& other);
    Registry(Registry&&) noexcept;
    Registry& operator=(Registry&&) noexcept;
    ~Registry();

private:
    struct Index {
        std::once_flag once;
        std::map<std::string, std::size_t, std::less<>> by_name;
    };
    mutable std::unique_ptr<Index> index_ = std::make_unique<Index>();
};

std::expected<Registry, rvt::error::Error> parse(std::span<const std::byte> bytes);

}  // namespace rvt::research::schema_registry
