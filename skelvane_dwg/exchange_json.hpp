#pragma once
// The JSON text of an exchange file: one check of the whole text, then
// values read from it one stretch at a time.
//
// `check_json` goes over the text once and keeps nothing but the places of
// the entity lists: the grammar, UTF-8 in strings, nesting depth and numbers
// a double can hold. A key may come twice in one object; the last one is
// the member (Value::find). A `Tree` then reads
// one value of text that passed the check into nodes it reuses from value
// to value. Strings stay views of the text until they are asked for (an
// escaped one is decoded then), so the length of a text can be checked
// before it is copied anywhere. The root's entity lists, and those of its
// blocks and layouts, stay text, to be read one record at a time later;
// the check only finds where their records start, and each record is
// checked by the same rules while a tree reads it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skelvane_dwg::exchange {

// An entity list found by the check: its text, brackets included, and the
// offsets in it at which its elements start. A list of 4 GiB or more is
// not kept. Its elements are checked as they are read (Tree::read_element).
struct KeptList {
    std::string_view text;
    std::vector<std::uint32_t> starts;
    const char* document = nullptr;  // the start of the whole text, for the places in messages
    std::uint32_t depth = 0;         // the nesting depth of the elements
    // The elements read so far (by any thread: the records of model space
    // that may be dimensions are read on several).
    mutable std::atomic<std::size_t> read = 0;
};
// In the order of the text.
using KeptLists = std::deque<KeptList>;

// Checks JSON text: one value, then only white space; an optional UTF-8
// byte order mark first. The error is "the JSON is not valid: {what} at
// line {}, column {}". With `lists`, the entity lists of the root (its
// "entities", and the "entities" of each element of "blocks" and
// "layouts") are noted there, and their elements are only looked over for
// their bounds: each is checked when a tree reads it, so the text of a
// record is gone through once after this check. `give_back`, when set, is
// handed the text behind the check, a stretch of a mebibyte or more at a
// time.
std::expected<void, std::string> check_json(std::string_view text, KeptLists* lists = nullptr,
                                            const std::function<void(std::string_view)>& give_back = {});

class Tree;
// Where a value stands with respect to the kept lists (see check_json).
enum class ListPlace : std::uint8_t;
struct TreeNodes;

// One value of a Tree; valid until the tree reads its next value.
class Value {
public:
    enum class Kind : std::uint8_t { Null, False, True, Unsigned, Signed, Float, String, Array, Object, List };

    Kind kind() const noexcept { return kind_; }
    bool is_null() const noexcept { return kind_ == Kind::Null; }
    bool is_boolean() const noexcept { return kind_ == Kind::False || kind_ == Kind::True; }
    bool is_string() const noexcept { return kind_ == Kind::String; }
    bool is_array() const noexcept { return kind_ == Kind::Array; }
    bool is_object() const noexcept { return kind_ == Kind::Object; }
    // An entity list kept as text (see Tree::read_frame).
    bool is_list() const noexcept { return kind_ == Kind::List; }
    bool is_number() const noexcept { return kind_ == Kind::Unsigned || kind_ == Kind::Signed || kind_ == Kind::Float; }
    // A non-negative integer literal that fits 64 bits.
    bool is_unsigned() const noexcept { return kind_ == Kind::Unsigned; }
    // A negative integer literal that fits 64 bits.
    bool is_signed() const noexcept { return kind_ == Kind::Signed; }

    bool boolean() const noexcept { return kind_ == Kind::True; }
    std::uint64_t unsigned_value() const noexcept { return u_; }
    std::int64_t signed_value() const noexcept { return i_; }
    // Any number as a double.
    double as_double() const noexcept;

    // The decoded text of a string.
    std::string_view text() const;
    // The code points of a string, counted up to limit + 1 at most: a long
    // text is measured without being decoded or copied.
    std::size_t chars_up_to(std::size_t limit) const noexcept;
    // The bytes of a string's decoded text, counted up to limit + 1 at most.
    std::size_t bytes_up_to(std::size_t limit) const noexcept;
    // A kept entity list.
    const KeptList& list() const noexcept { return *list_; }

