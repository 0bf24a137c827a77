// Segments are named file mappings "Local\kuvstore-<id>". Every attachment
// holds a handle of its own (the mapping goes with the last one); the
// creator's handle is held only until the first attachment of this process.

#include "window/platform/kuvsharedsegment_p.h"

#include "kernel/platform/kuvwin_p.h"
#include "kernel/thread/kuvmutex.h"

#include <cstdio>
#include <map>

namespace Zarvik {
namespace kuvsegment {

namespace {
CkuvMutex tableMutex;
std::map<int, HANDLE> created;      // the creator's handle, by id
std::map<void *, HANDLE> attached;  // each attachment's handle, by address
unsigned nextSerial = 0;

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
    CkuvMutexLocker<CkuvMutex> l(&tableMutex);
    for (int attempt = 0; attempt < 0x10000; ++attempt) {
        const int id = base | int(nextSerial++ & 0xffff);
        if (created.count(id))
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
        created[id] = h;
        return id;
    }
    *why = "no free segment name";
    return -1;
}

void *attach(int id, std::size_t bytes, std::string *why)
{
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
    // The view covers the mapping in whole pages.
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(address, &info, sizeof info) == 0 || info.RegionSize < bytes) {
        *why = "too small";
        UnmapViewOfFile(address);
        CloseHandle(h);
        return nullptr;
    }
    CkuvMutexLocker<CkuvMutex> l(&tableMutex);
    attached[address] = h;
    auto it = created.find(id);
    if (it != created.end()) {
        CloseHandle(it->second);
        created.erase(it);
    }
    return address;
}

void detach(void *address)
{
    HANDLE h = nullptr;
    {
        CkuvMutexLocker<CkuvMutex> l(&tableMutex);
        auto it = attached.find(address);
        if (it == attached.end())
            return;
        h = it->second;
        attached.erase(it);
    }
    UnmapViewOfFile(address);
    CloseHandle(h);
}

void remove(int id)
{
    CkuvMutexLocker<CkuvMutex> l(&tableMutex);
    auto it = created.find(id);
    if (it != created.end()) {
        CloseHandle(it->second);
        created.erase(it);
    }
}

} // namespace kuvsegment
} // namespace Zarvik
