// Draws every picture the panel reads from ./res/ into the folder given as
// the only argument: flat keys and icons with a short caption, so the panel
// needs no picture files from elsewhere.

#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvpen.h"
#include "painting/kuvpainter.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Zarvik;

namespace {

// A picture is designed at w x h and drawn at the size its label shows it
// (shownW x shownH; 0 means the design size): a label shows its picture
// inside a one-pixel edge, so a form that stretched a picture over a label
// of W x H showed it at (W - 2) x (H - 2). Given at that size, the panel
// neither scales it nor keeps a scaled copy at start-up.
struct Picture {
    const char *file;
    int w, h;
    kuint32 fill;    // 0xRRGGBB
    kuint32 ink;     // caption colour
    const char *caption;
    bool round;      // a disc instead of a rounded square
    int shownW, shownH;
};

const Picture pictures[] = {
    {"StatusBarBG.png", 800, 52, 0x2b4a6f, 0x2b4a6f, "", false, 0, 0},
    {"LOGO.png", 131, 42, 0x2b4a6f, 0xffffff, "ZARVIK", false, 129, 40},
    {"SemiAuto.png", 40, 42, 0x3c78b4, 0xffffff, "SA", false, 0, 0},
    {"hand.png", 40, 42, 0x3c78b4, 0xffffff, "H", false, 0, 0},
    {"moldopen.png", 40, 42, 0x3c78b4, 0xffffff, "MO", false, 0, 0},
    {"moldclose.png", 40, 41, 0x3c78b4, 0xffffff, "MC", false, 0, 0},
    {"taskcomm-off.png", 27, 22, 0x808080, 0xffffff, "P", false, 0, 0},
    {"taskcomm-on.png", 27, 22, 0x20b040, 0xffffff, "P", false, 0, 0},
    {"taskhyb-off.png", 27, 22, 0x808080, 0xffffff, "D", false, 0, 0},
    {"taskilom-off.png", 27, 22, 0x808080, 0xffffff, "L", false, 0, 0},
    {"ammeteroff.png", 27, 22, 0x808080, 0xffffff, "A", false, 0, 0},
    {"motoroff.png", 27, 23, 0x808080, 0xffffff, "M", false, 0, 0},
    {"heateroff.png", 27, 23, 0x808080, 0xffffff, "T", false, 0, 0},
    {"usb.png", 27, 23, 0x808080, 0xffffff, "U", false, 0, 0},
    {"ScreenShot.png", 32, 32, 0x5a7fa8, 0xffffff, "S", true, 0, 0},
    {"priv.png", 32, 32, 0x5a7fa8, 0xffffff, "", true, 0, 0},
    {"numPad.png", 64, 64, 0xf0a030, 0x202020, "123", true, 0, 0},
    {"LayoutBg.png", 800, 475, 0xe8eef4, 0xe8eef4, "", false, 598, 178},
    {"machine.png", 400, 200, 0xc8d4e0, 0x304050, "MACHINE", false, 458, 159},
    {"Temper.png", 48, 48, 0xd06040, 0xffffff, "T", false, 478, 30},
    {"charge.png", 40, 41, 0x4080c0, 0xffffff, "CH", false, 0, 0},
    {"clmp_pos.png", 42, 32, 0x4080c0, 0xffffff, "CP", false, 0, 0},
    {"cool.png", 40, 41, 0x40a0c0, 0xffffff, "CO", false, 38, 39},
    {"eject.png", 40, 41, 0x4080c0, 0xffffff, "EJ", false, 38, 39},
    {"eject_adv.png", 48, 48, 0x4080c0, 0xffffff, "E+", false, 0, 0},
    {"eject_back.png", 48, 48, 0x4080c0, 0xffffff, "E-", false, 0, 0},
    {"eject_pos.png", 42, 32, 0x4080c0, 0xffffff, "EP", false, 0, 0},
    {"hold.png", 40, 41, 0x4080c0, 0xffffff, "HO", false, 0, 0},
    {"inject.png", 40, 41, 0x4080c0, 0xffffff, "IN", false, 0, 0},
    {"inject_pos.png", 42, 32, 0x4080c0, 0xffffff, "IP", false, 40, 30},
    {"nozzle_pos.png", 42, 32, 0x4080c0, 0xffffff, "NP", false, 0, 0},
    {"nozzleadv.png", 40, 41, 0x4080c0, 0xffffff, "N+", false, 0, 0},
    {"nozzleret.png", 40, 41, 0x4080c0, 0xffffff, "N-", false, 0, 0},
};

// The number pad's keys, each up and down; the pad shows them 2 pixels
// smaller than their labels.
struct PadKey {
    const char *name;
    int w, h;
    const char *caption;
};

const PadKey padKeys[] = {
    {"0", 80, 60, "0"}, {"1", 80, 60, "1"}, {"2", 80, 60, "2"}, {"3", 80, 60, "3"}, {"4", 80, 60, "4"},
    {"5", 80, 60, "5"}, {"6", 80, 60, "6"}, {"7", 80, 60, "7"}, {"8", 80, 60, "8"}, {"9", 80, 60, "9"},
    {"minus", 80, 60, "-"}, {"dot", 80, 60, "."}, {"Backspace", 80, 60, "<-"}, {"clear", 80, 60, "C"},
    {"close", 61, 41, "X"}, {"Enter", 80, 120, "OK"},
};

CkuvRgba rgb(kuint32 c)
{
    return CkuvRgba(kuint8(c >> 16), kuint8(c >> 8), kuint8(c));
}

// PNG rows are straight RGBA; the image holds premultiplied ARGB words
// (rounded as the image loader multiplies them back).
void straightRow(const kuint32 *from, int w, unsigned char *to)
{
    for (int x = 0; x < w; ++x) {
        const kuint32 a = from[x] >> 24;
        kuint32 c[3] = {(from[x] >> 16) & 0xff, (from[x] >> 8) & 0xff, from[x] & 0xff};
        if (a != 0 && a != 255)
            for (kuint32 &v : c)
                v = (v * 255 + a / 2) / a;
        to[4 * x] = static_cast<unsigned char>(c[0]);
        to[4 * x + 1] = static_cast<unsigned char>(c[1]);
        to[4 * x + 2] = static_cast<unsigned char>(c[2]);
        to[4 * x + 3] = static_cast<unsigned char>(a);
    }
}

// Written for the panel's start-up, which decodes every picture: rows
// unfiltered and deflated at the fastest level decode several times faster
// than the default adaptive filters and level (stored, uncompressed blocks
// decode slower again, through the loader's small reads).
bool writePng(const CkuvImage &image, const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr;
    std::vector<unsigned char> row(size_t(image.width()) * 4);
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        for (int y = 0; y < image.height(); ++y) {
            straightRow(reinterpret_cast<const kuint32 *>(image.scanLine(y)), image.width(), row.data());
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return std::fclose(f) == 0 && ok;
}

bool draw(const std::string &path, int w, int h, kuint32 fill, kuint32 ink, const char *caption, bool round,
          int shownW = 0, int shownH = 0)
{
    CkuvImage image(w, h, KUV::FormatArgb32);
    image.fill(CkuvRgba(0, 0, 0, 0));
    {
        CkuvPainter p(&image);
        p.setPen(CkuvPen(rgb(fill).dark(130), 1.0));
        p.setBrush(CkuvBrush(rgb(fill)));
        if (round)
            p.drawEllipse(0.5, 0.5, w - 1, h - 1);
        else
            p.drawRoundedRect(0.5, 0.5, w - 1, h - 1, 4, 4, KUV::AbsoluteSize);
        if (*caption) {
            static const std::string file = CkuvFont::findFileOrFallback("/usr/local/fonts/wqy-microhei.ttc", "moldhmi_resgen");
            CkuvFont font(file);
            font.setFontSize(h >= 40 ? 22 : h / 2 + 2);
            font.setColor(rgb(ink));
            p.setFont(font);
            p.setPen(CkuvPen(rgb(ink)));
            p.drawText(CkuvRectF(0, 0, w, h), caption, 0x84);
        }
    }
    // Scaled as a stretching label scales it, so the panel shows the same
    // pixels it showed when it scaled the design itself.
    if (shownW > 0 && shownH > 0 && (shownW != w || shownH != h))
        image = image.scaled(CkuvSize(shownW, shownH));
    if (!writePng(image, path)) {
        std::fprintf(stderr, "moldhmi_resgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: moldhmi_resgen <res folder>\n");
        return 2;
    }
    const std::string res = argv[1];
    const std::string run = res.substr(0, res.find_last_of('/'));
    ::mkdir(run.c_str(), 0755);
    ::mkdir(res.c_str(), 0755);
    ::mkdir((res + "/pad").c_str(), 0755);
    bool ok = true;
    for (const Picture &pic : pictures)
        ok = draw(res + "/" + pic.file, pic.w, pic.h, pic.fill, pic.ink, pic.caption, pic.round, pic.shownW,
                  pic.shownH) &&
             ok;
    for (const PadKey &k : padKeys) {
        const kuint32 fill = std::string(k.name) == "Enter" ? 0x3c9a50 : 0xfafafa;
        const kuint32 ink = std::string(k.name) == "Enter" ? 0xffffff : 0x303030;
        ok = draw(res + "/pad/" + k.name + ".png", k.w, k.h, fill, ink, k.caption, false, k.w - 2, k.h - 2) && ok;
        ok = draw(res + "/pad/" + k.name + "_down.png", k.w, k.h, 0xf0a030, 0x000000, k.caption, false, k.w - 2,
                  k.h - 2) &&
             ok;
    }
    return ok ? 0 : 1;
}
