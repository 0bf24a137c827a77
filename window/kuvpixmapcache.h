#pragma once
// Process-wide cache of computed images under text keys, bounded by the
// memory their pixels take. GUI thread only.

#include "kernel/kuvglobal.h"
#include "kernel/tools/kuvimage.h"

#include <string>

namespace Zarvik {

class KUV_EXPORT CkuvPixmapCache {
public:
    // The cached image, owned by the cache and valid until the cache changes.
    static CkuvImage *find(const std::string &key);
    // Shares the cached image into image; image is untouched on a miss.
    static bool find(const std::string &key, CkuvImage &image);
    // Stores a copy of the pixels; false when the image alone exceeds the limit.
    static bool insert(const std::string &key, const CkuvImage &image);
    static bool remove(const std::string &key);
    static void clear();

    // In kilobytes; 1024 by default.
    static int cacheLimit();
    static void setCacheLimit(int kilobytes);
};

} // namespace Zarvik
