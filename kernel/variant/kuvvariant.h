#pragma once
// A tagged value: one small record that holds a value of any type known by
// number, copies cheaply, converts between the common types and compares.

#include "kernel/kuvbitarray.h"
#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvflags.h"
#include "kernel/kuvglobal.h"
#include "kernel/kuvlist.h"
#include "kernel/text/kuvlocale.h"
#include "kernel/kuvmap.h"
#include "kernel/text/kuvstring.h"
#include "kernel/text/kuvstringlist.h"
#include "kernel/time/kuvtime.h"
#include "kernel/variant/kuvtypeinfo.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace Zarvik {

class CkuvUrl;
class CkuvRect;
class CkuvRectF;
class CkuvSize;
class CkuvSizeF;
class CkuvLine;
class CkuvLineF;
class CkuvPoint;
class CkuvPointF;
class CkuvFont;
class CkuvBrush;
class CkuvRgba;
class CkuvImage;
class CkuvPolygon;
class CkuvRegion;
class CkuvSizePolicy;
class CkuvPen;
class CkuvPalette;
class CkuvIcon;
class CkuvTextLength;
class CkuvTextFormat;

class CkuvVariant;
typedef CkuvList<CkuvVariant> CkuvVariantList;
typedef CkuvMap<CkuvString, CkuvVariant> CkuvVariantMap;

class KUV_EXPORT CkuvVariant {
public:
    // Type ids; shared with CkuvTypeInfo and with stored files.
    enum Type {
        Invalid = 0,
        Bool = 1,
        Int = 2,
        UInt = 3,
        LongLong = 4,
        ULongLong = 5,
        Double = 6,
        Char = 7,
        StdString = 8,
        Map = 9,
        List = 10,
        String = 11,
        StringList = 12,
        ByteArray = 13,
        BitArray = 14,
        Date = 15,
        Time = 16,
        DateTime = 17,
        Url = 18,
        Locale = 19,
        Rect = 20,
        RectF = 21,
        Size = 22,
        SizeF = 23,
        Line = 24,
        LineF = 25,
        Point = 26,
        PointF = 27,
        LastCoreType = PointF,
        ColorGroup = 63,
        Font = 64,
        Pixmap = 65,
        Brush = 66,
        Color = 67,
        Palette = 68,
        Icon = 69,
        Image = 70,
        Polygon = 71,
        Region = 72,
        Bitmap = 73,
        Cursor = 74,
        SizePolicy = 75,
        KeySequence = 76,
        Pen = 77,
        TextLength = 78,
        TextFormat = 79,
        LastGuiType = TextFormat,
        UserType = 127,
        LastType = 0xffffffff
    };

    // A value too large for the payload, shared between copies. The count is
    // atomic: variants travel between threads in events and storage.
    struct PrivateShared {
        explicit PrivateShared(void *v) : ptr(v), ref(1) {}
        void *ptr;
        CkuvRefCount ref;
    };

    struct Private {
        Private() : type(Invalid), is_shared(false), is_null(true) { data.ull = 0; }
        union Data {
            bool b;
            int i;
            unsigned int u;
            kint64 ll;
            kuint64 ull;
            double d;
            kuint16 c;
            void *ptr;
            PrivateShared *shared;
            alignas(8) unsigned char raw[8];
        } data;
        unsigned int type : 30;
        unsigned int is_shared : 1;
        unsigned int is_null : 1;
    };

    typedef void (*f_construct)(Private *, const void *);
    typedef void (*f_clear)(Private *);
    typedef bool (*f_null)(const Private *);
    typedef bool (*f_compare)(const Private *, const Private *);
    typedef bool (*f_convert)(const Private *d, Type t, void *result, bool *ok);
    typedef bool (*f_canConvert)(const Private *d, Type t);

    struct Handler {
        f_construct construct;
        f_clear clear;
        f_null isNull;
        f_compare compare;
        f_convert convert;
        f_canConvert canConvert;
    };

    // The table in use: the kernel's, never replaced.
    static const Handler *handler;

    CkuvVariant() {}
    // Values up to a char need no handler: copying and destroying stay inline.
    ~CkuvVariant()
    {
        if (d.is_shared || d.type > Char)
            release();
    }
    CkuvVariant(Type type);
    CkuvVariant(int typeOrUserType, const void *copy);
    CkuvVariant(const CkuvVariant &other) : d(other.d)
    {
        if (d.is_shared)
            d.data.shared->ref.ref();
        else if (d.type > Char)
            copyConstruct(other);
    }
    CkuvVariant &operator=(const CkuvVariant &other);

