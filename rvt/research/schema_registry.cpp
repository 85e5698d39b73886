/*
 * Decodes a schema byte stream into a registry of class definitions in a single forward pass,
 * stopping at the first thing it does not accept. Classes, fields and references read one another
 * recursively: a class has a parent reference and fields, a field may hold references or a nested
 * field, and a reference may carry a whole class inline. They share one read position and one
 * count of classes begun, from which tags are assigned, so the order of reads is essential. An
 * error yields no partial registry. The index for lookup by name is filled later, on first use.
 */
#include "rvt/research/schema_registry.hpp"

#include "support/byte_cursor.hpp"

#include <fmt/format.h>

#include "support/hash.hpp"
#include "support/text.hpp"

namespace rvt::research::schema_registry {

using rvt::error::Error;

namespace {

constexpr std::uint64_t kByteBudget = 0x4000000;
// The highest tag is 12 + 32755 = 32767, or 0x7FFF, the largest value that fits the 15 tag bits of
// a reference word.
constexpr std::uint64_t kDefinitionBudget = 32756;
constexpr std::uint32_t kNestingBudget = 128;
constexpr std::uint32_t kDeclaredFieldBudget = 100000;
constexpr std::uint64_t kFieldRecordBudget = 100000;
constexpr std::uint32_t kElementDepthBudget = 64;
constexpr std::uint64_t kReferenceBudget = 1000000;
constexpr std::int32_t kArrayCountBudget = 1000000;
constexpr std::uint32_t kTrailerBudget = 1000000;
constexpr std::uint64_t kNameBudget = 4096;

Error fail(std::string message) { return Error::invalid_input(std::move(message)); }

std::string hex_digest(std::span<const std::byte> bytes) {
    auto d = support::hash::sha256(bytes);
    return support::hash::to_hex(d);
}

bool modifier_accepted(std::uint8_t m) {
    return m <= 4 || (m >= 16 && m <= 19) || (m >= 80 && m <= 84) || m == 96;
}

class Parser {
public:
    explicit Parser(std::span<const std::byte> bytes) : bytes_(bytes) {}

