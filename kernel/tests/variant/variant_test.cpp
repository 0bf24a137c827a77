/*
 * Pins down how the variant builds, names, converts, compares and shares its values, and when it
 * is null. Many tests are tables: rows of values with expected answers run through one loop.
 * Conversions come in several forms: canConvert() tells whether one exists, calls such as toInt()
 * return a converted copy, and convert() changes the variant itself. The later tests cover copies
 * that share one holder, also across threads, and flag sets held as ints.
 */
#include "kernel/variant/kuvvariant.h"

#include "kernel/kuvflags.h"
#include "kernel/kuvobject.h"
#include "kernel/tests/kuvtestsupport.h"

#include <climits>
#include <cmath>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using namespace Zarvik;

namespace {

typedef CkuvVariant V;

// Reads its bytes as UTF-8, as the \xc3\xa4 check in TextConversions shows, while V("...") reads
// them as Latin-1; the two are not interchangeable beyond ASCII.
CkuvString S(const char *s)
{
    return CkuvString(s);
}

std::string str(const CkuvString &s)
{
    return s.toStdString();
}

// The default of 11 tells a default-constructed result from the 42 the test stores. The variant
// does not consult operator==: two holders of equal Plain values still compare unequal.
struct Plain {
    int value = 11;
    bool operator==(const Plain &o) const { return value == o.value; }
};

struct Item {
    int tag = 0;
};

} // namespace

KUV_DECLARE_TYPE_ID(Plain)
KUV_DECLARE_TYPE_ID(Item*)

TEST(Variant, ConstructionAndNullFlag)
{
    V invalid;
    EXPECT_EQ(invalid.type(), V::Invalid);
    EXPECT_TRUE(invalid.isNull());

    V fromId(2, nullptr); // a value of the id: never null
    EXPECT_EQ(fromId.type(), V::Int);
    EXPECT_EQ(fromId.toInt(), 0);
    EXPECT_FALSE(fromId.isNull());

    V fromType(V::Type(2)); // the type alone: null
    EXPECT_EQ(fromType.type(), V::Int);
    EXPECT_EQ(fromType.toInt(), 0);
    EXPECT_TRUE(fromType.isNull());

    EXPECT_FALSE(V(0).isNull());
    EXPECT_FALSE(V(false).isNull());

    struct Case {
        V v;
        V::Type type;
        const char *name;
    };
    // A string literal needs a constructor of its own: otherwise the built-in pointer-to-bool
    // conversion would win over a conversion to a string class, and V("latin1") would be a Bool.
    const Case cases[] = {
        {V(true), V::Bool, "bool"},
        {V(-3), V::Int, "int"},
        {V(3u), V::UInt, "uint"},
        {V(-3ll), V::LongLong, "int64"},
        {V(3ull), V::ULongLong, "uint64"},
        {V(1.5), V::Double, "double"},
        {V(CkuvChar('a')), V::Char, "CkuvChar"},
        {V(std::string("s")), V::StdString, "std::string"},
        {V(CkuvVariantMap()), V::Map, "CkuvVariantMap"},
        {V(CkuvVariantList()), V::List, "CkuvVariantList"},
        {V(S("s")), V::String, "CkuvString"},
        {V("latin1"), V::String, "CkuvString"},
        {V(CkuvLatin1String("latin1")), V::String, "CkuvString"},
        {V(CkuvStringList()), V::StringList, "CkuvStringList"},
        {V(CkuvByteArray("b")), V::ByteArray, "CkuvByteArray"},
        {V(CkuvBitArray(3)), V::BitArray, "CkuvBitArray"},
        {V(CkuvDate(2024, 2, 29)), V::Date, "CkuvDate"},
        {V(CkuvTime(1, 2, 3)), V::Time, "CkuvTime"},
        {V(CkuvDateTime(CkuvDate(2024, 2, 29))), V::DateTime, "CkuvDateTime"},
        {V(CkuvLocale::c()), V::Locale, "CkuvLocale"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.v.type(), c.type) << c.name;
        EXPECT_STREQ(c.v.typeName(), c.name);
        EXPECT_FALSE(c.v.isNull()) << c.name;
    }
}

