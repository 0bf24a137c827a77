/*
 * Keeps computed images in two steps: a text key leads to an image serial number, and the serial
 * leads to a copy of the image in a cache bounded by bytes. The static functions at the end
 * forward to one process-wide object made on first use. Storing an image starts a timer whose
 * ticks evict images and then sweep out keys whose image has gone. Eviction and clearing leave the
 * keys alone, so a known key can still miss.
 */
#include "window/kuvpixmapcache.h"
#include "window/kuvpixmapcache_p.h"

#include "kernel/kuvevent.h"

#include <climits>

namespace Zarvik {

namespace {

const int NormalInterval = 30000;
const int IdleInterval = 10000;

int g_cacheLimit = 1024;

// Multiplies in 64 bits, then clamps: 1024 gives 1048576, 2097152 would be one past INT_MAX and is
// cut to it, and a negative limit becomes 0.
int limitInBytes(int kilobytes)
{
    const kint64 bytes = kint64(kilobytes) * 1024;
    return bytes > INT_MAX ? INT_MAX : bytes < 0 ? 0 : int(bytes);
}

int imageCost(const CkuvImage &image)
{
    const kint64 cost = kint64(image.stride()) * image.height();
    return cost > INT_MAX ? INT_MAX : int(cost);
}

} // namespace

CkuvPMCache::CkuvPMCache() : cache(limitInBytes(g_cacheLimit)) {}

CkuvPMCache *CkuvPMCache::instance()
{
    // Lives until the process ends.
    static CkuvPMCache *pm = new CkuvPMCache;
    return pm;
}

CkuvImage *CkuvPMCache::object(const std::string &key)
{
    std::map<std::string, int>::const_iterator i = cacheKeys.find(key);
    // An unknown key is looked up as serial -1, so both kinds of miss end in the same cache call.
    return cache.object(i == cacheKeys.end() ? -1 : i->second);
}

bool CkuvPMCache::insert(const std::string &key, const CkuvImage &image, int cost)
{
    const int serial = image.serialNumber();
    if (cache.contains(serial)) {
        mapKey(key, serial);
        return true;
    }
    // A copy of the pixels: the caller may go on drawing into its image.
    if (!cache.insert(serial, new CkuvImage(image.copy()), cost))
        return false;
    mapKey(key, serial);
    if (!timerRunningFlag)
        startTick(NormalInterval);
    return true;
}

void CkuvPMCache::mapKey(const std::string &key, int serial)
{
    // A key keeps naming a cached image; a mapping whose image has left the
    // cache would otherwise hide the new image until the next tick.
    std::pair<std::map<std::string, int>::iterator, bool> r = cacheKeys.emplace(key, serial);
    if (!r.second && !cache.contains(r.first->second))
        r.first->second = serial;
}

bool CkuvPMCache::remove(const std::string &key)
{
    std::map<std::string, int>::iterator i = cacheKeys.find(key);
    if (i == cacheKeys.end())
        return false;
    const int serial = i->second;
    cacheKeys.erase(i);
    // The image goes even when other keys name its serial; those keys miss from then on, and the
    // next tick sweeps them out.
    return cache.remove(serial);
}

void CkuvPMCache::clear()
{
    cache.clear();
}

void CkuvPMCache::setMaxCost(int cost)
{
    cache.setMaxCost(cost);
}

void CkuvPMCache::startTick(int interval)
{
    if (timerId)
        killTimer(timerId);
    timerId = startTimer(interval);
    timerRunningFlag = true;
    shrinking = interval == IdleInterval;
}

void CkuvPMCache::timerEvent(CkuvTimerEvent *e)
{
    if (e->timerId() == timerId)
        tick();
}

void CkuvPMCache::tick()
{
    const int maxCost = cache.maxCost();
    const bool idle = cache.totalCost() == lastTotal;
    // Lowering the limit for a moment is what evicts: an unchanged total of 400000 is cut to
    // 300000, while a total that changed to 500000 is cut to 499999, so something has to go.
    cache.setMaxCost(idle ? lastTotal * 3 / 4 : cache.totalCost() - 1);
    cache.setMaxCost(maxCost);
    lastTotal = cache.totalCost();

    for (std::map<std::string, int>::iterator i = cacheKeys.begin(); i != cacheKeys.end();) {
        if (cache.contains(i->second))
            ++i;
        else
            i = cacheKeys.erase(i);
    }

    if (cache.isEmpty()) {
        if (timerId)
            killTimer(timerId);
        timerId = 0;
        timerRunningFlag = false;
        shrinking = false;
    } else if (idle != shrinking) {
        // Restarted only when idleness changes: 10 seconds between ticks while the total stands
        // still, 30 otherwise.
        startTick(idle ? IdleInterval : NormalInterval);
    }
}

CkuvImage *CkuvPixmapCache::find(const std::string &key)
{
    return CkuvPMCache::instance()->object(key);
}

bool CkuvPixmapCache::find(const std::string &key, CkuvImage &image)
{
    CkuvImage *cached = CkuvPMCache::instance()->object(key);
    if (!cached)
        return false;
    image.copyFrom(*cached);
    return true;
}

bool CkuvPixmapCache::insert(const std::string &key, const CkuvImage &image)
{
    return CkuvPMCache::instance()->insert(key, image, imageCost(image));
}

bool CkuvPixmapCache::remove(const std::string &key)
{
    return CkuvPMCache::instance()->remove(key);
}

void CkuvPixmapCache::clear()
{
    CkuvPMCache::instance()->clear();
}

int CkuvPixmapCache::cacheLimit()
{
    return g_cacheLimit;
}

void CkuvPixmapCache::setCacheLimit(int kilobytes)
{
    g_cacheLimit = kilobytes;
    CkuvPMCache::instance()->setMaxCost(limitInBytes(kilobytes));
}

} // namespace Zarvik
