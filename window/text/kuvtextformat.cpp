/*
 * Keeps a format's properties as a list of id and value pairs in a shared record and derives a
 * hash and a font from them. Setters go through setProperty or clearProperty, which change the
 * list on an unshared record and mark the caches stale; getters go through property and test the
 * stored type. The hash and the font are rebuilt on demand, but resolveFont leaves a font merged
 * over a base in that same cache. The typed formats add only defaults and readings for absent or
 * zero values.
 */
#include "window/text/kuvtextformat.h"

#include <cmath>
#include <vector>

namespace Zarvik {

// The record behind a format. An entry keeps the place where its key was first set, even when its
// value is replaced later. That order matters to equality and to the font, but not to the hash.
class CkuvTextFormatPrivate : public CkuvSharedData {
public:
    struct Entry {
        int key;
        CkuvVariant value;
    };

    // At most one entry per key: set looks the key up before it appends, and clearProperty relies
    // on this when it erases a single entry.
    std::vector<Entry> props;
    // Caches shared by every holder of the record: they depend only on
    // props, which a holder changes only after detaching.
    mutable bool hashDirty = true;
    mutable bool fontDirty = true;
    mutable kuint32 hashValue = 0;
    mutable CkuvFont font;

    int find(int key) const
    {
        for (std::size_t i = 0; i < props.size(); ++i)
            if (props[i].key == key)
                return int(i);
        return -1;
    }

    // Has to follow each change to props; with a stale hash, operator== would reject equal formats
    // before comparing any entry. Setting 0x2001 marks both caches, while setting 0x1040 leaves
    // the font alone.
    void changed(int key)
    {
        hashDirty = true;
        if (key >= CkuvTextFormat::FirstFontProperty && key <= CkuvTextFormat::LastFontProperty)
            fontDirty = true;
    }

    void set(int key, const CkuvVariant &value)
    {
        const int i = find(key);
        if (i >= 0)
            props[std::size_t(i)].value = value;
        else
            props.push_back(Entry{key, value});
        changed(key);
    }

