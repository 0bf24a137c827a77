#pragma once
// Shows one content inside a frame: a text, an image, or the current frame
// of a movie. Setting one content clears the one shown before.

#include "kernel/tools/kuvimage.h"
#include "window/widgets/display/kuvframe.h"

#include <string>

namespace Zarvik {

class CkuvLabelPrivate;
class CkuvMovie;

class KUV_EXPORT CkuvLabel : public CkuvFrame {
public:
    KUV_DECLARE_PRIVATE(CkuvLabel)

    explicit CkuvLabel(CkuvWidget *parent = nullptr, int flags = 0);
    explicit CkuvLabel(const std::string &text, CkuvWidget *parent = nullptr, int flags = 0);
    CkuvLabel(CkuvWidget *parent, CkuvFlags<KUV::WindowType> flags) : CkuvLabel(parent, int(flags)) {}
    CkuvLabel(const std::string &text, CkuvWidget *parent, CkuvFlags<KUV::WindowType> flags)
        : CkuvLabel(text, parent, int(flags))
    {
    }
    ~CkuvLabel() override;

    std::string text() const;
    void setText(const std::string &text);
    void setNum(int n);
    void setNum(double x);
    void clear();
    // The stored image, or null when none is set.
    const CkuvImage *pixmap() const;
    void setPixmap(const CkuvImage &image);
    // The label shows the movie but does not own it.
    CkuvMovie *movie() const;
    void setMovie(CkuvMovie *movie);

    KUV::Alignment alignment() const;
    void setAlignment(int alignment);
    void setAlignment(CkuvFlags<KUV::AlignmentFlag> alignment) { setAlignment(int(alignment)); }
    int margin() const;
    void setMargin(int margin);
    int indent() const;
    void setIndent(int indent);
    bool hasScaledContents() const;
    void setScaledContents(bool on);

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;
    int heightForWidth(int w) const override;
    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;
    bool event(CkuvEvent *e) override;

protected:
    void changeEvent(CkuvEvent *e) override;
    void paintEvent(CkuvPaintEvent *e) override;
};

} // namespace Zarvik
