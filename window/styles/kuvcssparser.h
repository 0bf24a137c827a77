#pragma once
// The style-sheet language: scanner, parsed model, keyword tables, selector
// matching and value extraction. Sheets are outside input: nothing here
// trusts their text, every pass is linear in its size, and problems never
// fail loudly (unknown properties keep id 0, bad values become neutral).

#include "kernel/text/kuvstring.h"
#include "kernel/text/kuvstringlist.h"
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvrgba.h"
#include "kernel/tools/kuvsize.h"
#include "kernel/variant/kuvvariant.h"
#include "window/kuvicon.h"
#include "window/styles/kuvpalette.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Zarvik {
namespace KuvCss {

// ---- scanner ----

enum TokenType {
    NONE, S, CDO, CDC, INCLUDES, DASHMATCH, LBRACE, PLUS, GREATER, COMMA, STRING, INVALID, IDENT, HASH,
    ATKEYWORD_SYM, EXCLAMATION_SYM, LENGTH, PERCENTAGE, NUMBER, FUNCTION, COLON, SEMICOLON, RBRACE, SLASH,
    MINUS, DOT, STAR, LBRACKET, RBRACKET, EQUAL, LPAREN, RPAREN, OR
};

struct KUV_EXPORT Symbol {
    TokenType token = NONE;
    CkuvString text;
    int start = 0;
    int len = -1;
    CkuvString lexem() const;
};

class KUV_EXPORT CkuvCssScanner {
public:
    explicit CkuvCssScanner(const CkuvString &text);
    int lex();
    int handleCommentStart();

    CkuvString input;
    int pos = 0;
    int lexemStart = 0;
    int lexemLength = 0;

private:
    int end = 0; // the first U+0000 or the size
    kuint16 peek(int at) const;
    kuint16 next();
    bool escapeAt(int at) const;
    int nameEnd(int at, bool allowStart) const;
    int identEnd(int at) const;
};

namespace Scanner {
KUV_EXPORT CkuvString preprocess(const CkuvString &text, bool *hasEscapes = nullptr);
KUV_EXPORT void scan(const CkuvString &text, std::vector<Symbol> *symbols);
// As scan, stopping after maxSymbols tokens (-1: no limit); false when
// tokens were left over.
KUV_EXPORT bool scan(const CkuvString &text, std::vector<Symbol> *symbols, kint64 maxSymbols);
KUV_EXPORT const char *tokenName(int type);
} // namespace Scanner

// ---- model ----

enum StyleSheetOrigin { StyleSheetOrigin_Unspecified, StyleSheetOrigin_UserAgent, StyleSheetOrigin_User,
                        StyleSheetOrigin_Author, StyleSheetOrigin_Inline };

struct Value {
    enum Type { Unknown, Number, Percentage, Length, String, Identifier, KnownIdentifier, Uri, Color, Function,
                TermOperatorSlash, TermOperatorComma };
    int type = Unknown;
    CkuvVariant variant;
    CkuvString text() const { return variant.toString(); }
};

enum BorderStyle { BorderUnknown, BorderNone, BorderDotted, BorderDashed, BorderSolid, BorderDouble, BorderDotDash,
                   BorderDotDotDash, BorderGroove, BorderRidge, BorderInset, BorderOutset, BorderNative };
enum Repeat { Repeat_Unknown, Repeat_None, Repeat_X, Repeat_Y, Repeat_XY };
enum Origin { Origin_Unknown, Origin_Padding, Origin_Border, Origin_Content, Origin_Margin };
enum PositionMode { PositionMode_Unknown, PositionMode_Static, PositionMode_Relative, PositionMode_Absolute,
                    PositionMode_Fixed };
enum Attachment { Attachment_Unknown, Attachment_Fixed, Attachment_Scroll };
enum TileMode { TileMode_Unknown, TileMode_Round, TileMode_Stretch, TileMode_Repeat };
enum StyleFeature { StyleFeature_None = 0, StyleFeature_BackgroundColor = 1, StyleFeature_BackgroundGradient = 2 };

struct KUV_EXPORT Declaration {
    CkuvString property;
    int propertyId = 0;
    std::vector<Value> values;
    bool important = false;

