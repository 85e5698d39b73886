// The header variables a DWG file is written with: the handles of the
// tables, dictionaries and current records repaired against what the
// drawing holds and what the objects section wrote, the handle seed above
// every written handle, and the extents.

#include "plotwerk/io/dwg/dwg_writer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_stream_writers/date_parts.hpp"

#include "plotwerk/current_records.hpp"
#include "plotwerk/passes/dim_header.hpp"
#include "plotwerk/passes/header_names.hpp"
#include "support/number.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::dwg_writer {

namespace {

namespace cr = current_records;

// The nine table control objects: the tables' own handles.
void point_at_controls(const CadDocument& doc, HeaderVariables& h) {
    h.block_records_control = doc.block_records.handle();
    h.layers_control = doc.layers.handle();
    h.text_styles_control = doc.text_styles.handle();
    h.line_types_control = doc.line_types.handle();
    h.views_control = doc.views.handle();
    h.ucss_control = doc.ucss.handle();
    h.vports_control = doc.vports.handle();
    h.app_ids_control = doc.app_ids.handle();
    h.dim_styles_control = doc.dim_styles.handle();
}

// The root dictionary (the header's while it is an object of the drawing,
// else the ownerless dictionary with the most entries, the higher handle
// among equals) and the named dictionaries it holds.
void point_at_root_dictionaries(const CadDocument& doc, HeaderVariables& h) {
    if (h.named_objects_dictionary.is_null() || !doc.objects.contains(h.named_objects_dictionary)) {
        Handle best{};
        std::size_t most = 0;
        for (const auto& [handle, o] : doc.objects) {
            const Dictionary* d = o.get_if<Dictionary>();
            if (!d || !d->owner_handle.is_null()) continue;
            if (best.is_null() || d->entries.size() > most || (d->entries.size() == most && handle > best)) {
                best = handle;
                most = d->entries.size();
            }
        }
        h.named_objects_dictionary = best;
    }
    const ObjectType* root_object = doc.objects.find(h.named_objects_dictionary);
    const Dictionary* root = root_object ? root_object->get_if<Dictionary>() : nullptr;
    auto entry = [&](std::string_view name) {
        return root ? root->get(name).value_or(Handle{}) : Handle{};
    };
    h.acad_group_dictionary = entry("ACAD_GROUP");
    h.acad_mlinestyle_dictionary = entry("ACAD_MLINESTYLE");
    h.acad_layout_dictionary = entry("ACAD_LAYOUT");
    h.acad_plotsettings_dictionary = entry("ACAD_PLOTSETTINGS");
    h.acad_plotstylename_dictionary = entry("ACAD_PLOTSTYLENAME");
    h.acad_material_dictionary = entry("ACAD_MATERIAL");
    h.acad_color_dictionary = entry("ACAD_COLOR");
    h.acad_visualstyle_dictionary = entry("ACAD_VISUALSTYLE");
}

// The standard records by their names; the current records by the names
// the header gives (a name that names a record wins over the handle kept
// beside it), else, where the handle names no record, by the rule of their
// row; the arrowheads by their name or block.
void point_at_current_records(const CadDocument& doc, HeaderVariables& h) {
    for (const CurrentRecord& r : cr::all())
        if (r.naming == Naming::Fixed)
            h.*r.handle = r.missing == Missing::PaperSpace
                              ? find_paper_space_block(doc.block_records, h.*r.handle)
                              : cr::record_named(doc, h, r.kind, r.fixed).value_or(h.*r.handle);
    passes::point_header_at_named_records(doc, h);
    for (const CurrentRecord& r : cr::all()) {
        Handle& handle = h.*r.handle;
        if (r.naming == Naming::Arrow) {
            passes::resolve_arrow_slot(doc.block_records, h.*r.name, handle);
            continue;
        }
        if (r.naming == Naming::Fixed || cr::names_record(doc, r.kind, handle)) continue;
        const std::optional<Handle> initial = cr::record_named(doc, h, r.kind, r.initial);
        switch (r.missing) {
        case Missing::None: handle = Handle{}; break;
        case Missing::InitialOrNone: handle = initial.value_or(Handle{}); break;
        case Missing::Initial:
            if (initial) {
                handle = *initial;
                break;
            }
            for (const CurrentRecord& s : cr::all())
                if (s.naming == Naming::Fixed && s.kind == r.kind && s.fixed == r.initial) handle = h.*s.handle;
            break;
        case Missing::Kept:
        case Missing::PaperSpace: break;
        }
    }
}

// The header's names (and the material's handle) that name no record of
// the drawing, each with the record the file names in its place:
// `$UCSNAME "MYUCS" as none`, `$CLAYER "WALLS" as "0"`.
std::vector<std::string> unnamed_records(const CadDocument& doc, const HeaderVariables& given,
                                         const HeaderVariables& written) {
    std::vector<std::string> out;
    for (const CurrentRecord& r : cr::all()) {
        std::string named;
        if (r.naming == Naming::Name) {
            // The name of a new drawing's record (a header read from a file
            // that named none, as many writers leave the styles out) is
            // what a read of the file names again.
            const std::string& name = given.*r.name;
            if (name.empty() || support::text::equals_ignore_ascii_case(name, r.initial) ||
                cr::record_named(doc, given, r.kind, name))
                continue;
            named = support::text::quoted(name);
        } else if (r.naming == Naming::Arrow) {
            // An arrow's name goes with its block, with or without its "_".
            const std::string& name = written.*r.name;
            if (name.empty() || name == "." || !(written.*r.handle).is_null()) continue;
            named = support::text::quoted(name);
        } else if (r.naming == Naming::None) {
            const Handle h = given.*r.handle;
            if (h.is_null() || cr::names_record(doc, r.kind, h)) continue;
            named = fmt::format("{:X}", h.value);
        } else {
            continue;
        }
        const std::optional<std::string> instead = cr::name_of(doc, written, r.kind, written.*r.handle);
        out.push_back(fmt::format("{} {} as {}", r.variable, named,
                                  instead ? support::text::quoted(*instead) : std::string("none")));
    }
    return out;
}

// The current records kept among the objects (the multiline style, the
// material) and the visual styles name only records the objects section
// wrote; one pass over its handles, millions for a large drawing, which
// also gives the largest.
std::uint64_t keep_written_only(HeaderVariables& h, const ObjectsSectionOutput& objects) {
    constexpr auto kAmongObjects = [](const CurrentRecord& r) { return cr::kept_among_objects(r.kind); };
    constexpr std::size_t kSlots = 3 + static_cast<std::size_t>(std::ranges::count_if(cr::all(), kAmongObjects));
    std::array<Handle*, kSlots> written_only{&h.interference_object_visual_style,
                                             &h.interference_viewport_visual_style, &h.drag_visual_style};
    std::size_t next = 3;
    for (const CurrentRecord& r : cr::all())
        if (kAmongObjects(r)) written_only[next++] = &(h.*r.handle);
    std::array<bool, kSlots> written{};
    std::uint64_t largest = 0;
    for (const auto& [handle, offset] : objects.handle_offsets) {
        largest = std::max(largest, handle);
        if (handle == 0) continue;
        for (std::size_t i = 0; i < kSlots; ++i)
            if (handle == written_only[i]->value) written[i] = true;
    }
    for (std::size_t i = 0; i < kSlots; ++i)
        if (!written[i]) *written_only[i] = Handle{};
    return largest;
}

// The seed above every written handle; the extents the objects section
// computed where the header's are not valid.
void seed_and_extents(HeaderVariables& h, const ObjectsSectionOutput& objects, std::uint64_t largest) {
    // A record the file gave the largest handle leaves the seed there: a
    // seed of 0 would name no handle at all.
    if (h.handle_seed.value <= largest) h.handle_seed = Handle(largest).next_saturating();
    if (!extents_valid(h.extmin, h.extmax) && objects.model_space_extents) {
        h.extmin = objects.model_space_extents->min;
        h.extmax = objects.model_space_extents->max;
    }
}

// A date as the file holds it: the days and milliseconds it splits into,
// read back.
double date_as_written(double date) {
    const DateParts parts = date_parts(date);
    return parts.days + parts.milliseconds / 86400000.0;
}

}  // namespace

