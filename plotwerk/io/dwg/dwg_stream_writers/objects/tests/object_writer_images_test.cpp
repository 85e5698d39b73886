// Image and underlay definitions, raster and wipeout variables, spatial
// filters and book colours written as DWG records and read back through
// the DWG document builder; a second write of the drawing read back gives
// the same records.

#include <gtest/gtest.h>

#include <string>

#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::add_test_object;
using testing::objects_section;
using testing::read_drawing;
using testing::record_of;

// Builds one drawing that holds nine objects, keeps their handles beside it, and checks each
// object after a trip through DWG. The fixture takes images_drawing as its builder, so the tests
// find the source objects in d.f.doc and the decoded ones in back, both under the same handle.
// Most checks go through expect_same, which compares the values first and then the record of a
// second write. Reactors and book colours have checks of their own.
struct ImagesDrawing {
    testing::WriterFixture f;
    Handle image, reactor, raster, wipeout, pdf, dgn, filter, index_colour, book_colour;
};

ImagesDrawing images_drawing(DxfVersion v) {
    // Aggregate initialisation follows the order of declaration: the fixture first, then one empty
    // handle for each of the nine handle members. A handle added to the struct needs its own entry
    // here.
    ImagesDrawing d{testing::writer_fixture(v), {}, {}, {}, {}, {}, {}, {}, {}, {}};
    CadDocument& doc = d.f.doc;
    ImageDefinition image;
    image.file_name = "C:/scans/site.png";
    image.size_in_pixels = {640, 480};
    image.default_pixel_size = {0.5, 0.25};
    image.loaded = false;
    image.resolution_units = 2;
    d.image = add_test_object(doc, "IMAGE", image);
    d.reactor = add_test_object(doc, "REACTOR", ImageDefinitionReactor{});

    RasterVariables raster;
    raster.class_version = 0;
    raster.image_frame = 0;
    raster.image_quality = 1;
    raster.units = 5;
    d.raster = add_test_object(doc, "RASTER", raster);
    WipeoutVariables wipeout;
    wipeout.display_frame = 1;
    d.wipeout = add_test_object(doc, "WIPEOUT", wipeout);

    UnderlayDefinition pdf;
    pdf.kind = 0;
    pdf.file_path = "plans.pdf";
    pdf.item_name = "2";
    pdf.not_loaded = true;
    d.pdf = add_test_object(doc, "PDF", pdf);
    UnderlayDefinition dgn;
    dgn.kind = 2;
    dgn.file_path = "site.dgn";
    dgn.item_name = "Default";
    d.dgn = add_test_object(doc, "DGN", dgn);

    SpatialFilter filter;
    filter.boundary = {{0, 0}, {4, 0}, {4, 3}};
    filter.origin = {1, 2, 3};
    filter.display_boundary = true;
    filter.back_clip = true;
    filter.back_distance = -2.5;
    // The offsets 5, 6 and 7 close the first three groups of four, so a transposed read would move
    // them and fail the comparison. The next matrix scales by 2 instead, which shows up a swap of
    // the two.
    filter.inverse_block_transform = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    filter.clip_transform = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    d.filter = add_test_object(doc, "FILTER", filter);

    BookColor index;
    index.color = Color::index(7);
    d.index_colour = add_test_object(doc, "INDEX", index);
    BookColor book;
    book.color = Color::rgb(10, 20, 30);
    book.book_name = "RAL CLASSIC";
    book.color_name = "RAL 1000";
    d.book_colour = add_test_object(doc, "BOOK", book);
    return d;
}

// Gives null both for a handle that is not in the document and for an object of another type, so
// one ASSERT_TRUE on the result covers both cases.
template <typename T>
const T* object(const CadDocument& doc, Handle h) {
    const ObjectType* o = doc.objects.find(h);
    return o ? o->get_if<T>() : nullptr;
}

class ImagesBuildBack : public testing::BuiltBack<ImagesDrawing, images_drawing> {
protected:
    // A failed ASSERT_TRUE leaves only this helper, so a test that calls it twice still checks its
    // second object. The source lookup is dereferenced unchecked: h must come from images_drawing
    // and T must be the type added there.
    template <typename T>
    void expect_same(Handle h) {
        const T* read = object<T>(back, h);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, *object<T>(d.f.doc, h));
        expect_same_record_again(h);
    }
};

TEST_P(ImagesBuildBack, ImageDefinition) { expect_same<ImageDefinition>(d.image); }

TEST_P(ImagesBuildBack, ImageDefinitionReactor) {
    const ImageDefinitionReactor* r = object<ImageDefinitionReactor>(back, d.reactor);
    ASSERT_TRUE(r);
    // Compares the owner alone, not the whole object as expect_same does.
    EXPECT_EQ(r->owner_handle, object<ImageDefinitionReactor>(d.f.doc, d.reactor)->owner_handle);
    expect_same_record_again(d.reactor);
}

TEST_P(ImagesBuildBack, RasterAndWipeoutVariables) {
    expect_same<RasterVariables>(d.raster);
    expect_same<WipeoutVariables>(d.wipeout);
}

TEST_P(ImagesBuildBack, UnderlayDefinitionsByKindWithTheirLoadMark) {
    expect_same<UnderlayDefinition>(d.pdf);
    expect_same<UnderlayDefinition>(d.dgn);
}

TEST_P(ImagesBuildBack, SpatialFilter) { expect_same<SpatialFilter>(d.filter); }

TEST_P(ImagesBuildBack, BookColours) {
    expect_same<BookColor>(d.index_colour);
    const BookColor* book = object<BookColor>(back, d.book_colour);
    ASSERT_TRUE(book);
    // The index colour above has no names to lose and must match at every version; the RGB colour
    // with names matches in full only from AC1018.
    if (GetParam() >= DxfVersion::AC1018) {
        EXPECT_EQ(*book, *object<BookColor>(d.f.doc, d.book_colour));
    } else {
        // Before R2004 a book colour is a palette index without names.
        EXPECT_EQ(book->color, Color::index(Color::rgb(10, 20, 30).approximate_index()));
        EXPECT_TRUE(book->book_name.empty());
    }
}

// Runs each TEST_P above once for every version in the list, which is also the value GetParam()
// returns in BookColours.
INSTANTIATE_TEST_SUITE_P(Versions, ImagesBuildBack, testing::kVersionsFromR2000, testing::version_name);

}  // namespace
}  // namespace plotwerk::io::dwg
