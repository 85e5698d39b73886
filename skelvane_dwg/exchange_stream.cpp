// Reading the exchange text without its whole value tree: the text is
// checked once by the JSON reader without building anything, then only the
// document's frame is built as values, while every entity list is kept as
// the span of its text and parsed one record at a time when it is read. A
// value tree takes many times the bytes of its text, so holding only one
// record's tree at a time keeps the reader's memory near the text's size.

#include <exception>

#include "skelvane_dwg/exchange_reader.hpp"

namespace skelvane_dwg::exchange {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A JSON reader client that keeps nothing and notes the first error.
struct CheckOnly : nlohmann::json_sax<json> {
    std::string error;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        error = e.what();
        return false;
    }
};

// Steps over valid JSON text (checked before): white space, one value.
class Scanner {
public:
    explicit Scanner(std::string_view text, std::size_t pos = 0) : text_(text), pos_(pos) {}

    std::size_t pos() const { return pos_; }
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return at_end() ? '\0' : text_[pos_]; }
    void bump() { ++pos_; }
    void skip_space() {
        while (!at_end() && is_space(text_[pos_])) ++pos_;
    }
    // The text of the value that starts here (after white space).
    std::string_view value() {
        skip_space();
        const std::size_t start = pos_;
        const char c = peek();
        if (c == '"') {
            skip_string();
        } else if (c == '{' || c == '[') {
            std::size_t depth = 0;
            while (!at_end()) {
                const char d = text_[pos_];
                if (d == '"') {
                    skip_string();
                    continue;
                }
                ++pos_;
                if (d == '{' || d == '[') ++depth;
                else if ((d == '}' || d == ']') && --depth == 0) break;
            }
        } else {
            while (!at_end() && !is_space(text_[pos_]) && text_[pos_] != ',' && text_[pos_] != ']' && text_[pos_] != '}') ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }
    // After a member or an element: true when another follows (the comma
    // is consumed), false at the closing bracket (consumed too).
    bool next() {
        skip_space();
        const char c = peek();
        bump();
        return c == ',';
    }

private:
    void skip_string() {
        ++pos_;  // the opening quote
        while (!at_end()) {
            const char c = text_[pos_++];
            if (c == '\\') ++pos_;
            else if (c == '"') break;
        }
    }

    std::string_view text_;
    std::size_t pos_;
};

json parse_checked(std::string_view text) { return json::parse(text); }

// An entity list kept as text: a binary value (which JSON text never
// produces) holding the list's first and last byte offsets in the source.
json lazy_list(std::string_view source, std::string_view list) {
    const auto begin = static_cast<std::uint64_t>(list.data() - source.data());
    const std::uint64_t end = begin + list.size();
    std::vector<std::uint8_t> bytes;
    for (const std::uint64_t v : {begin, end})
        for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    return json::binary(std::move(bytes));
}

// An object's members, each built by `value` from its key and its text.
template <typename F>
json object_of(std::string_view text, F&& value) {
    json out = json::object();
    Scanner s(text);
    s.skip_space();
    s.bump();  // {
    s.skip_space();
    if (s.peek() == '}') return out;
    do {
        const std::string key = parse_checked(s.value()).get<std::string>();
        s.skip_space();
        s.bump();  // :
        const std::string_view member = s.value();
        out[key] = value(key, member);
    } while (s.next());
    return out;
}

bool is_array(std::string_view text) { return !text.empty() && text.front() == '['; }
bool is_object(std::string_view text) { return !text.empty() && text.front() == '{'; }

// A list of blocks or layouts: each element's "entities" is kept as text.
json holder_list(std::string_view source, std::string_view list) {
    json out = json::array();
    Scanner s(list);
    s.bump();  // [
    s.skip_space();
    if (s.peek() == ']') return out;
    do {
        const std::string_view element = s.value();
        if (!is_object(element)) {
            out.push_back(parse_checked(element));
            continue;
        }
        out.push_back(object_of(element, [&](const std::string& key, std::string_view member) {
            return key == "entities" && is_array(member) ? lazy_list(source, member) : parse_checked(member);
        }));
    } while (s.next());
    return out;
}

}  // namespace

Result<void> check_json(std::string_view text) {
    CheckOnly check;
    bool ok = false;
    try {
        ok = json::sax_parse(text, &check);
    } catch (const std::exception& e) {
        return fail("the JSON is not valid: {}", e.what());
    }
    if (!ok) return fail("the JSON is not valid: {}", check.error);
    return {};
}

Result<json> parse_frame(std::string_view text) {
    if (auto r = check_depth(text); !r) return std::unexpected(std::move(r.error()));
    if (auto r = check_json(text); !r) return std::unexpected(std::move(r.error()));
    try {
        Scanner s(text);
        s.skip_space();
        // Any root but an object is refused at once by the document reader,
        // so it need not be built.
        if (s.peek() != '{') return s.peek() == '[' ? json::array() : parse_checked(text);
        return object_of(text, [&](const std::string& key, std::string_view member) {
            if (key == "entities" && is_array(member)) return lazy_list(text, member);
            if ((key == "blocks" || key == "layouts") && is_array(member)) return holder_list(text, member);
            return parse_checked(member);
        });
    } catch (const std::exception& e) {
        return fail("the JSON is not valid: {}", e.what());
    }
}

std::optional<std::string_view> list_text(const json& value, std::string_view source) {
    if (!value.is_binary()) return std::nullopt;
    const auto& bytes = value.get_binary();
    if (bytes.size() != 16) return std::nullopt;
    std::uint64_t v[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 8; ++k) v[i] |= static_cast<std::uint64_t>(bytes[static_cast<std::size_t>(8 * i + k)]) << (8 * k);
    if (v[0] > v[1] || v[1] > source.size()) return std::nullopt;
    return source.substr(static_cast<std::size_t>(v[0]), static_cast<std::size_t>(v[1] - v[0]));
}

std::size_t count_elements(std::string_view list) {
    ElementCursor cursor(list);
    std::size_t n = 0;
    while (cursor.next()) ++n;
    return n;
}

ElementCursor::ElementCursor(std::string_view list) : list_(list) {
    Scanner s(list_);
    s.bump();  // [
    s.skip_space();
    done_ = s.peek() == ']';
    pos_ = s.pos();
}

std::optional<std::string_view> ElementCursor::next() {
    if (done_) return std::nullopt;
    Scanner s(list_, pos_);
    const std::string_view element = s.value();
    done_ = !s.next();
    pos_ = s.pos();
    return element;
}

Result<void> for_each_element_text(std::string_view list, const std::function<Result<void>(std::string_view)>& visit) {
    ElementCursor cursor(list);
    while (const auto element = cursor.next())
        if (auto r = visit(*element); !r) return r;
    return {};
}

Result<json> parse_element(std::string_view text) {
    try {
        return parse_checked(text);
    } catch (const std::exception& e) {
        return fail("the JSON is not valid: {}", e.what());
    }
}

Result<void> for_each_element(std::string_view list, const std::function<Result<void>(json)>& visit) {
    return for_each_element_text(list, [&](std::string_view text) -> Result<void> {
        auto element = parse_element(text);
        if (!element) return std::unexpected(std::move(element.error()));
        return visit(std::move(*element));
    });
}

}  // namespace skelvane_dwg::exchange
