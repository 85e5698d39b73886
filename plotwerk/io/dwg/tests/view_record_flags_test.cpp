// The flags of the viewport, view and dimension style records between DWG
// and DXF, as the authoring application writes them: the fourth view-mode
// bit of a DWG record says the front clipping plane is at the eye, the
// opposite of DXF 71 bit 16; the first flag bit of a record before AC1021
// is set on every record and never reaches DXF 70.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/io/dwg/table_walk.hpp"
#include "plotwerk/io/dwg/tests/corpus_sections.hpp"
#include "plotwerk/io/dwg/tests/document_builder_fixture.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace tables = object_reader::tables;
using dxf::writer::testing::Pair;

// DXF 70 and 71 of every record of a table type, by record name.
struct Flags {
    std::string f70, f71;
    friend bool operator==(const Flags&, const Flags&) = default;
};
using FlagsByName = std::map<std::string, Flags>;

FlagsByName flags_of(const std::vector<Pair>& pairs, std::string_view type) {
    FlagsByName out;
    bool in_tables = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i] == Pair{2, "TABLES"}) in_tables = true;
        if (pairs[i].first == 0 && pairs[i].second == "ENDSEC") in_tables = false;
        if (!in_tables || pairs[i] != Pair{0, std::string(type)}) continue;
        std::string name;
        Flags f;
        for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != 0; ++j) {
            const std::string v(support::text::trim(pairs[j].second));
            if (pairs[j].first == 2) name = v;
            if (pairs[j].first == 70 && f.f70.empty()) f.f70 = v;
            if (pairs[j].first == 71 && f.f71.empty()) f.f71 = v;
        }
        out[name] = f;
    }
    return out;
}

std::vector<Pair> dxf_pairs(const CadDocument& doc, DxfVersion v) {
    auto text = dxf::writer::DxfWriter{doc, static_cast<std::uint8_t>(v), false}.write_to_vec();
    EXPECT_TRUE(text) << text.error().to_string();
    return text ? dxf::writer::testing::read_pairs(*text) : std::vector<Pair>{};
}

// The record flags of one case: the first flag bit, xref-resolved,
// xref-dependent; then the four view-mode bits and UCS follow.
struct RecordBits {
    bool first = true, resolved = false, dependent = false;
    std::array<bool, 4> view_mode{};
    bool ucs_follow = false;
};

// A record body of an AC1018 file: name, flags, then the walk of `d`.
template <typename D>
auto record_body(std::string name, const RecordBits& r, D d) {
    return [=](testing::W& w) mutable {
        testing::text_writer(w).write_variable_text(name);
        table_walk::Writing io{w, DwgVersion::AC18, DxfVersion::AC1018};
        bool first = r.first, resolved = r.resolved, dependent = r.dependent;
        table_walk::xref_flags(io, first, resolved, dependent);
        table_walk::walk(io, d);
    };
}