    kuint32 hash() const;
    void recalcFont() const;
};

namespace {

// These must equal the ids CkuvTypeId gives for the two types, since variants are built with those
// ids and recognised here by these numbers.
const int textLengthTypeId = 78;
const int textFormatTypeId = 79;

// Depends on the type alone for values the sum does not look into.
kuint32 valueHash(const CkuvVariant &v)
{
    // Values that compare equal must hash equal, because operator== stops at a hash difference.
    // The reverse need not hold: the doubles 1.25 and 1.5 both give 1, and two different pens give
    // the same number.
    switch (v.userType()) {
    case CkuvVariant::Invalid:
        return 0;
    case CkuvVariant::Bool:
        return v.toBool() ? 1 : 0;
    case CkuvVariant::Int:
        return kuint32(v.toInt());
    case CkuvVariant::Double:
        return kuint32(kint64(v.toDouble()));
    case CkuvVariant::String:
        return kuvHash(v.toString());
    case CkuvVariant::Color:
        return v.toRgba().rgba();
    default:
        return kuint32(v.userType()) * 2654435761u;
    }
}

// Values of the text types compare by value (the variant compares their
// holders); other values must have the same type and compare equal.
bool sameValue(const CkuvVariant &a, const CkuvVariant &b)
{
    if (a.userType() != b.userType())
        return false;
    if (a.userType() == textLengthTypeId)
        return kuvVariantToTextLength(a) == kuvVariantToTextLength(b);
    if (a.userType() == textFormatTypeId)
        return kuvVariantToTextFormat(a) == kuvVariantToTextFormat(b);
    return a == b;
}

CkuvFont fontFromKey(const CkuvString &key)
{
    const std::string k = key.toStdString();
    if (k.empty() || k == CkuvFont().key())
        return CkuvFont();
    return CkuvFont(k);
}

} // namespace

// A sum modulo 2^32, so the order of entries has no effect. Key 0x1040 with the Int value 2 adds
// 0x10400000 + 2. An empty record gives 0, like a format without a record, which operator== treats
// as equal to it.
kuint32 CkuvTextFormatPrivate::hash() const
{
    if (hashDirty) {
        kuint32 h = 0;
        for (const Entry &e : props)
            h += kuint32(e.key) * 65536u + valueHash(e.value);
        hashValue = h;
        hashDirty = false;
    }
    return hashValue;
}

// Builds the font from this record alone, in entry order. FontKey replaces everything gathered so
// far, so size, weight and italic entries count only when they stand after it. FontSizeAdjustment
// is left to resolveFont, which knows the base size.
void CkuvTextFormatPrivate::recalcFont() const
{
    CkuvFont f;
    for (const Entry &e : props) {
        switch (e.key) {
        case CkuvTextFormat::FontKey:
            f = fontFromKey(e.value.toString());
            break;
        case CkuvTextFormat::FontPointSize:
            f.setFontSize(int(e.value.toDouble()));
            break;
        case CkuvTextFormat::FontWeight:
            if (e.value.toInt() != 0)
                f.setBold(true);
            break;
        case CkuvTextFormat::FontItalic:
            f.setItalic(e.value.toBool());
            break;
        case CkuvTextFormat::FontPixelSize:
            f.setFontSize(e.value.toInt());
            break;
        default:
            break;
        }
    }
    font = f;
    fontDirty = false;
}

// With 400 available, a percentage of 25 gives 25 * 400 / 100 = 100 and a variable length gives
// 400. A fixed length is not clamped and may exceed the maximum.
double CkuvTextLength::value(double maximumLength) const
{
    switch (m_type) {
    case FixedLength:
        return m_value;
    case PercentageLength:
        return m_value * maximumLength / 100.0;
    default:
        return maximumLength;
    }
}

CkuvTextLength::operator CkuvVariant() const
{
    return CkuvVariant(CkuvTypeId<CkuvTextLength>::kuv_type_id(), this);
}

CkuvTextLength kuvVariantToTextLength(const CkuvVariant &v)
{
    if (v.userType() != textLengthTypeId || !v.constData())
        return CkuvTextLength();
    return *static_cast<const CkuvTextLength *>(v.constData());
}

CkuvTextFormat kuvVariantToTextFormat(const CkuvVariant &v)
{
    if (v.userType() != textFormatTypeId || !v.constData())
        return CkuvTextFormat();
    return *static_cast<const CkuvTextFormat *>(v.constData());
}

CkuvTextLength CkuvVariant::toTextLength() const { return kuvVariantToTextLength(*this); }
CkuvTextFormat CkuvVariant::toTextFormat() const { return kuvVariantToTextFormat(*this); }

CkuvTextFormat::CkuvTextFormat() : m_type(InvalidFormat) {}

CkuvTextFormat::CkuvTextFormat(int type) : m_type(type) {}

CkuvTextFormat::CkuvTextFormat(const CkuvTextFormat &other) = default;

CkuvTextFormat &CkuvTextFormat::operator=(const CkuvTextFormat &other) = default;

CkuvTextFormat::~CkuvTextFormat() = default;

CkuvTextFormat::operator CkuvVariant() const
{
    return CkuvVariant(CkuvTypeId<CkuvTextFormat>::kuv_type_id(), this);
}

// An absent key and a format without a record both give an invalid variant, which the typed
// getters turn into their own fallback.
CkuvVariant CkuvTextFormat::property(int key) const
{
    if (!d)
        return CkuvVariant();
    const int i = d->find(key);
    return i < 0 ? CkuvVariant() : d->props[std::size_t(i)].value;
}

// The typed getters ask for the exact stored type and do not convert: an Int 1 reads as false here
// and as 0.0 from doubleProperty. Code that writes a property must store the type its getter
// expects.
bool CkuvTextFormat::boolProperty(int key) const
{
    const CkuvVariant v = property(key);
    return v.userType() == CkuvVariant::Bool ? v.toBool() : false;
}

int CkuvTextFormat::intProperty(int key) const
{
    const CkuvVariant v = property(key);
    return v.userType() == CkuvVariant::Int ? v.toInt() : 0;
}

double CkuvTextFormat::doubleProperty(int key) const
{
    const CkuvVariant v = property(key);
    return v.userType() == CkuvVariant::Double ? v.toDouble() : 0.0;
}

CkuvString CkuvTextFormat::stringProperty(int key) const
{
    const CkuvVariant v = property(key);
    return v.userType() == CkuvVariant::String ? v.toString() : CkuvString();
}

CkuvRgba CkuvTextFormat::colorProperty(int key) const
{
    const CkuvVariant v = property(key);
    return v.userType() == CkuvVariant::Color ? v.toRgba() : CkuvRgba(0, 0, 0, 0);
}

CkuvPen CkuvTextFormat::penProperty(int key) const
{
    const CkuvVariant v = property(key);
    return v.userType() == CkuvVariant::Pen ? v.toPen() : CkuvPen(KUV::NoLine);
}

CkuvBrush CkuvTextFormat::brushProperty(int key) const
{
    const CkuvVariant v = property(key);
    return v.userType() == CkuvVariant::Brush ? v.toBrush() : CkuvBrush(KUV::NoBrush);
}

CkuvTextLength CkuvTextFormat::lengthProperty(int key) const { return kuvVariantToTextLength(property(key)); }

// Entries of another type are skipped, so the result can be shorter than the stored list and later
// indices can shift.
CkuvVector<CkuvTextLength> CkuvTextFormat::lengthVectorProperty(int key) const
{
    CkuvVector<CkuvTextLength> out;
    const CkuvVariant v = property(key);
    if (v.userType() != CkuvVariant::List)
        return out;
    const CkuvVariantList list = v.toList();
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).userType() == textLengthTypeId)
            out.append(kuvVariantToTextLength(list.at(i)));
    return out;
}