    bool realValue(double *real, const char *unit = nullptr) const;
    bool intValue(int *i, const char *unit = nullptr) const;
    BorderStyle styleValue() const;
    void styleValues(BorderStyle styles[4]) const;
    int styleFeaturesValue() const;
    CkuvString uriValue() const;
    KUV::Alignment alignmentValue() const;
    CkuvIcon iconValue() const;
    CkuvRgba colorValue(const CkuvPalette &palette = CkuvPalette()) const;
    void colorValues(CkuvRgba colors[4], const CkuvPalette &palette = CkuvPalette()) const;
    CkuvBrush brushValue(const CkuvPalette &palette = CkuvPalette()) const;
    void brushValues(CkuvBrush brushes[4], const CkuvPalette &palette = CkuvPalette()) const;
    CkuvSize sizeValue() const;
    CkuvRect rectValue() const;
    int repeatValue() const;
    int originValue() const;
    int positionValue() const;
    int attachmentValue() const;
    void borderImageValue(CkuvString *url, int cuts[4], int *h, int *v) const;
};

struct AttributeSelector {
    enum MatchKind { HasAttribute, ValueEquals, ValueContainsWord, ValueBeginsWith };
    CkuvString name;
    CkuvString value;
    int matchKind = HasAttribute;
};

struct Pseudo {
    kuint64 type = 0;
    CkuvString name;
    CkuvString function;
    bool negated = false;
};

struct BasicSelector {
    enum Relation { NoRelation, IsAncestorOfNext, IsParentOfNext, PrecedesNext };
    CkuvString elementName;
    CkuvStringList ids;
    std::vector<Pseudo> pseudos;
    std::vector<AttributeSelector> attributeSelectors;
    int relationToNext = NoRelation;
};

struct KUV_EXPORT Selector {
    std::vector<BasicSelector> basicSelectors;
    int specificity() const;
    CkuvString pseudoElement() const;
    kuint64 pseudoClass(kuint64 *negated = nullptr) const;
};

struct StyleRule {
    std::vector<Selector> selectors;
    std::vector<Declaration> declarations;
};

struct MediaRule {
    CkuvStringList media;
    std::vector<StyleRule> styleRules;
};

struct PageRule {
    CkuvString selector;
    std::vector<Declaration> declarations;
};

struct ImportRule {
    CkuvString href;
    CkuvStringList media;
};

struct StyleSheet {
    std::vector<StyleRule> styleRules;
    std::vector<MediaRule> mediaRules;
    std::vector<PageRule> pageRules;
    std::vector<ImportRule> importRules;
    int origin = StyleSheetOrigin_Unspecified;
    int depth = 0;
};

// What one load of a sheet, with everything it imports, may hold: a sheet
// is outside input, and a panel's sheets hold far less. The counts go down
// as the load reads. The first one used up is reported with one line and
// no further file is read; the parse stops where a count runs out, and
// what was read before applies.
struct KUV_EXPORT LoadBudget {
    kint64 files = 64;
    kint64 bytes = 16 * 1024 * 1024;
    kint64 tokens = 1 << 20;
    kint64 rules = 1 << 14;
    kint64 selectorParts = 1 << 16;
    kint64 declarations = 1 << 17;
    bool spent = false;

    // Takes n from a count; false when it does not hold n. The first
    // count that runs out is named in one line and marks the load spent.
    bool take(kint64 LoadBudget::*count, kint64 n, const char *what);
};

// ---- parser ----

class KUV_EXPORT CkuvCssParser {
public:
    CkuvCssParser() = default;
    CkuvCssParser(const CkuvString &css, bool isFile = false) { init(css, isFile); }
    // Reads the text, or the file through the file gate. A parser counts
    // against its own budget unless one is set first (one load's parsers
    // share theirs).
    void init(const CkuvString &css, bool isFile = false);
    void setBudget(LoadBudget *budget) { m_budget = budget; }
    LoadBudget *budget() { return m_budget ? m_budget : &m_ownBudget; }
    bool parse(StyleSheet *styleSheet);
    Symbol errorSymbol() const;
    // The directory of the parsed file with a trailing slash, empty for text.
    const CkuvString &sourceDirectory() const { return sourcePath; }

    bool parseImport(ImportRule *importRule);
    bool parseMedia(MediaRule *mediaRule);
    bool parseMedium(CkuvStringList *media);
    bool parsePage(PageRule *pageRule);
    bool parsePseudoPage(CkuvString *selector);
    bool parseRuleset(StyleRule *styleRule);
    bool parseSelector(Selector *sel);
    bool parseSimpleSelector(BasicSelector *basicSel);
    bool parseCombinator(int *relation);
    bool parseElementName(CkuvString *name);
    bool parseClass(CkuvString *name);
    bool parseAttrib(AttributeSelector *attr);
    bool parsePseudo(Pseudo *pseudo);
    bool parseNextDeclaration(Declaration *declaration);
    bool parseProperty(Declaration *decl);
    bool parsePrio(Declaration *declaration);
    bool parseExpr(std::vector<Value> *values);
    bool parseTerm(Value *value);
    bool parseNextOperator(Value *value);
    bool parseHexColor(CkuvRgba *col);
    bool parseFunction(CkuvString *name, CkuvString *args);
    bool testAndParseUri(CkuvString *uri);

