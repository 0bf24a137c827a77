#include "kernel/variant/kuvvariant.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvfont_p.h"
#include "kernel/tests/kuvtempdir.h"
#include "kernel/tests/kuvtestsupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using namespace Zarvik;

namespace {

// Installed by the Debian package fonts-dejavu-core.
const char *const FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const MonoFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Width of a text drawn with the face at 20 pixels; 0 without a face.
double textWidth(cairo_font_face_t *face, const char *text)
{
    if (!face)
        return 0;
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t *cr = cairo_create(s);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, 20);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return ok ? e.x_advance : 0;
}

// The summed advances of the glyphs 1..count at size, each loaded from the
// face's bytes afresh (a new size has no glyph cached); -1 on an error.
double glyphAdvances(cairo_font_face_t *face, double size, int count)
{
    cairo_matrix_t scale, identity;
    cairo_matrix_init_scale(&scale, size, size);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_scaled_font_t *scaled = cairo_scaled_font_create(face, &scale, &identity, options);
    cairo_font_options_destroy(options);
    double sum = 0;
    for (int i = 1; i <= count; ++i) {
        cairo_glyph_t glyph = {static_cast<unsigned long>(i), 0, 0};
        cairo_text_extents_t e;
        cairo_scaled_font_glyph_extents(scaled, &glyph, 1, &e);
        sum += e.x_advance;
    }
    const bool ok = cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS;
    cairo_scaled_font_destroy(scaled);
    return ok ? sum : -1;
}

class Font : public testing::Test {
protected:
    void SetUp() override
    {
        if (access(FontFile, R_OK) != 0)
            GTEST_SKIP() << FontFile << " missing: install fonts-dejavu-core";
    }
};

} // namespace

TEST(FontDefaults, DefaultAndUnreadableFiles)
{
    for (const CkuvFont &f : {CkuvFont(), CkuvFont(std::string("/nonexistent/font.ttf")), CkuvFont(std::string())}) {
        EXPECT_EQ(f.key(), "default");
        EXPECT_EQ(f.fontSize(), 16);
        EXPECT_FALSE(f.bold());
        EXPECT_FALSE(f.italic());
        EXPECT_EQ(f.color(), CkuvRgba(0, 0, 0, 255));
        EXPECT_EQ(f.dataPtr(), nullptr);
        EXPECT_EQ(f.resolve(), 0u);
    }
    EXPECT_EQ(CkuvFont(), CkuvFont(std::string("/nonexistent/font.ttf")));
}

TEST(FontDefaults, SettersMarkOnlyChanges)
{
    struct {
        const char *name;
        void (*set)(CkuvFont &);
        unsigned mask;
    } cases[] = {
        {"same size", [](CkuvFont &f) { f.setFontSize(16); }, 0},
        {"size", [](CkuvFont &f) { f.setFontSize(20); }, 1},
        {"same colour", [](CkuvFont &f) { f.setColor(CkuvRgba(0, 0, 0)); }, 0},
        {"colour", [](CkuvFont &f) { f.setColor(CkuvRgba(KUV::red)); }, 2},
        {"bold", [](CkuvFont &f) { f.setBold(true); }, 4},
        {"not italic", [](CkuvFont &f) { f.setItalic(false); }, 0},
        {"italic", [](CkuvFont &f) { f.setItalic(true); }, 8},
    };
    for (const auto &c : cases) {
        CkuvFont f;
        c.set(f);
        EXPECT_EQ(f.resolve(), c.mask) << c.name;
    }
    CkuvFont f;
    f.resolve(0x30u);
    EXPECT_EQ(f.resolve(), 0x30u);
}