    // Elements of an array; members of an object are found by key. An
    // array of more than kMaxElements elements keeps only its size: no list
    // of a record may be that long, so every reader refuses it by its size.
    static constexpr std::size_t kMaxElements = 3'000'000;
    std::size_t size() const noexcept { return kind_ == Kind::Array || kind_ == Kind::Object ? static_cast<std::size_t>(count_) : 0; }
    bool empty() const noexcept { return size() == 0; }
    const Value& operator[](std::size_t i) const noexcept;
    const Value* begin() const noexcept;
    const Value* end() const noexcept;
    // The member of an object (the last of a key given twice), or null when
    // absent (null values included).
    const Value* find(std::string_view key) const noexcept;
    // One of 32 bits for a key, by its size and first byte: an object notes
    // those of its keys, so that most keys it lacks are known at once.
    static std::uint32_t key_bit(std::string_view key) noexcept {
        return std::uint32_t{1} << ((key.size() * 5 + (key.empty() ? 0 : static_cast<unsigned char>(key[0]))) & 31);
    }
    // Whether a string equals `s` once decoded.
    bool equals(std::string_view s) const;

private:
    friend class Tree;
    friend struct TreeNodes;
    bool equals_escaped(std::string_view s) const;
    bool same_key(std::string_view key) const noexcept {
        return escaped_ ? equals_escaped(key) : count_ == key.size() && std::memcmp(ptr_, key.data(), key.size()) == 0;
    }

    const Tree* tree_ = nullptr;
    union {
        std::uint64_t u_ = 0;  // arrays and objects: the index of the first child node
        std::int64_t i_;
        double d_;
        const char* ptr_;  // strings: their raw text
        const KeptList* list_;
    };
    // Strings: bytes of raw text; arrays and objects: elements or members
    // (an object's members are key and value nodes in turn).
    std::uint64_t count_ = 0;
    Kind kind_ = Kind::Null;
    bool escaped_ = false;  // strings: the raw text holds escapes; arrays: the elements were not kept
    std::uint32_t keys_ = ~std::uint32_t{0};  // objects: the key bits of their keys (all when not noted)
};

class Tree {
public:
    Tree();
    ~Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // Reads the value that starts at or after `pos` (white space skipped)
    // in text that passed check_json; returns the position after it. The
    // text must outlive the values.
    std::size_t read(std::string_view text, std::size_t pos = 0);
    // Reads a whole checked text whose entity lists the check noted in
    // `lists`: they stay text (values of kind List), which must outlive
    // the values.
    void read_frame(std::string_view text, const KeptLists& lists);
    // Reads element `index` of a kept list and checks it as check_json
    // would: its value, then only white space before the ',' or ']' after
    // it. The error is the check's.
    std::expected<void, std::string> read_element(const KeptList& list, std::size_t index);
    const Value& root() const noexcept { return nodes_.back(); }

private:
    friend class Value;
    friend struct TreeNodes;
    // Reads the value at or after pos into the nodes, the root last.
    void start(std::string_view text, std::size_t pos);
    Value read_container(ListPlace place);
    void read_scalar(Value& v);
    void read_string(Value& v);
    void read_number(Value& v);
    static const char* parse_number(Value& v, const char* first, const char* end);
    Value keep_list();
    void skip_space() noexcept {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\t' || *p_ == '\r')) ++p_;
    }
    std::string_view decoded(const Value& v) const;

    const char* begin_ = nullptr;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    const KeptLists* lists_ = nullptr;
    std::size_t next_list_ = 0;
    std::vector<Value> nodes_;
    std::vector<Value> pending_;
    mutable std::deque<std::string> decoded_;
};

inline bool Value::equals(std::string_view s) const { return kind_ == Kind::String && same_key(s); }

// A key given twice in one object: the last one counts, so the search
// starts from the end.
inline const Value* Value::find(std::string_view key) const noexcept {
    if (kind_ != Kind::Object || (keys_ & key_bit(key)) == 0) return nullptr;
    const Value* member = tree_->nodes_.data() + u_ + 2 * count_;
    for (std::uint64_t i = 0; i < count_; ++i) {
        member -= 2;
        if (member->same_key(key)) return member + 1;
    }
    return nullptr;
}

// The position after the value that starts at or after `pos` in checked
// text, without reading it.
std::size_t skip_value(std::string_view text, std::size_t pos);

// The elements of a kept list, one at a time.
class ElementCursor {
public:
    explicit ElementCursor(const KeptList& list) : list_(&list) {}

    std::size_t size() const noexcept { return list_->starts.size(); }
    // The index of the next element.
    std::size_t index() const noexcept { return next_; }
    void seek(std::size_t index) noexcept { next_ = index; }
    // The next element's text, the separator after it included, or nothing
    // after the last.
    std::optional<std::string_view> next() noexcept;
    // Reads the element last returned into `tree` (see Tree::read_element).
    std::expected<void, std::string> read(Tree& tree) const;
    // Reads the next element into `tree` instead; false after the last.
    std::expected<bool, std::string> read_next(Tree& tree);
    // The text of the element last returned or read.
    std::string_view element() const noexcept { return element_; }

private:
    const KeptList* list_;
    std::string_view element_;
    std::size_t next_ = 0;
};

// Decodes the escapes of a string's raw text (without its quotes).
void append_unescaped(std::string& out, std::string_view raw);

}  // namespace skelvane_dwg::exchange