bool CkuvTextFormat::hasProperty(int key) const { return d && d->find(key) >= 0; }

int CkuvTextFormat::propertyCount() const { return d ? int(d->props.size()) : 0; }

CkuvMap<int, CkuvVariant> CkuvTextFormat::properties() const
{
    CkuvMap<int, CkuvVariant> map;
    if (d)
        for (const CkuvTextFormatPrivate::Entry &e : d->props)
            map.insert(e.key, e.value);
    return map;
}

// A format has no record until its first property. A change to a shared record detaches it first,
// so the other holders keep their values.
void CkuvTextFormat::setProperty(int key, const CkuvVariant &value)
{
    if (!value.isValid()) {
        clearProperty(key);
        return;
    }
    if (!d)
        d = new CkuvTextFormatPrivate;
    d->set(key, value);
}

void CkuvTextFormat::setProperty(int key, const CkuvVector<CkuvTextLength> &lengths)
{
    CkuvVariantList list;
    for (int i = 0; i < lengths.size(); ++i)
        list.append(CkuvVariant(lengths.at(i)));
    setProperty(key, CkuvVariant(list));
}

// Searches through constData first, so clearing an absent key does not copy a shared record.
// Clearing the last property leaves an empty record behind, which operator== and hash treat like
// none.
void CkuvTextFormat::clearProperty(int key)
{
    if (!d || d.constData()->find(key) < 0)
        return;
    CkuvTextFormatPrivate *p = d.data();
    p->props.erase(p->props.begin() + p->find(key));
    p->changed(key);
}

// Index 0 is a usable index, so absence has to read as -1, where intProperty would give 0.
int CkuvTextFormat::objectIndex() const
{
    const CkuvVariant v = property(ObjectIndex);
    return v.userType() == CkuvVariant::Int ? v.toInt() : -1;
}

void CkuvTextFormat::setObjectIndex(int index)
{
    if (index == -1)
        clearProperty(ObjectIndex);
    else
        setProperty(ObjectIndex, CkuvVariant(index));
}

// Entries of other win. Common keys keep their place here and new ones go to the end: A, B merged
// with C, B gives A, B, C with the B of other.
void CkuvTextFormat::merge(const CkuvTextFormat &other)
{
    if (m_type != other.m_type || !other.d)
        return;
    if (!d) {
        d = other.d;
        return;
    }
    if (d == other.d)
        return;
    // Copied first: other may share nothing with this, but its entries must
    // stay put while this detaches.
    const std::vector<CkuvTextFormatPrivate::Entry> entries = other.d->props;
    for (const CkuvTextFormatPrivate::Entry &e : entries)
        d->set(e.key, e.value);
}

// After this, a font that resolveFont puts into the cache is not seen by any other format.
void CkuvTextFormat::ownRecord()
{
    if (!d)
        d = new CkuvTextFormatPrivate;
    else
        d.detach();
}

kuint32 CkuvTextFormat::hash() const { return d ? d->hash() : 0; }

