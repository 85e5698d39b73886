/*
 * Turns the bytes of a PartAtom XML stream into a PartAtom value. from_bytes checks the UTF-8,
 * parses with pugixml and hands the tree to a Walker, which replays it as start, text and end
 * events. A start picks the target field, text gathers in one shared buffer, and an end trims that
 * buffer and stores it where the target says. Categories and taxonomies stay pending until their
 * own end appends them. Bad UTF-8 or XML that does not parse gives an error; an absent element
 * leaves its field unset.
 */
#include "rvt/part_atom.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>

#include "support/text.hpp"

namespace rvt {

namespace {

enum class Target { None, Id, Term, Label, Updated, Title, EntryTitle };

std::string_view local_start(std::string_view name) {
    const auto c = name.find(':');
    return c == std::string_view::npos ? name : name.substr(c + 1);
}

// Resolves the predefined and numeric references of raw XML text. Unknown
// names and numbers that do not parse give nothing; ok turns false for them.
std::string resolve_refs(std::string_view s, bool& ok) {
    ok = true;
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != '&') {
            out.push_back(s[i++]);
            continue;
        }
        // Without a closing semicolon the rest is copied as it stands and ok stays true: "a & b"
        // comes back unchanged.
        const auto semi = s.find(';', i + 1);
        if (semi == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        const std::string_view name = s.substr(i + 1, semi - i - 1);
        i = semi + 1;
        if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "amp") out += '&';
        else if (name == "apos") out += '\'';
        else if (name == "quot") out += '"';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t cp = 0;
            auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            // The whole of digits must parse: "#x41" gives A, while "#12z", a bare "#x", a
            // surrogate or a value past 10FFFF adds nothing and clears ok.
            if (!digits.empty() && ec == std::errc() && p == digits.data() + digits.size() && cp <= 0x10FFFF &&
                !(cp >= 0xD800 && cp <= 0xDFFF))
                support::text::append_utf8(out, static_cast<char32_t>(cp));
            else
                ok = false;
        } else {
            ok = false;
        }
    }
    return out;
}

// "23.40.20" passes; "2340" has no dot and fails, as does "23.A".
bool is_omniclass(std::string_view t) {
    return t.find('.') != std::string_view::npos &&
           std::all_of(t.begin(), t.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

struct Walker {
    PartAtom& atom;
    std::string buffer;
    Target target = Target::None;
    std::optional<PartAtomTaxonomy> taxonomy;
    std::optional<std::string> pending_term;
    std::optional<std::string> pending_scheme;

    void start(const pugi::xml_node& n) {
        const std::string_view name = n.name();
        const std::string_view local = local_start(name);
        // A name not listed here leaves the target as it was: with a b element inside title, the
        // text of b is stored as the title when b ends.
        if (local == "id") target = Target::Id;
        else if (local == "term") target = Target::Term;
        else if (local == "label") target = Target::Label;
        else if (local == "updated") target = Target::Updated;
        else if (local == "title")
            target = (name.find(':') == std::string_view::npos && !atom.entry_title) ? Target::EntryTitle : Target::Title;
        else if (local == "taxonomy") taxonomy = PartAtomTaxonomy{};
        else if (local == "category") {
            pending_scheme.reset();
            for (auto a = n.first_attribute(); a; a = a.next_attribute()) {
                if (std::string_view(a.name()) != "scheme") continue;
                bool ok = true;
                std::string v = resolve_refs(a.value(), ok);
                // A scheme with an unresolved reference is dropped whole, while in element text
                // only the reference is lost.
                if (ok) pending_scheme = std::move(v);
                break;
            }
            pending_term.reset();
        }
    }

    void end(const pugi::xml_node& n) {
        std::string taken = std::move(buffer);
        // A moved-from string has no specified content, so it is cleared before more text is
        // appended.
        buffer.clear();
        const std::string_view trimmed = support::text::trim(taken);
        if (!trimmed.empty()) {
            std::string v(trimmed);
            switch (target) {
                case Target::Title: atom.title = v; break;
                // The first unprefixed title with text sets both fields; a later or prefixed one
                // sets only title, so titles A then B leave entry_title A and title B.
                case Target::EntryTitle:
                    atom.entry_title = v;
                    atom.title = v;
                    break;
                case Target::Id: atom.id = v; break;
                case Target::Updated: atom.updated = v; break;
                case Target::Term:
                    // A term inside an open taxonomy belongs to it; any other waits for a
                    // category's end.
                    if (taxonomy) taxonomy->term = v;
                    else pending_term = v;
                    break;
                case Target::Label:
                    if (taxonomy) taxonomy->label = v;
                    break;
                case Target::None: break;
            }
        }
        const std::string_view name = n.name();
        const auto c = name.rfind(':');
        const std::string_view local = c == std::string_view::npos ? name : name.substr(c + 1);
        if (local == "taxonomy") {
            if (taxonomy) atom.taxonomies.push_back(std::move(*taxonomy));
            taxonomy.reset();
        } else if (local == "category") {
            if (pending_term) {
                // The first dotted number wins, and the test must precede the move that empties
                // pending_term.
                if (!atom.omniclass && is_omniclass(*pending_term)) atom.omniclass = *pending_term;
                atom.categories.push_back({std::move(*pending_term), std::move(pending_scheme)});
            }
            pending_term.reset();
            pending_scheme.reset();
        }
        target = Target::None;
    }

    // Document order, iteratively: an element's start, its children, its end.
    // An element without children stands for an empty-element tag, which
    // changes nothing.
    void run(const pugi::xml_node& root) {
        struct Frame {
            pugi::xml_node node;
            pugi::xml_node next;
        };
        std::vector<Frame> stack;
        stack.push_back({root, root.first_child()});
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (!f.next) {
                // The document node at the bottom of the stack is no element and gets no end.
                if (f.node.type() == pugi::node_element) end(f.node);
                stack.pop_back();
                continue;
            }
            pugi::xml_node child = f.next;
            // Stepping to the sibling comes before the push below, which may reallocate the stack
            // and leave f dangling.
            f.next = child.next_sibling();
            if (child.type() == pugi::node_pcdata) {
                bool ok = true;
                buffer += resolve_refs(child.value(), ok);
            } else if (child.type() == pugi::node_element && child.first_child()) {
                start(child);
                stack.push_back({child, child.first_child()});
            }
        }
    }
};

}  // namespace

std::expected<PartAtom, rvt::error::Error> PartAtom::from_bytes(std::span<const std::byte> bytes) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto bad = support::text::utf8_strict(bytes); !bad)
        return std::unexpected(rvt::error::Error::part_atom("invalid UTF-8: " + bad.error().message));
    PartAtom atom;
    // The text kept is the whole input, a byte order mark included.
    atom.text = std::string(raw);
    std::string_view body = raw;
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    pugi::xml_document doc;
    // Raw text (references resolved here, predefined and numeric only), no
    // DTD, no comments or CDATA, whitespace-only text kept.
    const unsigned flags = pugi::parse_minimal | pugi::parse_ws_pcdata;
    // load_buffer parses its own copy; an error's offset counts from after a removed byte order
    // mark.
    const auto res = doc.load_buffer(body.data(), body.size(), flags, pugi::encoding_utf8);
    if (!res)
        return std::unexpected(rvt::error::Error::part_atom(std::string(res.description()) + " at offset " +
                                                            std::to_string(res.offset)));
    Walker w{atom, {}, Target::None, {}, {}, {}};
    w.run(doc);
    return atom;
}

}  // namespace rvt
