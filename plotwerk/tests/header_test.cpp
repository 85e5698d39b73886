/*
 * Pins the values that a freshly built HeaderVariables and LegacyHeaderState hold before a drawing
 * sets them. Fields are grouped by value type into small local tables of actual and expected
 * value, each run through one loop, and the remaining ones are checked singly.
 */
#include <gtest/gtest.h>

#include "plotwerk/header.hpp"

namespace plotwerk {
namespace {

TEST(HeaderVariables, Defaults) {
    HeaderVariables h;
    EXPECT_EQ(h.handle_seed.value, 1u);
    // Holds a reference into h, so h has to outlive the table. Comparing a std::string with a
    // const char* compares the characters, not the addresses.
    struct Text {
        const std::string& got;
        const char* want;
    };
    const Text texts[] = {{h.clayer, "0"},         {h.celtype, "ByLayer"},       {h.textstyle, "Standard"},
                          {h.dimstyle, "Standard"}, {h.cmlstyle, "Standard"},     {h.ctablestyle, "Standard"},
                          {h.cmleaderstyle, "Standard"}, {h.dwgcodepage, "ANSI_1252"}, {h.cannoscale, "1:1"}};
    for (const auto& t : texts) EXPECT_EQ(t.got, t.want);
    struct Real {
        double got, want;
    };
    const Real reals[] = {{h.ltscale, 1.0},    {h.textsize, 2.5},     {h.tracewid, 0.05},   {h.sketchinc, 0.1},
                          {h.psolwidth, 0.25}, {h.psolheight, 4.0},   {h.v3ddwfprec, 2.0},  {h.dimasz, 0.18},
                          {h.dimexe, 0.18},    {h.dimexo, 0.0625},    {h.dimdli, 0.38},     {h.dimgap, 0.09},
                          {h.dimaltf, 25.4},   {h.dimjogang, 0.7853981633974483}, {h.latitude, 37.795},
                          {h.longitude, -122.394}, {h.lenslength, 50.0}, {h.stepsize, 6.0}, {h.facetres, 0.5},
                          {h.loftang1, 1.5707963267948966}, {h.cannoscalevalue, 1.0}, {h.thickness, 0.0}};
    // No tolerance is applied, so a default has to be the very same double as its literal. The
    // angles are in radians: 0.7853981633974483 is a quarter of pi and 1.5707963267948966 half of
    // it.
    for (const auto& r : reals) EXPECT_EQ(r.got, r.want);
    struct Int {
        int got, want;
    };
    const Int ints[] = {{h.timezone, -8000}, {h.attmode, 1},    {h.lunits, 2},      {h.luprec, 4},
                        {h.dimatfit, 3},     {h.dimdsep, 46},   {h.dimlwd, -2},     {h.celweight, -1},
                        {h.xclipframe, 2},   {h.splinesegs, 8}, {h.maxactvp, 64},   {h.intersectioncolor, 257},
                        {h.loftparam, 7},    {h.shadedif, 70},  {h.sortents, 127},  {h.treedepth, 3020},
                        {h.dimtolj, 1},      {h.dimdec, 4},     {h.dimaltd, 2},     {h.pdmode, 0}};
    for (const auto& i : ints) EXPECT_EQ(i.got, i.want);
    // The minimum starts above the maximum, so the default extents enclose no point at all.
    EXPECT_GT(h.extmin.x, h.extmax.x);
    EXPECT_EQ(h.extmin, (Vector3{1e20, 1e20, 1e20}));
    EXPECT_EQ(h.pucsydir, (Vector3{0, 1, 0}));
    EXPECT_EQ(h.cecolor, Color::by_layer());
    EXPECT_EQ(h.dimtfillclr, Color::by_block());
    EXPECT_EQ(h.interferecolor, Color::index(1));
    EXPECT_TRUE(h.tilemode && h.regenmode && h.xedit && h.dimtih);
    EXPECT_FALSE(h.orthomode || h.dimtol || h.mirrtext);
    EXPECT_FALSE(h.legacy.has_value());
    // The legacy state is absent by default, so its own defaults are checked on a separately built
    // object.
    LegacyHeaderState l;
    EXPECT_EQ(l.viewsize, 10.0);
    EXPECT_EQ(l.ucsicon, 3);
    EXPECT_EQ(l.viewres, 100);
    EXPECT_EQ(l.snapunit, (Vector2{0.5, 0.5}));
}

}  // namespace
}  // namespace plotwerk