    bool hasNext() const { return index < int(symbols.size()); }
    TokenType nextToken() const { return index < int(symbols.size()) ? symbols[index].token : NONE; }
    const Symbol &symbol() const { return symbols.at(index - 1); }
    bool test(TokenType t)
    {
        if (index >= int(symbols.size()) || symbols[index].token != t)
            return false;
        ++index;
        return true;
    }
    bool next(TokenType t);
    void prev() { --index; }
    CkuvString lexem() const { return symbol().lexem(); }
    CkuvString unquotedLexem() const;
    CkuvString lexemUntil(TokenType t);
    // Skips balanced groups up to `target` (or `target2`), looking at no
    // symbol at or past `limit` (-1: the end).
    bool until(TokenType target, TokenType target2 = NONE, int limit = -1);
    bool testTerm();
    bool testSimpleSelector();
    bool testPrio();
    bool testTokenAndEndsWith(TokenType t, const char *word);
    void skipSpace() { while (test(S)) {} }

    std::vector<Symbol> symbols;
    int index = 0;
    int errorIndex = -1;
    CkuvString sourcePath;

private:
    LoadBudget *m_budget = nullptr;
    LoadBudget m_ownBudget;
    bool testImport() { return testTokenAndEndsWith(ATKEYWORD_SYM, "import"); }
    bool testMedia() { return testTokenAndEndsWith(ATKEYWORD_SYM, "media"); }
    bool testPage() { return testTokenAndEndsWith(ATKEYWORD_SYM, "page"); }
    void skipSpaceAndCdoCdc() { while (test(S) || test(CDO) || test(CDC)) {} }
};

// ---- keyword tables ----

struct CssKnownValue {
    const char *name;
    kuint64 id;
};

KUV_EXPORT int findKnownValue(const CkuvString &name, const CssKnownValue *start, int numValues);
KUV_EXPORT int propertyId(const CkuvString &name);
KUV_EXPORT int valueId(const CkuvString &name);
KUV_EXPORT kuint64 pseudoStateId(const CkuvString &name);
KUV_EXPORT int repeatId(const CkuvString &name);
KUV_EXPORT int originId(const CkuvString &name);
KUV_EXPORT int positionId(const CkuvString &name);
KUV_EXPORT int attachmentId(const CkuvString &name);
KUV_EXPORT int tileModeId(const CkuvString &name);
KUV_EXPORT int styleFeatureId(const CkuvString &name);

// Pseudo-state bits.
enum : kuint64 {
    PseudoClass_Unknown = 0, PseudoClass_Enabled = 0x1, PseudoClass_Disabled = 0x2, PseudoClass_Pressed = 0x4,
    PseudoClass_Focus = 0x8, PseudoClass_Hover = 0x10, PseudoClass_Checked = 0x20, PseudoClass_Unchecked = 0x40,
    PseudoClass_Indeterminate = 0x80, PseudoClass_Unspecified = 0x100, PseudoClass_Selected = 0x200,
    PseudoClass_Horizontal = 0x400, PseudoClass_Vertical = 0x800, PseudoClass_Window = 0x1000,
    PseudoClass_Default = 0x8000, PseudoClass_First = 0x10000, PseudoClass_Last = 0x20000,
    PseudoClass_Middle = 0x40000, PseudoClass_OnlyOne = 0x80000, PseudoClass_Flat = 0x400000,
    PseudoClass_Left = 0x800000, PseudoClass_Right = 0x1000000, PseudoClass_Top = 0x2000000,
    PseudoClass_Bottom = 0x4000000, PseudoClass_ReadOnly = 0x40000000, PseudoClass_Active = 0x80000000ull,
    PseudoClass_Editable = 0x8000000000ull
};

// Property ids used by the value extraction and the style.
enum Property {
    UnknownProperty = 0, BackgroundColor = 1, Color = 2, Float = 3, Font = 4, FontPath = 5, FontSize = 6,
    FontStyle = 7, FontWeight = 8, Margin = 9, MarginBottom = 10, MarginLeft = 11, MarginRight = 12,
    MarginTop = 13, SelectionColor = 24, SelectionBackgroundColor = 25, Border = 26, BorderLeft = 27,
    BorderRight = 28, BorderTop = 29, BorderBottom = 30, Padding = 31, PaddingLeft = 32, PaddingRight = 33,
    PaddingTop = 34, PaddingBottom = 35, AlternateBackgroundColor = 38, BorderLeftStyle = 39,
    BorderRightStyle = 40, BorderTopStyle = 41, BorderBottomStyle = 42, BorderStyles = 43, BorderLeftColor = 44,
    BorderRightColor = 45, BorderTopColor = 46, BorderBottomColor = 47, BorderColor = 48, BorderLeftWidth = 49,
    BorderRightWidth = 50, BorderTopWidth = 51, BorderBottomWidth = 52, BorderWidth = 53,
    BorderTopLeftRadius = 54, BorderTopRightRadius = 55, BorderBottomLeftRadius = 56,
    BorderBottomRightRadius = 57, BorderRadius = 58, Background = 59, BackgroundOrigin = 60,
    BackgroundClip = 61, BackgroundRepeat = 62, BackgroundPosition = 63, BackgroundAttachment = 64,
    BackgroundImage = 65, BorderImage = 66, Spacing = 67, Width = 68, Height = 69, MinimumWidth = 70,
    MinimumHeight = 71, MaximumWidth = 72, MaximumHeight = 73, Image = 74, Left = 75, Right = 76, Top = 77,
    Bottom = 78, SubControlOrigin = 79, SubControlPosition = 80, Position = 81, StyleFeatures = 82,
    ImagePosition = 86, TextAlignment = 87, Outline = 88, OutlineOffset = 89, OutlineWidth = 90,
    OutlineColor = 91, OutlineStyle = 92, OutlineRadius = 93, OutlineTopLeftRadius = 94,
    OutlineTopRightRadius = 95, OutlineBottomLeftRadius = 96, OutlineBottomRightRadius = 97
};

// Value ids the extraction compares with.
enum KnownValue {
    Value_Normal = 1, Value_Small = 5, Value_Medium = 6, Value_Large = 7, Value_XLarge = 8, Value_XXLarge = 9,
    Value_Italic = 10, Value_Oblique = 11, Value_Bold = 12, Value_Left = 18, Value_Right = 19, Value_Top = 20,
    Value_Bottom = 21, Value_Center = 22, Value_Native = 23, Value_Solid = 24, Value_Outset = 33,
    Value_Auto = 36, Value_None = 38, Value_Transparent = 39, Value_FirstColorRole = 49,
    Value_LastColorRole = 65, Value_Disabled = 66, Value_Active = 67, Value_Selected = 68, Value_On = 69,
    Value_Off = 70
};

KUV_EXPORT bool kuv_get_named_rgb(const CkuvChar *name, int len, CkuvRgba *rgb);
KUV_EXPORT bool kuv_get_hex_rgba(const char *name, CkuvRgba *rgb);

// ---- selector matching ----

// A sheet's style rules by what the last part of each of their selectors
// requires of a node: an id, a class, a type name, or nothing (universal).
// Only the selectors under a node's keys can match it. Media rules are not
// indexed.
class KUV_EXPORT StyleSheetIndex {
public:
    StyleSheetIndex() = default;
    explicit StyleSheetIndex(const StyleSheet &sheet);

