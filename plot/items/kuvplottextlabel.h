#pragma once
#include "plot/scales/kuvplottext.h"
#include "window/widgets/display/kuvframe.h"

#include <string>

namespace Zarvik {

class CkuvPainter;

// A framed widget showing one plot text: the plot's title and footer.
class KUV_EXPORT CkuvPlotTextLabel : public CkuvFrame {
public:
    explicit CkuvPlotTextLabel(CkuvWidget *parent = nullptr);
    explicit CkuvPlotTextLabel(const CkuvPlotText &text, CkuvWidget *parent = nullptr);
    ~CkuvPlotTextLabel() override;

    bool kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv) override;

    virtual void setText(const CkuvPlotText &text);
    void setText(const std::string &text, CkuvPlotText::TextFormat format);
    void setPlainText(const std::string &text);
    std::string plainText() const;
    const CkuvPlotText &text() const;
    void clear();

    // Distance of the text from the frame on its aligned side; 0 or less: the default indent.
    void setIndent(int indent);
    int indent() const;
    void setMargin(int margin);
    int margin() const;

    CkuvSize sizeHint() const override;
    CkuvSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
    CkuvRect textRect() const;
    int defaultIndent() const;

    virtual void drawText(CkuvPainter *painter, const CkuvRectF &rect);
    virtual void drawContents(CkuvPainter *painter);

protected:
    void paintEvent(CkuvPaintEvent *event) override;

private:
    void init(const CkuvPlotText &text);
    int effectiveIndent() const;
    void textChanged();

    struct PrivateData;
    PrivateData *d_data;
};

} // namespace Zarvik
