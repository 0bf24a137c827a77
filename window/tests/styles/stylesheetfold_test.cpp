// Folding a sheet's rules for a widget through the sheet's index gives the
// rules the plain walk over every selector gives, in the same order, over
// random sheets and random widget trees.

#include "window/styles/kuvcssparser.h"
#include "window/styles/kuvstylesheetstyle_p.h"
#include "window/tests/kuvcontroltest.h"
#include "window/widgets/buttons/kuvcheckbox.h"
#include "window/widgets/buttons/kuvpushbutton.h"
#include "window/widgets/display/kuvframe.h"
#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/inputs/kuvlineedit.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Zarvik;
using namespace Zarvik::KuvCss;
using namespace kuvtest;

namespace {

// The sheets use only the ids "a" and "ok", so the empty name and "b" give widgets that no id
// selector matches.
const char *const names[] = {"", "a", "b", "ok"};
// Chosen against the attribute selectors: "x y" holds x as a word, so the ~= form matches it while
// = "x" does not, and "xy" matches neither.
const char *const kinds[] = {"x", "y", "x y", "xy"};
// Mixes leaf classes, shared bases, a name no widget has and the universal selector, so that both
// matches and misses are common.
const char *const types[] = {"CkuvWidget", "CkuvFrame", "CkuvLabel", "CkuvAbstractButton", "CkuvPushButton",
                             "CkuvCheckBox", "CkuvLineEdit", "CkuvObject", "Unknown", "*"};
const char *const classes[] = {"CkuvLabel", "CkuvFrame", "CkuvPushButton", "CkuvWidget", "Other"};
const char *const attributes[] = {"[kind]", "[kind=\"x\"]", "[kind~=\"x\"]", "[kind=\"x y\"]", "[text]"};
const char *const states[] = {":hover", ":checked", ":!focus", "::indicator"};
const char *const relations[] = {" ", " > ", " + "};

// The length N is deduced from the array, so adding an entry to a list needs no other change.
template <size_t N> const char *pick(std::mt19937 &rng, const char *const (&list)[N])
{
    return list[rng() % N];
}

// Builds one compound selector, each piece appearing by chance: type, id, class, attribute, state.
// The type has to come first, since a type name written after another piece would not parse as
// one.
std::string randomPart(std::mt19937 &rng)
{
    std::string s;
    if (rng() % 4 != 0)
        s += pick(rng, types);
    if (rng() % 4 == 0)
        s += std::string("#") + (rng() % 2 ? "a" : "ok");
    if (rng() % 5 == 0)
        s += std::string(".") + pick(rng, classes);
    if (rng() % 4 == 0)
        s += pick(rng, attributes);
    if (rng() % 5 == 0)
        s += pick(rng, states);
    // All pieces may be skipped; an empty part would make the selector malformed, so it becomes
    // the universal one.
    return s.empty() ? "*" : s;
}

std::string randomSheet(std::mt19937 &rng, int rules)
{
    std::string s;
    for (int r = 0; r < rules; ++r) {
        // About one rule in ten sits in a media block, half of them for print, which neither of
        // the media used in the test names.
        const bool media = rng() % 10 == 0;
        if (media)
            s += rng() % 2 ? "@media screen { " : "@media print { ";
        const int selectors = 1 + int(rng() % 3);
        for (int i = 0; i < selectors; ++i) {
            if (i)
                s += ", ";
            const int parts = 1 + int(rng() % 3);
            for (int p = 0; p < parts; ++p)
                s += (p ? pick(rng, relations) : "") + randomPart(rng);
        }
        // The rule's number is its only declaration, so a folded list shows which rules it holds
        // and in which order.
        s += " { x-rule: " + std::to_string(r) + " }";
        if (media)
            s += " }";
        s += "\n";
    }
    return s;
}

// A selector as text, enough to tell two apart.
std::string describe(const Selector &sel)
{
    std::string s;
    for (const BasicSelector &b : sel.basicSelectors) {
        s += b.elementName.toStdString();
        for (const CkuvString &id : b.ids)
            s += "#" + id.toStdString();
        for (const AttributeSelector &a : b.attributeSelectors)
            s += "[" + a.name.toStdString() + std::to_string(a.matchKind) + a.value.toStdString() + "]";
        for (const Pseudo &p : b.pseudos)
            s += ":" + p.name.toStdString() + (p.negated ? "!" : "");
        s += "/" + std::to_string(b.relationToNext) + " ";
    }
    return s;
}

// Takes each rule's first selector, so a rule without one must not be passed in. The declared
// values follow, and with them the rule number that randomSheet wrote.
std::vector<std::string> describe(const std::vector<StyleRule> &rules)
{
    std::vector<std::string> out;
    for (const StyleRule &r : rules) {
        std::string s = describe(r.selectors.front()) + "{";
        for (const Declaration &d : r.declarations)
            for (const Value &v : d.values)
                s += d.property.toStdString() + "=" + v.text().toStdString() + ";";
        out.push_back(s + "}");
    }
    return out;
}

// The parent owns the new widget, so the caller keeps the pointer but never deletes it.
CkuvWidget *randomWidget(std::mt19937 &rng, CkuvWidget *parent)
{
    switch (rng() % 6) {
    case 0: return new CkuvFrame(parent);
    case 1: return new CkuvLabel("t", parent);
    case 2: return new CkuvPushButton("t", parent);
    case 3: return new CkuvCheckBox("t", parent);
    case 4: return new CkuvLineEdit(parent);
    default: return new CkuvWidget(parent);
    }
}

} // namespace

