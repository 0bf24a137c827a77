#include "painting/platform/kuvdefaultface_p.h"

#include "kernel/platform/kuvwin_p.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/tools/kuvfont.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Zarvik {

namespace {
// The folder of the system's fonts, with its '/'; empty when unknown.
std::string systemFonts()
{
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    return n > 0 && n < MAX_PATH ? kuvWinString(windows, int(n)).toStdString() + "/Fonts/" : std::string();
}

// A POSIX path names the drive of the program, as Wine maps the machine's
// root to a drive of its own.
std::string onProgramDrive(const char *path)
{
    wchar_t program[MAX_PATH];
    const DWORD len = GetModuleFileNameW(nullptr, program, MAX_PATH);
    return (len >= 2 && program[1] == L':' ? kuvWinString(program, 2).toStdString() : std::string()) + path;
}

// The first of the system's faces that exists, then the one Linux machines
// have for it.
std::string firstFile(std::initializer_list<const char *> system, const char *linuxFile)
{
    std::vector<std::string> candidates;
    const std::string fonts = systemFonts();
    if (!fonts.empty()) {
        for (const char *f : system)
            candidates.push_back(fonts + f);
    }
    candidates.push_back(onProgramDrive(linuxFile));
    for (const std::string &file : candidates)
        if (!CkuvFont::findFile(file).empty())
            return file;
    return std::string();
}

// One font per style and file for the process's life: painters keep their faces.
struct Faces {
    std::string file;
    CkuvFont styles[4];

    cairo_font_face_t *face(const CkuvFont &font)
    {
        if (file.empty())
            return nullptr;
        CkuvFont &f = styles[(font.bold() ? 1 : 0) + (font.italic() ? 2 : 0)];
        if (f.key() != file) {
            f = CkuvFont(file);
            f.setBold(font.bold());
            f.setItalic(font.italic());
        }
        return f.styledFace();
    }
};

CkuvMutex facesLock;

Faces &sansFaces()
{
    static Faces faces;
    static bool looked = false;
    if (!looked) {
        looked = true;
        faces.file = firstFile({"segoeui.ttf", "arial.ttf", "tahoma.ttf"}, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        if (faces.file.empty())
            kuvDebug("CkuvPainter: no sans face file found; text without a font file is drawn with cairo's stand-in");
    }
    return faces;
}

Faces &cjkFaces()
{
    static Faces faces;
    static bool looked = false;
    if (!looked) {
        looked = true;
        faces.file = firstFile({"msyh.ttc", "msyh.ttf", "simsun.ttc", "simhei.ttf"},
                               "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    }
    return faces;
}

// true when the face has a glyph for every character of the text that is
// not a space or control.
bool covers(cairo_font_face_t *face, const std::string &utf8)
{
    cairo_matrix_t unit;
    cairo_matrix_init_identity(&unit);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_scaled_font_t *scaled = cairo_scaled_font_create(face, &unit, &unit, options);
    cairo_font_options_destroy(options);
    cairo_glyph_t *glyphs = nullptr;
    int count = 0;
    bool all = cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), int(utf8.size()), &glyphs, &count, nullptr,
                                                 nullptr, nullptr) == CAIRO_STATUS_SUCCESS;
    const CkuvString text = CkuvString::fromUtf8(utf8.data(), int(utf8.size()));
    for (int i = 0, c = 0; all && i < count && c < text.size(); ++i, ++c) {
        if (text.at(c).isHighSurrogate())
            ++c;
        if (glyphs[i].index == 0 && !text.at(c).isSpace() && text.at(c).unicode() >= 0x20)
            all = false;
    }
    cairo_glyph_free(glyphs);
    cairo_scaled_font_destroy(scaled);
    return all;
}
} // namespace

cairo_font_face_t *kuvDefaultFace(const CkuvFont &font)
{
    CkuvMutexLocker<CkuvMutex> l(&facesLock);
    return sansFaces().face(font);
}

cairo_font_face_t *kuvFallbackFace(const CkuvFont &font, cairo_font_face_t *current, const std::string &utf8)
{
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return nullptr;
    CkuvMutexLocker<CkuvMutex> l(&facesLock);
    cairo_font_face_t *sans = sansFaces().face(font);
    if (!sans || current != sans || covers(sans, utf8))
        return nullptr;
    cairo_font_face_t *cjk = cjkFaces().face(font);
    return cjk && covers(cjk, utf8) ? cjk : nullptr;
}

} // namespace Zarvik