TEST(FontDefaults, ResolveAgainstParent)
{
    CkuvFont parent;
    parent.setFontSize(12);
    parent.setBold(true);
    parent.setColor(CkuvRgba(KUV::blue));
    CkuvFont child;
    child.setFontSize(30);
    ASSERT_EQ(child.resolve(), 1u);
    const CkuvFont r = child.resolve(parent);
    EXPECT_EQ(r.fontSize(), 30);
    EXPECT_TRUE(r.bold());
    EXPECT_EQ(r.color(), CkuvRgba(KUV::blue));
    EXPECT_EQ(r.resolve(), 1u);

    // A child that set nothing takes the parent whole.
    const CkuvFont plain = CkuvFont().resolve(parent);
    EXPECT_EQ(plain, parent);
    EXPECT_EQ(plain.resolve(), 0u);

    // resolve(mask, other): bits in the mask keep this font's values.
    CkuvFont own;
    own.setItalic(true);
    own.setFontSize(40);
    own.resolve(8u, parent);
    EXPECT_TRUE(own.italic());
    EXPECT_EQ(own.fontSize(), 12);
    own.setFontSize(41);
    own.resolve(0xfffu, parent);
    EXPECT_EQ(own.fontSize(), 41);
}

// The matrix: identity by default, set without a resolve bit, copied, part of
// equality, and taken from the child when resolving.
TEST(FontDefaults, Matrix)
{
    CkuvFont f;
    EXPECT_EQ(f.matrix(), CkuvMatrix());
    const CkuvMatrix slant(1, 0, 0.25, 1, 0, 0);
    f.setMatrix(slant);
    EXPECT_EQ(f.matrix(), slant);
    EXPECT_EQ(f.resolve(), 0u);
    EXPECT_NE(f, CkuvFont());
    const CkuvFont copy(f);
    EXPECT_EQ(copy.matrix(), slant);
    EXPECT_EQ(copy, f);

    CkuvFont parent;
    parent.setFontSize(12);
    const CkuvFont r = f.resolve(parent);
    EXPECT_EQ(r.matrix(), slant);
    EXPECT_EQ(r.fontSize(), 12);
}

TEST_F(Font, FileFontsShareTheirFace)
{
    CkuvFont *first = new CkuvFont(std::string(FontFile));
    EXPECT_EQ(first->key(), FontFile);
    ASSERT_NE(first->dataPtr(), nullptr);
    const CkuvFont other{std::string(FontFile)};
    EXPECT_EQ(*first, other);
    EXPECT_NE(first->dataPtr(), other.dataPtr());
    EXPECT_NE(*first, CkuvFont());

    CkuvFont copy(*first);
    EXPECT_EQ(copy.dataPtr(), first->dataPtr());
    EXPECT_FALSE(copy.isCopyOf(*first));
    EXPECT_TRUE(copy.isCopyOf(copy));
    const double width = textWidth(first->dataPtr(), "Mould 42");
    EXPECT_GT(width, 10);
    delete first;
    EXPECT_DOUBLE_EQ(textWidth(copy.dataPtr(), "Mould 42"), width);

    CkuvFont assigned;
    assigned = copy;
    copy = CkuvFont();
    EXPECT_EQ(copy.dataPtr(), nullptr);
    EXPECT_DOUBLE_EQ(textWidth(assigned.dataPtr(), "Mould 42"), width);

    // A resolved font carries the parent's face.
    CkuvFont child;
    child.setFontSize(30);
    EXPECT_EQ(child.resolve(assigned).dataPtr(), assigned.dataPtr());
}

TEST_F(Font, FaceOutlivesTheLastFontWhileCairoHoldsIt)
{
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
    cairo_t *cr = cairo_create(s);
    {
        const CkuvFont font{std::string(FontFile)};
        cairo_set_font_face(cr, font.dataPtr());
    }
    cairo_set_font_size(cr, 20);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "Wg", &e);
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    EXPECT_GT(e.x_advance, 10);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

TEST_F(Font, Variant)
{
    CkuvFont font{std::string(FontFile)};
    font.setBold(true);
    const CkuvVariant v(font);
    EXPECT_EQ(v.userType(), 64);
    EXPECT_FALSE(v.data_ptr().is_shared);
    EXPECT_FALSE(v.isNull());
    const CkuvFont back = v.toFont();
    EXPECT_EQ(back, font);
    EXPECT_EQ(back.dataPtr(), font.dataPtr());
    EXPECT_TRUE(v.cmp(CkuvVariant(font)));
    EXPECT_FALSE(v.cmp(CkuvVariant(CkuvFont())));
    EXPECT_EQ(CkuvVariant(3).toFont().key(), "default");
    CkuvVariant copy(v);
    copy = CkuvVariant(CkuvFont());
    EXPECT_EQ(copy.toFont().dataPtr(), nullptr);
}