TEST(StyleSheetFold, IndexedFoldGivesThePlainFoldsRulesInOrder)
{
    WindowSystem ws;
    // A fixed seed makes every run build the same sheets and trees, so a failing round can be
    // repeated.
    std::mt19937 rng(20261214);
    for (int round = 0; round < 40; ++round) {
        // Two sheets: the application's and a widget's own one level down.
        StyleSheet sheets[2];
        for (StyleSheet &sheet : sheets) {
            CkuvCssParser parser(CkuvString::fromStdString(randomSheet(rng, 80)));
            ASSERT_TRUE(parser.parse(&sheet));
        }
        // Origin and depth are set after parsing and before the indexes are built. They differ
        // between the sheets, so the comparison also covers how rules from two sources are
        // ordered.
        sheets[0].origin = StyleSheetOrigin_Author;
        sheets[1].origin = StyleSheetOrigin_Inline;
        sheets[1].depth = 1;
        const StyleSheetIndex index0(sheets[0]), index1(sheets[1]);
        // The entries point at the sheets and indexes, which therefore have to outlive every fold
        // in this round.
        const std::vector<IndexedSheet> indexed = {{&sheets[0], &index0, sheets[0].origin, 0},
                                                   {&sheets[1], &index1, sheets[1].origin, 1}};
        // Owns the whole tree: the widgets below are its direct or indirect children and go with
        // it at the end of the round.
        std::unique_ptr<CkuvWidget> top(new CkuvWidget);
        std::vector<CkuvWidget *> widgets = {top.get()};
        for (int i = 0; i < 30; ++i) {
            // Any widget made so far can become the parent, which gives trees of varying depth and
            // siblings for the descendant, child and adjacent relations.
            CkuvWidget *w = randomWidget(rng, widgets[rng() % widgets.size()]);
            w->setName(pick(rng, names));
            if (rng() % 3 == 0)
                w->setProperty("kind", CkuvVariant(CkuvString(pick(rng, kinds))));
            widgets.push_back(w);
        }
        // Either a named medium or none at all, shared by both selectors, so rules in media blocks
        // are tested in both situations.
        const CkuvString medium = rng() % 2 ? CkuvString("screen") : CkuvString();
        for (CkuvWidget *w : widgets) {
            KuvCssWidgetSelector plain, fast;
            // The plain selector gets its own copies of the sheets and walks them; the fast one
            // keeps no sheets and receives the indexed list with the call.
            plain.styleSheets.assign(sheets, sheets + 2);
            plain.medium = fast.medium = medium;
            const std::vector<std::string> expected = describe(plain.styleRulesForNode(KuvCssWidgetSelector::node(w)));
            const std::vector<std::string> got =
                describe(fast.styleRulesForNode(KuvCssWidgetSelector::node(w), indexed));
            ASSERT_EQ(got, expected) << "round " << round << ", a " << w->className() << " named '" << w->name()
                                     << "'";
        }
    }
}

// Type names match every class a widget inherits; ids and classes the
// widget's own; a selector naming nothing is tried on every widget.
TEST(StyleSheetFold, IndexFilesSelectorsUnderWhatTheirLastPartNames)
{
    WindowSystem ws;
    StyleSheet sheet;
    CkuvCssParser parser(CkuvString("CkuvAbstractButton { x: 0 } #ok { x: 1 } .CkuvLabel { x: 2 }"
                                    " CkuvLabel CkuvFrame { x: 3 } * { x: 4 } [kind] { x: 5 }"));
    ASSERT_TRUE(parser.parse(&sheet));
    const StyleSheetIndex index(sheet);
    // One entry per selector, numbered in sheet order; the value of x in each rule is its entry's
    // number.
    ASSERT_EQ(index.entries.size(), 6u);
    std::vector<int> c;
    // The arguments are the type names, the ids, the classes and the list to fill. Entry 0 comes
    // from an inherited type, 1 from the id, and 4 and 5 because they name no type, id or class.
    // The result is in sheet order.
    index.candidates({"CkuvPushButton", "CkuvAbstractButton", "CkuvWidget", "CkuvObject"}, {"ok"},
                     {"CkuvPushButton"}, &c);
    EXPECT_EQ(c, (std::vector<int>{0, 1, 4, 5}));
    index.candidates({"CkuvFrame", "CkuvWidget", "CkuvObject"}, {""}, {"CkuvFrame"}, &c);
    // Entry 3 is filed under its last part, CkuvFrame. It is only a candidate: whether a CkuvLabel
    // lies above the widget is not asked here. The list is replaced, so nothing from the first
    // call remains.
    EXPECT_EQ(c, (std::vector<int>{3, 4, 5}));
    index.candidates({"CkuvLabel"}, {"ok"}, {"CkuvLabel"}, &c);
    // Entry 3 is absent although its selector begins with CkuvLabel, since only the last part
    // counts. Entry 1 comes from the id and 2 from the class.
    EXPECT_EQ(c, (std::vector<int>{1, 2, 4, 5}));
}
