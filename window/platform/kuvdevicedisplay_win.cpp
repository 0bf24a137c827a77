// The screen of a Windows program: a window on the desktop whose client
// area shows the composed frame. The frame is a top-down 32-bit DIB section
// (the server composes into its bits directly; their layout is the one of
// the framework's ARGB images) that the window's thread blits on WM_PAINT.
// The window's thread owns the window and runs its message loop; it hands
// pointer and keys to the server as input records, as the fifo's reader
// does. Closing the window is an interrupt.

#include "window/platform/kuvdevicedisplay_p.h"

#include "kernel/platform/kuvfileio.h"
#include "kernel/platform/kuvwin_p.h"
#include "window/kuvdisplay.h"
#include "window/kuvmcreceiver.h"
#include "window/kuvwindowevents.h"


#include <algorithm>
#include <csignal>
#include <cstring>

namespace Zarvik {

namespace {

const wchar_t ClassName[] = L"KuvScreenWindow";
// Posted by disconnect: the window's thread destroys the window and ends.
const UINT QuitMessage = WM_APP + 1;

void putLE32(unsigned char *p, kuint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

int modifiers()
{
    int m = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        m |= KUV::ShiftModifier;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        m |= KUV::ControlModifier;
    if (GetKeyState(VK_MENU) & 0x8000)
        m |= KUV::AltModifier;
    return m;
}

// The framework's code of a key that types no character; 0 for others
// (those come as WM_CHAR).
int keyCode(WPARAM vk)
{
    switch (vk) {
    case VK_ESCAPE: return KUV::KeyEscape;
    case VK_TAB: return modifiers() & KUV::ShiftModifier ? KUV::KeyBacktab : KUV::KeyTab;
    case VK_BACK: return KUV::KeyBackspace;
    case VK_RETURN: return KUV::KeyReturn;
    case VK_INSERT: return KUV::KeyInsert;
    case VK_HOME: return KUV::KeyHome;
    case VK_END: return KUV::KeyEnd;
    case VK_LEFT: return KUV::KeyLeft;
    case VK_UP: return KUV::KeyUp;
    case VK_RIGHT: return KUV::KeyRight;
    case VK_DOWN: return KUV::KeyDown;
    case VK_PRIOR: return KUV::KeyPageUp;
    case VK_NEXT: return KUV::KeyPageDown;
    case VK_SHIFT: return KUV::KeyShift;
    case VK_CONTROL: return KUV::KeyControl;
    case VK_MENU: return KUV::KeyAlt;
    default: return 0;
    }
}

class CkuvWindowDisplay : public CkuvDisplay {
public:
    CkuvWindowDisplay()
    {
        w = dw = CkuvMemoryDisplay::DefaultWidth;
        h = dh = CkuvMemoryDisplay::DefaultHeight;
        d = 32;
    }
    ~CkuvWindowDisplay() override { disconnect(); }

    bool connect(const char *) override
    {
        if (m_thread)
            return true;
        m_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!m_ready)
            return false;
        m_thread = CreateThread(nullptr, 0, &CkuvWindowDisplay::run, this, 0, nullptr);
        if (m_thread)
            WaitForSingleObject(m_ready, INFINITE);
        CloseHandle(m_ready);
        m_ready = nullptr;
        if (!m_thread || !m_window) {
            if (m_thread) {
                WaitForSingleObject(m_thread, INFINITE);
                CloseHandle(m_thread);
                m_thread = nullptr;
            }
            return false;
        }
        lstep = w * 4;
        size = mapsize = lstep * h;
        initialised = true;
        return true;
    }

    void disconnect() override
    {
        if (!m_thread)
            return;
        PostMessageW(m_window, QuitMessage, 0, 0);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
        m_window = nullptr;
        data = nullptr;
    }

    void setDirty(const CkuvRect &rect) override
    {
        CkuvDisplay::setDirty(rect);
        RECT r = {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
        InvalidateRect(m_window, &r, FALSE);
    }

private:
    static DWORD WINAPI run(void *self)
    {
        static_cast<CkuvWindowDisplay *>(self)->loop();
        return 0;
    }

    // On the window's thread: makes the frame and the window, then serves
    // the window's messages until disconnect.
    void loop()
    {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &CkuvWindowDisplay::windowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = ClassName;
        // A second display of the process finds the class registered.
        if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return fail("RegisterClassEx");

        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h; // top-down, as the frame's lines
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_frameDc = m_bitmap ? CreateCompatibleDC(nullptr) : nullptr;
        if (!m_frameDc)
            return fail("CreateDIBSection");
        m_oldBitmap = SelectObject(m_frameDc, m_bitmap);
        data = static_cast<unsigned char *>(bits);

        // The client area is the screen's size; the window is not resized.
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        RECT outer = {0, 0, w, h};
        AdjustWindowRectEx(&outer, style, FALSE, 0);
        wchar_t title[MAX_PATH] = L"";
        const DWORD n = GetModuleFileNameW(nullptr, title, MAX_PATH);
        const wchar_t *name = title;
        for (DWORD i = 0; i < n; ++i)
            if (title[i] == L'\\' || title[i] == L'/')
                name = title + i + 1;
        m_window = CreateWindowExW(0, ClassName, name, style, CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                                   outer.bottom - outer.top, nullptr, nullptr, instance, this);
        if (!m_window)
            return fail("CreateWindowEx");
        ShowWindow(m_window, SW_SHOWNORMAL);
        SetEvent(m_ready);

        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        releaseFrame();
    }

    void fail(const char *step)
    {
        kuvDebug("CkuvWindowDisplay::connect: %s: %s", step, kuvWinErrorText(GetLastError()).toUtf8().constData());
        releaseFrame();
        SetEvent(m_ready);
    }

    void releaseFrame()
    {
        if (m_frameDc) {
            SelectObject(m_frameDc, m_oldBitmap);
            DeleteDC(m_frameDc);
        }
        if (m_bitmap)
            DeleteObject(m_bitmap);
        m_frameDc = nullptr;
        m_bitmap = nullptr;
        data = nullptr;
    }

    void pointer(LPARAM lp, WPARAM buttons)
    {
        // Held buttons keep the pointer's messages while it is outside;
        // the server sees it at the screen's edge.
        const int x = std::min(std::max(int(short(LOWORD(lp))), 0), w - 1);
        const int y = std::min(std::max(int(short(HIWORD(lp))), 0), h - 1);
        const int state = (buttons & MK_LBUTTON ? 1 : 0) | (buttons & MK_RBUTTON ? 2 : 0) | (buttons & MK_MBUTTON ? 4 : 0);
        unsigned char b[16] = {};
        putLE32(b, kuint32(x));
        putLE32(b + 4, kuint32(y));
        putLE32(b + 12, kuint32(state));
        CkuvMCReceiver::feedRecord(CkuvMCReceiver::PointerRecord, b, sizeof b);
    }

    static void key(int code, bool press, bool autoRepeat, kuint16 character)
    {
        unsigned char b[16] = {};
        putLE32(b, kuint32(code));
        putLE32(b + 4, press ? 1u : 0u);
        putLE32(b + 8, kuint32(modifiers()));
        b[12] = autoRepeat ? 1 : 0;
        b[14] = static_cast<unsigned char>(character & 0xff);
        b[15] = static_cast<unsigned char>(character >> 8);
        CkuvMCReceiver::feedRecord(CkuvMCReceiver::KeyRecord, b, sizeof b);
    }

    void paint()
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_window, &ps);
        const RECT &r = ps.rcPaint;
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, m_frameDc, r.left, r.top, SRCCOPY);
        EndPaint(m_window, &ps);
    }

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp)
    {
        if (message == WM_NCCREATE) {
            auto *create = reinterpret_cast<CREATESTRUCTW *>(lp);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto *self = reinterpret_cast<CkuvWindowDisplay *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self)
            return DefWindowProcW(hwnd, message, wp, lp);
        switch (message) {
        case WM_PAINT:
            self->paint();
            return 0;
        case WM_ERASEBKGND:
            return 1; // the blit covers everything
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            SetCapture(hwnd);
            self->pointer(lp, wp);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            if (!(wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
                ReleaseCapture();
            self->pointer(lp, wp);
            return 0;
        case WM_MOUSEMOVE:
            self->pointer(lp, wp);
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (const int code = keyCode(wp)) {
                const bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
                key(code, press, press && (lp & (1 << 30)), 0);
                return 0;
            }
            break;
        case WM_CHAR:
            // Control characters came as their keys; the others are typed
            // as a press and a release of the character's key.
            if (wp >= 0x20 && wp != 0x7f) {
                const kuint16 c = kuint16(wp);
                key(c, true, (lp & (1 << 30)) != 0, c);
                key(c, false, false, c);
            }
            return 0;
        case WM_CLOSE:
            // As an interrupt: the program ends in order on its GUI thread.
            std::raise(SIGINT);
            return 0;
        case QuitMessage:
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
        }
        return DefWindowProcW(hwnd, message, wp, lp);
    }

    HANDLE m_thread = nullptr;
    HANDLE m_ready = nullptr;
    HWND m_window = nullptr;
    HBITMAP m_bitmap = nullptr;
    HDC m_frameDc = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
};

} // namespace

CkuvDisplay *kuvNewDeviceDisplay() { return new CkuvWindowDisplay; }

bool kuvNotRegularFile(const std::string &path) { return kuv_is_regular_file(path.c_str()) == 0; }

} // namespace Zarvik
