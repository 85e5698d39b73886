#pragma once
// The names a write must change so that two records of one table never
// share one: a name cut to what its field holds that is then another
// record's, and an application's name that is another's once the
// characters the format's names cannot hold are taken out of it. The DWG
// and DXF writers share the rule; each gives its own field and cleaning.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/handle_map.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk {

// A record written under a name of its own: the name it would have had is
// that of the record `same_as` (`taken`), so it is written as `written`,
// that name (or its start) with the first counter after it that no record
// of the table holds.
struct NameApart {
    enum class Why : std::uint8_t { Cut, Cleaned };
    Why why = Why::Cut;
    std::string written;
    std::string counter;  // the end of `written` put after the name's start
    Handle same_as;
    std::string taken;
    // A cut name: its characters, and those of its start kept before the
    // counter.
    std::size_t characters = 0;
    std::size_t kept = 0;
    // An application whose name differs from that of `same_as` only by
    // white space at its ends: the same application, whose extended data
    // goes under `same_as`.
    bool data_moved = false;
};
using NamesApart = HandleHashMap<NameApart>;

// One table's records, in the order they are written: each one's handle and
// name as the drawing holds it.
struct NamedRecord {
    Handle handle;
    std::string_view name;
};

// The name a record would be written under, and why it is not its own
// (Cut when it is its own but cut to its field).
struct WrittenName {
    std::string name;
    NameApart::Why why = NameApart::Why::Cut;
};

// A name's field: it holds `limit` units, and `prefix` gives the bytes of
// the longest start of a name within a number of units.
struct NameField {
    std::function<std::size_t(std::string_view name, std::size_t units)> prefix;
    std::size_t limit = 0;
};

// The records of one table whose written name, `written_form` of their
// name (the name cut to its field, or an application's cleaned and cut),
// would be another's: a name the form leaves as it is keeps it, then the
// others in order keep theirs while no record holds it (letter case
// ignored), and each later one goes into `out` under a name of its own.
void find_table_names_apart(std::span<const NamedRecord> records,
                            const std::function<WrittenName(std::string_view)>& written_form, const NameField& field,
                            NamesApart& out);

}  // namespace plotwerk
