#pragma once
// A file that creates itself under a unique name made from a template and,
// unless told otherwise, removes itself when destroyed.

#include "kernel/file/kuvfile.h"

namespace Zarvik {

class CkuvTemporaryFilePrivate;

class KUV_EXPORT CkuvTemporaryFile : public CkuvFile {
public:
    KUV_DECLARE_PRIVATE(CkuvTemporaryFile)

    explicit CkuvTemporaryFile(CkuvObject *parent = nullptr);
    explicit CkuvTemporaryFile(const CkuvString &fileTemplate, CkuvObject *parent = nullptr);
    ~CkuvTemporaryFile() override;

    bool open(KUVOpenMode mode) override;
    bool open() { return open(KUV::ReadWrite); }
    CkuvString fileName() const;
    CkuvString fileTemplate() const;
    void setFileTemplate(const CkuvString &name);
    bool autoRemove() const;
    void setAutoRemove(bool b);

    CkuvFileEngine *fileEngine() const override;

    // A local copy of a file whose engine is not local; null for local files.
    static CkuvTemporaryFile *createLocalFile(CkuvFile &file);
    // The temporary directory with a trailing slash removed.
    static CkuvString tempDirectory();
};

} // namespace Zarvik
