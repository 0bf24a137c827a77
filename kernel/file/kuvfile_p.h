#pragma once
// Private part of CkuvFile.

#include "kernel/file/kuvdevice_p.h"
#include "kernel/file/kuvfile.h"
#include "kernel/file/kuvfileengine.h"

namespace Zarvik {

class KUV_EXPORT CkuvFilePrivate : public CkuvDevicePrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvFile)

    CkuvFilePrivate();
    ~CkuvFilePrivate() override;

    bool putCharHelper(char c) override;

    CkuvString fileName;
    mutable CkuvFileEngine *fileEngine;
    bool writePending;
    CkuvRingBuffer writeBuffer;
    CkuvFile::FileError fileError;
    CkuvString fileErrorText;

    static CkuvFile::EncoderFn encoder;
    static CkuvFile::DecoderFn decoder;

    void setError(CkuvFile::FileError code, const CkuvString &text = CkuvString());
    void setErrorFromErrno(CkuvFile::FileError code);
    // The result of a file-system call: success clears the error, failure
    // records code with the errno text.
    bool report(bool ok, CkuvFile::FileError code);
    // Records the engine's error, its reset value 8 read as fallback.
    void setErrorFromEngine(CkuvFile::FileError fallback);
    // Flushes pending writes; false when that failed.
    bool flushPending();
};

} // namespace Zarvik
