#pragma once
// What the pairs right after a SECTION marker tell of the section: its
// name, or that it holds nothing, or that its name is missing. The section
// loop and the file's frame decide it here, the same way, so that the
// frame's decisions stand where the loop looks for them.

#include <cstdint>
#include <string_view>

#include "plotwerk/io/dxf/reader/record_words.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

// How many pairs that tell nothing a section whose name is missing may
// hold before its first record: past them, nothing tells.
inline constexpr int kMaxUntoldPairs = 64;

// Whether a record of this type holds 9 groups of its own (an XRECORD's
// values, a line type's dash texts): a 9 pair inside it is one of its
// groups, whatever it names.
inline bool holds_nine_groups(std::string_view type) noexcept { return type == "XRECORD" || type == "LTYPE"; }

// Whether the pair names a header variable: a 9 group of a $ name. In a
// section whose name is missing it tells HEADER wherever it stands, and
// ends the record before it (but one that holds 9 groups), as the header
// reader takes it.
inline bool names_header_variable(const DxfCodePair& pair) noexcept {
    return pair.code == 9 && trim_white_space(pair.value).starts_with('$');
}

struct SectionHead {
    enum class Is : std::uint8_t {
        Named,        // a 2 group names it: the pair holds the name, in the case the read knows
        NextSection,  // a SECTION or the EOF marker stands first (the pair): it holds nothing
        Empty,        // its ENDSEC stands first: it holds nothing
        Nameless,     // a record stands first (the pair, code 0 or 9): its name is missing
        Untold,       // only pairs that tell nothing, past the few allowed or to the end of the stream
    };
    Is is = Is::Untold;
    // A 2 group that holds nothing or only blanks stood where the name
    // belongs: a name as missing as none.
    bool name_empty = false;
    // Pairs that tell nothing (of other codes than 0, 2 and 9) stood before
    // what ends the head: a section that ends right after them held them.
    bool passed_pairs = false;
};

// Decides a section's head. The pair holds the first pair after the
// SECTION marker; read_next(pair) reads the next one into it, a
// DxfResult<bool> that is false at the end of the stream. Pairs of other
// codes before the first record (a name under another group code) tell
// nothing; the section's reader would drop them. Where the head is not
// Named or Empty, the pair is the first of what follows (the caller hands
// it back to the stream).
template <typename ReadNext>
DxfResult<SectionHead> read_section_head(DxfCodePair& pair, ReadNext&& read_next) {
    using Is = SectionHead::Is;
    SectionHead head;
    for (int untold = 0;; ++untold) {
        if (pair.code == 2) {
            trim_structural_word(pair.value);
            if (!pair.value.empty()) {
                fold_section_name(pair.value);
                head.is = Is::Named;
                return head;
            }
            head.name_empty = true;
        } else if (pair.code == 0 || pair.code == 9) {
            head.is = begins_next_section(pair)  ? Is::NextSection
                      : is_code0(pair, "ENDSEC") ? Is::Empty
                                                 : Is::Nameless;
            return head;
        } else {
            head.passed_pairs = true;
        }
        if (untold >= kMaxUntoldPairs) return head;
        auto more = read_next(pair);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return head;
    }
}

}  // namespace plotwerk::io::dxf::reader