TEST(Variant, LatinOneConstructorDecodesLatinOne)
{
    // Byte 0xe4 is one whole character in Latin-1 but an unfinished sequence in UTF-8, so a wrong
    // decoder shows here.
    EXPECT_EQ(V("\xe4").toString(), CkuvString(CkuvChar(0xe4)));
    EXPECT_EQ(V(CkuvLatin1String("\xe4")).toString(), CkuvString(CkuvChar(0xe4)));
}

TEST(Variant, NullTestsFollowTheContent)
{
    EXPECT_TRUE(V(CkuvChar(0)).isNull());
    EXPECT_TRUE(V(std::string()).isNull());
    EXPECT_TRUE(V(CkuvString()).isNull());
    EXPECT_FALSE(V(CkuvString("")).isNull()); // empty but allocated text
    EXPECT_TRUE(V(CkuvByteArray()).isNull());
    // Shrinking to zero leaves an array that is empty but not null, and the variant has to repeat
    // the array's own answer.
    CkuvByteArray emptied("ab");
    emptied.resize(0);
    EXPECT_FALSE(emptied.isNull());
    EXPECT_FALSE(V(emptied).isNull()); // bytes and bits are null by their bytes
    EXPECT_TRUE(V(CkuvBitArray()).isNull());
    CkuvBitArray noBits(3);
    noBits.resize(0);
    EXPECT_FALSE(noBits.bytes().isNull());
    EXPECT_FALSE(V(noBits).isNull());
    EXPECT_TRUE(V(CkuvDate()).isNull());
    EXPECT_TRUE(V(CkuvTime()).isNull());
    EXPECT_TRUE(V(CkuvDateTime()).isNull());
    EXPECT_FALSE(V(CkuvVariantList()).isNull()); // containers answer the flag
    EXPECT_TRUE(V(V::List).isNull());
}

TEST(Variant, NamesAndIds)
{
    struct Case {
        int id;
        const char *name;
    };
    // Ids that fall in a gap, such as 28, 62 and 80, give a null pointer, not an empty name.
    const Case cases[] = {
        {0, nullptr},           {1, "bool"},        {12, "CkuvStringList"}, {13, "CkuvByteArray"},
        {18, "CkuvUrl"},        {19, "CkuvLocale"}, {27, "CkuvPointF"},     {28, nullptr},
        {62, nullptr},          {63, "CkuvColorGroup"}, {67, "CkuvColor"},  {76, "CkuvKeySequence"},
        {79, "CkuvTextFormat"}, {80, nullptr},      {127, "UserType"},      {128, "void*"},
        {135, "float"},         {138, nullptr},
    };
    for (const Case &c : cases) {
        if (c.name)
            EXPECT_STREQ(V::typeToName(V::Type(c.id)), c.name) << c.id;
        else
            EXPECT_EQ(V::typeToName(V::Type(c.id)), nullptr) << c.id;
    }

    struct NameCase {
        const char *name;
        V::Type type;
    };
    // long and CkuvRgba are known names without an enumerator of their own, hence UserType; an
    // unknown, empty or null name gives Invalid.
    const NameCase names[] = {
        {nullptr, V::Invalid},        {"", V::Invalid},          {"UserType", V::UserType},
        {"int", V::Int},              {"CkuvPointF", V::PointF}, {"CkuvColor", V::Color},
        {"CkuvTextFormat", V::TextFormat}, {"long", V::UserType}, {"CkuvRgba", V::UserType},
        {"nothing", V::Invalid},
    };
    for (const NameCase &c : names)
        EXPECT_EQ(V::nameToType(c.name), c.type) << (c.name ? c.name : "(null)");
}