// DWG -> DXF: each record bit alone, and the flags of VPORT, VIEW and
// DIMSTYLE records.
TEST(ViewRecordFlags, DwgRecordBitsGiveTheDxfFlags) {
    struct Case {
        const char* name;
        RecordBits bits;
        const char* f70;
        const char* f71;  // VPORT and VIEW
    };
    const Case cases[] = {
        {"NONE", {}, "0", "16"},
        {"PERSPECTIVE", {.view_mode = {true, false, false, false}}, "0", "17"},
        {"FRONT", {.view_mode = {false, true, false, false}}, "0", "18"},
        {"BACK", {.view_mode = {false, false, true, false}}, "0", "20"},
        {"AT_EYE", {.view_mode = {false, false, false, true}}, "0", "0"},
        {"ALL", {.view_mode = {true, true, true, true}}, "0", "7"},
        {"UNFLAGGED", {.first = false}, "0", "16"},
        {"DEPENDENT", {.dependent = true}, "16", "16"},
        {"RESOLVED", {.resolved = true}, "32", "16"},
    };
    testing::ObjectsSection s(DxfVersion::AC1018);
    std::uint64_t h = 0x100;
    for (const Case& c : cases) {
        tables::VPortData vport;
        vport.view_height = 10, vport.aspect_ratio = 10, vport.view_mode = c.bits.view_mode;
        s.object(65, {h++, 0x8}, record_body(c.name, c.bits, vport));
        tables::ViewData view;
        view.view_height = view.view_width = 10, view.view_mode = c.bits.view_mode;
        s.object(61, {h++, 0x6}, record_body(c.name, c.bits, view));
        s.object(69, {h++, 0xA}, record_body(c.name, c.bits, tables::DimStyleData{}));
    }
    // UCS follow is a field of its own, DXF bit 8.
    tables::VPortData follow;
    follow.view_height = 10, follow.aspect_ratio = 10, follow.ucs_follow = true;
    s.object(65, {h++, 0x8}, record_body("FOLLOW", {}, follow));

    const testing::Built b = testing::build(s);
    ASSERT_EQ(b.outcome.failed, 0u);
    const auto pairs = dxf_pairs(b.doc, DxfVersion::AC1018);
    const FlagsByName vports = flags_of(pairs, "VPORT"), views = flags_of(pairs, "VIEW");
    const FlagsByName styles = flags_of(pairs, "DIMSTYLE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vports.at(c.name), (Flags{c.f70, c.f71}));
        EXPECT_EQ(views.at(c.name), (Flags{c.f70, c.f71}));
        EXPECT_EQ(styles.at(c.name).f70, c.f70);
    }
    EXPECT_EQ(vports.at("FOLLOW"), (Flags{"0", "24"}));
}

// DXF -> DWG -> DXF: each DXF view-mode bit alone gives the record bits the
// authoring application writes, and comes back; 70 keeps its bits.
TEST(ViewRecordFlags, DxfFlagsThroughDwg) {
    struct Case {
        const char* name;
        std::int16_t f71;
        std::array<bool, 4> record;  // the record's four view-mode bits
    };
    const Case cases[] = {
        {"M0", 0, {false, false, false, true}},  {"M1", 1, {true, false, false, true}},
        {"M2", 2, {false, true, false, true}},   {"M4", 4, {false, false, true, true}},
        {"M8", 8, {false, false, false, true}},  {"M16", 16, {false, false, false, false}},
        {"M31", 31, {true, true, true, false}},
    };
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(v));
        CadDocument doc;
        doc.version = v;
        std::map<std::string, Handle> vport_handles, view_handles;
        for (const Case& c : cases) {
            VPort p = VPort::make(c.name);
            p.handle = doc.allocate_handle().value();
            for (int i = 0; i < 5; ++i) p.view_mode[i] = (c.f71 >> i) & 1;
            vport_handles[c.name] = p.handle;
            doc.vports.add_allow_duplicate(std::move(p));
            if (c.f71 & 8) continue;  // a view has no UCS follow
            View w = View::make(c.name);
            w.handle = doc.allocate_handle().value();
            w.view_mode[0] = c.f71 & 1, w.view_mode[1] = c.f71 & 2, w.view_mode[2] = c.f71 & 4;
            w.view_mode[3] = c.f71 & 16;
            view_handles[c.name] = w.handle;
            (void)doc.views.add(std::move(w));
        }
        DimStyle dependent = DimStyle::make("DEPENDENT");
        dependent.handle = doc.allocate_handle().value();
        dependent.xref_dependent = true;
        (void)doc.dim_styles.add(std::move(dependent));

        const CadDocument read = testing::via_dxf(doc);
        const ObjectsSectionOutput out = testing::objects_section(read);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const auto vport = testing::decode_records(
                out.objects_data, out.handle_offsets, v, vport_handles.at(c.name),
                [](DwgMergedReader& r, DwgVersion f) { return tables::read_record<tables::VPortData>(r, f); });
            EXPECT_EQ(vport.view_mode, c.record);
            EXPECT_EQ(vport.ucs_follow, (c.f71 & 8) != 0);
            EXPECT_EQ(vport.record_flag, v < DxfVersion::AC1021);
            if (!view_handles.contains(c.name)) continue;
            const auto view = testing::decode_records(
                out.objects_data, out.handle_offsets, v, view_handles.at(c.name),
                [](DwgMergedReader& r, DwgVersion f) { return tables::read_record<tables::ViewData>(r, f); });
            EXPECT_EQ(view.view_mode, c.record);
            EXPECT_EQ(view.record_flag, v < DxfVersion::AC1021);
        }

        const auto pairs = dxf_pairs(testing::via_dwg(read), v);
        const FlagsByName vports = flags_of(pairs, "VPORT"), views = flags_of(pairs, "VIEW");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(vports.at(c.name), (Flags{"0", std::to_string(c.f71)}));
            if (view_handles.contains(c.name)) { EXPECT_EQ(views.at(c.name), (Flags{"0", std::to_string(c.f71)})); }
        }
        const FlagsByName styles = flags_of(pairs, "DIMSTYLE");
        EXPECT_EQ(styles.at("Standard").f70, "0");
        // From AC1021 the record keeps one bit for resolved and dependent.
        EXPECT_EQ(styles.at("DEPENDENT").f70, v < DxfVersion::AC1021 ? "16" : "48");
    }
}

