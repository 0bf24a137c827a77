#pragma once
// The icon's shared data and the engine that keeps a list of images.

#include "window/kuviconengine.h"

#include <atomic>
#include <string>
#include <vector>

namespace Zarvik {

struct CkuvIconPrivate {
    explicit CkuvIconPrivate(CkuvIconEngine *e);
    ~CkuvIconPrivate() { delete engine; }
    KUV_DISABLE_COPY(CkuvIconPrivate)

    std::atomic<int> ref{1};
    CkuvIconEngine *engine;
    int serialNum;
};

struct CkuvPixmapIconEngineEntry {
    CkuvImage pixmap;
    // Empty for entries made from an image.
    std::string fileName;
    // (-1, -1) while not known.
    CkuvSize size;
    CkuvIcon::Mode mode;
    CkuvIcon::State state;

    // Reads the file; the size is taken from the image when it loaded.
    void load();
};

class KUV_EXPORT CkuvPixmapIconEngine : public CkuvIconEngine {
public:
    void paint(CkuvPainter *painter, const CkuvRect &rect, CkuvIcon::Mode mode, CkuvIcon::State state) override;
    CkuvSize actualSize(const CkuvSize &size, CkuvIcon::Mode mode, CkuvIcon::State state) override;
    CkuvImage pixmap(const CkuvSize &size, CkuvIcon::Mode mode, CkuvIcon::State state) override;
    void addPixmap(const CkuvImage &image, CkuvIcon::Mode mode, CkuvIcon::State state) override;
    void addFile(const std::string &fileName, const CkuvSize &size, CkuvIcon::Mode mode,
                 CkuvIcon::State state) override;

    const std::vector<CkuvPixmapIconEngineEntry> &entries() const { return pixmaps; }

private:
    CkuvPixmapIconEngineEntry *tryMatch(const CkuvSize &size, CkuvIcon::Mode mode, CkuvIcon::State state);
    CkuvPixmapIconEngineEntry *bestMatch(const CkuvSize &size, CkuvIcon::Mode mode, CkuvIcon::State state,
                                         bool sizeOnly);

    std::vector<CkuvPixmapIconEngineEntry> pixmaps;
};

} // namespace Zarvik