// A path and a file name in the font folders lead to one file; names that lead nowhere give
// nothing. A font is made from the file as named: one named by a file name that is not in
// the working folder is the default font.
TEST_F(Font, FindFileByPathAndFileName)
{
    const struct {
        const char *name;
        std::string file;
    } cases[] = {
        {FontFile, FontFile},
        {"DejaVuSans.ttf", FontFile},      // a file name in the font folders
        {"", ""},
        {"/nonexistent/DejaVuSans.ttf", ""}, // a path is not searched elsewhere
        {"/usr/share/fonts", ""},            // a folder is no font file
        {"DejaVu Sans", ""},                 // a family name is no file
        {"NoSuchFont-Kq7.ttf", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CkuvFont::findFile(c.name), c.file) << c.name;
        const bool asNamed = !c.file.empty() && c.file == c.name;
        const CkuvFont font{std::string(c.name)};
        EXPECT_EQ(font.key(), asNamed ? c.file : std::string("default")) << c.name;
        EXPECT_EQ(font.dataPtr() != nullptr, asNamed) << c.name;
        EXPECT_EQ(CkuvFont(CkuvFont::findFile(c.name)).dataPtr() != nullptr, !c.file.empty()) << c.name;
    }
}

TEST_F(Font, FindFileTakesAReadableNameAsGiven)
{
    kuvtest::ScratchDir scratch;
    ASSERT_TRUE(scratch.enter("kuvfont"));
    std::filesystem::copy_file(FontFile, "DejaVuSans.ttf");
    EXPECT_EQ(CkuvFont::findFile("DejaVuSans.ttf"), "DejaVuSans.ttf");
    EXPECT_EQ(CkuvFont(std::string("DejaVuSans.ttf")).key(), "DejaVuSans.ttf");
    EXPECT_TRUE(scratch.leave());
}

TEST_F(Font, FallbackIsSaidInOneLine)
{
    {
        kuvtest::StdoutCapture out;
        EXPECT_EQ(CkuvFont::findFileOrFallback(FontFile, "panel"), FontFile);
        EXPECT_EQ(out.text(), "");
    }
    kuvtest::StdoutCapture out;
    const std::string file = CkuvFont::findFileOrFallback("/nonexistent/panel.ttc", "panel");
    const std::string said = out.text();
    if (file.empty()) {
        EXPECT_EQ(said, "panel: font file /nonexistent/panel.ttc is missing and no fallback font was found; using "
                        "the default font\n");
    } else {
        EXPECT_EQ(said, "panel: font file /nonexistent/panel.ttc is missing; using " + file + "\n");
        EXPECT_NE(CkuvFont(file).dataPtr(), nullptr);
    }
}

// Bold and italic faces are made once per face and style (copies share them)
// and never change the plain face that copies share.
TEST_F(Font, StyledFacesPerFaceAndStyle)
{
    CkuvFont plain{std::string(FontFile)};
    EXPECT_EQ(plain.styledFace(), plain.dataPtr());
    EXPECT_EQ(CkuvFont().styledFace(), nullptr);
    CkuvFont bold(plain);
    bold.setBold(true);
    CkuvFont boldToo(plain);
    boldToo.setBold(true);
    CkuvFont italic(plain);
    italic.setItalic(true);
    ASSERT_NE(bold.styledFace(), nullptr);
    EXPECT_NE(bold.styledFace(), plain.dataPtr());
    EXPECT_EQ(bold.styledFace(), boldToo.styledFace());
    EXPECT_NE(italic.styledFace(), bold.styledFace());
    EXPECT_NE(italic.styledFace(), plain.dataPtr());
    EXPECT_GT(textWidth(bold.styledFace(), "Mould 42"), textWidth(plain.dataPtr(), "Mould 42"));
    CkuvFont boldElsewhere{std::string(FontFile)};
    boldElsewhere.setBold(true);
    EXPECT_EQ(textWidth(boldElsewhere.styledFace(), "Mould 42"), textWidth(bold.styledFace(), "Mould 42"));
}