    struct Entry {
        int rule;
        int selector;
    };
    // Every selector of the sheet's style rules in sheet order; the lists
    // below hold positions in it, ascending.
    std::vector<Entry> entries;

    // The positions of the selectors that can match a node with these type
    // names, ids and classes, ascending (sheet order).
    void candidates(const std::vector<std::string> &names, const std::vector<std::string> &ids,
                    const std::vector<std::string> &classes, std::vector<int> *out) const;

private:
    std::unordered_map<std::string, std::vector<int>> byType, byId, byClass;
    std::vector<int> universal;
};

// A sheet with its index, as a fold reads it.
struct IndexedSheet {
    const StyleSheet *sheet;
    const StyleSheetIndex *index;
    int origin;
    int depth;
};

class KUV_EXPORT StyleSelector {
public:
    virtual ~StyleSelector();

    union NodePtr {
        void *ptr;
        int id;
    };

    std::vector<StyleRule> styleRulesForNode(NodePtr node);
    // The same fold over indexed sheets (styleSheets is not read): the same
    // rules in the same order, looking only at the selectors that can match.
    std::vector<StyleRule> styleRulesForNode(NodePtr node, const std::vector<IndexedSheet> &sheets);
    std::vector<Declaration> declarationsForNode(NodePtr node, const char *extraPseudo = nullptr);