// Entries are compared by position, so two formats with the same properties set in a different
// order have equal hashes and still differ. A null record equals an empty one.
bool CkuvTextFormat::operator==(const CkuvTextFormat &other) const
{
    if (m_type != other.m_type)
        return false;
    if (d == other.d)
        return true;
    if (!d || !other.d) {
        const CkuvTextFormatPrivate *some = d ? d.constData() : other.d.constData();
        return some->props.empty();
    }
    if (d->hash() != other.d->hash() || d->props.size() != other.d->props.size())
        return false;
    for (std::size_t i = 0; i < d->props.size(); ++i)
        if (d->props[i].key != other.d->props[i].key || !sameValue(d->props[i].value, other.d->props[i].value))
            return false;
    return true;
}

// Returns the cache as it stands: after resolveFont this is the merged font, until a font property
// changes and the font is rebuilt without the base.
CkuvFont CkuvTextFormat::font() const
{
    if (!d)
        return CkuvFont();
    if (d->fontDirty)
        d->recalcFont();
    return d->font;
}

// Writes the merged font into the record's cache without detaching, so formats sharing the record
// get it from font() too. Properties and hash stay unchanged.
void CkuvTextFormat::resolveFont(const CkuvFont &base)
{
    if (!d)
        d = new CkuvTextFormatPrivate;
    const CkuvTextFormatPrivate *p = d.constData();
    // Rebuilt even when not marked stale, because the cache may hold the result of an earlier call
    // with another base.
    p->recalcFont();
    // Taken before the merge and handed back to the result after setFontSize, so neither of those
    // steps decides the final mask.
    const unsigned mask = p->font.resolve();
    CkuvFont f = p->font.resolve(base);
    const int adjustment = p->find(FontSizeAdjustment);
    if (adjustment >= 0) {
        static const double factors[] = {0.7, 0.8, 1.0, 1.2, 1.5, 2.0, 2.4};
        // Shifts the stored value to a table index: -2 gives 0.7, 0 gives 1.0 and 4 gives 2.4.
        // Values beyond these ends are clamped.
        int step = p->props[std::size_t(adjustment)].value.toInt() + 2;
        step = step < 0 ? 0 : (step > 6 ? 6 : step);
        const double factor = factors[step];
        // The size comes from the base and replaces the format's own point size. For a stored
        // adjustment of 2 the factor is 1.5: a base of 13 gives 19.5, cut to 19, and a base
        // without a positive size counts as 12 and gives 18.
        const int size = base.fontSize() > 0 ? int(base.fontSize() * factor) : int(std::lround(12 * factor));
        f.setFontSize(size);
    }
    f.resolve(mask);
    p->font = f;
    p->fontDirty = false;
}

CkuvTextBlockFormat CkuvTextFormat::toBlockFormat() const { return CkuvTextBlockFormat(*this); }
CkuvTextCharFormat CkuvTextFormat::toCharFormat() const { return CkuvTextCharFormat(*this); }
CkuvTextListFormat CkuvTextFormat::toListFormat() const { return CkuvTextListFormat(*this); }
CkuvTextTableFormat CkuvTextFormat::toTableFormat() const { return CkuvTextTableFormat(*this); }
CkuvTextFrameFormat CkuvTextFormat::toFrameFormat() const { return CkuvTextFrameFormat(*this); }
CkuvTextImageFormat CkuvTextFormat::toImageFormat() const { return CkuvTextImageFormat(*this); }
CkuvTextTableCellFormat CkuvTextFormat::toTableCellFormat() const { return CkuvTextTableCellFormat(*this); }

// FontKey is written first so that on a fresh format the size and italic entries follow it, as
// recalcFont needs. Values of false or 0 are stored too, so they override the target's values in a
// merge.
void CkuvTextCharFormat::setFont(const CkuvFont &font)
{
    setProperty(FontKey, CkuvVariant(CkuvString::fromStdString(font.key())));
    setProperty(FontPointSize, CkuvVariant(double(font.fontSize())));
    setProperty(FontWeight, CkuvVariant(font.bold()));
    setProperty(FontItalic, CkuvVariant(font.italic()));
    setUnderlineStyle(NoUnderline);
    setProperty(FontOverline, CkuvVariant(false));
    setProperty(FontStrikeOut, CkuvVariant(false));
    setProperty(FontFixedPitch, CkuvVariant(false));
    setProperty(FontTypeSetting, CkuvVariant(0));
    setProperty(FontSpacing, CkuvVariant(0.0));
}

void CkuvTextCharFormat::setUnderlineStyle(int style)
{
    setProperty(TextUnderlineStyle, CkuvVariant(style));
    setProperty(FontUnderline, CkuvVariant(0));
}

