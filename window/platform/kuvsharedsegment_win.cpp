// Segments are named file mappings "Local\kuvstore-<id>". A segment is
// mapped once per process, however many stores attach it; the mapping holds
// a handle of its own and goes with its last detach. The creator's handle is
// held only until the first attachment of this process.

#include "window/platform/kuvsharedsegment_p.h"

#include "kernel/platform/kuvwin_p.h"
#include "kernel/thread/kuvmutex.h"

#include <cstdio>
#include <map>

namespace Zarvik {
namespace kuvsegment {

namespace {
struct Created {
    HANDLE handle;
    std::size_t bytes;
};
struct Mapping {
    int id;
    HANDLE handle;
    std::size_t bytes; // what an attachment may ask for
    int users;
};
// Never destroyed: a store may still detach while statics go at exit.
struct Segments {
    CkuvMutex lock;
    std::map<int, Created> created;    // by id
    std::map<void *, Mapping> mapped;  // by address
    unsigned nextSerial = 0;
};
Segments &process()
{
    static Segments *const s = new Segments;
    return *s;
}

std::wstring objectName(int id)
{
    wchar_t name[40];
    std::swprintf(name, sizeof name / sizeof name[0], L"Local\\kuvstore-%d", id);
    return name;
}

std::string errorText() { return kuvWinErrorText(GetLastError()).toStdString(); }
} // namespace

int create(std::size_t bytes, std::string *why)
{
    const unsigned long long size = bytes;
    // Ids of this process start from its id, so that two processes seldom
    // try the same names; a name in use is passed over.
    const int base = int((GetCurrentProcessId() >> 2 & 0x7fff) << 16);
    Segments &s = process();
    CkuvMutexLocker<CkuvMutex> l(&s.lock);
    for (int attempt = 0; attempt < 0x10000; ++attempt) {
        const int id = base | int(s.nextSerial++ & 0xffff);
        if (s.created.count(id))
            continue;
        HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, DWORD(size >> 32),
                                      DWORD(size & 0xffffffffu), objectName(id).c_str());
        if (!h) {
            *why = errorText();
            return -1;
        }
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(h);
            continue;
        }
        s.created[id] = Created{h, bytes};
        return id;
    }
    *why = "no free segment name";
    return -1;
}

void *attach(int id, std::size_t bytes, std::string *why)
{
    Segments &s = process();
    CkuvMutexLocker<CkuvMutex> l(&s.lock);
    for (auto &m : s.mapped) {
        if (m.second.id != id)
            continue;
        if (m.second.bytes < bytes) {
            *why = "too small";
            return nullptr;
        }
        ++m.second.users;
        return m.first;
    }
    HANDLE h = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, objectName(id).c_str());
    if (!h) {
        *why = "missing (" + errorText() + ")";
        return nullptr;
    }
    void *address = MapViewOfFile(h, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0);
    if (!address) {
        *why = errorText();
        CloseHandle(h);
        return nullptr;
    }
    // The view covers the mapping in whole pages; its creator knows the size.
    MEMORY_BASIC_INFORMATION info;
    std::size_t size = VirtualQuery(address, &info, sizeof info) == 0 ? 0 : info.RegionSize;
    auto it = s.created.find(id);
    if (it != s.created.end() && it->second.bytes < size)
        size = it->second.bytes;
    if (size < bytes) {
        *why = "too small";
        UnmapViewOfFile(address);
        CloseHandle(h);
        return nullptr;
    }
    s.mapped[address] = Mapping{id, h, size, 1};
    if (it != s.created.end()) {
        CloseHandle(it->second.handle);
        s.created.erase(it);
    }
    return address;
}

void detach(void *address)
{
    HANDLE h = nullptr;
    {
        Segments &s = process();
        CkuvMutexLocker<CkuvMutex> l(&s.lock);
        auto it = s.mapped.find(address);
        if (it == s.mapped.end() || --it->second.users > 0)
            return;
        h = it->second.handle;
        s.mapped.erase(it);
    }
    UnmapViewOfFile(address);
    CloseHandle(h);
}

void remove(int id)
{
    Segments &s = process();
    CkuvMutexLocker<CkuvMutex> l(&s.lock);
    auto it = s.created.find(id);
    if (it != s.created.end()) {
        CloseHandle(it->second.handle);
        s.created.erase(it);
    }
}

} // namespace kuvsegment
} // namespace Zarvik
