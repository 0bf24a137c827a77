/*
 * Defines the interface through which plot texts are measured and drawn, its plain text
 * implementation, and the dictionary that finds an engine by format. Callers get engines as const
 * pointers from the dictionary and pass font, flags and string with each call, so the plain engine
 * holds no state per text.
 */
#pragma once
#include "kernel/text/kuvstring.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvsize.h"

namespace Zarvik {

class CkuvPainter;

// Measures and draws plot texts of one format.
class KUV_EXPORT CkuvPlotTextEngine {
public:
    CkuvPlotTextEngine() = default;
    // Virtual because the dictionary deletes its engines through base pointers.
    virtual ~CkuvPlotTextEngine();
    CkuvPlotTextEngine(const CkuvPlotTextEngine &) = delete;
    CkuvPlotTextEngine &operator=(const CkuvPlotTextEngine &) = delete;

    virtual double heightForWidth(const CkuvFont &font, int flags, const CkuvString &text, double width) const = 0;
    virtual CkuvSizeF textSize(const CkuvFont &font, int flags, const CkuvString &text) const = 0;
    // Asked during an automatic lookup, where the first engine to return true gets the text; an
    // engine that accepts too much hides those with higher format numbers.
    virtual bool mightRender(const CkuvString &text) const = 0;
    virtual void textMargins(const CkuvFont &font, const CkuvString &text, double &left, double &right,
                             double &top, double &bottom) const = 0;
    virtual void draw(CkuvPainter *painter, const CkuvRectF &rect, int flags, const CkuvString &text,
                      bool rotated) const = 0;
};

// Plain text, measured with the painter on a scratch image.
class KUV_EXPORT CkuvPlotPlainTextEngine : public CkuvPlotTextEngine {
public:
    double heightForWidth(const CkuvFont &font, int flags, const CkuvString &text, double width) const override;
    CkuvSizeF textSize(const CkuvFont &font, int flags, const CkuvString &text) const override;
    bool mightRender(const CkuvString &) const override { return true; }
    void textMargins(const CkuvFont &font, const CkuvString &text, double &left, double &right, double &top,
                     double &bottom) const override;
    void draw(CkuvPainter *painter, const CkuvRectF &rect, int flags, const CkuvString &text,
              bool rotated) const override;
};

// The process-wide map from text formats to engines; owns the engines.
class KUV_EXPORT CkuvPlotTextEngineDict {
public:
    static CkuvPlotTextEngineDict &dict();

    const CkuvPlotTextEngine *textEngine(const CkuvString &text, int format) const;
    // Takes ownership of the engine and deletes the one it replaces. Null removes the entry,
    // except for plain text, which stays; format 0 is ignored, and then the engine is not taken
    // over.
    void setTextEngine(int format, CkuvPlotTextEngine *engine);
    const CkuvPlotTextEngine *textEngine(int format) const;

    ~CkuvPlotTextEngineDict();

private:
    CkuvPlotTextEngineDict();
    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