    std::expected<Registry, Error> run() {
        if (bytes_.size() > kByteBudget) return std::unexpected(fail("schema byte budget exceeded"));
        // Eight bytes are held back for the terminator. Input of just eight zero bytes gives an
        // empty registry; a class that reads into the last eight leaves too few, and the take
        // below fails as truncated.
        while (bytes_.size() - pos_ > 8) {
            if (auto r = read_class(); !r) return std::unexpected(r.error());
        }
        std::uint64_t terminator = pos_;
        auto tail = take(8);
        if (!tail) return std::unexpected(tail.error());
        bool zero = true;
        for (auto b : *tail) zero = zero && b == std::byte{0};
        if (pos_ != bytes_.size() || !zero) return std::unexpected(fail("unsupported schema stream terminator"));
        for (const auto& c : complete_)
            if (!c) return std::unexpected(fail("incomplete schema definition"));
        Registry reg;
        reg.digest = hex_digest(bytes_);
        reg.classes = std::move(classes_);
        reg.bytes_read = pos_;
        reg.references_read = references_;
        reg.terminator_offset = terminator;
        return reg;
    }

private:
    std::expected<std::span<const std::byte>, Error> take(std::uint64_t n) {
        // pos_ never exceeds the size, so this subtraction cannot wrap, and comparing with what is
        // left avoids forming pos_ + n.
        if (n > bytes_.size() - pos_) return std::unexpected(fail(fmt::format("truncated schema at {}: need {} bytes", pos_, n)));
        auto s = bytes_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    template <typename T>
    std::expected<T, Error> read() {
        auto s = take(sizeof(T));
        if (!s) return std::unexpected(s.error());
        return *support::read_le_at<T>(*s, 0);
    }

    std::expected<std::string, Error> read_name(std::uint64_t length) {
        if (length < 1 || length > kNameBudget)
            return std::unexpected(fail(fmt::format("schema name byte budget at {}: {}", pos_, length)));
        auto s = take(length);
        if (!s) return std::unexpected(s.error());
        auto text = support::text::utf8_strict(*s);
        if (!text) return std::unexpected(fail(text.error().message));
        return std::move(*text);
    }

    // A word of 0x800D means tag 13 with its definition following at once; 0x000D refers back to
    // class 13, which must already have begun. Tags below 12 pass without a class behind them, and
    // a class may name itself, because its number is taken before its parent is read.
    std::expected<Reference, Error> read_reference() {
        Reference ref;
        ref.offset = pos_;
        auto word = read<std::uint16_t>();
        if (!word) return std::unexpected(word.error());
        if (++references_ > kReferenceBudget) return std::unexpected(fail("schema reference budget exceeded"));
        ref.tag = static_cast<std::uint16_t>(*word & 0x7FFF);
        ref.inline_flag = (*word & 0x8000) != 0;
        // Computed before read_class runs, which gives this same number to the inline class and
        // then raises begun_.
        std::uint64_t next = 12 + begun_;
        if (ref.inline_flag) {
            if (ref.tag != next)
                return std::unexpected(fail(fmt::format("nonsequential schema definition tag {} at {}", ref.tag, ref.offset)));
            if (auto r = read_class(); !r) return std::unexpected(r.error());
        } else if (ref.tag >= next) {
            return std::unexpected(fail(fmt::format("forward/unknown schema reference {} at {}", ref.tag, ref.offset)));
        }
        return ref;
    }

    // Reads a run of references that must repeat the tags of `pattern`.
    std::expected<void, Error> read_run(const std::vector<Reference>& pattern, std::size_t count, std::vector<Reference>& out,
                                        const char* message) {
        // Only tags are compared. A matching repeat is always a back reference, since an inline
        // definition must bring a new tag and the pattern's tags are all below the next free one.
        for (std::size_t i = 0; i < count; ++i) {
            auto ref = read_reference();
            if (!ref) return std::unexpected(ref.error());
            if (ref->tag != pattern[i].tag) return std::unexpected(fail(fmt::format(fmt::runtime(message), ref->offset)));
            out.push_back(*ref);
        }
        return {};
    }

    std::expected<Field, Error> read_field(std::uint32_t depth) {
        if (depth > kElementDepthBudget || field_records_ >= kFieldRecordBudget)
            return std::unexpected(fail("schema field recursion/count budget exceeded"));
        ++field_records_;
        Field f;
        f.record_offset = pos_;
        auto len = read<std::uint32_t>();
        if (!len) return std::unexpected(len.error());
        auto name = read_name(*len);
        if (!name) return std::unexpected(name.error());
        f.name = std::move(*name);
        f.descriptor_offset = pos_;
        auto desc = read<std::uint32_t>();
        if (!desc) return std::unexpected(desc.error());
        f.descriptor = *desc;
        // 0x0002100E splits into kind 14, modifier 16 and flags 2; modifier 16 then makes a count
        // follow.
        f.kind = static_cast<std::uint8_t>(*desc & 0xFF);
        f.modifier = static_cast<std::uint8_t>((*desc >> 8) & 0xFF);
        f.flags = static_cast<std::uint16_t>(*desc >> 16);
        if (f.kind < 1 || f.kind > 14 || !modifier_accepted(f.modifier))
            return std::unexpected(fail(fmt::format("unsupported schema descriptor {:#010x} at {}", *desc, f.descriptor_offset)));
        if (f.modifier >= 16 && f.modifier <= 19) {
            auto count = read<std::int32_t>();
            if (!count) return std::unexpected(count.error());
            if (*count < 1 || *count > kArrayCountBudget)
                return std::unexpected(fail(fmt::format("schema array count budget at {}", pos_)));
            f.element_count = static_cast<std::uint32_t>(*count);
        }
        // The element is a complete field record of its own, name included. Its references stand
        // for the first item and each further item repeats them, so a count of 3 over an element
        // with one reference leaves three references with equal tags here.
        if (f.kind == 13) {
            auto element = read_field(depth + 1);
            if (!element) return std::unexpected(element.error());
            f.references = element->references;
            // A separate copy, because read_run appends to f.references while it reads the
            // pattern, and that can reallocate the vector.
            const auto pattern = element->references;
            std::size_t r = pattern.size();
            if (f.element_count && *f.element_count >= 2 && r > 0) {
                for (std::uint32_t run = 1; run < *f.element_count; ++run)
                    if (auto ok = read_run(pattern, r, f.references, "schema composite repeated reference mismatch at {}"); !ok)
                        return std::unexpected(ok.error());
            }
            // An uncounted field over a counted kind 14 element carries one extra run: one
            // reference in the element gives two in the field. This test must come before the
            // element is moved away below.
            if (r != 0 && element->kind == 14 && element->counted() && !f.counted())
                if (auto ok = read_run(pattern, r, f.references, "schema composite trailing reference mismatch at {}"); !ok)
                    return std::unexpected(ok.error());
            f.element = std::make_shared<const Field>(std::move(*element));
        } else if (f.kind == 14 && (f.modifier == 0 || f.modifier == 16 || f.modifier == 80)) {
            auto ref = read_reference();
            if (!ref) return std::unexpected(ref.error());
            f.references.push_back(*ref);
        }
        // Any class defined inline by the field's references lies inside this range, so a field
        // can span whole class records.
        f.end_offset = pos_;
        return f;
    }

    // Reads one definition. The class takes its tag and slot right after its name, before the
    // parent or fields can bring in nested classes, which then get the following tags.
    std::expected<void, Error> read_class() {
        if (begun_ >= kDefinitionBudget || open_ >= kNestingBudget)
            return std::unexpected(fail("schema definition recursion/registry budget exceeded"));
        ++open_;
        Class c;
        c.header_offset = pos_;
        auto header = read<std::uint16_t>();
        if (!header) return std::unexpected(header.error());
        if (*header != 0) return std::unexpected(fail(fmt::format("unsupported schema definition header at {}", c.header_offset)));
        auto len = read<std::uint16_t>();
        if (!len) return std::unexpected(len.error());
        auto name = read_name(*len);
        if (!name) return std::unexpected(name.error());
        c.name = std::move(*name);
        c.tag = static_cast<std::uint16_t>(12 + begun_);
        // Nested classes append to classes_ and may reallocate it, so the slot is remembered by
        // index and the class is built in a local until it is done.
        std::size_t index = static_cast<std::size_t>(begun_);
        ++begun_;
        classes_.emplace_back();
        complete_.push_back(false);
        auto parent = read_reference();
        if (!parent) return std::unexpected(parent.error());
        c.parent = *parent;
        auto word = read<std::uint32_t>();
        if (!word) return std::unexpected(word.error());
        c.header_word = *word;
        auto count = read<std::uint32_t>();
        if (!count) return std::unexpected(count.error());
        if (*count > kDeclaredFieldBudget) return std::unexpected(fail(fmt::format("schema declared field budget at {}", pos_)));
        for (std::uint32_t i = 0; i < *count; ++i) {
            // Depth starts at 0 again for a class nested inline in a field. It bounds kind 13
            // nesting only; open_ bounds the nesting of classes.
            auto f = read_field(0);
            if (!f) return std::unexpected(f.error());
            c.fields.push_back(std::move(*f));
        }
        auto trailer = read<std::uint32_t>();
        if (!trailer) return std::unexpected(trailer.error());
        if (*trailer > kTrailerBudget) return std::unexpected(fail("schema opaque trailer budget exceeded"));
        c.trailer_count = *trailer;
        c.trailer_offset = pos_;
        auto bytes = take(std::uint64_t{*trailer} * 16);
        if (!bytes) return std::unexpected(bytes.error());
        // Most classes have no trailer; the digest of no bytes is known.
        static const std::string kEmptyDigest = hex_digest({});
        c.trailer_digest = bytes->empty() ? kEmptyDigest : hex_digest(*bytes);
        c.end_offset = pos_;
        classes_[index] = std::move(c);
        complete_[index] = true;
        --open_;
        return {};
    }

    std::span<const std::byte> bytes_;
    std::uint64_t pos_ = 0;
    std::uint64_t begun_ = 0;
    std::uint32_t open_ = 0;
    std::uint64_t field_records_ = 0;
    std::uint64_t references_ = 0;
    std::vector<Class> classes_;
    std::vector<bool> complete_;
};

}  // namespace

// index_ is not copied: its default initializer gives the copy an unbuilt index of its own, as a
// once_flag cannot be copied.
Registry::Registry(const Registry& other)
    : digest(other.digest),
      classes(other.classes),
      bytes_read(other.bytes_read),
      references_read(other.references_read),
      terminator_offset(other.terminator_offset) {}
Registry& Registry::operator=(const Registry& other) {
    if (this != &other) {
        // Copying first means that an exception leaves this object as it was. The move then also
        // replaces an index built from the old classes.
        Registry copy(other);
        *this = std::move(copy);
    }
    return *this;
}
Registry::Registry(Registry&&) noexcept = default;
Registry& Registry::operator=(Registry&&) noexcept = default;
Registry::~Registry() = default;

const Class* Registry::named(std::string_view name) const {
    // Null only after a move took the index away.
    if (!index_) index_ = std::make_unique<Index>();
    std::call_once(index_->once, [this] {
        // Runs once per index. try_emplace keeps the first position of a repeated name, and
        // changes to classes after the first lookup do not reach the index.
        for (std::size_t i = 0; i < classes.size(); ++i) index_->by_name.try_emplace(classes[i].name, i);
    });
    auto it = index_->by_name.find(name);
    return it == index_->by_name.end() ? nullptr : &classes[it->second];
}

std::expected<Registry, Error> parse(std::span<const std::byte> bytes) { return Parser(bytes).run(); }

}  // namespace rvt::research::schema_registry
