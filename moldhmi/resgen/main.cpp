// Draws every picture the panel reads from ./res/ into the folder given as
// the only argument: flat keys and icons with a short caption, so the panel
// needs no picture files from elsewhere.

#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvpen.h"
#include "painting/kuvpainter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using namespace Zarvik;

namespace {

struct Picture {
    const char *file;
    int w, h;
    kuint32 fill;    // 0xRRGGBB
    kuint32 ink;     // caption colour
    const char *caption;
    bool round;      // a disc instead of a rounded square
};

const Picture pictures[] = {
    {"StatusBarBG.png", 800, 52, 0x2b4a6f, 0x2b4a6f, "", false},
    {"LOGO.png", 131, 42, 0x2b4a6f, 0xffffff, "ZARVIK", false},
    {"SemiAuto.png", 40, 42, 0x3c78b4, 0xffffff, "SA", false},
    {"hand.png", 40, 42, 0x3c78b4, 0xffffff, "H", false},
    {"moldopen.png", 40, 42, 0x3c78b4, 0xffffff, "MO", false},
    {"moldclose.png", 40, 41, 0x3c78b4, 0xffffff, "MC", false},
    {"taskcomm-off.png", 27, 22, 0x808080, 0xffffff, "P", false},
    {"taskcomm-on.png", 27, 22, 0x20b040, 0xffffff, "P", false},
    {"taskhyb-off.png", 27, 22, 0x808080, 0xffffff, "D", false},
    {"taskilom-off.png", 27, 22, 0x808080, 0xffffff, "L", false},
    {"ammeteroff.png", 27, 22, 0x808080, 0xffffff, "A", false},
    {"motoroff.png", 27, 23, 0x808080, 0xffffff, "M", false},
    {"heateroff.png", 27, 23, 0x808080, 0xffffff, "T", false},
    {"usb.png", 27, 23, 0x808080, 0xffffff, "U", false},
    {"ScreenShot.png", 32, 32, 0x5a7fa8, 0xffffff, "S", true},
    {"priv.png", 32, 32, 0x5a7fa8, 0xffffff, "", true},
    {"numPad.png", 64, 64, 0xf0a030, 0x202020, "123", true},
    {"LayoutBg.png", 800, 475, 0xe8eef4, 0xe8eef4, "", false},
    {"machine.png", 400, 200, 0xc8d4e0, 0x304050, "MACHINE", false},
    {"Temper.png", 48, 48, 0xd06040, 0xffffff, "T", false},
    {"charge.png", 40, 41, 0x4080c0, 0xffffff, "CH", false},
    {"clmp_pos.png", 42, 32, 0x4080c0, 0xffffff, "CP", false},
    {"cool.png", 40, 41, 0x40a0c0, 0xffffff, "CO", false},
    {"eject.png", 40, 41, 0x4080c0, 0xffffff, "EJ", false},
    {"eject_adv.png", 48, 48, 0x4080c0, 0xffffff, "E+", false},
    {"eject_back.png", 48, 48, 0x4080c0, 0xffffff, "E-", false},
    {"eject_pos.png", 42, 32, 0x4080c0, 0xffffff, "EP", false},
    {"hold.png", 40, 41, 0x4080c0, 0xffffff, "HO", false},
    {"inject.png", 40, 41, 0x4080c0, 0xffffff, "IN", false},
    {"inject_pos.png", 42, 32, 0x4080c0, 0xffffff, "IP", false},
    {"nozzle_pos.png", 42, 32, 0x4080c0, 0xffffff, "NP", false},
    {"nozzleadv.png", 40, 41, 0x4080c0, 0xffffff, "N+", false},
    {"nozzleret.png", 40, 41, 0x4080c0, 0xffffff, "N-", false},
};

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

bool draw(const std::string &path, int w, int h, kuint32 fill, kuint32 ink, const char *caption, bool round)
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
    if (image.toPng(path) != 0) {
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
        ok = draw(res + "/" + pic.file, pic.w, pic.h, pic.fill, pic.ink, pic.caption, pic.round) && ok;
    for (const PadKey &k : padKeys) {
        const kuint32 fill = std::string(k.name) == "Enter" ? 0x3c9a50 : 0xfafafa;
        const kuint32 ink = std::string(k.name) == "Enter" ? 0xffffff : 0x303030;
        ok = draw(res + "/pad/" + k.name + ".png", k.w, k.h, fill, ink, k.caption, false) && ok;
        ok = draw(res + "/pad/" + k.name + "_down.png", k.w, k.h, 0xf0a030, 0x000000, k.caption, false) && ok;
    }
    return ok ? 0 : 1;
}
