/*
 * Keeps the state behind a label: one field each for text, image and movie, beside the layout
 * settings and measurements kept between calls. The two slots named after the movie's update and
 * resize take a rectangle and a size, as its signals do.
 */
#pragma once
// Private data of CkuvLabel.

#include "kernel/kuvpointer.h"
#include "window/widgets/display/kuvframe_p.h"
#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/display/kuvmovie.h"

#include <string>

namespace Zarvik {

class KUV_EXPORT CkuvLabelPrivate : public CkuvFramePrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvLabel)

    CkuvLabelPrivate();
    ~CkuvLabelPrivate() override;

    void init();
    void updateLabel();
    void clearContents();
    CkuvSize sizeForWidth(int w) const;
    void _s_movieUpdated(const CkuvRect &r);
    void _s_movieResized(const CkuvSize &s);

    CkuvImage *cachedImage = nullptr;
    CkuvImage *scaledImage = nullptr;
    CkuvSize sh = CkuvSize(-1, -1);
    CkuvSize msh = CkuvSize(-1, -1);
    bool valid = false;
    // The contents margins the hints were measured with.
    int hintMargins[4] = {0, 0, 0, 0};
    int margin = 0;
    std::string text;
    CkuvImage *image = nullptr;
    kuint16 align = 0x81;
    kint16 indent = 1;
    bool scaledContents = false;
    // A guarded pointer, because the movie is not owned and may be destroyed while the label still
    // refers to it.
    CkuvPointer<CkuvMovie> movie;
};

} // namespace Zarvik