    CkuvVariant(bool b);
    CkuvVariant(int i);
    CkuvVariant(unsigned int u);
    CkuvVariant(long long ll);
    CkuvVariant(unsigned long long ull);
    CkuvVariant(double d);
    CkuvVariant(const char *latin1);
    CkuvVariant(const CkuvLatin1String &latin1);
    CkuvVariant(const std::string &s);
    CkuvVariant(const CkuvByteArray &bytes);
    CkuvVariant(const CkuvBitArray &bits);
    CkuvVariant(const CkuvString &text);
    CkuvVariant(const CkuvChar &c);
    CkuvVariant(const CkuvStringList &list);
    CkuvVariant(const CkuvDate &date);
    CkuvVariant(const CkuvTime &time);
    CkuvVariant(const CkuvDateTime &dateTime);
    CkuvVariant(const CkuvVariantList &list);
    CkuvVariant(const CkuvVariantMap &map);
    CkuvVariant(const CkuvLocale &locale);
    // A set of flags is held as its int, as a single flag is: `A | B` goes
    // wherever a variant is taken, as it did when it was an int.
    template <typename Enum>
    CkuvVariant(CkuvFlags<Enum> flags) : CkuvVariant(int(flags)) {}

    // Supplied by the url, geometry and paint units.
    CkuvVariant(const CkuvUrl &url);
    CkuvVariant(const CkuvRect &rect);
    CkuvVariant(const CkuvRectF &rect);
    CkuvVariant(const CkuvSize &size);
    CkuvVariant(const CkuvSizeF &size);
    CkuvVariant(const CkuvLine &line);
    CkuvVariant(const CkuvLineF &line);
    CkuvVariant(const CkuvPoint &point);
    CkuvVariant(const CkuvPointF &point);
    CkuvVariant(const CkuvFont &font);
    CkuvVariant(const CkuvBrush &brush);
    CkuvVariant(const CkuvRgba &color);
    CkuvVariant(const CkuvImage &image);
    CkuvVariant(const CkuvPolygon &polygon);
    CkuvVariant(const CkuvRegion &region);
    CkuvVariant(const CkuvSizePolicy &policy);
    CkuvVariant(const CkuvPen &pen);
    // Supplied by the window library's palette unit.
    CkuvVariant(const CkuvPalette &palette);
    CkuvVariant(const CkuvIcon &icon);

    // Ids of 256 and up read as UserType.
    Type type() const;
    int userType() const { return int(d.type); }
    const char *typeName() const;

    bool isValid() const { return d.type != Invalid; }
    bool isNull() const;
    bool canConvert(Type t) const;
    bool convert(Type t);

    // Equality; the right side is converted to the left side's type first.
    bool cmp(const CkuvVariant &other) const;
    bool operator==(const CkuvVariant &other) const { return cmp(other); }
    bool operator!=(const CkuvVariant &other) const { return !cmp(other); }

    void clear();
    void detach();
    bool isDetached() const { return !d.is_shared || d.data.shared->ref == 1; }
    void create(int type, const void *copy);

    const void *constData() const;
    void *data();

    int toInt(bool *ok = nullptr) const;
    unsigned int toUInt(bool *ok = nullptr) const;
    long long toLongLong(bool *ok = nullptr) const;
    unsigned long long toULongLong(bool *ok = nullptr) const;
    double toDouble(bool *ok = nullptr) const;
    bool toBool() const;
    CkuvChar toChar() const;
    CkuvString toString() const;
    std::string toStdString() const;
    CkuvByteArray toByteArray() const;
    CkuvBitArray toBitArray() const;
    CkuvStringList toStringList() const;
    CkuvVariantList toList() const;
    CkuvVariantMap toMap() const;
    CkuvDate toDate() const;
    CkuvTime toTime() const;
    CkuvDateTime toDateTime() const;
    CkuvLocale toLocale() const;