    virtual bool nodeHasName(NodePtr node, const CkuvString &nodeName) const = 0;
    virtual CkuvString nodeAttribute(NodePtr node, const CkuvString &name) const = 0;
    virtual bool nodeHasAttribute(NodePtr node, const CkuvString &name) const = 0;
    virtual bool nodeHasAnyAttribute(NodePtr node) const = 0;
    virtual CkuvStringList nodeIds(NodePtr node) const;
    // Every name nodeHasName() holds for, as UTF-8; false when the node
    // cannot list them (the indexed fold then looks at every selector).
    virtual bool nodeNames(NodePtr node, std::vector<std::string> *names) const;
    virtual bool nodeIsNull(NodePtr node) const = 0;
    virtual NodePtr nodeParent(NodePtr node) const = 0;
    virtual NodePtr nodePreviousSibling(NodePtr node) const = 0;
    virtual NodePtr copyNode(NodePtr node) const = 0;
    virtual void releaseNode(NodePtr node) const = 0;

    bool basicSelectorMatches(const BasicSelector &sel, NodePtr node);
    bool selectorMatches(const Selector &rule, NodePtr node);
    void matchRules(NodePtr node, const std::vector<StyleRule> &rules, int origin, int depth,
                    std::vector<std::pair<int, StyleRule>> *weightedRules);
    void matchMediaRules(NodePtr node, const StyleSheet &sheet, int origin, int depth,
                         std::vector<std::pair<int, StyleRule>> *weightedRules);

    std::vector<StyleSheet> styleSheets;
    CkuvString medium;
};

// ---- value extraction ----

class KUV_EXPORT ValueExtractor {
public:
    ValueExtractor(const std::vector<Declaration> &declarations, const CkuvPalette &palette = CkuvPalette());

    int lengthValue(const Value &v);
    int lengthValue(const Declaration &decl);
    void lengthValues(const Declaration &decl, int m[4]);
    CkuvSize sizeValue(const Declaration &decl);
    void sizeValues(const Declaration &decl, CkuvSize radii[4]);
    void borderValue(const Declaration &decl, int *width, BorderStyle *style, CkuvBrush *color);

    bool extractFont(CkuvFont *font, int *fontSizeAdjustment);
    bool extractFont();
    bool extractGeometry(int *w, int *h, int *minw, int *minh, int *maxw, int *maxh);
    bool extractBox(int margins[4], int paddings[4], int *spacing = nullptr);
    bool extractPosition(int *left, int *top, int *right, int *bottom, int *origin, int *position,
                         int *mode, int *textAlignment);
    bool extractPosition(int *left, int *top, int *right, int *bottom, Origin *origin, KUV::Alignment *position,
                         PositionMode *mode, KUV::Alignment *textAlignment);
    bool extractBorder(int widths[4], CkuvBrush brushes[4], BorderStyle styles[4], CkuvSize radii[4]);
    bool extractOutline(int widths[4], CkuvBrush brushes[4], BorderStyle styles[4], CkuvSize radii[4],
                        int offsets[4]);
    bool extractBackground(CkuvBrush *brush, CkuvString *image, int *repeat, int *alignment, int *origin,
                           int *attachment, int *clip);
    bool extractBackground(CkuvBrush *brush, CkuvString *image, Repeat *repeat, KUV::Alignment *alignment,
                           Origin *origin, Attachment *attachment, Origin *clip);
    bool extractPalette(CkuvBrush *fg, CkuvBrush *sfg, CkuvBrush *sbg, CkuvBrush *abg);
    bool extractImage(CkuvIcon *icon, int *alignment, CkuvSize *size);
    bool extractImage(CkuvIcon *icon, KUV::Alignment *alignment, CkuvSize *size);
    int extractStyleFeatures();

    std::vector<Declaration> declarations;
    CkuvFont font;
    int fontSizeAdjustment = 0;
    int fontExtracted = 0;
    CkuvPalette palette;
};

// The text without one pair of matching quotes around it.
KUV_EXPORT CkuvString kuvCssStripQuotes(const CkuvString &s);

// Colour and brush readers shared by the accessors and the extractor.
KUV_EXPORT CkuvRgba parseColorValue(const Value &value, const CkuvPalette &palette);
KUV_EXPORT CkuvBrush parseBrushValue(const Value &value, const CkuvPalette &palette);

} // namespace KuvCss

using KuvCss::CkuvCssParser;

} // namespace Zarvik
