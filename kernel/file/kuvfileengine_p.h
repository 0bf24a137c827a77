#pragma once
// Private parts of the file engines.

#include "kernel/file/kuvfileengine.h"
#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvstring.h"

#include <sys/stat.h>

namespace Zarvik {

// Both engines exist and are of one kind (type and letter case), as the
// equality of file informations and directories needs first.
inline bool kuvSameEngineKind(const CkuvFileEngine *a, const CkuvFileEngine *b)
{
    return a && b && a->type() == b->type() && a->caseSensitive() == b->caseSensitive();
}


class KUV_EXPORT CkuvFileEnginePrivate {
public:
    CkuvFileEnginePrivate() : mm_ptr(nullptr) {}
    virtual ~CkuvFileEnginePrivate();
    CkuvFileEngine *mm_ptr;
};

class KUV_EXPORT CkuvFSFileEnginePrivate : public CkuvFileEnginePrivate {
public:
    enum OpenFlag { Sequential = 0x1, NotOwned = 0x2 };
    enum StatFlag { StatOk = 0x1, StatCached = 0x2, StatIsLink = 0x4 };

    CkuvFSFileEnginePrivate();
    ~CkuvFSFileEnginePrivate() override;

    CkuvString filePath;
    int lastError;
    CkuvString lastErrorText;
    int fd;
    unsigned char openFlags;
    CkuvByteArray lookAhead;
    mutable unsigned char statFlags;
    mutable struct stat statBuffer;

    // Stats through the cache; false when the stat failed.
    bool doStat() const;
    void resetError()
    {
        lastError = 8;
        lastErrorText.clear();
    }
    void setError(int code, int errnum = -1);
};

class KUV_EXPORT CkuvBufferedFSFileEnginePrivate : public CkuvFSFileEnginePrivate {
public:
    CkuvBufferedFSFileEnginePrivate();
    ~CkuvBufferedFSFileEnginePrivate() override;

    FILE *stream;
    bool closeStream;
    int lastAccess;
};

} // namespace Zarvik
