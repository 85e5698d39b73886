// The extensible-storage catalogue of global graphs built in the test, and
// the checks of the global stream around it.

#include <gtest/gtest.h>

#include "rvt/research/native_es_catalog.hpp"
#include "rvt/research/tests/native_fixtures.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"

namespace {

namespace es = rvt::research::native_es_catalog;
using namespace native_graph_fixture;
using rvt::research::native_parameters::Edge;

// The offset is what ties a pointer to its target: an edge with the same source object and offset
// names the object it leads to.
Fv ptr(std::uint64_t offset) { return Fv::pointer_value(1, std::nullopt, offset); }

// Each byte is its own unsigned 64-bit list entry, so a test can build a GUID of the wrong width
// or with an entry above 255.
Fv guid_bytes(std::vector<std::uint64_t> bytes) {
    std::vector<Fv> items;
    for (auto b : bytes) items.push_back(u(b));
    return obj({{"guid_bytes", list(std::move(items))}});
}
// The first three groups are stored low byte first: 33 22 11 00 reads as 00112233, 55 44 as 4455
// and 77 66 as 6677. The last eight bytes read in stored order.
const std::vector<std::uint64_t> kGuid{0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                       0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
constexpr std::string_view kGuidText = "00112233-4455-6677-8899-aabbccddeeff";

// A complete field record in which extra can only replace the value of a member already listed. A
// name that is not among the defaults is dropped silently, so this helper can neither add nor
// leave out a member.
Fv field(std::string name, Fv index, Members extra = {}) {
    Members m{{"m_containerType", u(0)},
              {"m_entryIndex", std::move(index)},
              {"m_fieldName", Fv::str(std::move(name))},
              {"m_fieldTypeName", Fv::str("int")},
              {"m_specTypeId", Fv::str("")},
              {"m_subSchemaGUID", guid_bytes(std::vector<std::uint64_t>(16, 0))}};
    for (auto& [name_of, v] : extra)
        for (auto& [have, old] : m)
            if (have == name_of) old = v;
    return obj(std::move(m));
}

// The GUID set here is the schema's own. The map key is given separately through entry(), which
// lets a test make the two disagree.
Fv schema(std::vector<Fv> fields, std::vector<std::uint64_t> guid = kGuid) {
    return obj({{"m_fields", list(std::move(fields))}, {"m_guid", guid_bytes(std::move(guid))}, {"m_schemaName", Fv::str("Tags")}});
}

// ADocument -> AppInfoManager -> (null, ESSchemaStorage) holding the storage members.
ObjectGraph global(Members storage, std::vector<Fv> infos = {Fv::pointer_value(0, std::nullopt, 0), ptr(8)},
                   std::vector<Edge> extra_edges = {}) {
    // Object 0 is the document, 1 the manager and 2 the storage. The edges start with source,
    // pointer offset and target, so {1, 8, 2, ...} resolves ptr(8) in the manager to the storage.
    // Offsets in infos and extra_edges must follow the same numbering.
    ObjectGraph g;
    g.objects = {object("ADocument", {{"m_pAppInfoManager", ptr(4)}}), object("AppInfoManager", {{"m_appInfoArr", list(infos)}}),
                 object("ESSchemaStorage", std::move(storage))};
    // Distinct bounds let a test see that the reported start is taken from the storage object.
    g.objects[2].start = 40;
    g.objects[2].end = 90;
    g.edges = {{0, 4, 1, 1, 0}, {1, 8, 2, 1, 0}};
    for (auto& e : extra_edges) g.edges.push_back(e);
    return g;
}

Fv entry(Fv first, Fv second) { return obj({{"first", std::move(first)}, {"second", std::move(second)}}); }

TEST(NativeEsCatalog, SchemasOfBothStorageLayouts) {
    // Ten bytes are reported as six graph bytes, so four bytes of the stream are not counted as
    // graph. The content is not decoded here, because the graph is handed over ready made.
    const std::vector<std::byte> stream(10);
    auto listed = es::from_graph(global({{"m_storedSchemas", list({entry(guid_bytes(kGuid),
                                                                          schema({field("b", u(1)), field("a", u(0))}))})}}),
                                 stream);
    ASSERT_TRUE(listed) << listed.error().text();
    const auto& [catalog, report] = *listed;
    ASSERT_EQ(catalog.size(), 1u);
    const auto& s = catalog.at(std::string(kGuidText));
    EXPECT_EQ(s.name, "Tags");
    ASSERT_EQ(s.fields.size(), 2u);
    // Fields keep the order in which they are stored: "b" has entry index 1 but was saved first,
    // so it stays first.
    EXPECT_EQ(s.fields[0].name, "b");
    EXPECT_FALSE(s.fields[0].subschema_guid);
    EXPECT_FALSE(s.fields[0].spec_type_id);
    EXPECT_EQ(report["storage_object_index"], 2);
    EXPECT_EQ(report["storage_start"], 40);
    EXPECT_EQ(report["graph_bytes"], 6);
    EXPECT_EQ(report["root_class"], "ADocument");

    // In the second layout the map value is a wrapper that holds the schema beside its usage. The
    // usage is kept in the raw record under _storage_usage, and a container type of -1 must
    // survive as a signed number.
    auto mapped = es::from_graph(
        global({{"m_schemaUsageMap",
                 list({entry(guid_bytes(kGuid), obj({{"m_schema", schema({field("x", u(0), {{"m_containerType", i(-1)}})})},
                                                     {"m_usage", u(3)}}))})}}),
        stream);
    ASSERT_TRUE(mapped) << mapped.error().text();
    const auto& m = mapped->first.at(std::string(kGuidText));
    EXPECT_EQ(m.fields[0].container_type, -1);
    EXPECT_EQ(m.raw["_storage_usage"]["m_usage"], 3);
}

TEST(NativeEsCatalog, StrictRefusals) {
    const std::vector<std::byte> stream(10);
    // Puts the fields in an otherwise valid schema whose map key matches its GUID, so the fields
    // alone can cause a refusal.
    auto with_fields = [](std::vector<Fv> fields) {
        return Members{{"m_storedSchemas", list({entry(guid_bytes(kGuid), schema(std::move(fields)))})}};
    };
    // Differs from kGuid in its first byte only, so the key reads 00112201 where the schema reads
    // 00112233.
    std::vector<std::uint64_t> other = kGuid;
    other[0] = 1;
    // Each graph breaks one rule. Storage is ambiguous when ptr(8) and ptr(12) both lead to object
    // 2, and a pointer is ambiguous when offset 8 has edges to objects 2 and 0. Two fields must
    // carry indices 0 and 1: 0 and 2 leave a gap, while 1 and 1 are reported as a duplicate, not
    // as a gap. The container type 1 << 63 is one above the largest signed 64-bit value.
    const struct {
        ObjectGraph graph;
        std::string message;
    } cases[] = {
        {global({{"m_storedSchemas", list({})}, {"m_schemaUsageMap", list({})}}), "ES schema storage layout missing or ambiguous"},
        {global({}), "ES schema storage layout missing or ambiguous"},
        {global({{"m_storedSchemas", u(1)}}), "ES schema entries absent"},
        {global({{"m_storedSchemas", list({})}}, {ptr(8), ptr(12)}, {{1, 12, 2, 1, 0}}), "ES schema storage missing or ambiguous"},
        {global({{"m_storedSchemas", list({})}}, {obj({{"pointer_token", u(1)}})}), "ES ownership pointer absent"},
        {global({{"m_storedSchemas", list({})}}, {ptr(8)}, {{1, 8, 0, 1, 0}}), "ES owned pointer ambiguous or unresolved"},
        {global({{"m_storedSchemas", list({entry(guid_bytes(other), schema({}))})}}), "ES map key and schema GUID disagree"},
        {global(with_fields({field("a", u(0)), field("b", u(2))})), "noncontiguous ES field indices"},
        {global(with_fields({field("a", u(1)), field("b", u(1))})), "duplicate ES field index"},
        {global(with_fields({field("a", u(0)), field("a", u(0))})), "duplicate ES field name"},
        {global(with_fields({field("a", u(0), {{"m_containerType", u(std::uint64_t{1} << 63)}})})), "invalid ES container type"},
        {global(with_fields({field("a", u(0), {{"m_subSchemaGUID", obj({})}})})), "ES GUID bytes absent"},
        {global(with_fields({field("a", Fv::str("0"))})), "invalid ES field index"},
        {global({{"m_storedSchemas", list({entry(guid_bytes(kGuid), schema({})), entry(guid_bytes(kGuid), schema({}))})}}),
         "duplicate ES schema GUID"},
    };
    for (const auto& c : cases) {
        auto r = es::from_graph(c.graph, stream);
        // The placeholder turns an unexpected success into a readable mismatch, as error() may not
        // be called on a result that holds a value.
        EXPECT_EQ(r ? std::string("<ok>") : r.error().text(), c.message);
    }
    // An empty field list passes the contiguity check.
    EXPECT_TRUE(es::from_graph(global(with_fields({})), stream));
    EXPECT_EQ(es::guid(guid_bytes({1, 2, 3})).error().text(), "ES GUID width");
    // The width is right here, but 300 does not fit in a byte.
    std::vector<std::uint64_t> big = kGuid;
    big[2] = 300;
    EXPECT_FALSE(es::guid(guid_bytes(big)));
    // A GUID may also arrive one level deeper, inside an m_guid member.
    EXPECT_EQ(es::guid(obj({{"m_guid", guid_bytes(kGuid)}})).value(), kGuidText);
}

TEST(NativeEsCatalog, SpecTypesAsEachReleaseSavesThem) {
    const std::vector<std::byte> stream(10);
    const std::string length = "autodesk.spec.aec:length-2.0.1";
    // 2021 and later save a type-id object; earlier files save no spec at all.
    const struct {
        // An empty saved leaves the member out of the record. An empty spec with no error text
        // means that the field loads without a spec type.
        std::optional<Fv> saved;
        std::optional<std::string> spec;
        std::string error;
    } cases[] = {
        {Fv::str(length), length, ""},
        {obj({{"m_typeId", Fv::str(length)}}), length, ""},
        {obj({{"m_typeId", Fv::str("")}}), std::nullopt, ""},
        {std::nullopt, std::nullopt, ""},
        {u(3), std::nullopt, "ES string m_specTypeId absent"},
        {obj({{"m_typeId", u(3)}}), std::nullopt, "ES string m_specTypeId absent"},
    };
    for (const auto& c : cases) {
        // Written out by hand because field() always includes m_specTypeId, and one case needs a
        // record without it.
        Members m{{"m_containerType", u(0)},
                  {"m_entryIndex", u(0)},
                  {"m_fieldName", Fv::str("a")},
                  {"m_fieldTypeName", Fv::str("double")},
                  {"m_subSchemaGUID", guid_bytes(std::vector<std::uint64_t>(16, 0))}};
        if (c.saved) m.emplace_back("m_specTypeId", *c.saved);
        else m.emplace_back("m_unitType", u(2));
        auto r = es::from_graph(global({{"m_storedSchemas", list({entry(guid_bytes(kGuid), schema({obj(std::move(m))}))})}}),
                                stream);
        if (!c.error.empty()) {
            EXPECT_EQ(r ? std::string("<ok>") : r.error().text(), c.error);
            continue;
        }
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ(r->first.at(std::string(kGuidText)).fields.at(0).spec_type_id, c.spec);
    }
}

TEST(NativeEsCatalog, GlobalStreamChecks) {
    rvt::research::schema_registry::Registry none;
    const struct {
        // Five bytes are too few, six pass the size check, and 33,554,433 is one byte more than 32
        // MiB. The size cases have a zero footer and the footer case has an accepted size, so each
        // can fail for one reason only.
        std::size_t size;
        std::uint8_t footer_byte;
        std::string message;
    } cases[] = {
        {5, 0, "ES global stream size unqualified"},
        {33'554'433, 0, "ES global stream size unqualified"},
        {8, 1, "ES global fixed footer is not the qualified zero value"},
    };
    for (const auto& c : cases) {
        std::vector<std::byte> body(c.size);
        // The footer is at the end of the stream, so a single nonzero last byte is enough to spoil
        // it.
        body.back() = std::byte{c.footer_byte};
        auto r = es::read_global(none, body);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), c.message);
    }
    // Six bytes with a zero footer reach the graph decoder with two.
    std::vector<std::byte> six(6);
    auto decoded = es::read_global(none, six);
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().text(), "ES global stream size unqualified");
}

}  // namespace