void fit_header_values(HeaderVariables& h, std::vector<FittedHeaderValue>* fitted) {
    auto say = [&](std::string_view name, std::string given, std::string written) {
        if (fitted) fitted->push_back({std::string(name), std::move(given), std::move(written)});
    };
    if (h.measurement < 0 || h.measurement > 1) {
        const std::int16_t nearest = h.measurement < 0 ? 0 : 1;
        say("$MEASUREMENT", std::to_string(h.measurement), std::to_string(nearest));
        h.measurement = nearest;
    }
    // The file holds one creation and one update date: the universal one
    // when it is set, else the local one.
    using H = HeaderVariables;
    struct Date {
        std::string_view name;
        double H::* value;
    };
    const Date create = h.tducreate != 0.0 ? Date{"$TDUCREATE", &H::tducreate} : Date{"$TDCREATE", &H::tdcreate};
    const Date update = h.tduupdate != 0.0 ? Date{"$TDUUPDATE", &H::tduupdate} : Date{"$TDUPDATE", &H::tdupdate};
    constexpr double kLeast = std::numeric_limits<std::int32_t>::min();
    constexpr double kMost = std::numeric_limits<std::int32_t>::max();
    for (const Date& d : {create, update, Date{"$TDINDWG", &H::tdindwg}, Date{"$TDUSRTIMER", &H::tdusrtimer}}) {
        double& value = h.*d.value;
        if (std::isfinite(value) && std::trunc(value) >= kLeast && std::trunc(value) <= kMost) continue;
        const double nearest = std::isnan(value) ? 0.0 : std::clamp(value, kLeast, kMost);
        say(d.name, support::number::format_shortest(value),
            support::number::format_shortest(date_as_written(nearest)));
        value = nearest;
    }
}

HeaderVariables prepare_header(const CadDocument& doc, const ObjectsSectionOutput& objects,
                               std::vector<FittedHeaderValue>* fitted, std::vector<std::string>* unnamed) {
    HeaderVariables h = doc.header;
    fit_header_values(h, fitted);
    point_at_controls(doc, h);
    point_at_root_dictionaries(doc, h);
    const HeaderVariables given = h;
    point_at_current_records(doc, h);
    const std::uint64_t largest = keep_written_only(h, objects);
    if (unnamed) *unnamed = unnamed_records(doc, given, h);
    seed_and_extents(h, objects, largest);
    return h;
}

}  // namespace plotwerk::io::dwg::dwg_writer
