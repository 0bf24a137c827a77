#pragma once
// Shows how far a task has come: a value between a minimum and a maximum,
// drawn by the style with an optional percentage text. A range of 0 to 0 is
// the busy state: any value is taken and no text is shown.

#include "window/widgets/core/kuvwidget.h"

#include <string>

namespace Zarvik {

class CkuvProgressBarPrivate;
struct CkuvStyleOptionProgressBar;

class KUV_EXPORT CkuvProgressBar : public CkuvWidget {
public:
    KUV_DECLARE_PRIVATE(CkuvProgressBar)

    explicit CkuvProgressBar(CkuvWidget *parent = nullptr);
    ~CkuvProgressBar() override;

    int minimum() const;
    int maximum() const;
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setRange(int minimum, int maximum);
    int value() const;
    void setValue(int value);
    void reset();
    KUV::Alignment alignment() const;
    void setAlignment(int alignment);
    void setAlignment(CkuvFlags<KUV::AlignmentFlag> alignment) { setAlignment(int(alignment)); }
    bool isTextVisible() const;
    void setTextVisible(bool visible);
    // The percentage, or "" with nothing to show; a subclass may show its own.
    virtual std::string text() const;

    void initStyleOption(CkuvStyleOptionProgressBar *option) const;
    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

protected:
    void paintEvent(CkuvPaintEvent *e) override;
};

} // namespace Zarvik
