// Value extraction: typed readers over one declaration, and the extractor
// that folds a list of declarations (later ones win) into what a style
// draws with. Unreadable values fall back to neutral ones; lengths that are
// not numbers ("auto") count as not given.

#include "window/styles/kuvcssparser.h"
#include "window/text/kuvfontmetrics.h"

#include "kernel/tools/kuvgradient.h"
#include "kernel/tools/kuvimage.h"

#include <cmath>
#include <map>

namespace Zarvik {
namespace KuvCss {

namespace {

// The type is tested before the id because variant holds different things for different types,
// such as a colour or a string list, and its int reading is compared with ids only for known
// words.
bool isKnown(const Value &v, int id) { return v.type == Value::KnownIdentifier && v.variant.toInt() == id; }

// Words such as "auto" fail this test, which is how lengthOf() tells a length that is not given
// from one that is zero.
bool isNumeric(const Value &v)
{
    return v.type == Value::Number || v.type == Value::Length || v.type == Value::Percentage;
}

// Rounds halves away from zero and stays inside the int range.
int roundToInt(double d)
{
    // Only NaN differs from itself. It becomes 0 here because the range tests below are false for
    // it and it would reach lround(), whose result is then unspecified.
    if (!(d == d))
        return 0;
    // Both limits are tested on the double, before the conversion, because casting an out-of-range
    // value to int is undefined. Both bounds are exact as doubles.
    if (d >= 2147483647.0)
        return 2147483647;
    if (d <= -2147483648.0)
        return -2147483647 - 1;
    return int(std::lround(d));
}

// Sheet lengths are pixels on a panel: anything larger is cut here, so that
// sums of margins, borders and radii stay far inside the int range.
int clampLength(int n)
{
    // The cut is symmetric, so negative margins survive: -5 stays -5, 70000 becomes 65535 and
    // -70000 becomes -65535.
    const int limit = 65535;
    return n < -limit ? -limit : n > limit ? limit : n;
}

// Expands a shorthand of one to four values into top, right, bottom, left. One value a gives a a a
// a, two give a b a b, three give a b c b. With n of zero or less out is left untouched, so
// callers handle an empty declaration themselves. Values past the fourth are not read.
template <class T>
void spreadFour(const T *in, int n, T out[4])
{
    if (n <= 0)
        return;
    out[0] = in[0];
    out[1] = n > 1 ? in[1] : in[0];
    out[2] = n > 2 ? in[2] : in[0];
    // A missing left copies the right edge already resolved in out[1], which is in[1] when two or
    // more values were given and in[0] otherwise. This line must therefore follow the one that
    // sets out[1].
    out[3] = n > 3 ? in[3] : out[1];
}

// BorderUnknown means that the value is no border style at all, which differs from the word
// "none". borderValue() relies on the difference to decide whether a word is used up as the style
// or passed on as the colour.
BorderStyle styleOf(const Value &v)
{
    if (v.type != Value::KnownIdentifier)
        return BorderUnknown;
    switch (v.variant.toInt()) {
    case Value_None: return BorderNone;
    case 25: return BorderDotted;
    case 26: return BorderDashed;
    case 24: return BorderSolid;
    case 29: return BorderDouble;
    case 27: return BorderDotDash;
    case 28: return BorderDotDotDash;
    case 30: return BorderGroove;
    case 31: return BorderRidge;
    case 32: return BorderInset;
    case 33: return BorderOutset;
    case Value_Native: return BorderNative;
    default: return BorderUnknown;
    }
}

// Gives the alignment bits of one word, or 0 when it is no alignment word. Center gives 0x84,
// which is horizontal centre 0x4 and vertical centre 0x80 together, since one word alone does not
// say which axis it is for; alignmentOf() settles that.
int alignOf(const Value &v)
{
    if (v.type != Value::KnownIdentifier)
        return 0;
    switch (v.variant.toInt()) {
    case Value_Left: return 0x1;
    case Value_Right: return 0x2;
    case Value_Top: return 0x20;
    case Value_Bottom: return 0x40;
    case Value_Center: return 0x84;
    default: return 0;
    }
}

// Joins one or two words into one alignment and fills the axis that was not named with centre.
// "left" becomes 0x1 | 0x80 = 0x81, "top" becomes 0x20 | 0x4 = 0x24, "center" stays 0x84 and
// "right top" is 0x2 | 0x20 = 0x22.
int alignmentOf(const Value *values, int n)
{
    int a = n > 0 ? alignOf(values[0]) : 0;
    int b = n > 1 && values[1].type == Value::KnownIdentifier ? alignOf(values[1]) : 0;
    // A second word does not count when the first value is not a known word.
    if (n > 1 && values[0].type != Value::KnownIdentifier)
        b = 0;
    // When centre comes first and the other word names an axis, centre shrinks to the remaining
    // axis. In "center top" a goes from 0x84 to 0x4 and the result is 0x24; keeping 0x84 would set
    // both the top and the vertical centre bits.
    if (a == 0x84 && b != 0 && b != 0x84)
        a = (b == 0x1 || b == 0x2) ? 0x80 : 0x4;
    else if (a != 0x84 && (b == 0 || b == 0x84))
        b = (a == 0x1 || a == 0x2) ? 0x80 : 0x4;
    return a | b;
}

} // namespace

// ---- colours and brushes ----

CkuvRgba parseColorValue(const Value &value, const CkuvPalette &palette)
{
    // Fully transparent is the answer for whatever cannot be read. parseBrushValue() takes alpha 0
    // as the sign to try the value as a gradient.
    const CkuvRgba none(0, 0, 0, 0);
    switch (value.type) {
    case Value::String:
    case Value::Identifier: {
        const CkuvString name = value.text();
        CkuvRgba c;
        if (name.size() <= 255 && kuv_get_named_rgb(name.unicode(), name.size(), &c))
            return c;
        return none;
    }
    case Value::Color: return value.variant.toRgba();
    case Value::Function: break;
    default: return none;
    }
    // A function value carries two strings, its name and the raw text of its arguments, so the
    // arguments are still to be parsed.
    const CkuvStringList lst = value.variant.toStringList();
    if (lst.count() != 2)
        return none;
    const CkuvString name = lst.at(0);
    if (name.toLower() == CkuvString("palette")) {
        // The role is the distance of the word's id from Value_FirstColorRole, so the colour role
        // ids must be contiguous and in the same order as the roles of the palette. The range test
        // keeps other words from turning into a role number.
        const int id = valueId(lst.at(1).trimmed());
        if (id >= Value_FirstColorRole && id <= Value_LastColorRole)
            return palette.brush(CkuvPalette::Current, id - Value_FirstColorRole).color();
        return none;
    }
    // The argument text goes through a second parser, which yields the components and their
    // separators as one flat list of values.
    CkuvCssParser parser(lst.at(1));
    std::vector<Value> colorDigits;
    if (!parser.testTerm() || !parser.parseExpr(&colorDigits))
        return none;
    // Three components with two separators between them make five values; fewer cannot be a
    // colour.
    if (colorDigits.size() < 5)
        return none;
    // Alpha starts opaque, so a function with three components needs no fourth.
    int ch[4] = {0, 0, 0, 255};
    // Components sit at the even positions 0, 2, 4 and 6 and the separators between them are
    // stepped over, so i / 2 is the channel. Values beyond the fourth component are ignored.
    for (size_t i = 0; i < 7 && i < colorDigits.size(); i += 2) {
        const Value &v = colorDigits[i];
        double d;
        // Percentages are scaled to 0-255: 50% is 127.5 and rounds to 128. This holds for alpha as
        // well, whose plain numbers are also on the 0-255 scale and not on 0-1.
        if (v.type == Value::Percentage)
            d = v.text().toDouble() * 255.0 / 100.0;
        else if (v.type == Value::Number)
            d = v.variant.toDouble();
        else
            return none;
        // Components outside 0-255 are clamped, not wrapped.
        const int c = roundToInt(d);
        ch[i / 2] = c < 0 ? 0 : c > 255 ? 255 : c;
    }
    // The component syntax alone does not prove an RGB colour. Other function names, gradients
    // among them, end here as transparent, and that lets parseBrushValue() go on with them.
    if (!name.startsWith(CkuvString("rgb")))
        return none;
    return CkuvRgba(kuint8(ch[0]), kuint8(ch[1]), kuint8(ch[2]), kuint8(ch[3]));
}

// Tries the value as a colour first and as a gradient function second. A colour that is fully
// transparent and a value that cannot be read both end as the default brush, so a caller cannot
// tell them apart.
CkuvBrush parseBrushValue(const Value &value, const CkuvPalette &palette)
{
    const CkuvRgba c = parseColorValue(value, palette);
    if (c.alpha() != 0)
        return CkuvBrush(c);
    if (value.type != Value::Function)
        return CkuvBrush();
    const CkuvStringList lst = value.variant.toStringList();
    if (lst.count() != 2)
        return CkuvBrush();
    const CkuvString kind = lst.at(0).toLower();
    const bool linear = kind == CkuvString("lineargradient");
    const bool radial = kind == CkuvString("radialgradient");
    if (!linear && !radial && kind != CkuvString("gradient"))
        return CkuvBrush();
    // The arguments are a list such as "x1:0, y1:0, x2:1, y2:0, stop:0 red, stop:1 blue". A syntax
    // error anywhere gives up the whole gradient and not just the one entry.
    CkuvCssParser parser(lst.at(1));
    std::map<std::string, double> vars;
    CkuvVector<CkuvGradientStopData> stops;
    int spread = -1;
    // The position in this table is handed straight to setSpread(), so the order must match the
    // numbering used there.
    static const char *const spreads[] = {"none", "repeat", "reflect", "pad"};
    parser.skipSpace();
    while (parser.hasNext()) {
        parser.skipSpace();
        if (!parser.test(IDENT))
            return CkuvBrush();
        const CkuvString attr = parser.lexem();
        parser.skipSpace();
        if (!parser.test(COLON))
            return CkuvBrush();
        parser.skipSpace();
        // A stop is the one attribute with two terms, position and colour. The comma between them
        // is optional, so "stop:0 red" and "stop:0, red" read the same.
        if (attr.compare(CkuvString("stop"), CkuvString::CaseInsensitive) == 0) {
            Value stop, color;
            if (!parser.testTerm() || !parser.parseTerm(&stop))
                return CkuvBrush();
            parser.skipSpace();
            parser.test(COMMA);
            parser.skipSpace();
            if (!parser.testTerm() || !parser.parseTerm(&color))
                return CkuvBrush();
            // Stops are kept in the order written. A colour that cannot be read still makes a
            // stop, a transparent one.
            stops.append(CkuvGradientStopData(stop.variant.toDouble(), parseColorValue(color, palette)));
        } else {
            Value v;
            if (!parser.testTerm())
                return CkuvBrush();
            // The word is taken between testTerm() and parseTerm(), while the parser still stands
            // on the term; the spread names are compared with this text and not with the parsed
            // value.
            const CkuvString word = parser.lexem();
            if (!parser.parseTerm(&v))
                return CkuvBrush();
            if (attr.compare(CkuvString("spread"), CkuvString::CaseInsensitive) == 0) {
                // An unknown spread word also cancels an earlier valid one. With -1 setSpread() is
                // not called and the gradient keeps its own default.
                spread = -1;
                for (int i = 0; i < 4; ++i)
                    if (word == CkuvString(spreads[i]))
                        spread = i;
            } else {
                // Attributes are stored under whatever name they have, and a repeated name
                // overwrites the earlier number. Names that no gradient uses are never looked up,
                // but they still take part in the finite check below.
                vars[attr.toStdString()] = v.type == Value::Number ? v.variant.toDouble() : v.text().toDouble();
            }
        }
        parser.skipSpace();
        parser.test(COMMA);
    }
    if (!linear && !radial)
        return CkuvBrush();
    // Gradient coordinates are fractions of the box: anything not finite
    // would leave the painter in an error state.
    for (const auto &v : vars)
        if (!std::isfinite(v.second))
            return CkuvBrush();
    for (const CkuvGradientStopData &s : stops)
        if (!std::isfinite(s.position))
            return CkuvBrush();
    // A coordinate that was not given counts as 0. The lookup is case-sensitive, unlike the tests
    // for "stop" and "spread".
    auto var = [&vars](const char *n) {
        auto it = vars.find(n);
        return it == vars.end() ? 0.0 : it->second;
    };
    CkuvGradient g = linear ? CkuvGradient(CkuvLinearGradient(var("x1"), var("y1"), var("x2"), var("y2")))
                            : CkuvGradient(CkuvRadialGradient(var("cx"), var("cy"), var("radius"), var("fx"),
                                                              var("fy"), var("fradius")));
    g.setStops(stops);
    if (spread >= 0)
        g.setSpread(spread);
    return CkuvBrush(g);
}

// ---- declaration accessors ----

// The number text of a single-value declaration, with the unit (if one is
// asked for) checked and stripped.
static bool numberText(const std::vector<Value> &values, const char *unit, CkuvString *out)
{
    // Lists are refused, not cut to their first value, so "1 2" does not pass as 1.
    if (values.size() != 1)
        return false;
    const Value &v = values[0];
    // With a unit asked for, a bare number fails. Without one the type is not checked, and the
    // caller's number conversion decides whether the text is usable.
    if (unit && v.type != Value::Length)
        return false;
    CkuvString s = v.text();
    if (unit) {
        const CkuvString u(unit);
        if (!s.endsWith(u, CkuvString::CaseInsensitive))
            return false;
        // The unit is matched without regard to case and cut off by its length: "12PX" with unit
        // "px" leaves "12".
        s.chop(u.size());
    }
    *out = s;
    return true;
}

// Returns false and leaves *real as it was when the declaration is not one readable number, so a
// caller can preset a default.
bool Declaration::realValue(double *real, const char *unit) const
{
    CkuvString s;
    if (!numberText(values, unit, &s))
        return false;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (ok)
        *real = d;
    return ok;
}

// Follows the same contract as realValue(): *i is written only on success.
bool Declaration::intValue(int *i, const char *unit) const
{
    CkuvString s;
    if (!numberText(values, unit, &s))
        return false;
    bool ok = false;
    const int n = s.toInt(&ok);
    if (ok)
        *i = n;
    return ok;
}

// A declaration without exactly one value gives BorderNone, while a single value that is no style
// word gives BorderUnknown.
BorderStyle Declaration::styleValue() const
{
    if (values.size() != 1)
        return BorderNone;
    return styleOf(values[0]);
}

// Writes all four entries in every case. Up to four values are read and then spread over the
// edges, so "solid dashed" gives solid top and bottom and dashed right and left.
void Declaration::styleValues(BorderStyle styles[4]) const
{
    if (values.empty()) {
        for (int i = 0; i < 4; ++i)
            styles[i] = BorderNone;
        return;
    }
    BorderStyle s[4];
    const int n = values.size() < 4 ? int(values.size()) : 4;
    for (int i = 0; i < n; ++i)
        s[i] = styleOf(values[size_t(i)]);
    spreadFour(s, n, styles);
}

// The words combine as bit flags, so their order and repeats do not matter. An empty declaration
// gives 0.
int Declaration::styleFeaturesValue() const
{
    int f = 0;
    for (const Value &v : values)
        f |= styleFeatureId(v.text());
    return f;
}

CkuvString Declaration::uriValue() const
{
    if (values.empty() || values[0].type != Value::Uri)
        return CkuvString();
    return values[0].text();
}

// No value or more than two gives left and top. One or two go through alignmentOf(), which fills
// in the axis that was not named.
KUV::Alignment Declaration::alignmentValue() const
{
    if (values.empty() || values.size() > 2)
        return KUV::AlignLeft | KUV::AlignTop;
    return KUV::Alignment(CkuvFlag(alignmentOf(values.data(), int(values.size()))));
}

// Reads a list of entries, each a uri followed by up to two words for mode and state, with an
// optional comma after it. The first value that is not a uri where an entry should begin ends the
// list, and the entries read until then are kept.
CkuvIcon Declaration::iconValue() const
{
    CkuvIcon icon;
    size_t i = 0;
    while (i < values.size()) {
        const Value &v = values[i];
        if (v.type != Value::Uri)
            break;
        const std::string file = v.text().toStdString();
        // Without words an entry means normal mode, 0, and state off, 1.
        int mode = 0, state = 1;
        ++i;
        // The two words may come in either order, since each one sets only the variable it belongs
        // to. A third word is left for the outer loop, which stops at it.
        for (int k = 0; k < 2 && i < values.size() && values[i].type == Value::KnownIdentifier; ++k, ++i) {
            switch (values[i].variant.toInt()) {
            case Value_Normal: mode = 0; break;
            case Value_Disabled: mode = 1; break;
            case Value_Active: mode = 2; break;
            case Value_Selected: mode = 3; break;
            case Value_On: state = 0; break;
            case Value_Off: state = 1; break;
            default: break;
            }
        }
        if (icon.isNull())
            icon = CkuvIcon(file);
        else
            icon.addPixmap(CkuvImage(file), CkuvIcon::Mode(mode), CkuvIcon::State(state));
        if (i < values.size() && values[i].type == Value::TermOperatorComma)
            ++i;
    }
    return icon;
}

CkuvRgba Declaration::colorValue(const CkuvPalette &palette) const
{
    if (values.size() != 1)
        return CkuvRgba(0, 0, 0, 0);
    return parseColorValue(values[0], palette);
}

// Fills all four entries. An empty declaration gives transparent edges, and a value that cannot be
// read makes just the edges that use it transparent.
void Declaration::colorValues(CkuvRgba colors[4], const CkuvPalette &palette) const
{
    if (values.empty()) {
        for (int i = 0; i < 4; ++i)
            colors[i] = CkuvRgba(0, 0, 0, 0);
        return;
    }
    CkuvRgba c[4];
    const int n = values.size() < 4 ? int(values.size()) : 4;
    for (int i = 0; i < n; ++i)
        c[i] = parseColorValue(values[size_t(i)], palette);
    spreadFour(c, n, colors);
}

CkuvBrush Declaration::brushValue(const CkuvPalette &palette) const
{
    if (values.size() != 1)
        return CkuvBrush();
    return parseBrushValue(values[0], palette);
}

// Works like colorValues() but also accepts gradients. An empty declaration resets the four
// brushes to the default brush and does not keep the old ones.
void Declaration::brushValues(CkuvBrush brushes[4], const CkuvPalette &palette) const
{
    if (values.empty()) {
        for (int i = 0; i < 4; ++i)
            brushes[i] = CkuvBrush();
        return;
    }
    CkuvBrush b[4];
    const int n = values.size() < 4 ? int(values.size()) : 4;
    for (int i = 0; i < n; ++i)
        b[i] = parseBrushValue(values[size_t(i)], palette);
    spreadFour(b, n, brushes);
}

// Reads pixels only, because a declaration has no font to resolve "em" against;
// ValueExtractor::sizeValue() is the form that can. Other units and bare numbers give 0, and a
// single value serves as both width and height.
CkuvSize Declaration::sizeValue() const
{
    auto px = [](const Value &v) {
        if (v.type != Value::Length)
            return 0;
        CkuvString s = v.text();
        if (!s.endsWith(CkuvString("px"), CkuvString::CaseInsensitive))
            return 0;
        s.chop(2);
        return clampLength(s.toInt());
    };
    if (values.empty())
        return CkuvSize(0, 0);
    const int w = px(values[0]);
    const int h = values.size() > 1 ? px(values[1]) : w;
    return CkuvSize(w, h);
}

// Accepts exactly four parts separated by spaces, as in "rect(0 0 16 16)", and passes them to the
// rectangle in the order written. The function name is case-sensitive, and any other shape of
// value gives a default rectangle.
CkuvRect Declaration::rectValue() const
{
    if (values.size() != 1 || values[0].type != Value::Function)
        return CkuvRect();
    const CkuvStringList lst = values[0].variant.toStringList();
    if (lst.count() != 2 || lst.at(0) != CkuvString("rect"))
        return CkuvRect();
    const CkuvStringList parts = lst.at(1).split(CkuvChar(' '), CkuvString::SkipEmptyParts);
    if (parts.count() != 4)
        return CkuvRect();
    return CkuvRect(clampLength(parts.at(0).toInt()), clampLength(parts.at(1).toInt()),
                    clampLength(parts.at(2).toInt()), clampLength(parts.at(3).toInt()));
}

// Generates the accessors that look up a single word. A declaration with no value or several gives
// 0, without calling the lookup.
#define KUV_CSS_ONE_WORD(fn, lookupFn)                                                                        \
    int Declaration::fn() const                                                                                \
    {                                                                                                          \
        if (values.size() != 1)                                                                                \
            return 0;                                                                                          \
        return lookupFn(values[0].text());                                                                     \
    }
KUV_CSS_ONE_WORD(repeatValue, repeatId)
KUV_CSS_ONE_WORD(originValue, originId)
KUV_CSS_ONE_WORD(positionValue, positionId)
KUV_CSS_ONE_WORD(attachmentValue, attachmentId)

void Declaration::borderImageValue(CkuvString *url, int cuts[4], int *h, int *v) const
{
    *url = uriValue();
    // The outputs are preset so that each early exit leaves them defined: -1 in cuts means that no
    // cuts were given, and both tile modes start as stretch.
    for (int i = 0; i < 4; ++i)
        cuts[i] = -1;
    *h = *v = TileMode_Stretch;
    if (values.size() < 2)
        return;
    // The cuts are up to four plain numbers right after the uri and spread like edge widths: "3 5"
    // gives 3, 5, 3, 5. If the second value is not a number, all four stay at -1.
    if (values[1].type == Value::Number) {
        int c[4];
        int n = 0;
        for (size_t i = 1; i < values.size() && n < 4 && values[i].type == Value::Number; ++i)
            c[n++] = values[i].text().toInt();
        spreadFour(c, n, cuts);
    }
    // Tile words are read from the end, so the number of cuts before them does not matter. With
    // "repeat stretch" the horizontal mode is repeat and the vertical one stretch; a single word
    // applies to both. The size test above guarantees that the index size() - 2 is valid.
    const Value &last = values.back();
    if (last.type == Value::Identifier) {
        *v = tileModeId(last.text());
        const Value &before = values[values.size() - 2];
        *h = before.type == Value::Identifier ? tileModeId(before.text()) : *v;
    }
}

// ---- extractor ----

ValueExtractor::ValueExtractor(const std::vector<Declaration> &decls, const CkuvPalette &pal)
    : declarations(decls), palette(pal)
{
}

namespace {

// The length of one value; false when the value is no number at all.
bool lengthOf(const Value &v, const CkuvFont &font, int *out)
{
    // *out stays untouched here. Callers depend on the false result to keep the value they had, so
    // "auto" does not turn into 0.
    if (!isNumeric(v))
        return false;
    CkuvString s = v.text();
    bool em = false;
    // A number without a unit is taken as pixels. Both suffixes are two characters long and are
    // compared without regard to case.
    if (s.endsWith(CkuvString("px"), CkuvString::CaseInsensitive)) {
        s.chop(2);
    } else if (s.endsWith(CkuvString("em"), CkuvString::CaseInsensitive)) {
        s.chop(2);
        em = true;
    }
    bool ok = false;
    const double d = s.toDouble(&ok);
    // A numeric value whose text does not convert after the suffix is cut counts as given, with
    // length 0. This differs from the false result above.
    if (!ok) {
        *out = 0;
        return true;
    }
    *out = clampLength(em ? roundToInt(CkuvFontMetrics(font).height() * d) : roundToInt(d));
    return true;
}

} // namespace

// Values that are not lengths give 0, from the preset n. An "em" length is measured with the font
// member, so the public extractors that read lengths call extractFont() first.
int ValueExtractor::lengthValue(const Value &v)
{
    int n = 0;
    lengthOf(v, font, &n);
    return n;
}

int ValueExtractor::lengthValue(const Declaration &decl)
{
    return decl.values.empty() ? 0 : lengthValue(decl.values[0]);
}

// Writes all four entries, and a value that is no length counts as 0: "4px auto" gives 4, 0, 4, 0.
// The single-edge properties behave differently and keep their old value in that case.
void ValueExtractor::lengthValues(const Declaration &decl, int m[4])
{
    int v[4] = {0, 0, 0, 0};
    const int n = decl.values.size() < 4 ? int(decl.values.size()) : 4;
    for (int i = 0; i < n; ++i)
        v[i] = lengthValue(decl.values[size_t(i)]);
    if (n == 0) {
        for (int i = 0; i < 4; ++i)
            m[i] = 0;
        return;
    }
    spreadFour(v, n, m);
}

// One value serves as both width and height: "6px" is 6 by 6, "6px 3px" is 6 by 3.
CkuvSize ValueExtractor::sizeValue(const Declaration &decl)
{
    if (decl.values.empty())
        return CkuvSize(0, 0);
    const int w = lengthValue(decl.values[0]);
    const int h = decl.values.size() > 1 ? lengthValue(decl.values[1]) : w;
    return CkuvSize(w, h);
}

// Two values are the width and height of one radius shared by the four corners; they are not
// spread over the corners as edge values are.
void ValueExtractor::sizeValues(const Declaration &decl, CkuvSize radii[4])
{
    const CkuvSize s = sizeValue(decl);
    for (int i = 0; i < 4; ++i)
        radii[i] = s;
}

// Reads width, style and colour in this fixed order, each of them optional. The outputs are reset
// first, so a part left out returns to width 0, no style or a transparent brush and does not keep
// what an earlier declaration set.
void ValueExtractor::borderValue(const Declaration &decl, int *width, BorderStyle *style, CkuvBrush *color)
{
    *width = 0;
    *style = BorderNone;
    *color = CkuvBrush(CkuvRgba(0, 0, 0, 0));
    const std::vector<Value> &v = decl.values;
    if (v.empty())
        return;
    size_t i = 0;
    if (v[0].type == Value::Length || v[0].type == Value::Number) {
        *width = lengthValue(v[0]);
        if (v.size() == 1)
            return;
        i = 1;
    }
    // A word that is no style leaves i in place, so the same value is read as the colour next. In
    // "1px solid red" i goes from 0 to 1 to 2, and "1px red" reaches the colour with i at 1.
    if (i < v.size() && v[i].type == Value::KnownIdentifier) {
        const BorderStyle s = styleOf(v[i]);
        if (s != BorderUnknown) {
            *style = s;
            ++i;
        }
    }
    if (i < v.size())
        *color = parseBrushValue(v[i], palette);
}

// Folds the font declarations into *f, which comes in as the base font, and keeps the result for
// later calls. The first call decides: afterwards *f and *adjustment are overwritten with the
// stored result, whatever is passed in. A caller with its own base font must therefore call this
// before the extractors that read lengths, since they trigger the extraction themselves.
bool ValueExtractor::extractFont(CkuvFont *f, int *adjustment)
{
    if (fontExtracted) {
        *f = font;
        *adjustment = fontSizeAdjustment;
        // fontExtracted is 0 before the first run, 1 when a font declaration was found and 2 when
        // none was. The value 2 keeps the search from running again while the answer stays false.
        return fontExtracted == 1;
    }
    bool hit = false;
    // A size word does not change the font itself; it is reported as a number of steps from
    // medium, so medium is 0. A length must be a whole number of pixels from 1 to 999, and
    // anything else leaves the size as it was.
    auto setSize = [&](const Value &v) {
        if (v.type == Value::KnownIdentifier) {
            const int id = v.variant.toInt();
            if (id >= Value_Small && id <= Value_XXLarge)
                *adjustment = id - Value_Medium;
            return;
        }
        if (v.type != Value::Length)
            return;
        CkuvString s = v.text();
        if (!s.endsWith(CkuvString("px"), CkuvString::CaseInsensitive))
            return;
        s.chop(2);
        bool ok = false;
        const int px = s.toInt(&ok);
        if (ok && px > 0 && px < 1000)
            f->setFontSize(px);
    };
    for (const Declaration &d : declarations) {
        if (d.values.empty())
            continue;
        const Value &first = d.values[0];
        switch (d.propertyId) {
        // The shorthand first clears italic, bold and the size adjustment, so "bold" followed by a
        // later "font: 14px" ends up not bold. The pixel size is not reset.
        case Font: {
            f->setItalic(false);
            f->setBold(false);
            *adjustment = 0;
            size_t i = 0;
            // Style and weight words may come in any order. The loop stops at the first value that
            // is neither, which may be a size word or a length, and that one value goes to
            // setSize(). What follows it is not read here.
            for (; i < d.values.size() && d.values[i].type == Value::KnownIdentifier; ++i) {
                const int id = d.values[i].variant.toInt();
                if (id == Value_Italic || id == Value_Oblique)
                    f->setItalic(true);
                else if (id == Value_Bold)
                    f->setBold(true);
                else if (id != Value_Normal)
                    break;
            }
            if (i < d.values.size())
                setSize(d.values[i]);
            hit = true;
            break;
        }
        case FontSize:
            setSize(first);
            hit = true;
            break;
        case FontStyle:
            if (first.type == Value::KnownIdentifier) {
                const int id = first.variant.toInt();
                if (id == Value_Normal)
                    f->setItalic(false);
                else if (id == Value_Italic || id == Value_Oblique)
                    f->setItalic(true);
            }
            hit = true;
            break;
        case FontWeight:
            if (first.type == Value::KnownIdentifier) {
                const int id = first.variant.toInt();
                if (id == Value_Normal)
                    f->setBold(false);
                else if (id == Value_Bold)
                    f->setBold(true);
            }
            hit = true;
            break;
        // The path does not change the font here, but it makes the call report that a font was
        // declared.
        case FontPath: hit = true; break;
        default: break;
        }
    }
    // Stored even when nothing was found, because lengthOf() measures "em" with this font in
    // either case.
    font = *f;
    fontSizeAdjustment = *adjustment;
    fontExtracted = hit ? 1 : 2;
    return hit;
}

// Makes sure the font is resolved before lengths are read, starting from the font member. If no
// declaration sets an adjustment, the -255 is stored in fontSizeAdjustment, and a later call with
// arguments hands it out.
bool ValueExtractor::extractFont()
{
    if (fontExtracted)
        return fontExtracted == 1;
    CkuvFont f = font;
    int adj = -255;
    return extractFont(&f, &adj);
}

bool ValueExtractor::extractGeometry(int *w, int *h, int *minw, int *minh, int *maxw, int *maxh)
{
    // Must come before the loop: an "em" width depends on the font even when the font declaration
    // stands after it in the list.
    extractFont();
    bool hit = false;
    for (const Declaration &d : declarations) {
        int *out = nullptr;
        switch (d.propertyId) {
        case Width: out = w; break;
        case Height: out = h; break;
        case MinimumWidth: out = minw; break;
        case MinimumHeight: out = minh; break;
        case MaximumWidth: out = maxw; break;
        case MaximumHeight: out = maxh; break;
        default: continue;
        }
        int n;
        // "auto" neither changes the output nor counts as a hit. With "width: 10px" followed by
        // "width: auto" the result stays 10.
        if (!d.values.empty() && lengthOf(d.values[0], font, &n)) {
            *out = n;
            hit = true;
        }
    }
    return hit;
}

// Shorthands and single edges are applied in list order: "margin: 4px" and then "margin-left: 9px"
// gives 4, 4, 4, 9, while the reverse order gives 4 on all sides.
bool ValueExtractor::extractBox(int margins[4], int paddings[4], int *spacing)
{
    extractFont();
    bool hit = false;
    for (const Declaration &d : declarations) {
        int n;
        // n is set only when one is true, so the cases below must test one before they use n.
        const bool one = !d.values.empty() && lengthOf(d.values[0], font, &n);
        switch (d.propertyId) {
        case Margin: lengthValues(d, margins); break;
        case MarginTop: if (one) margins[0] = n; break;
        case MarginRight: if (one) margins[1] = n; break;
        case MarginBottom: if (one) margins[2] = n; break;
        case MarginLeft: if (one) margins[3] = n; break;
        case Padding: lengthValues(d, paddings); break;
        case PaddingTop: if (one) paddings[0] = n; break;
        case PaddingRight: if (one) paddings[1] = n; break;
        case PaddingBottom: if (one) paddings[2] = n; break;
        case PaddingLeft: if (one) paddings[3] = n; break;
        // spacing may be null for callers that do not need it; the declaration still counts as a
        // hit.
        case Spacing:
            if (spacing && one)
                *spacing = n;
            break;
        default: continue;
        }
        // Reached for each property handled above, even if its value could not be read. Unlike
        // extractGeometry(), true means here that a declaration was present, not that an output
        // changed.
        hit = true;
    }
    return hit;
}

// The four offsets keep their old value when the length is not readable, while origin, position,
// mode and text alignment are overwritten by each declaration of theirs, with the accessor's
// fallback if need be.
bool ValueExtractor::extractPosition(int *left, int *top, int *right, int *bottom, int *origin, int *position,
                                     int *mode, int *textAlignment)
{
    extractFont();
    bool hit = false;
    for (const Declaration &d : declarations) {
        int n;
        const bool one = !d.values.empty() && lengthOf(d.values[0], font, &n);
        switch (d.propertyId) {
        case Left: if (one) *left = n; break;
        case Top: if (one) *top = n; break;
        case Right: if (one) *right = n; break;
        case Bottom: if (one) *bottom = n; break;
        case SubControlOrigin: *origin = d.originValue(); break;
        case SubControlPosition: *position = d.alignmentValue(); break;
        case Position: *mode = d.positionValue(); break;
        case TextAlignment: *textAlignment = d.alignmentValue(); break;
        default: continue;
        }
        hit = true;
    }
    return hit;
}

// The typed forms read through the int forms: an output no declaration sets
// keeps the value it came with.
bool ValueExtractor::extractPosition(int *left, int *top, int *right, int *bottom, Origin *origin,
                                     KUV::Alignment *position, PositionMode *mode, KUV::Alignment *textAlignment)
{
    int o = *origin, p = *position, m = *mode, t = *textAlignment;
    // The addresses of ints select the int overload, so this does not call itself.
    const bool hit = extractPosition(left, top, right, bottom, &o, &p, &m, &t);
    *origin = Origin(o);
    *position = KUV::Alignment(CkuvFlag(p));
    *mode = PositionMode(m);
    *textAlignment = KUV::Alignment(CkuvFlag(t));
    return hit;
}

// Applies the border declarations in list order to arrays the caller has preset. "border: 2px
// solid red" followed by "border-left-width: 5px" gives widths 2, 2, 2, 5 and leaves the other
// parts alone.
bool ValueExtractor::extractBorder(int widths[4], CkuvBrush brushes[4], BorderStyle styles[4], CkuvSize radii[4])
{
    extractFont();
    bool hit = false;
    for (const Declaration &d : declarations) {
        int n;
        const bool one = !d.values.empty() && lengthOf(d.values[0], font, &n);
        switch (d.propertyId) {
        case Border: {
            int w;
            BorderStyle s;
            CkuvBrush b;
            borderValue(d, &w, &s, &b);
            for (int i = 0; i < 4; ++i) {
                widths[i] = w;
                styles[i] = s;
                brushes[i] = b;
            }
            break;
        }
        case BorderTop:
        case BorderRight:
        case BorderBottom:
        case BorderLeft: {
            // The edge number follows the array order top, right, bottom, left. borderValue()
            // resets width, style and brush of this one edge and leaves the other three as they
            // are.
            const int e = d.propertyId == BorderTop ? 0 : d.propertyId == BorderRight ? 1
                          : d.propertyId == BorderBottom ? 2 : 3;
            borderValue(d, &widths[e], &styles[e], &brushes[e]);
            break;
        }
        case BorderStyles: d.styleValues(styles); break;
        case BorderTopStyle: styles[0] = d.styleValue(); break;
        case BorderRightStyle: styles[1] = d.styleValue(); break;
        case BorderBottomStyle: styles[2] = d.styleValue(); break;
        case BorderLeftStyle: styles[3] = d.styleValue(); break;
        case BorderColor: d.brushValues(brushes, palette); break;
        case BorderTopColor: brushes[0] = d.brushValue(palette); break;
        case BorderRightColor: brushes[1] = d.brushValue(palette); break;
        case BorderBottomColor: brushes[2] = d.brushValue(palette); break;
        case BorderLeftColor: brushes[3] = d.brushValue(palette); break;
        case BorderWidth: lengthValues(d, widths); break;
        case BorderTopWidth: if (one) widths[0] = n; break;
        case BorderRightWidth: if (one) widths[1] = n; break;
        case BorderBottomWidth: if (one) widths[2] = n; break;
        case BorderLeftWidth: if (one) widths[3] = n; break;
        case BorderRadius: sizeValues(d, radii); break;
        // Radii are indexed top-left, top-right, bottom-left, bottom-right. This is row by row and
        // not clockwise like the edges, so an edge index must not be used for a corner.
        case BorderTopLeftRadius: radii[0] = sizeValue(d); break;
        case BorderTopRightRadius: radii[1] = sizeValue(d); break;
        case BorderBottomLeftRadius: radii[2] = sizeValue(d); break;
        case BorderBottomRightRadius: radii[3] = sizeValue(d); break;
        default: continue;
        }
        hit = true;
    }
    return hit;
}

// Mirrors extractBorder() for the outline, with offsets added. Width, style and colour have no
// single-edge properties here, just the four-value forms; the corners can still be set one by one.
bool ValueExtractor::extractOutline(int widths[4], CkuvBrush brushes[4], BorderStyle styles[4], CkuvSize radii[4],
                                    int offsets[4])
{
    extractFont();
    bool hit = false;
    for (const Declaration &d : declarations) {
        switch (d.propertyId) {
        case Outline: {
            int w;
            BorderStyle s;
            CkuvBrush b;
            borderValue(d, &w, &s, &b);
            for (int i = 0; i < 4; ++i) {
                widths[i] = w;
                styles[i] = s;
                brushes[i] = b;
            }
            break;
        }
        case OutlineOffset: lengthValues(d, offsets); break;
        case OutlineWidth: lengthValues(d, widths); break;
        case OutlineColor: d.brushValues(brushes, palette); break;
        case OutlineStyle: d.styleValues(styles); break;
        case OutlineRadius: sizeValues(d, radii); break;
        case OutlineTopLeftRadius: radii[0] = sizeValue(d); break;
        case OutlineTopRightRadius: radii[1] = sizeValue(d); break;
        case OutlineBottomLeftRadius: radii[2] = sizeValue(d); break;
        case OutlineBottomRightRadius: radii[3] = sizeValue(d); break;
        default: continue;
        }
        hit = true;
    }
    return hit;
}

// Reads no lengths, so unlike the box and border extractors it does not resolve the font first.
// Declarations without values are skipped and do not count as a hit.
bool ValueExtractor::extractBackground(CkuvBrush *brush, CkuvString *image, int *repeat, int *alignment,
                                       int *origin, int *attachment, int *clip)
{
    bool hit = false;
    for (const Declaration &d : declarations) {
        if (d.values.empty())
            continue;
        const Value &first = d.values[0];
        switch (d.propertyId) {
        case BackgroundColor: *brush = parseBrushValue(first, palette); break;
        // The shorthand resets brush, image, repeat and alignment before reading, so parts left
        // out return to their defaults; 0x21 is left and top. Origin, attachment and clip are not
        // part of it and keep what they had.
        case Background: {
            *brush = CkuvBrush();
            *image = CkuvString();
            *repeat = Repeat_XY;
            *alignment = 0x21;
            // Each value is sorted by kind, so the parts may come in any order: "url(a.png) center
            // top" sets the image and then the alignment 0x24. The order of the tests matters:
            // "none" and the repeat words are tried before the alignment branch, which takes
            // whatever known word is left.
            for (size_t i = 0; i < d.values.size(); ++i) {
                const Value &v = d.values[i];
                if (v.type == Value::Uri) {
                    *image = v.text();
                } else if (isKnown(v, Value_None)) {
                    *image = CkuvString();
                } else if (const int r = repeatId(v.text())) {
                    *repeat = r;
                } else if (v.type == Value::KnownIdentifier) {
                    // Two known words in a row form one alignment. alignmentOf() reads the second
                    // through the pointer to v, which works because vector elements are
                    // contiguous, and i then skips the word already used.
                    const bool pair = i + 1 < d.values.size() && d.values[i + 1].type == Value::KnownIdentifier;
                    *alignment = alignmentOf(&v, pair ? 2 : 1);
                    if (pair)
                        ++i;
                } else {
                    *brush = parseBrushValue(v, palette);
                }
            }
            break;
        }
        case BackgroundOrigin: *origin = d.originValue(); break;
        case BackgroundClip: *clip = d.originValue(); break;
        case BackgroundRepeat: *repeat = repeatId(first.text()); break;
        case BackgroundPosition: *alignment = d.alignmentValue(); break;
        case BackgroundAttachment: *attachment = d.attachmentValue(); break;
        case BackgroundImage:
            if (first.type == Value::Uri)
                *image = first.text();
            break;
        default: continue;
        }
        hit = true;
    }
    return hit;
}

bool ValueExtractor::extractBackground(CkuvBrush *brush, CkuvString *image, Repeat *repeat, KUV::Alignment *alignment,
                                       Origin *origin, Attachment *attachment, Origin *clip)
{
    // The current values are copied in first, so outputs that no declaration touches come back
    // unchanged after the conversion.
    int r = *repeat, a = *alignment, o = *origin, at = *attachment, c = *clip;
    const bool hit = extractBackground(brush, image, &r, &a, &o, &at, &c);
    *repeat = Repeat(r);
    *alignment = KUV::Alignment(CkuvFlag(a));
    *origin = Origin(o);
    *attachment = Attachment(at);
    *clip = Origin(c);
    return hit;
}

// A later declaration of the same property replaces the brush, even when its value cannot be read
// and gives the default brush. Outputs without a declaration are left alone.
bool ValueExtractor::extractPalette(CkuvBrush *fg, CkuvBrush *sfg, CkuvBrush *sbg, CkuvBrush *abg)
{
    bool hit = false;
    for (const Declaration &d : declarations) {
        switch (d.propertyId) {
        case Color: *fg = d.brushValue(palette); break;
        case SelectionColor: *sfg = d.brushValue(palette); break;
        case SelectionBackgroundColor: *sbg = d.brushValue(palette); break;
        case AlternateBackgroundColor: *abg = d.brushValue(palette); break;
        default: continue;
        }
        hit = true;
    }
    return hit;
}

// Besides building the icon, this loads the first file of the list to learn its size. The other
// files do not affect *size, and if the image is not valid the size keeps its old value.
bool ValueExtractor::extractImage(CkuvIcon *icon, int *alignment, CkuvSize *size)
{
    bool hit = false;
    for (const Declaration &d : declarations) {
        switch (d.propertyId) {
        case Image:
            *icon = d.iconValue();
            if (!d.values.empty() && d.values[0].type == Value::Uri) {
                const CkuvImage img(d.values[0].text().toStdString());
                if (img.isValid())
                    *size = img.size();
            }
            break;
        case ImagePosition: *alignment = d.alignmentValue(); break;
        default: continue;
        }
        hit = true;
    }
    return hit;
}

bool ValueExtractor::extractImage(CkuvIcon *icon, KUV::Alignment *alignment, CkuvSize *size)
{
    // Goes through the int form, so an alignment that is not declared survives the round trip.
    int a = *alignment;
    const bool hit = extractImage(icon, &a, size);
    *alignment = KUV::Alignment(CkuvFlag(a));
    return hit;
}

// Flags are joined within one declaration but not across several: the last one replaces the
// earlier ones completely. Without any the result is StyleFeature_None.
int ValueExtractor::extractStyleFeatures()
{
    int features = StyleFeature_None;
    for (const Declaration &d : declarations)
        if (d.propertyId == StyleFeatures)
            features = d.styleFeaturesValue();
    return features;
}

} // namespace KuvCss
} // namespace Zarvik