bool CkuvTextCharFormat::fontUnderline() const
{
    if (hasProperty(TextUnderlineStyle))
        return false;
    return boolProperty(FontUnderline);
}

CkuvString CkuvTextCharFormat::anchorName() const
{
    const CkuvVariant v = property(AnchorName);
    if (v.userType() == CkuvVariant::StringList) {
        const CkuvStringList l = v.toStringList();
        return l.isEmpty() ? CkuvString() : l.at(0);
    }
    return v.userType() == CkuvVariant::String ? v.toString() : CkuvString();
}

CkuvStringList CkuvTextCharFormat::anchorNames() const
{
    const CkuvVariant v = property(AnchorName);
    if (v.userType() == CkuvVariant::StringList)
        return v.toStringList();
    CkuvStringList l;
    if (v.userType() == CkuvVariant::String)
        l.append(v.toString());
    return l;
}

namespace {
int spanOrOne(int stored) { return stored == 0 ? 1 : stored; }
} // namespace

int CkuvTextCharFormat::tableCellRowSpan() const { return spanOrOne(intProperty(TableCellRowSpan)); }
int CkuvTextCharFormat::tableCellColumnSpan() const { return spanOrOne(intProperty(TableCellColumnSpan)); }

int CkuvTextBlockFormat::alignment() const
{
    const int a = intProperty(BlockAlignment);
    return a == 0 ? 1 : a;
}

void CkuvTextBlockFormat::setTabPositions(const CkuvList<CkuvTextOption::Tab> &tabs)
{
    CkuvVariantList list;
    for (int i = 0; i < tabs.size(); ++i)
        list.append(CkuvVariant(tabs.at(i).position));
    setProperty(TabPositions, CkuvVariant(list));
}

CkuvList<CkuvTextOption::Tab> CkuvTextBlockFormat::tabPositions() const
{
    CkuvList<CkuvTextOption::Tab> out;
    const CkuvVariant v = property(TabPositions);
    if (v.userType() != CkuvVariant::List)
        return out;
    const CkuvVariantList list = v.toList();
    for (int i = 0; i < list.size(); ++i)
        out.append(CkuvTextOption::Tab(list.at(i).toDouble()));
    return out;
}

// The indent is a stored property, so a new list format already has a record and differs from a
// bare CkuvTextFormat of type ListFormat.
CkuvTextListFormat::CkuvTextListFormat() : CkuvTextFormat(ListFormat) { setIndent(1); }

CkuvTextImageFormat::CkuvTextImageFormat() { setObjectType(ImageObject); }

CkuvTextTableCellFormat::CkuvTextTableCellFormat() { setObjectType(TableCellObject); }

CkuvTextFrameFormat::CkuvTextFrameFormat() : CkuvTextFormat(FrameFormat)
{
    setBorderStyle(10);
    setBorderBrush(CkuvBrush(KUV::darkGrey));
}

void CkuvTextFrameFormat::setMargin(double m)
{
    setProperty(FrameMargin, CkuvVariant(m));
    setTopMargin(m);
    setBottomMargin(m);
    setLeftMargin(m);
    setRightMargin(m);
}

namespace {
// Presence decides, not the value: after setMargin(4) and setLeftMargin(0) the left side is 0 and
// the others are 4.
double sideOr(const CkuvTextFormat &f, int side)
{
    return f.hasProperty(side) ? f.doubleProperty(side) : f.doubleProperty(CkuvTextFormat::FrameMargin);
}
} // namespace

double CkuvTextFrameFormat::topMargin() const { return sideOr(*this, FrameTopMargin); }
double CkuvTextFrameFormat::bottomMargin() const { return sideOr(*this, FrameBottomMargin); }
double CkuvTextFrameFormat::leftMargin() const { return sideOr(*this, FrameLeftMargin); }
double CkuvTextFrameFormat::rightMargin() const { return sideOr(*this, FrameRightMargin); }

// The frame constructor runs first, so a new table format holds five properties in this order:
// border style, border brush, object type, cell spacing and border.
CkuvTextTableFormat::CkuvTextTableFormat()
{
    setObjectType(TableObject);
    setCellSpacing(2.0);
    setBorder(1.0);
}

int CkuvTextTableFormat::columns() const
{
    const int c = intProperty(TableColumns);
    return c == 0 ? 1 : c;
}

} // namespace Zarvik