// The records of a DWG file by handle.
struct FileRecords {
    std::vector<std::byte> data;
    std::vector<HandleOffsetPair> offsets;
    DxfVersion version = DxfVersion::Unknown;
};

FileRecords file_records(const std::shared_ptr<const std::vector<std::byte>>& file) {
    DwgContainerReader container(file, false);
    const auto info = container.read_file_header().value();
    FileRecords out;
    out.version = parse_dxf_version(info.version_text).value();
    out.data = container.get_section_buffer("AcDb:AcDbObjects", info).value();
    const std::int64_t base = info.r2007 || info.ac18_layout ? 0 : info.objects_start;
    const auto handles = container.get_section_buffer("AcDb:Handles", info).value();
    for (const auto& [h, at] : dwg_stream_readers::handle_reader::read_handles(handles))
        out.offsets.emplace_back(h.value, static_cast<std::uint32_t>(at - base));
    return out;
}

// The moulding drawing's DWG, the drawing read from it, and the authoring
// application's DXF of it.
struct Moulding {
    std::shared_ptr<const std::vector<std::byte>> dwg;
    std::optional<CadDocument> doc;
    std::vector<std::byte> reference;
};

std::optional<Moulding> moulding() {
    Moulding m{corpus_test::corpus_file("moulding-package-ac1015.dwg")};
    auto reference = support::file::read_file(
        std::filesystem::path(SKELVANE_CORPUS_DIR) / "dxf" / "moulding-package-ac1015.dxf", 64u << 20);
    if (!m.dwg || !reference) return std::nullopt;
    m.reference = std::move(*reference);
    auto doc = dwg_reader::DwgReader::from_bytes(*m.dwg, dwg_reader::DwgReadOptions{}).read();
    EXPECT_TRUE(doc) << doc.error().to_string();
    if (doc) m.doc = std::move(*doc);
    return m;
}

