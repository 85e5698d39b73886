// A dimension style's sub-unit factors and suffixes (DIMMZF, DIMMZS,
// DIMALTMZF, DIMALTMZS) through a DWG file: the records from AC1024 on
// keep them; an older record has no place for them and reads back the
// record's starting values.

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "plotwerk/io/dwg/tests/format_trip.hpp"

namespace plotwerk::io::dwg {
namespace {

using SubUnits = std::tuple<double, std::string, double, std::string>;

SubUnits sub_units(const DimStyle& s) { return {s.dimmzf, s.dimmzs, s.dimaltmzf, s.dimaltmzs}; }

TEST(DimStyleSubUnits, ThroughDwg) {
    struct Case {
        DxfVersion version;
        SubUnits metric, standard;
    };
    const Case cases[] = {
        {DxfVersion::AC1024, {10.0, "cm", 1000.0, " mm"}, {100.0, "", 100.0, ""}},
        {DxfVersion::AC1032, {10.0, "cm", 1000.0, " mm"}, {100.0, "", 100.0, ""}},
        {DxfVersion::AC1021, {0.0, "", 0.0, ""}, {0.0, "", 0.0, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dxf_version_name(c.version));
        CadDocument doc;
        doc.version = c.version;
        DimStyle metric = DimStyle::make("Metric");
        metric.handle = doc.allocate_handle().value();
        metric.dimmzf = 10.0, metric.dimmzs = "cm", metric.dimaltmzf = 1000.0, metric.dimaltmzs = " mm";
        (void)doc.dim_styles.add(std::move(metric));
        ASSERT_NE(doc.dim_styles.get("Standard"), nullptr);

        const CadDocument back = testing::via_dwg(doc);
        ASSERT_NE(back.dim_styles.get("Metric"), nullptr);
        EXPECT_EQ(sub_units(*back.dim_styles.get("Metric")), c.metric);
        EXPECT_EQ(sub_units(*back.dim_styles.get("Standard")), c.standard);
        // Written again, the drawing read back keeps them.
        EXPECT_EQ(sub_units(*testing::via_dwg(back).dim_styles.get("Metric")), c.metric);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
