#pragma once
// Values held under MIME format names, with shortcuts for text, images and
// colours, converted between bytes, text and colours on request.

#include "kernel/kuvobject.h"
#include "kernel/text/kuvstringlist.h"
#include "kernel/variant/kuvvariant.h"

namespace Zarvik {

class CkuvMimeDataPrivate;

// Lists format names and tells whether it provides one.
class KUV_EXPORT CkuvMimeSource {
public:
    virtual ~CkuvMimeSource();
    // The index-th format name, null after the last.
    virtual const char *formatAt(int index) const = 0;
    // Compared after lower-casing both names.
    virtual bool provides(const char *format) const;
    virtual CkuvByteArray dataFor(const char *format) const = 0;
};

class KUV_EXPORT CkuvMimeData : public CkuvObject {
public:
    KUV_DECLARE_PRIVATE(CkuvMimeData)

    CkuvMimeData();
    ~CkuvMimeData() override;

    void setData(const CkuvString &format, const CkuvByteArray &data);
    CkuvByteArray data(const CkuvString &format) const;

    void setText(const CkuvString &text);
    CkuvString text() const;
    bool hasText() const;
    void setImageData(const CkuvVariant &image);
    CkuvVariant imageData() const;
    bool hasImage() const;
    void setColorData(const CkuvVariant &color);
    CkuvVariant colorData() const;
    bool hasColor() const;

    void clear();

    virtual bool hasFormat(const CkuvString &format) const;
    virtual CkuvStringList formats() const;

protected:
    virtual CkuvVariant retrieveData(const CkuvString &format, CkuvVariant::Type type) const;

private:
    CkuvVariant retrieveTypedData(const CkuvString &format, CkuvVariant::Type type) const;
};

} // namespace Zarvik
