/*
 * Decodes the Element part at the front of a native record: its pointers, document token,
 * identities and flags. decode_base finds the record's class, follows its parents to Element and
 * has check_layout compare the schema with the one field order known here. A schema plain enough
 * goes to fast_read, which reads the bytes in sequence; otherwise, or when that read gives up,
 * general_read decodes by schema and picks out the same values. The layout answer is kept per
 * thread between calls.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/native_element.hpp"

#include <fmt/format.h>

#include <optional>

#include "rvt/research/native_json.hpp"
#include "rvt/research/native_parameters.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::native_element {

using rvt::error::Error;
using schema_registry::Class;
using schema_registry::Registry;

namespace {

Error fail(std::string message) { return Error::invalid_input(std::move(message)); }

// The order is that of the schema fields 0 to 7 and also of the bytes fast_read takes, so entries
// cannot be moved freely.
constexpr std::array<std::string_view, 8> kPointers = {
    "m_pParamValueSetDouble", "m_pParamValueSetInt", "m_pParamValueSetAString", "m_pParamValueSetElementId",
    "m_geomSteps",            "m_pGeomTable",        "m_constrInfo",            "m_cellList"};
// Schema fields 9 to 16, after m_docAccess at 8; the three flags follow at 17 to 19, which makes
// the 20 fields check_layout demands.
constexpr std::array<std::string_view, 8> kIdentities = {
    field_names::id,    "m_assocLevelId",      "m_famId",         "m_unplacedOwnerId", "m_ownerDBViewId",
    "m_createdPhaseId", "m_demolishedPhaseId", "m_designOptionId"};
constexpr std::array<std::string_view, 3> kFlags = {"m_locked", "m_moribund", "m_dummy"};
// Index in kPointers of m_constrInfo, the one entry that holds a list of pointers instead of a
// single one.
constexpr std::size_t kConstraints = 6;
// Bounds the fast read only; a larger count sends the record to general_read.
constexpr std::uint32_t kMaxConstraints = 1024;

// What the layout check learns for the fast path.
struct Layout {
    std::array<std::uint8_t, 8> identity_widths{};  // 4 or 8
    bool fast = true;
};

// Separates two outcomes: an error refuses the schema for both readers, while a cleared fast flag
// only rules out the fixed read.
std::expected<Layout, Error> check_layout(const Class& element, const Registry& registry) {
    if (element.fields.size() != 20) return std::unexpected(fail("unsupported Element field count"));
    Layout layout;
    // fast_read expects Element's own first field right after the class tag and has no step for
    // inherited fields, so a parent tag of 12 or more turns it off.
    layout.fast = element.parent.tag < 12;
    for (std::size_t k = 0; k < kPointers.size(); ++k) {
        const auto& f = element.fields[k];
        const std::uint8_t modifier = k == kConstraints ? 81 : 1;
        if (f.name != kPointers[k] || f.kind != 14 || f.modifier != modifier)
            return std::unexpected(fail(fmt::format("unsupported Element pointer field {}", k)));
        if (f.flags != 0) layout.fast = false;
    }
    const auto& doc = element.fields[8];
    if (doc.name != "m_docAccess" || doc.descriptor != 0x0E || doc.references.size() != 1)
        return std::unexpected(fail("unsupported document access field"));
    // The document access class must hold nothing but m_pDoc, because fast_read takes a bare
    // four-byte token for the whole field.
    const Class* access = registry.by_tag(doc.references[0].tag);
    if (!access) return std::unexpected(fail("document access schema missing"));
    if (access->fields.size() != 1 || access->fields[0].name != "m_pDoc" || access->fields[0].descriptor != 0x30E)
        return std::unexpected(fail("unsupported document pointer contract"));
    if (access->parent.tag >= 12) layout.fast = false;
    for (std::size_t k = 0; k < kIdentities.size(); ++k) {
        const auto& f = element.fields[9 + k];
        if (f.name != kIdentities[k] || f.descriptor != 0x0E || f.references.size() != 1)
            return std::unexpected(fail(fmt::format("unsupported Element identity field {}", k)));
        const Class* wrapper = registry.by_tag(f.references[0].tag);
        if (!wrapper) return std::unexpected(fail("identity wrapper missing"));
        if (wrapper->name != "ElementId" || wrapper->fields.size() != 1 || wrapper->fields[0].descriptor != 0x0E ||
            wrapper->fields[0].references.size() != 1)
            return std::unexpected(fail("unsupported ElementId wrapper"));
        const Class* id = registry.by_tag(wrapper->fields[0].references[0].tag);
        if (!id) return std::unexpected(fail("Identifier schema missing"));
        if (id->fields.size() != 1) return std::unexpected(fail("unsupported Identifier value"));
        const auto& v = id->fields[0];
        // Name and descriptor must agree before a width is accepted. Each identity field is
        // resolved through its own references, so the widths are kept per field.
        if (v.name == field_names::id64 && v.descriptor == 0x0B)
            layout.identity_widths[k] = 8;
        else if (v.name == field_names::id && v.descriptor == 4)
            layout.identity_widths[k] = 4;
        else return std::unexpected(fail("unsupported Identifier value"));
        if (wrapper->parent.tag >= 12 || id->parent.tag >= 12 || wrapper->fields[0].name != field_names::id)
            layout.fast = false;
    }
    for (std::size_t k = 0; k < kFlags.size(); ++k) {
        const auto& f = element.fields[17 + k];
        if (f.name != kFlags[k] || f.descriptor != 1) return std::unexpected(fail("unsupported Element flag layout"));
    }
    return layout;
}

// The fixed-offset read; none sends the record to the general decoder.
std::optional<ElementBase> fast_read(std::span<const std::byte> record, const Registry& registry, const Layout& layout) {
    // Starts behind the two-byte class tag that decode_base has already read.
    support::ByteCursor c(record, 2);
    ElementBase base;
    // A null pointer takes four bytes; a non-zero token is followed by a two-byte class tag, six
    // in all. A tag the registry does not know ends the fast read.
    auto pointer = [&](std::string name) -> bool {
        BasePointer p;
        p.name = std::move(name);
        p.offset = c.position();
        auto token = c.u32();
        if (!token) return false;
        p.token = *token;
        if (*token != 0) {
            auto tag = c.u16();
            if (!tag || !registry.by_tag(*tag)) return false;
            p.has_class = true;
            p.class_tag = *tag;
        }
        base.pointers.push_back(std::move(p));
        return true;
    };
    for (std::size_t k = 0; k < kPointers.size(); ++k) {
        if (k != kConstraints) {
            if (!pointer(std::string(kPointers[k]))) return std::nullopt;
            continue;
        }
        // The list adds one entry per element and none when empty, so later positions in
        // base.pointers move: with two constraints m_cellList is at index 8, with none at index 6.
        // Find pointers by name, not by index.
        auto count = c.u32();
        if (!count || *count > kMaxConstraints) return std::nullopt;
        for (std::uint32_t j = 0; j < *count; ++j)
            if (!pointer(fmt::format("{}[{}]", kPointers[k], j))) return std::nullopt;
    }
    auto doc = c.u32();
    if (!doc) return std::nullopt;
    base.document_token = *doc;
    // With null pointers and no constraints this is 2 + 7 * 4 + 4 + 4 = 38. Eight 4-byte
    // identities and three flags then put base_end at 73.
    base.id_offset = c.position();
    for (std::size_t k = 0; k < 8; ++k) {
        if (layout.identity_widths[k] == 8) {
            auto v = c.i64();
            if (!v) return std::nullopt;
            base.identity_values[k] = *v;
        } else {
            // The signed read keeps a negative id negative when it is widened, so a stored -1
            // stays -1 in both widths.
            auto v = c.i32();
            if (!v) return std::nullopt;
            base.identity_values[k] = *v;
        }
    }
    std::array<bool*, 3> flags = {&base.locked, &base.moribund, &base.dummy};
    for (bool* flag : flags) {
        auto b = c.u8();
        // A flag byte other than 0 or 1 suggests the bytes are not where the fixed layout puts
        // them, so the general decoder gets the record.
        if (!b || *b > 1) return std::nullopt;
        *flag = *b == 1;
    }
    base.base_end = c.position();
    return base;
}

// Builds a pointer from a decoded value. Offset and token are required; a missing class tag is
// accepted and leaves has_class unset.
std::expected<BasePointer, Error> pointer_of(std::string name, const graph_value::Fv& value) {
    const auto* offset = value.as_obj() ? value.get("offset") : nullptr;
    if (!offset || !offset->as_u64()) return std::unexpected(fail("pointer offset absent"));
    const auto* token = value.get("pointer_token");
    if (!token || !token->as_u64()) return std::unexpected(fail("pointer token absent"));
    BasePointer p;
    p.name = std::move(name);
    p.offset = *offset->as_u64();
    p.token = static_cast<std::uint32_t>(*token->as_u64());
    if (const auto* tag = value.get("class_tag"); tag && tag->as_u64()) {
        p.has_class = true;
        p.class_tag = static_cast<std::uint16_t>(*tag->as_u64());
    }
    return p;
}

std::expected<ElementBase, Error> general_read(std::span<const std::byte> record, const Registry& registry,
                                               const Class& element) {
    // Passes Element's tag, not that of the record's own class, and starts behind the record's
    // class tag.
    auto decoded = native_parameters::decode_object_fields_spanning(record, registry, 2, element.tag,
                                                                    {100'000, 100'000, 128}, element.tag, element.tag);
    if (!decoded) return std::unexpected(decoded.error());
    const auto& v = decoded->value;
    ElementBase base;
    for (std::size_t k = 0; k < kPointers.size(); ++k) {
        const auto* member = v.get(kPointers[k]);
        if (k == kConstraints) {
            if (!member || !member->as_list()) return std::unexpected(fail("constraint reference container missing"));
            const auto& list = *member->as_list();
            for (std::size_t j = 0; j < list.size(); ++j) {
                auto p = pointer_of(fmt::format("{}[{}]", kPointers[k], j), list[j]);
                if (!p) return std::unexpected(p.error());
                base.pointers.push_back(std::move(*p));
            }
            continue;
        }
        // A missing member is treated as a null value, so pointer_of reports it as an absent
        // offset.
        static const graph_value::Fv kNull;
        auto p = pointer_of(std::string(kPointers[k]), member ? *member : kNull);
        if (!p) return std::unexpected(p.error());
        base.pointers.push_back(std::move(*p));
    }
    const auto* doc = v.pointer("/m_docAccess/m_pDoc/pointer_token");
    if (!doc || !doc->as_u64()) return std::unexpected(fail("document pointer absent"));
    base.document_token = static_cast<std::uint32_t>(*doc->as_u64());
    // The first identity field marks where the identities begin, the same place fast_read notes as
    // id_offset.
    const auto* span = decoded->span(element.tag, field_names::id);
    if (!span) return std::unexpected(fail("Element identity field span absent"));
    base.id_offset = span->start;
    for (std::size_t k = 0; k < kIdentities.size(); ++k) {
        const auto* member = v.get(kIdentities[k]);
        auto id = member ? native_json::identifier_i64(*member) : std::nullopt;
        if (!id) return std::unexpected(fail(fmt::format("Element identity value absent: {}", kIdentities[k])));
        base.identity_values[k] = *id;
    }
    std::array<bool*, 3> flags = {&base.locked, &base.moribund, &base.dummy};
    for (std::size_t k = 0; k < kFlags.size(); ++k) {
        const auto* member = v.get(kFlags[k]);
        if (!member || !member->as_bool()) return std::unexpected(fail(fmt::format("Element flag absent: {}", kFlags[k])));
        *flags[k] = *member->as_bool();
    }
    base.base_end = decoded->end;
    return base;
}

}  // namespace

// Expects the record to start with its little-endian class tag. The checks run from tag to
// ancestry to layout, so no field is read for a class that does not descend from Element.
std::expected<ElementBase, Error> decode_base(std::span<const std::byte> record, const Registry& registry) {
    auto tag = support::read_le_at<std::uint16_t>(record, 0);
    if (!tag) return std::unexpected(fail("truncated Element base at 0"));
    const Class* cls = registry.by_tag(*tag);
    if (!cls) return std::unexpected(fail(fmt::format("unknown native class {}", *tag)));
    const Class* element = registry.named("Element");
    if (!element) return std::unexpected(fail("Element schema absent"));
    const Class* walk = cls;
    // A record of class Element itself passes without a step. At most 128 classes are examined,
    // the record's own included, so a parent chain that loops ends in an error.
    for (int examined = 1; walk->tag != element->tag; ++examined) {
        const Class* parent = examined < 128 ? registry.by_tag(walk->parent.tag) : nullptr;
        if (!parent) return std::unexpected(fail(fmt::format("{} does not have a bounded Element ancestry", cls->name)));
        walk = parent;
    }
    // The check depends on the schema alone, and a walk asks it for every
    // record: the last answer is kept for the schema it was made for.
    struct LastLayout {
        const Registry* registry = nullptr;
        std::string digest;
        std::uint16_t element_tag = 0;
        std::optional<std::expected<Layout, Error>> layout;
    };
    // One answer per thread needs no lock. The digest is compared besides the address because
    // another registry may later occupy the same address; with an empty digest the check runs
    // again on each call.
    thread_local LastLayout last;
    if (!last.layout || last.registry != &registry || registry.digest.empty() || last.digest != registry.digest ||
        last.element_tag != element->tag) {
        // Cleared before the key changes, so an exception during the check cannot leave an old
        // layout under the new key.
        last.layout.reset();
        last.registry = &registry;
        last.digest = registry.digest;
        last.element_tag = element->tag;
        last.layout = check_layout(*element, registry);
    }
    // Refusals are kept too: each further record of an unsupported schema gets the same error
    // without another check.
    const auto& layout = *last.layout;
    if (!layout) return std::unexpected(layout.error());
    std::optional<ElementBase> base;
    if (layout->fast) base = fast_read(record, registry, *layout);
    // Whatever fast_read had gathered before giving up is dropped, and only an error from
    // general_read reaches the caller.
    if (!base) {
        auto general = general_read(record, registry, *element);
        if (!general) return std::unexpected(general.error());
        base = std::move(*general);
    }
    // Neither reader knows the record's own class, so its name and tag are filled in here for
    // both.
    base->class_name = cls->name;
    base->record_class_tag = *tag;
    return std::move(*base);
}

}  // namespace rvt::research::native_element
