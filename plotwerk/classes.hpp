#pragma once
// DXF classes: the drawing's declarations of every non-built-in object and
// entity type, with their class numbers (500 and up).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

namespace plotwerk {

struct DxfClass {
    std::string dxf_name;             // 1
    std::string object_class_name;    // 2
    std::string application_name = "ObjectDBX Classes";  // 3
    // 90: a word of flags of 32 bits in DXF, of 16 in a DWG record.
    std::int32_t proxy_flags = 0;
    std::int32_t instance_count = 0;  // 91
    bool was_a_zombie = false;        // 280
    bool is_an_entity = false;        // 281
    std::int16_t class_number = 0;    // 0: not yet numbered
    std::uint16_t item_class_id = 499;  // 0x1F3 objects, 0x1F2 entities
    std::uint32_t dwg_version = 0;
    std::uint32_t maintenance_version = 0;
    std::uint32_t unknown1 = 0;
    std::uint32_t unknown2 = 0;

    static DxfClass make(std::string dxf_name, std::string object_class_name) {
        DxfClass c;
        c.dxf_name = std::move(dxf_name);
        c.object_class_name = std::move(object_class_name);
        return c;
    }
    friend bool operator==(const DxfClass&, const DxfClass&) = default;
};

class DxfClassCollection {
public:
    static constexpr std::int16_t kFirstClassNumber = 500;

    const DxfClass* get_by_name(std::string_view dxf_name) const;
    // The class to change in place; its number stays, since the collection
    // finds its classes by number too.
    DxfClass* get_by_name_mut(std::string_view dxf_name);
    bool contains(std::string_view dxf_name) const { return get_by_name(dxf_name) != nullptr; }
    // The first class of the number, if any.
    const DxfClass* get_by_number(std::int16_t number) const;
    // Where a DXF file's CLASSES section, which lists the classes in order,
    // places a class, counted from 500: the first class whose DXF name is
    // the name ignoring ASCII case, else the first of the number; none when
    // no class has either (a number below 500 names none).
    std::optional<std::int32_t> place_of(std::string_view dxf_name, std::int32_t number) const;

    // Adds the class, or copies its instance count into the class of the
    // same name. A class without a number (below 500) is numbered 500 + the
    // count when that number is free, else one more than the largest. When
    // no number is left (the largest is 32767) the class is refused and the
    // result is false. A lookup by name and one by number: it costs the
    // same however many classes the collection holds.
    bool add_or_update(DxfClass c);
    // Adds a class as a file's class list gives it: one whose name is held
    // already under another number is kept beside it under its own (a file
    // may declare a name twice, and its records use both numbers); the name
    // keeps finding the first. One of a name and number held updates that
    // class as add_or_update does. False when the class was refused.
    bool add_as_read(DxfClass c);
    // Adds every default class not yet present, in table order.
    void update_defaults();
    // Keeps only the classes the older DWG versions know, renumbered from 500.
    void retain_legacy_dwg_classes();

    const std::vector<DxfClass>& classes() const noexcept { return classes_; }
    std::size_t size() const noexcept { return classes_.size(); }
    auto begin() const { return classes_.begin(); }
    auto end() const { return classes_.end(); }
    // Classes refused because their number would repeat, and the DXF names
    // of the first of them (at most kRefusedNamesKept).
    static constexpr std::size_t kRefusedNamesKept = 16;
    std::uint64_t refused() const noexcept { return refused_; }
    const std::vector<std::string>& first_refused() const noexcept { return first_refused_; }

private:
    // Appends the class under its key, indexing its number.
    void append(std::string key, DxfClass c);
    void index_number(std::size_t at);

    std::vector<DxfClass> classes_;
    absl::flat_hash_map<std::string, std::size_t> index_;
    // The first class of each number, and the largest number (499 while
    // none is larger).
    absl::flat_hash_map<std::int16_t, std::size_t> numbered_;
    std::int16_t largest_ = kFirstClassNumber - 1;
    std::uint64_t refused_ = 0;
    std::vector<std::string> first_refused_;
};

// The 260 default classes, in their fixed order, not numbered.
std::vector<DxfClass> default_classes();

}  // namespace plotwerk
