/*
 * Measures and paints plain text through the painter classes, and keeps the table that picks an
 * engine for a format. A lookup with format 0 first asks the engines other than plain text whether
 * they might render the string. Without a taker it tries the exact format and then falls back to
 * plain text. The constructor registers the plain engine and setTextEngine() refuses to remove it,
 * so that fallback is there for each lookup.
 */
#include "plot/scales/kuvplottextengine.h"
#include "painting/kuvpainter.h"
#include "plot/scales/kuvplotpainter.h"

#include <map>

namespace Zarvik {

CkuvPlotTextEngine::~CkuvPlotTextEngine() = default;

// Measured through the painter's shared metrics: no image per measurement.
double CkuvPlotPlainTextEngine::heightForWidth(const CkuvFont &font, int flags, const CkuvString &text,
                                               double width) const
{
    // The width is the real limit here; 65535 just leaves wrapped lines room to grow downwards.
    return CkuvPainter::textBounds(font, CkuvRectF(0, 0, width, 65535), text.toStdString(), flags).height();
}

CkuvSizeF CkuvPlotPlainTextEngine::textSize(const CkuvFont &font, int flags, const CkuvString &text) const
{
    const CkuvRectF r = CkuvPainter::textBounds(font, CkuvRectF(0, 0, 65535, 65535), text.toStdString(), flags);
    return CkuvSizeF(r.width(), r.height());
}

void CkuvPlotPlainTextEngine::textMargins(const CkuvFont &, const CkuvString &, double &left, double &right,
                                          double &top, double &bottom) const
{
    left = right = top = bottom = 0.0;
}

void CkuvPlotPlainTextEngine::draw(CkuvPainter *painter, const CkuvRectF &rect, int flags, const CkuvString &text,
                                   bool rotated) const
{
    CkuvPlotPainter::drawText(painter, rect, flags, text, rotated);
}

enum { AutoTextFormat = 0, PlainTextFormat = 1 };

struct CkuvPlotTextEngineDict::PrivateData {
    std::map<int, CkuvPlotTextEngine *> map;
};

CkuvPlotTextEngineDict &CkuvPlotTextEngineDict::dict()
{
    static CkuvPlotTextEngineDict instance; // thread-safe first use
    return instance;
}

CkuvPlotTextEngineDict::CkuvPlotTextEngineDict() : d_data(new PrivateData)
{
    d_data->map[PlainTextFormat] = new CkuvPlotPlainTextEngine;
}

CkuvPlotTextEngineDict::~CkuvPlotTextEngineDict()
{
    // Each format needs an engine object of its own, because every entry is deleted here.
    for (auto &entry : d_data->map)
        delete entry.second;
    delete d_data;
}

const CkuvPlotTextEngine *CkuvPlotTextEngineDict::textEngine(const CkuvString &text, int format) const
{
    if (format == AutoTextFormat) {
        // The map runs in ascending order, so if engines 2 and 5 both accept the text, 2 gets it.
        // Plain text is skipped because it accepts everything.
        for (const auto &entry : d_data->map) {
            if (entry.first == PlainTextFormat || !entry.second)
                continue;
            if (entry.second->mightRender(text))
                return entry.second;
        }
    }
    // Format 0 is never a key, so an automatic lookup without a taker misses here, as does an
    // unregistered format.
    auto it = d_data->map.find(format);
    if (it != d_data->map.end() && it->second)
        return it->second;
    return d_data->map[PlainTextFormat];
}

void CkuvPlotTextEngineDict::setTextEngine(int format, CkuvPlotTextEngine *engine)
{
    if (format == AutoTextFormat)
        return;
    if (format == PlainTextFormat && !engine)
        return;
    auto it = d_data->map.find(format);
    if (it != d_data->map.end()) {
        // Must come before the delete, or setting the same engine again would store a deleted
        // pointer.
        if (it->second == engine)
            return;
        // Pointers to the old engine handed out by textEngine() end their life here.
        delete it->second;
        d_data->map.erase(it);
    }
    if (engine)
        d_data->map[format] = engine;
}

const CkuvPlotTextEngine *CkuvPlotTextEngineDict::textEngine(int format) const
{
    auto it = d_data->map.find(format);
    // No fallback, unlike the overload with a text: format 0 or an unregistered one gives null.
    return it == d_data->map.end() ? nullptr : it->second;
}

} // namespace Zarvik