TEST(Variant, CustomTypes)
{
    const int id = CkuvTypeId<Plain>::kuv_type_id();
    // Plain gets an id of at least 256, clear of the built-in ids above; type() therefore reports
    // the collective UserType and userType() the id itself.
    ASSERT_GE(id, 256);
    Plain p;
    p.value = 42;
    V v(id, &p);
    EXPECT_EQ(v.type(), V::UserType);
    EXPECT_EQ(v.userType(), id);
    EXPECT_STREQ(v.typeName(), "Plain");
    EXPECT_FALSE(v.isNull());
    EXPECT_EQ(kuvvariant_cast<Plain>(v).value, 42);
    EXPECT_EQ(kuvvariant_cast<Plain>(V(3)).value, 11); // another type: a default T

    // Copies share the held value and compare equal by identity; separate
    // values of an unknown comparison do not.
    V copy(v);
    EXPECT_EQ(copy.constData(), v.constData());
    EXPECT_TRUE(copy.cmp(v));
    EXPECT_FALSE(V(id, &p).cmp(v));

    Item item;
    Item *ptr = &item;
    const int pid = CkuvTypeId<Item *>::kuv_type_id();
    // The variant takes the address of the value, and here the value is itself a pointer, hence
    // &ptr and not ptr.
    V pv(pid, &ptr);
    EXPECT_EQ(kuvvariant_cast<Item *>(pv), &item);
    EXPECT_TRUE(V(pid, &ptr).cmp(pv)); // equal pointers
    Item *none = nullptr;
    V nullPtr(pid, &none);
    EXPECT_EQ(nullPtr.userType(), pid); // a null pointer is a value, not an unknown type
    EXPECT_EQ(kuvvariant_cast<Item *>(nullPtr), nullptr);
}

TEST(Variant, FixedWindowTypesGoThroughTheRegistry)
{
    struct Rgba {
        unsigned char r = 0, g = 0, b = 0, a = 0;
    };
    // Registration has to come before the variant is made; an id with nothing registered ends up
    // Invalid, as 69 does in the next test. The call returns the fixed id 67, which is V::Color,
    // so typeName() says CkuvColor and not the registered CkuvRgba.
    EXPECT_EQ(CkuvTypeInfo::registerType("CkuvRgba", kuvTypeInfoDeleteHelper<Rgba>,
                                         kuvTypeInfoConstructHelper<Rgba>),
              67);
    Rgba red;
    red.r = 255;
    V v(67, &red);
    EXPECT_EQ(v.type(), V::Color);
    EXPECT_STREQ(v.typeName(), "CkuvColor");
    EXPECT_EQ(static_cast<const Rgba *>(v.constData())->r, 255);
}

TEST(Variant, UnknownTypesAreReported)
{
    int x = 1;
    kuvtest::StdoutCapture out;
    V v(69, &x); // icon id, nothing registered for it in the kernel
    EXPECT_EQ(out.text(), "CkuvVariant::construct() Unknown datatype\n");
    EXPECT_EQ(v.type(), V::Invalid);
    EXPECT_TRUE(v.isNull());

    // A plain registry type compares by holder identity and says so.
    void *p = &x;
    V a(128, &p);
    V b(a);
    kuvtest::StdoutCapture out2;
    EXPECT_TRUE(a.cmp(b));
    EXPECT_EQ(out2.text(), "CkuvVariant::compare: type 128 unknown to CkuvVariant. \n");
}