    // Supplied by the url, geometry and paint units.
    CkuvUrl toUrl() const;
    CkuvRect toRect() const;
    CkuvRectF toRectF() const;
    CkuvSize toSize() const;
    CkuvSizeF toSizeF() const;
    CkuvLine toLine() const;
    CkuvLineF toLineF() const;
    CkuvPoint toPoint() const;
    CkuvPointF toPointF() const;
    CkuvFont toFont() const;
    CkuvBrush toBrush() const;
    CkuvRgba toRgba() const;
    CkuvImage toImage() const;
    CkuvPolygon toPolygon() const;
    CkuvRegion toRegion() const;
    CkuvSizePolicy toSizePolicy() const;
    CkuvPen toPen() const;
    // A default palette unless the variant holds one.
    CkuvPalette toPalette() const;
    // A null icon when the variant holds another type.
    CkuvIcon toIcon() const;
    // The text length (type 78) or text format (type 79) held; a zero
    // variable length or an invalid format when the variant holds another type.
    CkuvTextLength toTextLength() const;
    CkuvTextFormat toTextFormat() const;

    static const char *typeToName(Type type);
    static Type nameToType(const char *name);

    const Private &data_ptr() const { return d; }
    Private &data_ptr() { return d; }

private:
    void release();
    void copyConstruct(const CkuvVariant &other);

    Private d;
};

// The kernel's handler table.
KUV_EXPORT const CkuvVariant::Handler *kuvcoreVariantHandler();

// The core types use their fixed ids and never register.
KUV_DECLARE_BUILTIN_TYPE_ID(bool, 1)
KUV_DECLARE_BUILTIN_TYPE_ID(int, 2)
KUV_DECLARE_BUILTIN_TYPE_ID(unsigned int, 3)
KUV_DECLARE_BUILTIN_TYPE_ID(long long, 4)
KUV_DECLARE_BUILTIN_TYPE_ID(unsigned long long, 5)
KUV_DECLARE_BUILTIN_TYPE_ID(double, 6)
KUV_DECLARE_BUILTIN_TYPE_ID(CkuvChar, 7)
KUV_DECLARE_BUILTIN_TYPE_ID(std::string, 8)
KUV_DECLARE_BUILTIN_TYPE_ID(CkuvVariantMap, 9)
KUV_DECLARE_BUILTIN_TYPE_ID(CkuvVariantList, 10)
KUV_DECLARE_BUILTIN_TYPE_ID(CkuvString, 11)
KUV_DECLARE_BUILTIN_TYPE_ID(CkuvStringList, 12)
KUV_DECLARE_BUILTIN_TYPE_ID(CkuvByteArray, 13)
KUV_DECLARE_BUILTIN_TYPE_ID(CkuvBitArray, 14)
KUV_DECLARE_BUILTIN_TYPE_ID(CkuvDate, 15)
KUV_DECLARE_BUILTIN_TYPE_ID(CkuvTime, 16)
KUV_DECLARE_BUILTIN_TYPE_ID(CkuvDateTime, 17)
KUV_DECLARE_BUILTIN_TYPE_ID(CkuvLocale, 19)

// Geometry, paint and icon values registered by name (the icon by the window
// library).
KUV_DECLARE_UNIT_TYPE_ID(CkuvSize)
KUV_DECLARE_UNIT_TYPE_ID(CkuvFont)
KUV_DECLARE_UNIT_TYPE_ID(CkuvBrush)
KUV_DECLARE_UNIT_TYPE_ID(CkuvRgba)
KUV_DECLARE_UNIT_TYPE_ID(CkuvIcon)
KUV_DECLARE_UNIT_TYPE_ID(CkuvImage)

// The held value as T: itself when the variant holds T's id, else (for ids
// below 127) T converted from the value, else a default T.
template <typename T>
T kuvvariant_cast(const CkuvVariant &v)
{
    const int id = CkuvTypeId<T>::kuv_type_id();
    if (v.userType() == id) {
        if constexpr (std::is_pointer<T>::value) {
            // Pointer types registered with a star hold the pointer itself.
            const char *name = CkuvTypeInfo::typeName(id);
            if (name && std::strchr(name, '*'))
                return static_cast<T>(const_cast<void *>(v.constData()));
        }
        return *static_cast<const T *>(v.constData());
    }
    T t = T();
    if (id >= 0 && id < int(CkuvVariant::UserType))
        CkuvVariant::handler->convert(&v.data_ptr(), CkuvVariant::Type(id), &t, nullptr);
    return t;
}

} // namespace Zarvik
