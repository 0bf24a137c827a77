/*
 * Exercises a registry that maps type names to integer ids and creates, copies and deletes objects
 * through void pointers, given their id. The registry is shared by the whole process, so
 * registrations stay behind for later tests: the first test needs ids 256 to 258 unused, while
 * later custom types take whatever id they get. The usual path registers a name with a delete and
 * a construct function, passes the returned id to construct, and hands the result to destroy under
 * the same id. Counted and countingDelete make this visible by counting live objects and delete
 * calls.
 */
#include "kernel/variant/kuvtypeinfo.h"

#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvstring.h"

#include "kernel/tests/kuvtestsupport.h"

#include <limits>
#include <string>

using namespace Zarvik;

namespace {

struct Counted {
    // Both constructors add one and the destructor takes one away, so a construct and destroy pair
    // must leave the count where it was.
    static int alive;
    // The default differs from the 42 a test puts in its source object, which tells a real copy
    // from a default-constructed object.
    int value = 7;
    Counted() { ++alive; }
    Counted(const Counted &o) : value(o.value) { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;

int deletes = 0;
// Shows which delete function the registry holds: the counter moves only if this one was
// registered last. It still forwards to the normal helper, so the object is freed and
// Counted::alive stays right.
void countingDelete(void *p)
{
    ++deletes;
    kuvTypeInfoDeleteHelper<Counted>(p);
}

struct Widgetish {
    int x = 0;
};

} // namespace

// First in the program: custom ids are handed out from 256 in order.
TEST(TypeInfo, CustomIdsInOrderOfFirstRegistration)
{
    // Asserts rather than expects, because the literal ids below mean nothing if 256 is already
    // taken.
    ASSERT_EQ(CkuvTypeInfo::typeName(256), nullptr);
    ASSERT_FALSE(CkuvTypeInfo::isRegistered(256));
    const int first = CkuvTypeInfo::registerType("MyFirst", kuvTypeInfoDeleteHelper<Counted>,
                                                 kuvTypeInfoConstructHelper<Counted>);
    const int second = CkuvTypeInfo::registerType("MySecond", kuvTypeInfoDeleteHelper<Counted>,
                                                  kuvTypeInfoConstructHelper<Counted>);
    EXPECT_EQ(first, 256);
    EXPECT_EQ(second, 257);
    EXPECT_TRUE(CkuvTypeInfo::isRegistered(256));
    EXPECT_FALSE(CkuvTypeInfo::isRegistered(258));

    // Again: same id, name kept, functions replaced.
    EXPECT_EQ(CkuvTypeInfo::registerType("MyFirst", countingDelete, kuvTypeInfoConstructHelper<Counted>),
              256);
    EXPECT_STREQ(CkuvTypeInfo::typeName(256), "MyFirst");
    EXPECT_EQ(CkuvTypeInfo::type("MySecond"), 257);
    deletes = 0;
    // The first registration used the plain helper, so a count of 1 proves that the second call
    // replaced the delete function under the same id.
    CkuvTypeInfo::destroy(256, CkuvTypeInfo::construct(256, nullptr));
    EXPECT_EQ(deletes, 1);
    // Getting 258 also shows that registering MyFirst again used up no id.
    EXPECT_EQ(CkuvTypeInfo::registerType("MyThird", countingDelete, kuvTypeInfoConstructHelper<Counted>),
              258);
}

TEST(TypeInfo, NamesToIds)
{
    struct Case {
        const char *name;
        int id;
    };
    // Several spellings may share an id, as "int" and "int32" do with 2. Zero is the answer for
    // "void" but also for null, empty and unknown names, so it cannot tell them apart. Matching is
    // case-sensitive: "Int" gives 0.
    const Case cases[] = {
        {nullptr, 0},        {"void", 0},       {"", 0},           {"int", 2},
        {"int32", 2},        {"uint16", 133},   {"unsigned int", 3}, {"void*", 128},
        {"long", 129},       {"char", 131},     {"int8", 131},     {"float", 135},
        {"CkuvByteArray", 13}, {"CkuvString", 11}, {"std::string", 8}, {"CkuvObject*", 136},
        {"CkuvWidget*", 137}, {"CkuvUrl", 18},  {"CkuvRect", 20},  {"CkuvPointF", 27},
        {"CkuvRgba", 67},    {"CkuvPalette", 68}, {"CkuvRegion", 72}, {"CkuvCursor", 74},
        {"CkuvTextFormat", 79}, {"CkuvColor", 0}, {"NoSuchType", 0}, {"Int", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CkuvTypeInfo::type(c.name), c.id) << (c.name ? c.name : "(null)");
}

TEST(TypeInfo, IdsToNames)
{
    struct Case {
        int id;
        const char *name;
    };
    // The way back yields one name per id: "unsigned int" maps to 3, but 3 maps to "uint". Gaps
    // between the built-in ids, negative ids and ids past the end give null, whereas 0 has the
    // real name "void".
    const Case cases[] = {
        {2, "int"},    {131, "char"},   {0, "void"},          {128, "void*"},
        {3, "uint"},   {133, "ushort"}, {13, "CkuvByteArray"}, {67, "CkuvRgba"},
        {4, nullptr},  {5, nullptr},    {9, nullptr},         {12, nullptr},
        {19, nullptr}, {63, nullptr},   {65, nullptr},        {73, nullptr},
        {76, nullptr}, {127, nullptr},  {200, nullptr},       {-1, nullptr},
        {100000, nullptr},
    };
    for (const Case &c : cases) {
        if (c.name)
            EXPECT_STREQ(CkuvTypeInfo::typeName(c.id), c.name) << c.id;
        else
            EXPECT_EQ(CkuvTypeInfo::typeName(c.id), nullptr) << c.id;
    }
}

TEST(TypeInfo, BasicTypesAreRefused)
{
    for (const char *name : {"int", "CkuvString", "double", "void*", "CkuvByteArray"}) {
        // Created inside the loop, so each comparison sees the message of one name and not those
        // of earlier rounds.
        kuvtest::StdoutCapture out;
        EXPECT_EQ(CkuvTypeInfo::registerType(name, kuvTypeInfoDeleteHelper<Counted>,
                                             kuvTypeInfoConstructHelper<Counted>),
                  -1);
        EXPECT_EQ(out.text(), std::string("cannot re-register basic type:") + name + "\n");
    }
    EXPECT_EQ(CkuvTypeInfo::type("int"), 2);
    // isRegistered is false for a basic type even though construct can build it, so it must not be
    // used to ask whether an id is usable.
    EXPECT_FALSE(CkuvTypeInfo::isRegistered(2));
    // The -1 of a refused registration can be passed on to construct, which answers null.
    EXPECT_EQ(CkuvTypeInfo::construct(-1, nullptr), nullptr);
}

TEST(TypeInfo, MissingArgumentsGiveMinusOneSilently)
{
    kuvtest::StdoutCapture out;
    EXPECT_EQ(CkuvTypeInfo::registerType(nullptr, kuvTypeInfoDeleteHelper<Counted>,
                                         kuvTypeInfoConstructHelper<Counted>),
              -1);
    EXPECT_EQ(CkuvTypeInfo::registerType("Foo", nullptr, kuvTypeInfoConstructHelper<Counted>), -1);
    EXPECT_EQ(CkuvTypeInfo::registerType("Foo", kuvTypeInfoDeleteHelper<Counted>, nullptr), -1);
    EXPECT_EQ(out.text(), "");
    // A refused call must not leave the name behind; 0 means it is still unknown.
    EXPECT_EQ(CkuvTypeInfo::type("Foo"), 0);
}

TEST(TypeInfo, FixedWindowTypeReRegistration)
{
    // The name CkuvRect has the fixed id 20 from the start, but no functions behind it, so
    // construct yields null until someone registers them. This needs a process where nobody has
    // done so yet.
    EXPECT_FALSE(CkuvTypeInfo::isRegistered(20));
    EXPECT_EQ(CkuvTypeInfo::construct(20, nullptr), nullptr);
    EXPECT_EQ(CkuvTypeInfo::registerType("CkuvRect", kuvTypeInfoDeleteHelper<Counted>,
                                         kuvTypeInfoConstructHelper<Counted>),
              20);
    EXPECT_TRUE(CkuvTypeInfo::isRegistered(20));
    // Unlike a basic type, this one accepts registration, and repeating it swaps in the new
    // functions under the same id.
    EXPECT_EQ(CkuvTypeInfo::registerType("CkuvRect", countingDelete, kuvTypeInfoConstructHelper<Counted>), 20);

    deletes = 0;
    // Taken before src exists, so the final count of before + 1 covers src and proves the copy is
    // gone.
    const int before = Counted::alive;
    Counted src;
    src.value = 42;
    void *p = CkuvTypeInfo::construct(20, &src);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<Counted *>(p)->value, 42);
    CkuvTypeInfo::destroy(20, p);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(Counted::alive, before + 1); // only src
    // The fixed name stays; the special entry is not consulted for names.
    EXPECT_STREQ(CkuvTypeInfo::typeName(20), "CkuvRect");
}

TEST(TypeInfo, PointerTypesHoldThePointerItself)
{
    // For a pointer type the void pointer is the value itself, with no allocated cell around it.
    // Construct takes the address of a pointer, here &p, and returns what p holds, which is &w. A
    // null source gives a null pointer.
    const int id = CkuvTypeInfo::registerType("Widgetish*", kuvTypeInfoDeleteHelper<Widgetish *>,
                                              kuvTypeInfoConstructHelper<Widgetish *>);
    ASSERT_GE(id, 256);
    Widgetish w;
    Widgetish *p = &w;
    void *held = CkuvTypeInfo::construct(id, &p);
    EXPECT_EQ(held, &w);
    EXPECT_EQ(CkuvTypeInfo::construct(id, nullptr), nullptr);
    CkuvTypeInfo::destroy(id, held); // must not free the widget
    EXPECT_EQ(w.x, 0);
}

TEST(TypeInfo, PlainCellsAreSizedForTheirType)
{
    // The value fills eight bytes, so on a 64-bit build a cell of only four would lose half of it.
    // It is compared but never dereferenced. In contrast to registered pointer types, these
    // built-in ids return a cell that contains the pointer.
    void *obj = reinterpret_cast<void *>(std::uintptr_t(0x123456789abcdef0ull));
    for (int id : {128, 136, 137}) {
        void *p = CkuvTypeInfo::construct(id, &obj);
        EXPECT_EQ(*static_cast<void **>(p), obj) << id;
        CkuvTypeInfo::destroy(id, p);
    }
    // The largest value has bits set up to the full width of long, so a cell sized for a narrower
    // type would not give it back.
    long l = std::numeric_limits<long>::max();
    void *pl = CkuvTypeInfo::construct(129, &l);
    EXPECT_EQ(*static_cast<long *>(pl), l);
    CkuvTypeInfo::destroy(129, pl);
    unsigned long ul = std::numeric_limits<unsigned long>::max();
    void *pul = CkuvTypeInfo::construct(132, &ul);
    EXPECT_EQ(*static_cast<unsigned long *>(pul), ul);
    CkuvTypeInfo::destroy(132, pul);
}

TEST(TypeInfo, ConstructAndDestroyBuiltIns)
{
    int i = -5;
    void *pi = CkuvTypeInfo::construct(2, &i);
    EXPECT_EQ(*static_cast<int *>(pi), -5);
    CkuvTypeInfo::destroy(2, pi);
    // A null source asks for a default value: 0.0 here, and an empty string for the string types
    // below.
    void *z = CkuvTypeInfo::construct(6, nullptr);
    EXPECT_EQ(*static_cast<double *>(z), 0.0);
    CkuvTypeInfo::destroy(6, z);
    std::string s = "text";
    void *ps = CkuvTypeInfo::construct(8, &s);
    EXPECT_EQ(*static_cast<std::string *>(ps), "text");
    CkuvTypeInfo::destroy(8, ps);
    void *pe = CkuvTypeInfo::construct(8, nullptr);
    EXPECT_EQ(*static_cast<std::string *>(pe), "");
    CkuvTypeInfo::destroy(8, pe);

    const CkuvString text("shared");
    void *pt = CkuvTypeInfo::construct(11, &text);
    // Copying a CkuvString through the registry must share its data with the source, not duplicate
    // the text.
    EXPECT_TRUE(static_cast<CkuvString *>(pt)->isSharedWith(text));
    CkuvTypeInfo::destroy(11, pt);
    void *pn = CkuvTypeInfo::construct(11, nullptr);
    EXPECT_TRUE(static_cast<CkuvString *>(pn)->isEmpty());
    CkuvTypeInfo::destroy(11, pn);
    const CkuvByteArray bytes("bytes");
    void *pb = CkuvTypeInfo::construct(13, &bytes);
    EXPECT_EQ(*static_cast<CkuvByteArray *>(pb), bytes);
    CkuvTypeInfo::destroy(13, pb);

    int x = 1;
    for (int id : {0, 4, 5, 9, 10, 12, 14, 19, 63, 127, 200, 9999})
        EXPECT_EQ(CkuvTypeInfo::construct(id, &x), nullptr) << id;
    // x lives on the stack, so an attempt to delete it would be invalid; an id without a type must
    // leave the pointer alone.
    CkuvTypeInfo::destroy(4, &x); // unknown ids do nothing
    CkuvTypeInfo::destroy(2, nullptr);
}

namespace {
struct Declared {
    int v = 3;
};
} // namespace
// Provides CkuvTypeId<Declared>, whose kuv_type_id() registers the type under the name "Declared"
// and returns its id.
KUV_DECLARE_TYPE_ID(Declared)

TEST(TypeInfo, DeclaredTypeIdRegistersOnce)
{
    const int id = CkuvTypeId<Declared>::kuv_type_id();
    // Just a lower bound, since the exact id depends on how many custom types were registered
    // before.
    EXPECT_GE(id, 256);
    EXPECT_EQ(CkuvTypeId<Declared>::kuv_type_id(), id);
    EXPECT_STREQ(CkuvTypeInfo::typeName(id), "Declared");
    void *p = CkuvTypeInfo::construct(id, nullptr);
    EXPECT_EQ(static_cast<Declared *>(p)->v, 3);
    CkuvTypeInfo::destroy(id, p);
}

TEST(TypeInfo, NamesStayValidWhileTheRegistryGrows)
{
    const int first = CkuvTypeInfo::registerType("Grow0", kuvTypeInfoDeleteHelper<Counted>,
                                                  kuvTypeInfoConstructHelper<Counted>);
    const char *name = CkuvTypeInfo::typeName(first);
    std::string names[64];
    // Ids must follow on without a gap, from first + 1 to first + 63, so nothing else may register
    // a new type during the loop.
    for (int i = 1; i < 64; ++i) {
        names[i] = "Grow" + std::to_string(i);
        EXPECT_EQ(CkuvTypeInfo::registerType(names[i].c_str(), kuvTypeInfoDeleteHelper<Counted>,
                                             kuvTypeInfoConstructHelper<Counted>),
                  first + i);
    }
    // Compares addresses, not text: a name handed out earlier must stay where it is while 63 more
    // entries are added.
    EXPECT_EQ(CkuvTypeInfo::typeName(first), name);
    EXPECT_STREQ(name, "Grow0");
    EXPECT_EQ(CkuvTypeInfo::type("Grow63"), first + 63);
}