TEST(Variant, CanConvertTable)
{
    // A string list converts to text with one element but not with two, so both sizes are needed;
    // appending to two leaves one as it was.
    CkuvStringList one;
    one.append(S("x"));
    CkuvStringList two = one;
    two.append(S("y"));
    // From a list to a string list the elements decide: an int and a text both convert to text, a
    // map does not, so adding one turns the answer to false.
    CkuvVariantList texts;
    texts.append(V(1));
    texts.append(V(S("a")));
    CkuvVariantList withMap = texts;
    withMap.append(V(CkuvVariantMap()));

    struct Case {
        V v;
        V::Type target;
        bool expected;
        const char *what;
    };
    // Outside the list rows the type decides, not the content: a null CkuvDate still counts as
    // convertible to a date-time. Near neighbours can differ, as int converts to char and int64
    // does not.
    const Case cases[] = {
        {V(1), V::Bool, true, "int to bool"},
        {V(S("1")), V::Bool, true, "text to bool"},
        {V(CkuvByteArray("1")), V::Bool, false, "bytes to bool"},
        {V(true), V::Int, true, "bool to int"},
        {V(CkuvChar('a')), V::Int, true, "char to int"},
        {V(CkuvByteArray("42")), V::Int, false, "bytes to int"},
        {V(CkuvChar('a')), V::Double, false, "char to double"},
        {V(std::string("1")), V::Double, true, "std to double"},
        {V(1), V::Char, true, "int to char"},
        {V(1ll), V::Char, false, "int64 to char"},
        {V(1.5), V::StdString, true, "double to std"},
        {V(CkuvDate(2020, 1, 1)), V::String, true, "date to text"},
        {V(CkuvDateTime()), V::StdString, true, "date-time to std"},
        {V(one), V::String, true, "one-element list to text"},
        {V(two), V::String, false, "two-element list to text"},
        {V(two), V::StdString, false, "two-element list to std"},
        {V(CkuvVariantList()), V::String, false, "list to text"},
        {V(two), V::List, true, "string list to list"},
        {V(S("a")), V::StringList, true, "text to string list"},
        {V(texts), V::StringList, true, "convertible list to string list"},
        {V(withMap), V::StringList, false, "list with a map to string list"},
        {V(S("a")), V::ByteArray, true, "text to bytes"},
        {V(1), V::ByteArray, false, "int to bytes"},
        {V(CkuvDateTime()), V::Date, true, "date-time to date"},
        {V(CkuvDateTime()), V::Time, true, "date-time to time"},
        {V(CkuvDate()), V::DateTime, true, "date to date-time"},
        {V(CkuvTime()), V::DateTime, false, "time to date-time"},
        {V(CkuvVariantMap()), V::Map, true, "same type"},
        {V(S("a")), V::Map, false, "text to map"},
        {V(1), V::BitArray, false, "int to bits"},
        {V(), V::Int, false, "invalid to int"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.v.canConvert(c.target), c.expected) << c.what;
}

TEST(Variant, TextToBool)
{
    struct Case {
        const char *text;
        bool expected;
    };
    // Text is false if it is empty, "0" or "false" in any letter case, and true otherwise. It is
    // not parsed as a number, so "00" is true.
    const Case cases[] = {
        {"false", false}, {"FaLsE", false}, {"0", false}, {"", false},
        {"no", true},     {"00", true},     {"true", true}, {"x", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(V(S(c.text)).toBool(), c.expected) << c.text;
        EXPECT_EQ(V(std::string(c.text)).toBool(), c.expected) << c.text;
    }
}

TEST(Variant, NumberConversions)
{
    bool ok = false;
    // Halves round away from zero, and a double past the int range is clamped: 1e300 gives
    // INT_MAX.
    EXPECT_EQ(V(2.5).toInt(), 3);
    EXPECT_EQ(V(-2.5).toInt(), -3);
    EXPECT_EQ(V(2.4).toLongLong(), 2);
    EXPECT_EQ(V(1e300).toInt(), INT_MAX);
    // One bad character fails the whole parse: the result is 0, not the leading 12, and ok tells
    // this 0 from a real one.
    EXPECT_EQ(V(S("12x")).toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(V(S("-12")).toInt(&ok), -12);
    EXPECT_TRUE(ok);
    EXPECT_EQ(V(std::string("77")).toUInt(&ok), 77u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(V(S("1.25")).toDouble(&ok), 1.25);
    EXPECT_TRUE(ok);

    // Byte arrays parse only when asked without the convertibility test.
    EXPECT_EQ(V(CkuvByteArray("42")).toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(kuvvariant_cast<int>(V(CkuvByteArray("42"))), 42);
    EXPECT_EQ(kuvvariant_cast<double>(V(CkuvByteArray("2.5"))), 2.5);

    EXPECT_EQ(V(true).toInt(), 1);
    EXPECT_EQ(V(-1).toLongLong(), -1);    // sign-extended
    EXPECT_EQ(V(0xffffffffu).toLongLong(), 0xffffffffll); // zero-extended
    EXPECT_EQ(V(0x100000005ll).toInt(), 5); // low 32 bits
    EXPECT_EQ(V(CkuvChar(0x41)).toInt(), 0x41);
    EXPECT_EQ(V(7u).toDouble(), 7.0);
    // A character has 16 bits, so the top digit of 0x12345 is dropped and 0x2345 stays.
    EXPECT_EQ(V(0x12345).toChar().unicode(), 0x2345);
    EXPECT_EQ(V(3).toInt(&ok), 3);
    EXPECT_TRUE(ok);
    EXPECT_EQ(V(CkuvVariantList()).toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(V(CkuvVariantList()).toBool(), false);
}

TEST(Variant, TextConversions)
{
    struct Case {
        V v;
        const char *text;
    };
    // The 64-bit rows do not fit 32 bits, and 18000000000000000000 is also above the signed 64-bit
    // maximum, so a signed path would print a negative number. Doubles keep six significant
    // digits: 1234567.0 becomes 1.23457e+06.
    const Case cases[] = {
        {V(true), "true"},
        {V(false), "false"},
        {V(-42), "-42"},
        {V(42u), "42"},
        {V(-9000000000ll), "-9000000000"},
        {V(18000000000000000000ull), "18000000000000000000"},
        {V(1.0), "1"},
        {V(0.1), "0.1"},
        {V(1234567.0), "1.23457e+06"},
        {V(CkuvChar('z')), "z"},
        {V(std::string("\xc3\xa4")), "\xc3\xa4"}, // standard strings are UTF-8 here
        {V(CkuvByteArray("bytes")), "bytes"},
        {V(CkuvStringList(S("only"))), "only"},
        {V(CkuvVariantList()), ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(str(c.v.toString()), c.text) << c.text;
        EXPECT_EQ(c.v.toStdString(), c.text) << c.text;
    }
    CkuvStringList two;
    two.append(S("a"));
    two.append(S("b"));
    EXPECT_TRUE(V(two).toString().isEmpty());

    EXPECT_FALSE(V(CkuvDate(2024, 2, 29)).toString().isEmpty());
    EXPECT_EQ(V(S("\xc3\xa4")).toStdString(), "\xc3\xa4");
    EXPECT_EQ(V(S("abc")).toByteArray(), CkuvByteArray("abc"));
    EXPECT_EQ(V(std::string("abc")).toByteArray(), CkuvByteArray("abc"));
}

TEST(Variant, ListConversions)
{
    CkuvStringList sl;
    sl.append(S("a"));
    sl.append(S("b"));
    const CkuvVariantList l = V(sl).toList();
    // The count is asserted, since at(1) below would be out of range on a shorter list.
    ASSERT_EQ(l.count(), 2);
    EXPECT_EQ(l.at(1).type(), V::String);
    EXPECT_EQ(str(l.at(1).toString()), "b");

    CkuvVariantList mixed;
    mixed.append(V(1));
    mixed.append(V(2.5));
    mixed.append(V(S("t")));
    // The elements are turned to text one by one, in the form toString() gives them.
    const CkuvStringList back = V(mixed).toStringList();
    ASSERT_EQ(back.count(), 3);
    EXPECT_EQ(str(back.at(0)), "1");
    EXPECT_EQ(str(back.at(1)), "2.5");
    EXPECT_EQ(V(S("x")).toStringList().count(), 1);
    EXPECT_EQ(V(std::string("x")).toStringList().count(), 1);

    // Map and bit array never convert.
    EXPECT_EQ(V(1).toMap().count(), 0);
    EXPECT_EQ(V(1).toBitArray().size(), 0);
    CkuvBitArray bits(5);
    EXPECT_EQ(V(bits).toBitArray().size(), 5);
}

TEST(Variant, DateConversions)
{
    const CkuvDate date(2024, 2, 29);
    const CkuvDateTime dt(date, CkuvTime(10, 20, 30));
    EXPECT_EQ(V(dt).toDate(), date);
    EXPECT_EQ(V(dt).toTime(), CkuvTime(10, 20, 30));
    EXPECT_EQ(V(date).toDateTime().date(), date);
    EXPECT_TRUE(V(1).toDate().isNull());
    EXPECT_EQ(V(date).toDate(), date);

    // Dates become their own text form.
    V asText(date);
    EXPECT_TRUE(asText.convert(V::String));
    EXPECT_EQ(asText.toStdString(), date.toString());
}

TEST(Variant, Locale)
{
    const CkuvLocale c = CkuvLocale::c();
    const V v(c);
    // For Int and List the type alone gives a null variant; Locale is the exception.
    EXPECT_FALSE(V(V::Locale).isNull()); // never null
    EXPECT_TRUE(v.toLocale() == c);
    EXPECT_TRUE(V(5).toLocale() == CkuvLocale());
    EXPECT_TRUE(v.cmp(V(c)));
    EXPECT_FALSE(v.canConvert(V::String));
}

TEST(Variant, InPlaceConvert)
{
    // The kind of failure decides what is left. Text can convert to int in principle, so a failed
    // parse still switches the type and leaves 0, and the old text is lost. A list has no
    // conversion to bool at all, so that variant ends up Invalid.
    V text(S("abc"));
    EXPECT_FALSE(text.convert(V::Int));
    EXPECT_EQ(text.type(), V::Int);
    EXPECT_EQ(text.toInt(), 0);

    V good(S("17"));
    EXPECT_TRUE(good.convert(V::Int));
    EXPECT_EQ(good.toInt(), 17);
    EXPECT_FALSE(good.isNull());

    // Braces are needed: with parentheses this line would declare a function.
    V list{CkuvVariantList()};
    EXPECT_FALSE(list.convert(V::Bool));
    EXPECT_EQ(list.type(), V::Invalid);

    V same(5);
    EXPECT_TRUE(same.convert(V::Int));
    EXPECT_EQ(same.toInt(), 5);

    V d(1.5);
    EXPECT_TRUE(d.convert(V::StdString));
    EXPECT_EQ(d.toStdString(), "1.5");
}

TEST(Variant, Comparison)
{
    struct Case {
        V a, b;
        bool equal;
        const char *what;
    };
    // The right side is converted to the type of the left, so swapping the sides can change the
    // answer: V(1) against 1.4 compares 1 with 1 and is equal, V(1.4) against 1 compares 1.4 with
    // 1.0 and is not. A right side that cannot be converted is unequal, even where its fallback
    // value 0 would match.
    const Case cases[] = {
        {V(1), V(S("1")), true, "int and its text"},
        {V(S("1")), V(1), true, "text and its int"},
        {V(1), V(S("xy")), false, "int and other text"},
        {V(0), V(S("xy")), false, "failed parse is not zero"},
        {V(0), V(S("")), false, "empty text is not zero"},
        {V(1), V(1.4), true, "right side converted to int"},
        {V(1.4), V(1), false, "right side converted to double"},
        {V(true), V(S("yes")), true, "text to bool"},
        {V(1), V(CkuvVariantList()), false, "not convertible"},
        {V(), V(), true, "invalid"},
        {V(std::string("ab")), V(std::string("ab")), true, "standard strings"},
        {V(CkuvByteArray("ab")), V(CkuvByteArray("ac")), false, "bytes"},
        {V(CkuvChar('a')), V(97), true, "int to char"},
        {V(CkuvDate(2020, 1, 1)), V(CkuvDate(2020, 1, 1)), true, "dates"},
        {V(5ll), V(5u), true, "uint to int64"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.a.cmp(c.b), c.equal) << c.what;
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    }
}

TEST(Variant, ContainerComparison)
{
    // a and b differ in the type held under k1, 1 against "1", which cmp() treats as equal. c has
    // a's values under other keys, so comparing the values alone would not tell it apart.
    CkuvVariantMap a, b, c;
    a.insert(S("k1"), V(1));
    a.insert(S("k2"), V(S("x")));
    b.insert(S("k1"), V(S("1")));
    b.insert(S("k2"), V(S("x")));
    c.insert(S("z1"), V(1));
    c.insert(S("z2"), V(S("x")));
    EXPECT_TRUE(V(a).cmp(V(b)));  // values compared by cmp
    EXPECT_FALSE(V(a).cmp(V(c))); // same values, other keys

    CkuvVariantList l1, l2;
    l1.append(V(1));
    l1.append(V(S("2")));
    l2.append(V(S("1")));
    l2.append(V(2));
    EXPECT_TRUE(V(l1).cmp(V(l2)));
    l2.append(V(3));
    EXPECT_FALSE(V(l1).cmp(V(l2)));

    // NaN is unequal to itself, so comparing the elements would give false; both variants hold the
    // same list data, and that is noticed first.
    CkuvVariantList nan;
    nan.append(V(std::nan("")));
    EXPECT_TRUE(V(nan).cmp(V(nan))); // one shared block is equal at once
}

TEST(Variant, SharedHolderCopyOnWrite)
{
    V a(std::string("shared"));
    V b(a);
    EXPECT_EQ(a.constData(), b.constData());
    EXPECT_FALSE(b.isDetached());
    // data() gives write access and so detaches b first: b gets a holder of its own and a keeps
    // the old one alone. constData() does not detach, which is why it serves for comparing
    // addresses.
    static_cast<std::string *>(b.data())->append("!");
    EXPECT_NE(a.constData(), b.constData());
    EXPECT_EQ(a.toStdString(), "shared");
    EXPECT_EQ(b.toStdString(), "shared!");
    EXPECT_TRUE(a.isDetached());

    V c;
    c = a;
    c = *&c; // self-assignment keeps the value
    EXPECT_EQ(c.toStdString(), "shared");
    c.clear();
    EXPECT_EQ(c.type(), V::Invalid);
    EXPECT_TRUE(c.isNull());
    EXPECT_EQ(a.toStdString(), "shared");
}

TEST(Variant, AssignFromOwnContent)
{
    CkuvVariantList l;
    l.append(V(std::string("inner")));
    V v(l);
    // held refers into the list that v owns. The assignment must secure the new value before it
    // lets go of the old holder, or it would read from a freed list; held itself is not to be used
    // afterwards.
    const CkuvVariantList &held = *static_cast<const CkuvVariantList *>(v.constData());
    v = held.at(0);
    EXPECT_EQ(v.toStdString(), "inner");
}

TEST(Variant, ContainersShareTheirData)
{
    const CkuvString text = S("abc");
    V v(text);
    EXPECT_TRUE(v.toString().isSharedWith(text));
    EXPECT_EQ(kuvvariant_cast<CkuvString>(v), text);
    EXPECT_EQ(kuvvariant_cast<std::string>(V(5)), "5");
    EXPECT_EQ(kuvvariant_cast<CkuvVariantList>(V(3)).count(), 0);
}

// Copies of one variant released from several threads: the holder's count
// must be atomic for the last release to free it once.
TEST(Variant, SharedHolderAcrossThreads)
{
    for (int round = 0; round < 20; ++round) {
        V source(std::string("cross-thread value"));
        CkuvVariantList list;
        list.append(V(S("text")));
        V listValue(list);
        std::vector<std::thread> threads;
        std::atomic<int> wrong{0};
        for (int t = 0; t < 4; ++t) {
            // Copied here and captured by value, so that each thread works on handles of its own;
            // what they share is the holder behind them.
            V mine(source);
            V mineList(listValue);
            threads.emplace_back([mine, mineList, &wrong]() mutable {
                for (int i = 0; i < 200; ++i) {
                    V copy(mine);
                    V other = copy;
                    if (i % 50 == 0) {
                        // Writing to one copy detaches it; the others keep the text.
                        static_cast<std::string *>(other.data())->push_back('x');
                        if (*static_cast<const std::string *>(other.constData()) != "cross-thread valuex")
                            ++wrong;
                    }
                    if (*static_cast<const std::string *>(copy.constData()) != "cross-thread value" ||
                        *static_cast<const std::string *>(mine.constData()) != "cross-thread value")
                        ++wrong;
                    V l(mineList);
                    const CkuvVariantList items = l.toList();
                    if (items.count() != 1 || items.at(0).toString() != S("text"))
                        ++wrong;
                }
            });
        }
        // The main thread lets go while the workers may still run, so the last release can fall to
        // any of them.
        source.clear();
        listValue.clear();
        // wrong is captured by reference, so the threads have to end before it is read and before
        // it goes out of scope.
        for (std::thread &t : threads)
            t.join();
        EXPECT_EQ(wrong.load(), 0) << "round " << round;
    }
}

// A combination of flags goes wherever a variant is taken, as a single flag
// does, and reads back as its int.
namespace {
// The values are distinct bits, so a set is their sum: 0x2 | 0x80 is 0x82 and 0x1 | 0x20 is 0x21,
// the numbers expected below.
enum AlignmentFlag { AlignLeft = 0x1, AlignRight = 0x2, AlignTop = 0x20, AlignVCenter = 0x80 };
typedef CkuvFlags<AlignmentFlag> Alignment;
// Without an overloaded operator, | on two of these flags would give a plain int, and the tests
// would miss the set's own conversion.
KUV_DECLARE_OPERATORS_FOR_FLAGS(Alignment)

// The shapes of a model's data() and setData().
class AlignmentModel {
public:
    // Accepts row 0 with role 7; other calls return false and leave the stored value alone. The
    // variant parameter lets callers pass a flag set directly.
    bool setData(int row, const V &value, int role)
    {
        if (row != 0 || role != 7)
            return false;
        m_value = value;
        return true;
    }
    V data() const { return AlignRight | AlignVCenter; }
    V stored() const { return m_value; }

private:
    V m_value;
};
} // namespace

// The conversion has to be implicit and direct. C++ applies at most one user-defined conversion on
// its own, so going from the set to int and from there to the variant would not compile where a
// variant is expected.
static_assert(std::is_convertible<Alignment, V>::value, "a set converts to a variant");

TEST(Variant, CombinedFlagsAreHeldAsTheirInt)
{
    AlignmentModel model;
    EXPECT_TRUE(model.setData(0, AlignRight | AlignVCenter, 7));
    EXPECT_EQ(model.stored().type(), V::Int);
    EXPECT_EQ(model.stored().toInt(), 0x82);
    EXPECT_EQ(model.data().type(), V::Int);
    EXPECT_EQ(model.data().toInt(), 0x82);

    V v = AlignLeft | AlignTop;
    EXPECT_EQ(v.type(), V::Int);
    EXPECT_EQ(v.toInt(), 0x21);
    v = AlignRight | AlignVCenter;
    EXPECT_EQ(v.toInt(), 0x82);
    v = Alignment(); // the empty set
    EXPECT_EQ(v.type(), V::Int);
    EXPECT_EQ(v.toInt(), 0);
    // An empty set is a value like V(0), not a missing one.
    EXPECT_FALSE(v.isNull());
    // The same value as the single flag or the int it stands for.
    EXPECT_EQ(V(Alignment(AlignLeft)), V(AlignLeft));
    EXPECT_EQ(V(AlignLeft | AlignTop), V(0x21));

    CkuvVariantList list;
    // The parentheses matter, as << binds tighter than |. The second item is a single flag, which
    // goes in next to a set.
    list << (AlignLeft | AlignTop) << AlignRight;
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(0).type(), V::Int);
    EXPECT_EQ(list.at(0).toInt(), 0x21);
    EXPECT_EQ(list.at(1).toInt(), 0x2);

    CkuvObject object;
    // A property takes the flag set in the same way and gives it back as an int.
    EXPECT_TRUE(object.setProperty("alignment", AlignRight | AlignVCenter));
    EXPECT_EQ(object.property("alignment").type(), V::Int);
    EXPECT_EQ(object.property("alignment").toInt(), 0x82);
}
