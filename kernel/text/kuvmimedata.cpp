/*
 * Stores values in an ordered list keyed by format name and converts them when they are read.
 * Setters write straight to the private list, while typed getters go through retrieveTypedData,
 * which fetches with the virtual retrieveData and then converts between bytes, text and colours.
 * The presence checks go through the virtual formats instead, so a subclass that supplies its own
 * data has to keep formats and retrieveData in agreement.
 */
#include "kernel/text/kuvmimedata.h"

#include "kernel/kuvobject_p.h"

namespace Zarvik {

namespace {
const char textFormat[] = "text/plain";
const char imageFormat[] = "application/x-image";
const char colorFormat[] = "application/x-color";
} // namespace

struct MimeData {
    CkuvString format;
    CkuvVariant data;
};

class CkuvMimeDataPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvMimeData)

    // One entry per format; storing again moves the format to the end.
    void setData(const CkuvString &format, const CkuvVariant &value)
    {
        // Names are compared as given, without the lower-casing that CkuvMimeSource::provides
        // applies. Since a format occurs at most once, the search can stop at the first hit.
        for (int i = 0; i < dataList.size(); ++i) {
            if (dataList.at(i).format == format) {
                dataList.removeAt(i);
                break;
            }
        }
        dataList.append(MimeData{format, value});
    }

    CkuvVariant getData(const CkuvString &format) const
    {
        for (const MimeData &m : dataList)
            if (m.format == format)
                return m.data;
        return CkuvVariant();
    }

    CkuvList<MimeData> dataList;
};

CkuvMimeSource::~CkuvMimeSource() = default;

bool CkuvMimeSource::provides(const char *format) const
{
    if (!format)
        return false;
    const CkuvString wanted = CkuvString(format).toLower();
    // The loop has no bound of its own: it ends at a match or at the first null, so formatAt must
    // return null past its last name.
    for (int i = 0;; ++i) {
        const char *f = formatAt(i);
        if (!f)
            return false;
        if (CkuvString(f).toLower() == wanted)
            return true;
    }
}

CkuvMimeData::CkuvMimeData() : CkuvObject(new CkuvMimeDataPrivate, nullptr)
{
    m_className = "CkuvMimeData";
    storeherits("CkuvMimeData");
}

CkuvMimeData::~CkuvMimeData() = default;

void CkuvMimeData::setData(const CkuvString &format, const CkuvByteArray &data)
{
    d_func()->setData(format, CkuvVariant(data));
}

CkuvByteArray CkuvMimeData::data(const CkuvString &format) const
{
    return retrieveTypedData(format, CkuvVariant::ByteArray).toByteArray();
}

void CkuvMimeData::setText(const CkuvString &text) { d_func()->setData(CkuvString(textFormat), CkuvVariant(text)); }
CkuvString CkuvMimeData::text() const { return retrieveTypedData(CkuvString(textFormat), CkuvVariant::String).toString(); }
bool CkuvMimeData::hasText() const { return hasFormat(CkuvString(textFormat)); }

void CkuvMimeData::setImageData(const CkuvVariant &image) { d_func()->setData(CkuvString(imageFormat), image); }
CkuvVariant CkuvMimeData::imageData() const { return retrieveTypedData(CkuvString(imageFormat), CkuvVariant::Image); }
bool CkuvMimeData::hasImage() const { return hasFormat(CkuvString(imageFormat)); }

void CkuvMimeData::setColorData(const CkuvVariant &color) { d_func()->setData(CkuvString(colorFormat), color); }
CkuvVariant CkuvMimeData::colorData() const { return retrieveTypedData(CkuvString(colorFormat), CkuvVariant::Color); }
bool CkuvMimeData::hasColor() const { return hasFormat(CkuvString(colorFormat)); }

void CkuvMimeData::clear() { d_func()->dataList.clear(); }

bool CkuvMimeData::hasFormat(const CkuvString &format) const { return formats().contains(format); }

CkuvStringList CkuvMimeData::formats() const
{
    CkuvStringList list;
    for (const MimeData &m : d_func()->dataList)
        list.append(m.format);
    return list;
}

// The requested type is ignored here and left for overrides; the stored value comes back as it is,
// or an invalid variant when the format is absent.
CkuvVariant CkuvMimeData::retrieveData(const CkuvString &format, CkuvVariant::Type) const
{
    return d_func()->getData(format);
}

CkuvVariant CkuvMimeData::retrieveTypedData(const CkuvString &format, CkuvVariant::Type type) const
{
    CkuvVariant v = retrieveData(format, type);
    const int have = v.userType();
    // Images and lists are never converted, so bytes stored under the image format come back from
    // imageData as bytes.
    if (have == int(type) || !v.isValid() || have == CkuvVariant::List || type == CkuvVariant::List ||
        have == CkuvVariant::Image || type == CkuvVariant::Image)
        return v;
    if (have == CkuvVariant::ByteArray) {
        if (type == CkuvVariant::String) {
            const CkuvByteArray bytes = v.toByteArray();
            // Bytes are read as UTF-8, mirroring toUtf8 below: the bytes C3 A9 stored through
            // setData give the single character é in text, and setText with é gives those two
            // bytes in data.
            return CkuvVariant(CkuvString::fromUtf8(bytes.constData(), bytes.size()));
        }
        if (type == CkuvVariant::Color)
            v.convert(CkuvVariant::Color);
        return v;
    }
    if (type == CkuvVariant::ByteArray) {
        if (have == CkuvVariant::String)
            return CkuvVariant(v.toString().toUtf8());
        if (have == CkuvVariant::Color)
            return CkuvVariant(v.toByteArray());
    }
    // Other pairs pass through unconverted: a string stored with setColorData is still a string in
    // colorData, so callers must check the type.
    return v;
}

} // namespace Zarvik
