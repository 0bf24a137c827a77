#pragma once
// Loads a shared library by file name and resolves its symbols. Every object
// naming the same file shares one record, so the file is opened once.

#include "kernel/kuvobject.h"
#include "kernel/text/kuvstring.h"

namespace Zarvik {

class CkuvLibraryPrivate;

class KUV_EXPORT CkuvLibrary : public CkuvObject {
public:
    explicit CkuvLibrary(CkuvObject *parent = nullptr);
    explicit CkuvLibrary(const CkuvString &fileName, CkuvObject *parent = nullptr);
    // The library stays loaded.
    ~CkuvLibrary() override;

    void setFileName(const CkuvString &fileName);
    // The candidate that loaded, else the requested name.
    CkuvString fileName() const;

    bool load();
    // False while another object still holds the library.
    bool unload();
    bool isLoaded() const;

    void *resolve(const char *symbol);
    static void *resolve(const CkuvString &fileName, const char *symbol);
    static bool isLibrary(const CkuvString &fileName);

private:
    CkuvLibraryPrivate *m_lib;
    bool m_didLoad;
};

} // namespace Zarvik