// The moulding drawing: our DXF holds the viewport and dimension style
// flags of the authoring application's DXF of it, and the DWG written from
// our DXF holds the records' flags of the drawing's own DWG.
TEST(ViewRecordFlags, CorpusDrawingAsTheAuthoringApplicationWritesIt) {
    const auto m = moulding();
    if (!m) GTEST_SKIP() << "corpus not present";
    ASSERT_TRUE(m->doc);
    const auto& dwg = m->dwg;
    const auto& doc = m->doc;
    const auto ours = dxf_pairs(*doc, DxfVersion::AC1015);
    const auto theirs = dxf::writer::testing::read_other_writers_pairs(m->reference);
    EXPECT_EQ(flags_of(ours, "VPORT"), flags_of(theirs, "VPORT"));
    EXPECT_EQ(flags_of(theirs, "VPORT").at("*Active"), (Flags{"0", "0"}));
    EXPECT_EQ(flags_of(ours, "DIMSTYLE").at("Standard").f70, flags_of(theirs, "DIMSTYLE").at("Standard").f70);

    const CadDocument back = testing::via_dxf(*doc);
    const ObjectsSectionOutput written = testing::objects_section(back);
    const FileRecords source = file_records(dwg);
    const Handle active = doc->vports.get("*Active")->handle;
    const auto vport = [](DwgMergedReader& r, DwgVersion f) { return tables::read_record<tables::VPortData>(r, f); };
    const auto was = testing::decode_records(source.data, source.offsets, source.version, active, vport);
    const auto is = testing::decode_records(written.objects_data, written.handle_offsets, back.version, active, vport);
    EXPECT_EQ(is.view_mode, was.view_mode);
    EXPECT_EQ(is.record_flag, was.record_flag);
    const Handle standard = doc->dim_styles.get("Standard")->handle;
    const auto style = [](DwgMergedReader& r, DwgVersion f) {
        return tables::read_record<tables::DimStyleData>(r, f);
    };
    EXPECT_EQ(testing::decode_records(written.objects_data, written.handle_offsets, back.version, standard, style)
                  .record_flag,
              testing::decode_records(source.data, source.offsets, source.version, standard, style).record_flag);

    // The first flag bit of every layer, text style and application record
    // of the drawing's own DWG is set, and so it is in ours.
    const auto first_bits = [&](const auto& table, auto decode) {
        for (const auto& r : table) {
            SCOPED_TRACE(r.name);
            if (std::none_of(source.offsets.begin(), source.offsets.end(),
                             [&](const HandleOffsetPair& p) { return p.first == r.handle.value; }))
                continue;  // made by the read
            EXPECT_TRUE(testing::decode_records(source.data, source.offsets, source.version, r.handle, decode).record_flag);
            EXPECT_TRUE(testing::decode_records(written.objects_data, written.handle_offsets, back.version, r.handle,
                                                decode)
                            .record_flag);
        }
    };
    first_bits(doc->layers,
               [](DwgMergedReader& r, DwgVersion f) { return tables::read_record<tables::LayerData>(r, f); });
    first_bits(doc->text_styles,
               [](DwgMergedReader& r, DwgVersion f) { return tables::read_record<tables::TextStyleData>(r, f); });
    first_bits(doc->app_ids, [](DwgMergedReader& r, DwgVersion f) { return tables::read_appid(r, f); });
}

// The status (68) of every VIEWPORT, by handle.
std::map<std::string, std::string> viewport_statuses(const std::vector<Pair>& pairs) {
    std::map<std::string, std::string> out;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i] != Pair{0, "VIEWPORT"}) continue;
        std::string handle, status;
        for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != 0; ++j) {
            const std::string v(support::text::trim(pairs[j].second));
            if (pairs[j].first == 5) handle = v;
            if (pairs[j].first == 68) status = v;
        }
        out[handle] = status;
    }
    return out;
}

// The moulding drawing's layout names its second viewport as the last
// active one: the authoring application stacks it first (68 1) and the
// sheet's own viewport after it. Our DXF of the DWG says the same, and so
// does our DXF of a DWG written from the authoring application's DXF.
TEST(ViewRecordFlags, CorpusViewportsStackedAsTheAuthoringApplicationStacksThem) {
    const auto m = moulding();
    if (!m) GTEST_SKIP() << "corpus not present";
    ASSERT_TRUE(m->doc);
    const auto theirs = viewport_statuses(dxf::writer::testing::read_other_writers_pairs(m->reference));
    EXPECT_EQ(theirs, (std::map<std::string, std::string>{{"BA", "2"}, {"C4", "1"}}));
    EXPECT_EQ(viewport_statuses(dxf_pairs(*m->doc, DxfVersion::AC1015)), theirs);
    const CadDocument read = testing::read_dxf_text(
        std::string_view(reinterpret_cast<const char*>(m->reference.data()), m->reference.size()));
    EXPECT_EQ(viewport_statuses(dxf_pairs(testing::via_dwg(read), DxfVersion::AC1015)), theirs);
}

}  // namespace
}  // namespace plotwerk::io::dwg
