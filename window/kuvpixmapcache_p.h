#pragma once
// The single object behind CkuvPixmapCache. Images are cached by serial
// number, so several keys may name one image; a timer shrinks the cache
// while it is idle. GUI thread only, no lock.

#include "kernel/kuvcache.h"
#include "kernel/kuvobject.h"
#include "kernel/tools/kuvimage.h"

#include <map>
#include <string>

namespace Zarvik {

class KUV_EXPORT CkuvPMCache : public CkuvObject {
public:
    static CkuvPMCache *instance();

    CkuvImage *object(const std::string &key);
    bool insert(const std::string &key, const CkuvImage &image, int cost);
    bool remove(const std::string &key);
    void clear();
    void setMaxCost(int cost);

    int totalCost() const { return cache.totalCost(); }
    int count() const { return cache.count(); }
    int keyCount() const { return int(cacheKeys.size()); }
    bool isShrinking() const { return shrinking; }
    bool timerRunning() const { return timerRunningFlag; }
    // One timer period's work; the timer calls it, tests may too.
    void tick();

protected:
    void timerEvent(CkuvTimerEvent *e) override;

private:
    CkuvPMCache();
    void startTick(int interval);
    void mapKey(const std::string &key, int serial);

    CkuvCache<int, CkuvImage> cache;
    std::map<std::string, int> cacheKeys;
    int timerId = 0;
    // Also set when no dispatcher could run the timer, so that an insertion
    // does not ask again each time.
    bool timerRunningFlag = false;
    int lastTotal = 0;
    bool shrinking = false;
};

} // namespace Zarvik
