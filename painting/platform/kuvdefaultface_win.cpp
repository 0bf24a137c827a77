#include "painting/platform/kuvdefaultface_p.h"

#include "kernel/platform/kuvwin_p.h"
#include "kernel/thread/kuvmutex.h"
#include "kernel/tools/kuvfont.h"

#include <string>
#include <vector>

namespace Zarvik {

namespace {
// The system's sans faces, then the one Linux machines give the family
// "default" (a POSIX path names the drive of the program, as Wine maps
// the machine's root to a drive of its own).
std::string defaultFile()
{
    std::vector<std::string> candidates;
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        const std::string fonts = kuvWinString(windows, int(n)).toStdString() + "/Fonts/";
        for (const char *f : {"segoeui.ttf", "arial.ttf", "tahoma.ttf"})
            candidates.push_back(fonts + f);
    }
    wchar_t program[MAX_PATH];
    const DWORD len = GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::string drive = len >= 2 && program[1] == L':' ? kuvWinString(program, 2).toStdString() : std::string();
    candidates.push_back(drive + "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    for (const std::string &file : candidates)
        if (!CkuvFont::findFile(file).empty())
            return file;
    return std::string();
}
} // namespace

cairo_font_face_t *kuvDefaultFace(const CkuvFont &font)
{
    // One font per style for the process's life: painters keep their faces.
    static CkuvMutex lock;
    static bool looked = false;
    static std::string file;
    static CkuvFont styles[4];
    CkuvMutexLocker<CkuvMutex> l(&lock);
    if (!looked) {
        looked = true;
        file = defaultFile();
        if (file.empty())
            kuvDebug("CkuvPainter: no sans face file found; text without a font file is drawn with cairo's stand-in");
    }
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

} // namespace Zarvik