// A font made after its file was replaced draws the new file, bold and
// italic too; one made before keeps what it read. A rewrite of the same size
// that keeps the file's time (one tick of a coarse clock) is read afresh too.
TEST_F(Font, StyledFacesFollowTheBytesTheirFontRead)
{
    if (access(MonoFile, R_OK) != 0)
        GTEST_SKIP() << MonoFile << " missing: install fonts-dejavu-core";
    const char *const text = "iiii";
    const auto boldWidth = [text](const std::string &file) {
        CkuvFont font{file};
        font.setBold(true);
        return textWidth(font.styledFace(), text);
    };
    const double sansBold = boldWidth(FontFile), monoBold = boldWidth(MonoFile);
    ASSERT_GT(monoBold, sansBold);

    kuvtest::TempDir dir;
    const std::string path = dir.file("face.ttf");
    std::filesystem::copy_file(FontFile, path);
    CkuvFont before{path};
    before.setBold(true);
    EXPECT_EQ(textWidth(before.styledFace(), text), sansBold);
    std::filesystem::copy_file(MonoFile, path, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(boldWidth(path), monoBold);
    EXPECT_EQ(textWidth(before.styledFace(), text), sansBold);

    // Sans again, then Mono padded to its size written in place with the
    // time put back (a font's tables are found by offsets: the padding is
    // never read).
    std::filesystem::copy_file(FontFile, path, std::filesystem::copy_options::overwrite_existing);
    const CkuvFont sans{path};
    EXPECT_EQ(textWidth(sans.dataPtr(), text), textWidth(CkuvFont(std::string(FontFile)).dataPtr(), text));
    std::ifstream in(MonoFile, std::ios::binary);
    std::string mono((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    mono.resize(std::filesystem::file_size(FontFile), '\0');
    const auto when = std::filesystem::last_write_time(path);
    std::fstream(path, std::ios::binary | std::ios::in | std::ios::out).write(mono.data(), std::streamsize(mono.size()));
    std::filesystem::last_write_time(path, when);
    EXPECT_EQ(boldWidth(path), monoBold);
}

// A font in a folder named outside the Windows code page is found, read,
// and drawn bold and italic from its own file.
TEST_F(Font, FileUnderAFolderNamedInChinese)
{
    kuvtest::TempDir dir;
    const std::string folder = dir.folder("\xE5\xAD\x97\xE4\xBD\x93"); // two Chinese characters
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/face.ttf";
    std::filesystem::copy_file(FontFile, std::filesystem::u8path(path));
    EXPECT_EQ(CkuvFont::findFile(path), path);
    CkuvFont font{path};
    EXPECT_EQ(font.key(), path);
    ASSERT_NE(font.dataPtr(), nullptr);
    CkuvFont styled(font);
    styled.setBold(true);
    styled.setItalic(true);
    ASSERT_NE(styled.styledFace(), font.dataPtr());
    EXPECT_GT(textWidth(styled.styledFace(), "Mould 42"), textWidth(font.dataPtr(), "Mould 42"));
}

// Hinting prepared on another thread while this one measures with the same
// face: both use it through cairo, which serialises them, and the measures
// are those of a face that was never prepared.
TEST_F(Font, HintingPreparedOnAnotherThreadLeavesMeasuresAlone)
{
    const char *const text = "0123456789 Wg";
    const double expected = textWidth(CkuvFont(std::string(FontFile)).dataPtr(), text);
    ASSERT_GT(expected, 0);
    const CkuvFont font{std::string(FontFile)};
    std::thread preparing([&font] { font.prepareHinting(); });
    const double measured = textWidth(font.dataPtr(), text);
    preparing.join();
    font.prepareHinting();
    EXPECT_EQ(measured, expected);
    EXPECT_EQ(textWidth(font.dataPtr(), text), expected);
    CkuvFont().prepareHinting(); // no face: nothing to do
}

// A face in use keeps its glyphs when its file is cut short and then
// rewritten in place (a copy over the file does both); a face made
// afterwards reads the file as it is then.
TEST_F(Font, FaceInUseOutlivesItsFileRewrittenInPlace)
{
    kuvtest::TempDir dir;
    const std::string path = dir.file("face.ttf");
    std::filesystem::copy_file(FontFile, path);
    const CkuvFont font{path};
    ASSERT_NE(font.dataPtr(), nullptr);
    const double width = textWidth(font.dataPtr(), "Mould 42");
    const int glyphs = 4000;
    const double expected = glyphAdvances(CkuvFont(std::string(FontFile)).dataPtr(), 23, glyphs);
    ASSERT_GT(expected, 0);

    ASSERT_EQ(kuvtest::truncateFile(path.c_str(), 0), 0);
    EXPECT_EQ(glyphAdvances(font.dataPtr(), 23, glyphs), expected);
    EXPECT_EQ(CkuvFont(path).dataPtr(), nullptr);
    std::ofstream(path, std::ios::binary) << std::string(std::filesystem::file_size(FontFile), 'x');
    EXPECT_EQ(glyphAdvances(font.dataPtr(), 29, glyphs),
              glyphAdvances(CkuvFont(std::string(FontFile)).dataPtr(), 29, glyphs));
    EXPECT_EQ(textWidth(font.dataPtr(), "Mould 42"), width);
    EXPECT_EQ(CkuvFont(path).dataPtr(), nullptr);

    // Faces of one file made while another lives read the same as it.
    std::filesystem::copy_file(FontFile, path, std::filesystem::copy_options::overwrite_existing);
    const CkuvFont fresh{path}, again{path};
    EXPECT_EQ(textWidth(fresh.dataPtr(), "Mould 42"), width);
    EXPECT_EQ(textWidth(again.dataPtr(), "Mould 42"), width);
}

// Many fonts measured plain, bold and plain again on one context, as the
// painter's measurer does, each dropped after its round: cairo lets plain
// faces go from its caches while it holds its font locks, and their bold
// faces go with them. Run in a child that a watchdog ends if it freezes.
TEST_F(Font, ManyFontsMeasuredPlainAndBoldDoNotFreeze)
{
    EXPECT_EXIT(
        {
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(kuvtest::scaledWaitMs(60000)));
                std::fprintf(stderr, "frozen\n");
                std::_Exit(3);
            }).detach();
            cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
            cairo_t *cr = cairo_create(s);
            double height = 0;
            for (int i = 0; i < 600; ++i) {
                CkuvFont plain{std::string(FontFile)};
                plain.setFontSize(8 + i % 40);
                CkuvFont bold(plain);
                bold.setBold(true);
                for (const CkuvFont *f : {&plain, &bold, &plain}) {
                    cairo_set_font_face(cr, f->styledFace());
                    cairo_set_font_size(cr, f->fontSize());
                    cairo_font_extents_t e;
                    cairo_font_extents(cr, &e);
                    height += e.height;
                }
            }
            cairo_destroy(cr);
            cairo_surface_destroy(s);
            std::fprintf(stderr, "measured %s\n", height > 600 * 8 ? "all" : "too little");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "measured all");
}

// A font file that has not changed since long before it was read is not
// read again while faces made from it live: its identity tells. (A file
// changed a moment ago is read again: StyledFacesFollowTheBytesTheirFontRead.)
TEST_F(Font, UnchangedFileIsNotReadAgain)
{
    struct stat st;
    ASSERT_EQ(::stat(FontFile, &st), 0);
    if (std::time(nullptr) - std::max(st.st_mtime, st.st_ctime) < 3)
        GTEST_SKIP() << FontFile << " changed a moment ago";
    const CkuvFont first{std::string(FontFile)};
    ASSERT_NE(first.dataPtr(), nullptr);
    const kint64 reads = kuvFontFileReads();
    for (int i = 0; i < 3; ++i) {
        CkuvFont again{std::string(FontFile)};
        again.setBold(true);
        EXPECT_GT(textWidth(again.styledFace(), "Mould 42"), textWidth(first.dataPtr(), "Mould 42"));
    }
    EXPECT_EQ(kuvFontFileReads(), reads);
}
