// The style-sheet keyword tables (properties, values, pseudo-states, the
// small enumerations and the colour names) and the two colour readers.
// Every table is sorted once, on first use, and searched without
// allocation.

#include "window/styles/kuvcssparser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Zarvik {
namespace KuvCss {

namespace {

// A property's id is its place in this list plus one, since sortedTable numbers the names before
// sorting them: "background-color" is 1, "color" is 2. The order here therefore fixes the results
// of propertyId. Inserting or moving a name renumbers the ones after it, while a name added at the
// end leaves the existing ids alone.
const char *const propertyNames[] = {
    "background-color", "color", "float", "font", "font-path", "font-size", "font-style", "font-weight", "margin",
    "margin-bottom", "margin-left", "margin-right", "margin-top", "block-indent", "list-indent", "paragraph-type",
    "table-type", "user-state", "text-decoration", "text-indent", "text-underline-style", "vertical-align",
    "white-space", "selection-color", "selection-background-color", "border", "border-left", "border-right",
    "border-top", "border-bottom", "padding", "padding-left", "padding-right", "padding-top", "padding-bottom",
    "page-break-before", "page-break-after", "alternate-background-color", "border-left-style",
    "border-right-style", "border-top-style", "border-bottom-style", "border-style", "border-left-color",
    "border-right-color", "border-top-color", "border-bottom-color", "border-color", "border-left-width",
    "border-right-width", "border-top-width", "border-bottom-width", "border-width", "border-top-left-radius",
    "border-top-right-radius", "border-bottom-left-radius", "border-bottom-right-radius", "border-radius",
    "background", "background-origin", "background-clip", "background-repeat", "background-position",
    "background-attachment", "background-image", "border-image", "spacing", "width", "height", "min-width",
    "min-height", "max-width", "max-height", "image", "left", "right", "top", "bottom", "subcontrol-origin",
    "subcontrol-position", "position", "style-features", "background-role", "list-style-type", "list-style",
    "image-position", "text-align", "outline", "outline-offset", "outline-width", "outline-color",
    "outline-style", "outline-radius", "outline-top-left-radius", "outline-top-right-radius",
    "outline-bottom-left-radius", "outline-bottom-right-radius", "font-variant", "text-transform"};

// Numbered by position in the same way, so "normal" is 1 and "pre" is 2. Words such as "disabled"
// and "active" also occur in pseudoEntries, but the two tables are searched separately and their
// ids are unrelated.
const char *const valueNames[] = {
    "normal", "pre", "nowrap", "pre-wrap", "small", "medium", "large", "x-large", "xx-large", "italic", "oblique",
    "bold", "underline", "overline", "line-through", "sub", "super", "left", "right", "top", "bottom", "center",
    "native", "solid", "dotted", "dashed", "dot-dash", "dot-dot-dash", "double", "groove", "ridge", "inset",
    "outset", "wave", "middle", "auto", "always", "none", "transparent", "disc", "circle", "square", "decimal",
    "lower-alpha", "upper-alpha", "small-caps", "uppercase", "lowercase", "window-text", "button", "light",
    "midlight", "dark", "mid", "text", "bright-text", "button-text", "base", "window", "shadow", "highlight",
    "highlighted-text", "link", "link-visited", "alternate-base", "disabled", "active", "selected", "on", "off"};

// Each id here is a single bit, so several states can be combined in one mask. Two pairs are
// synonyms and share a bit: "checked" with "on" (0x20), and "unchecked" with "off" (0x40). The
// bits run past 32, up to 0x100000000000, which is why the ids are carried as kuint64.
const CssKnownValue pseudoEntries[] = {
    {"enabled", 0x1}, {"disabled", 0x2}, {"pressed", 0x4}, {"focus", 0x8}, {"hover", 0x10}, {"checked", 0x20},
    {"on", 0x20}, {"unchecked", 0x40}, {"off", 0x40}, {"indeterminate", 0x80}, {"selected", 0x200},
    {"horizontal", 0x400}, {"vertical", 0x800}, {"window", 0x1000}, {"has-children", 0x2000},
    {"has-siblings", 0x4000}, {"default", 0x8000}, {"first", 0x10000}, {"last", 0x20000}, {"middle", 0x40000},
    {"only-one", 0x80000}, {"previous-selected", 0x100000}, {"next-selected", 0x200000}, {"flat", 0x400000},
    {"left", 0x800000}, {"right", 0x1000000}, {"top", 0x2000000}, {"bottom", 0x4000000},
    {"exclusive", 0x8000000}, {"non-exclusive", 0x10000000}, {"no-frame", 0x20000000},
    {"read-only", 0x40000000}, {"active", 0x80000000ull}, {"closable", 0x100000000ull},
    {"movable", 0x200000000ull}, {"floatable", 0x400000000ull}, {"minimized", 0x800000000ull},
    {"maximized", 0x1000000000ull}, {"editable", 0x8000000000ull}, {"adjoins-item", 0x10000000000ull},
    {"closed", 0x20000000000ull}, {"open", 0x40000000000ull}, {"edit-focus", 0x80000000000ull},
    {"alternate", 0x100000000000ull}};

// In this and the following small tables the ids are written out, so the listing order doesn't
// matter: "repeat-xy" is 4 although it comes third.
const CssKnownValue repeatEntries[] = {{"no-repeat", 1}, {"repeat-x", 2}, {"repeat-xy", 4}, {"repeat-y", 3}};
const CssKnownValue originEntries[] = {{"border", 2}, {"content", 3}, {"margin", 4}, {"padding", 1}};
const CssKnownValue positionEntries[] = {{"absolute", 3}, {"fixed", 4}, {"relative", 2}, {"static", 1}};
const CssKnownValue attachmentEntries[] = {{"fixed", 1}, {"scroll", 2}};
const CssKnownValue tileEntries[] = {{"repeat", 3}, {"round", 1}, {"stretch", 2}};
// "none" has the id 0, which is also what lookup returns for an unknown word, so the result of
// styleFeatureId alone cannot tell the two apart.
const CssKnownValue featureEntries[] = {{"background-color", 1}, {"background-gradient", 2}, {"none", 0}};

struct NamedColor {
    const char *name;
    kuint8 r, g, b, a;
};

// Unlike the keyword tables, this one is searched as it stands, so the entries must stay in strcmp
// order and in lower case. A name out of place can be missed by the binary search: "darkgreen" has
// to sit between "darkgray" and "darkgrey". "transparent" is the one entry with alpha 0.
const NamedColor colorEntries[] = {
    {"aliceblue", 240, 248, 255, 255}, {"antiquewhite", 250, 235, 215, 255}, {"aqua", 0, 255, 255, 255},
    {"aquamarine", 127, 255, 212, 255}, {"azure", 240, 255, 255, 255}, {"beige", 245, 245, 220, 255},
    {"bisque", 255, 228, 196, 255}, {"black", 0, 0, 0, 255}, {"blanchedalmond", 255, 235, 205, 255},
    {"blue", 0, 0, 255, 255}, {"blueviolet", 138, 43, 226, 255}, {"brown", 165, 42, 42, 255},
    {"burlywood", 222, 184, 135, 255}, {"cadetblue", 95, 158, 160, 255}, {"chartreuse", 127, 255, 0, 255},
    {"chocolate", 210, 105, 30, 255}, {"coral", 255, 127, 80, 255}, {"cornflowerblue", 100, 149, 237, 255},
    {"cornsilk", 255, 248, 220, 255}, {"crimson", 220, 20, 60, 255}, {"cyan", 0, 255, 255, 255},
    {"darkblue", 0, 0, 139, 255}, {"darkcyan", 0, 139, 139, 255}, {"darkgoldenrod", 184, 134, 11, 255},
    {"darkgray", 169, 169, 169, 255}, {"darkgreen", 0, 100, 0, 255}, {"darkgrey", 169, 169, 169, 255},
    {"darkkhaki", 189, 183, 107, 255}, {"darkmagenta", 139, 0, 139, 255}, {"darkolivegreen", 85, 107, 47, 255},
    {"darkorange", 255, 140, 0, 255}, {"darkorchid", 153, 50, 204, 255}, {"darkred", 139, 0, 0, 255},
    {"darksalmon", 233, 150, 122, 255}, {"darkseagreen", 143, 188, 143, 255}, {"darkslateblue", 72, 61, 139, 255},
    {"darkslategray", 47, 79, 79, 255}, {"darkslategrey", 47, 79, 79, 255}, {"darkturquoise", 0, 206, 209, 255},
    {"darkviolet", 148, 0, 211, 255}, {"deeppink", 255, 20, 147, 255}, {"deepskyblue", 0, 191, 255, 255},
    {"dimgray", 105, 105, 105, 255}, {"dimgrey", 105, 105, 105, 255}, {"dodgerblue", 30, 144, 255, 255},
    {"firebrick", 178, 34, 34, 255}, {"floralwhite", 255, 250, 240, 255}, {"forestgreen", 34, 139, 34, 255},
    {"fuchsia", 255, 0, 255, 255}, {"gainsboro", 220, 220, 220, 255}, {"ghostwhite", 248, 248, 255, 255},
    {"gold", 255, 215, 0, 255}, {"goldenrod", 218, 165, 32, 255}, {"gray", 128, 128, 128, 255},
    {"green", 0, 128, 0, 255}, {"greenyellow", 173, 255, 47, 255}, {"grey", 128, 128, 128, 255},
    {"honeydew", 240, 255, 240, 255}, {"hotpink", 255, 105, 180, 255}, {"indianred", 205, 92, 92, 255},
    {"indigo", 75, 0, 130, 255}, {"ivory", 255, 255, 240, 255}, {"khaki", 240, 230, 140, 255},
    {"lavender", 230, 230, 250, 255}, {"lavenderblush", 255, 240, 245, 255}, {"lawngreen", 124, 252, 0, 255},
    {"lemonchiffon", 255, 250, 205, 255}, {"lightblue", 173, 216, 230, 255}, {"lightcoral", 240, 128, 128, 255},
    {"lightcyan", 224, 255, 255, 255}, {"lightgoldenrodyellow", 250, 250, 210, 255},
    {"lightgray", 211, 211, 211, 255}, {"lightgreen", 144, 238, 144, 255}, {"lightgrey", 211, 211, 211, 255},
    {"lightpink", 255, 182, 193, 255}, {"lightsalmon", 255, 160, 122, 255}, {"lightseagreen", 32, 178, 170, 255},
    {"lightskyblue", 135, 206, 250, 255}, {"lightslategray", 119, 136, 153, 255},
    {"lightslategrey", 119, 136, 153, 255}, {"lightsteelblue", 176, 196, 222, 255},
    {"lightyellow", 255, 255, 224, 255}, {"lime", 0, 255, 0, 255}, {"limegreen", 50, 205, 50, 255},
    {"linen", 250, 240, 230, 255}, {"magenta", 255, 0, 255, 255}, {"maroon", 128, 0, 0, 255},
    {"mediumaquamarine", 102, 205, 170, 255}, {"mediumblue", 0, 0, 205, 255}, {"mediumorchid", 186, 85, 211, 255},
    {"mediumpurple", 147, 112, 219, 255}, {"mediumseagreen", 60, 179, 113, 255},
    {"mediumslateblue", 123, 104, 238, 255}, {"mediumspringgreen", 0, 250, 154, 255},
    {"mediumturquoise", 72, 209, 204, 255}, {"mediumvioletred", 199, 21, 133, 255},
    {"midnightblue", 25, 25, 112, 255}, {"mintcream", 245, 255, 250, 255}, {"mistyrose", 255, 228, 225, 255},
    {"moccasin", 255, 228, 181, 255}, {"navajowhite", 255, 222, 173, 255}, {"navy", 0, 0, 128, 255},
    {"oldlace", 253, 245, 230, 255}, {"olive", 128, 128, 0, 255}, {"olivedrab", 107, 142, 35, 255},
    {"orange", 255, 165, 0, 255}, {"orangered", 255, 69, 0, 255}, {"orchid", 218, 112, 214, 255},
    {"palegoldenrod", 238, 232, 170, 255}, {"palegreen", 152, 251, 152, 255},
    {"paleturquoise", 175, 238, 238, 255}, {"palevioletred", 219, 112, 147, 255},
    {"papayawhip", 255, 239, 213, 255}, {"peachpuff", 255, 218, 185, 255}, {"peru", 205, 133, 63, 255},
    {"pink", 255, 192, 203, 255}, {"plum", 221, 160, 221, 255}, {"powderblue", 176, 224, 230, 255},
    {"purple", 128, 0, 128, 255}, {"red", 255, 0, 0, 255}, {"rosybrown", 188, 143, 143, 255},
    {"royalblue", 65, 105, 225, 255}, {"saddlebrown", 139, 69, 19, 255}, {"salmon", 250, 128, 114, 255},
    {"sandybrown", 244, 164, 96, 255}, {"seagreen", 46, 139, 87, 255}, {"seashell", 255, 245, 238, 255},
    {"sienna", 160, 82, 45, 255}, {"silver", 192, 192, 192, 255}, {"skyblue", 135, 206, 235, 255},
    {"slateblue", 106, 90, 205, 255}, {"slategray", 112, 128, 144, 255}, {"slategrey", 112, 128, 144, 255},
    {"snow", 255, 250, 250, 255}, {"springgreen", 0, 255, 127, 255}, {"steelblue", 70, 130, 180, 255},
    {"tan", 210, 180, 140, 255}, {"teal", 0, 128, 128, 255}, {"thistle", 216, 191, 216, 255},
    {"tomato", 255, 99, 71, 255}, {"transparent", 0, 0, 0, 0}, {"turquoise", 64, 224, 208, 255},
    {"violet", 238, 130, 238, 255}, {"wheat", 245, 222, 179, 255}, {"white", 255, 255, 255, 255},
    {"whitesmoke", 245, 245, 245, 255}, {"yellow", 255, 255, 0, 255}, {"yellowgreen", 154, 205, 50, 255}};
// This catches a lost or extra entry at compile time. It checks the count and not the order, so a
// new colour needs both this number changed and the right place in the list.
static_assert(sizeof(colorEntries) / sizeof(colorEntries[0]) == 148, "148 colour names");

struct Table {
    std::vector<CssKnownValue> entries;
};

// Builds a searchable table from a plain list of names. Ids start at 1 so that 0 stays free to
// mean "not found" in lookup.
Table sortedTable(const char *const *names, int count)
{
    Table t;
    // The id is fixed here, before the sort, so it keeps recording the original position once the
    // entries move.
    for (int i = 0; i < count; ++i)
        t.entries.push_back({names[i], kuint64(i + 1)});
    // The order must be that of strcmp, because findIn compares with strcmp; a locale-aware or
    // case-blind order would break the search.
    std::sort(t.entries.begin(), t.entries.end(),
              [](const CssKnownValue &a, const CssKnownValue &b) { return std::strcmp(a.name, b.name) < 0; });
    return t;
}

// The overload for tables that bring their own ids. It sorts a copy, so the constant source array
// is left as listed.
Table sortedTable(const CssKnownValue *entries, int count)
{
    Table t(Table{std::vector<CssKnownValue>(entries, entries + count)});
    // A stable sort keeps entries of equal name in listing order. As findIn settles on the last of
    // several equal names, the one listed last would win.
    std::stable_sort(t.entries.begin(), t.entries.end(),
                     [](const CssKnownValue &a, const CssKnownValue &b) { return std::strcmp(a.name, b.name) < 0; });
    return t;
}

// The key lower-cased into `buf`; false when it cannot be in any table.
bool lowerKey(const CkuvString &name, char *buf, int size)
{
    // `size` includes the terminating zero, so the 64-byte buffer of findIn takes names of up to
    // 63 characters. Longer ones are refused instead of cut, as a shortened key could match a
    // different word.
    if (name.size() >= size)
        return false;
    const CkuvChar *p = name.unicode();
    for (int i = 0; i < name.size(); ++i) {
        kuint16 c = p[i].unicode();
        // An embedded zero would end the key early for strcmp and let "left" followed by a zero
        // and more text match "left". Characters from 0x80 up occur in none of the built-in names,
        // and refusing them also keeps the narrowing to char lossless.
        if (c == 0 || c >= 0x80)
            return false;
        // Folds ASCII capitals only, independent of the locale: 'B' is 66 and becomes 98, 'b'. The
        // tables themselves must hold lower-case names, since just the key is folded.
        if (c >= 'A' && c <= 'Z')
            c = kuint16(c + 32);
        buf[i] = char(c);
    }
    buf[name.size()] = 0;
    return true;
}

// Binary search over entries sorted by strcmp, ignoring the case of `name`. Returns null for an
// empty table, an unusable key or no match; otherwise the pointer refers to an element of `t` and
// lasts no longer than that vector.
const CssKnownValue *findIn(const std::vector<CssKnownValue> &t, const CkuvString &name)
{
    char key[64];
    if (t.empty() || !lowerKey(name, key, int(sizeof key)))
        return nullptr;
    // Both bounds are inclusive, and the empty table was turned away above, so `high` starts at 0
    // or more.
    int low = 0, high = int(t.size()) - 1, probe = int(t.size()) / 2;
    // A matching entry, if there is one, stays within low..high. In the sorted table "repeat",
    // "round", "stretch", the key "stretch" is compared with index 1, then low = 1 and probe = 2,
    // then low = 2 and the loop ends on the match.
    while (low != high) {
        if (std::strcmp(key, t[size_t(probe)].name) < 0)
            high = probe - 1;
        else
            low = probe;
        // The middle is rounded up so that `low = probe` makes progress when two entries are left.
        // Rounded down, low = 0 and high = 1 would probe 0 again and never finish. It also keeps
        // `high = probe - 1` from falling below low.
        probe = (low + high + 1) / 2;
    }
    // The loop narrows down to one candidate without testing for equality, so this last comparison
    // decides whether the name is really there.
    return std::strcmp(key, t[size_t(probe)].name) == 0 ? &t[size_t(probe)] : nullptr;
}

// Works on true arrays only; given a pointer, such as an array parameter, sizeof would yield the
// wrong count.
#define KUV_CSS_COUNT(a) int(sizeof(a) / sizeof((a)[0]))

// Turns a miss into 0, the value the id functions below hand on for unknown names.
kuint64 lookup(const CkuvString &name, const Table &t)
{
    const CssKnownValue *v = findIn(t.entries, name);
    return v ? v->id : 0;
}

} // namespace

// The caller's range is searched in the order given, with no sorting on the way, so it must
// already be in strcmp order with lower-case names. An unknown name gives 0.
int findKnownValue(const CkuvString &name, const CssKnownValue *start, int numValues)
{
    const CssKnownValue *v = findIn(std::vector<CssKnownValue>(start, start + numValues), name);
    return v ? int(v->id) : 0;
}

int propertyId(const CkuvString &name)
{
    // A function-local static is built on the first call, and the language makes that
    // initialisation happen once even when threads race for it. Later calls just search.
    static const Table t = sortedTable(propertyNames, KUV_CSS_COUNT(propertyNames));
    return int(lookup(name, t));
}

int valueId(const CkuvString &name)
{
    static const Table t = sortedTable(valueNames, KUV_CSS_COUNT(valueNames));
    return int(lookup(name, t));
}

kuint64 pseudoStateId(const CkuvString &name)
{
    // The id is returned at full width, without the int cast used by its neighbours: "closable" is
    // 0x100000000, whose low 32 bits are all zero.
    static const Table t = sortedTable(pseudoEntries, KUV_CSS_COUNT(pseudoEntries));
    return lookup(name, t);
}

// Defines one complete lookup function per use. Each expansion has its own static table, sorted on
// the first call of that function. `entries` must name an array, as KUV_CSS_COUNT needs its size.
#define KUV_CSS_SMALL(fn, entries)                                                                            \
    int fn(const CkuvString &name)                                                                             \
    {                                                                                                          \
        static const Table t = sortedTable(entries, KUV_CSS_COUNT(entries));                                   \
        return int(lookup(name, t));                                                                           \
    }
// The same word can mean different ids in different functions: "fixed" is 4 for positionId and 1
// for attachmentId, so a result makes sense only together with the function that gave it.
KUV_CSS_SMALL(repeatId, repeatEntries)
KUV_CSS_SMALL(originId, originEntries)
KUV_CSS_SMALL(positionId, positionEntries)
KUV_CSS_SMALL(attachmentId, attachmentEntries)
KUV_CSS_SMALL(tileModeId, tileEntries)
KUV_CSS_SMALL(styleFeatureId, featureEntries)

bool kuv_get_named_rgb(const CkuvChar *name, int len, CkuvRgba *rgb)
{
    // Holds the name without its blanks, 255 characters at most plus the terminator. Longer input
    // is cut, which cannot produce a false match because the names in the table are far shorter.
    char buf[256];
    int n = 0;
    for (int i = 0; i < len && n < 255; ++i) {
        const kuint16 c = name[i].unicode();
        // Blanks are dropped wherever they stand, so "dark red" finds "darkred". Case is not
        // folded here, so the letters must arrive in lower case to match.
        if (c == ' ' || c == '\t')
            continue;
        // Such a character ends the name, and what was gathered before it is still looked up.
        if (c > 0xff || c == 0)
            break;
        buf[n++] = char(c);
    }
    buf[n] = 0;
    // A half-open range this time: `high` is one past the last candidate, so low == high means
    // nothing is left. An empty name sorts before the whole table and ends that way.
    int low = 0, high = KUV_CSS_COUNT(colorEntries);
    while (low < high) {
        const int probe = (low + high) / 2;
        const int r = std::strcmp(buf, colorEntries[probe].name);
        if (r < 0) {
            high = probe;
        } else if (r > 0) {
            low = probe + 1;
        } else {
            // `rgb` is written only on a match; after a failed lookup it still holds what the
            // caller had put there.
            const NamedColor &c = colorEntries[probe];
            *rgb = CkuvRgba(c.r, c.g, c.b, c.a);
            return true;
        }
    }
    return false;
}

// Reads "#" followed by 3, 6, 9 or 12 hex digits, split evenly into red, green and blue. There is
// no form with alpha: 4 or 8 digits are refused, and a good colour comes out opaque. Without a
// leading "#", `rgb` is left untouched.
bool kuv_get_hex_rgba(const char *name, CkuvRgba *rgb)
{
    if (!name || name[0] != '#')
        return false;
    const char *d = name + 1;
    const int len = int(std::strlen(d));
    // Gives 0 to 15 for a hex digit in either case and -1 for anything else, which the check below
    // relies on.
    auto hex = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // Length and digits are both checked before anything is computed, so the conversion further
    // down never meets a -1.
    bool ok = len == 3 || len == 6 || len == 9 || len == 12;
    for (int i = 0; ok && i < len; ++i)
        ok = hex(d[i]) >= 0;
    // Malformed digits after a "#" do overwrite the output, with transparent black, unlike the
    // early return above.
    if (!ok) {
        *rgb = CkuvRgba(0, 0, 0, 0);
        return false;
    }
    int ch[3];
    // A single digit is doubled, as 17 is 0x11: "f" gives 255 and "8" gives 136, which is 0x88.
    if (len == 3) {
        for (int i = 0; i < 3; ++i)
            ch[i] = hex(d[i]) * 17;
    } else {
        // The two leading digits of each group are used and the finer ones dropped. "#123456789"
        // has groups of three and gives 0x12, 0x45 and 0x78; with six digits the pair is the whole
        // group.
        const int group = len / 3;
        for (int i = 0; i < 3; ++i)
            ch[i] = hex(d[i * group]) * 16 + hex(d[i * group + 1]);
    }
    *rgb = CkuvRgba(kuint8(ch[0]), kuint8(ch[1]), kuint8(ch[2]), 255);
    return true;
}

} // namespace KuvCss
} // namespace Zarvik
