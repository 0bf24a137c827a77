// Selector matching: specificity, the sub-control and pseudo-state parts of
// a selector, and the right-to-left walk of a selector over a node tree that
// a subclass supplies.

#include "window/styles/kuvcssparser.h"

#include <algorithm>

namespace Zarvik {
namespace KuvCss {

int Selector::specificity() const
{
    int val = 0;
    for (const BasicSelector &sel : basicSelectors) {
        if (!sel.elementName.isEmpty())
            val += 1;
        val += int(sel.pseudos.size() + sel.attributeSelectors.size()) * 0x10;
        val += sel.ids.count() * 0x100;
    }
    return val;
}

CkuvString Selector::pseudoElement() const
{
    if (basicSelectors.empty())
        return CkuvString();
    const BasicSelector &bs = basicSelectors.back();
    if (!bs.pseudos.empty() && bs.pseudos.front().type == PseudoClass_Unknown)
        return bs.pseudos.front().name;
    return CkuvString();
}

kuint64 Selector::pseudoClass(kuint64 *negated) const
{
    if (basicSelectors.empty())
        return PseudoClass_Unspecified;
    const BasicSelector &bs = basicSelectors.back();
    if (bs.pseudos.empty())
        return PseudoClass_Unspecified;
    size_t i = bs.pseudos.front().type == PseudoClass_Unknown ? 1 : 0;
    if (i >= bs.pseudos.size())
        return PseudoClass_Unknown;
    kuint64 result = 0;
    for (; i < bs.pseudos.size(); ++i) {
        const Pseudo &p = bs.pseudos[i];
        if (p.type == PseudoClass_Unknown)
            return PseudoClass_Unknown;
        if (p.negated) {
            if (negated)
                *negated |= p.type;
        } else {
            result |= p.type;
        }
    }
    return result;
}

StyleSelector::~StyleSelector() = default;

CkuvStringList StyleSelector::nodeIds(NodePtr node) const
{
    CkuvStringList l;
    l.append(nodeAttribute(node, CkuvString("id")));
    return l;
}

bool StyleSelector::basicSelectorMatches(const BasicSelector &sel, NodePtr node)
{
    if (!sel.attributeSelectors.empty()) {
        if (!nodeHasAnyAttribute(node))
            return false;
        for (const AttributeSelector &a : sel.attributeSelectors) {
            if (!nodeHasAttribute(node, a.name))
                return false;
            const CkuvString v = nodeAttribute(node, a.name);
            switch (a.matchKind) {
            case AttributeSelector::ValueContainsWord: {
                const CkuvStringList words = v.split(CkuvChar(' '));
                bool found = false;
                for (const CkuvString &w : words)
                    found = found || w == a.value;
                if (!found)
                    return false;
                break;
            }
            case AttributeSelector::ValueEquals:
                if (v != a.value)
                    return false;
                break;
            case AttributeSelector::ValueBeginsWith:
                if (!v.startsWith(a.value))
                    return false;
                break;
            default: break;
            }
        }
    }
    if (!sel.elementName.isEmpty() && !nodeHasName(node, sel.elementName))
        return false;
    if (!sel.ids.isEmpty() && sel.ids != nodeIds(node))
        return false;
    return true;
}

bool StyleSelector::selectorMatches(const Selector &selector, NodePtr node)
{
    const std::vector<BasicSelector> &parts = selector.basicSelectors;
    const int n = int(parts.size());
    if (n == 0)
        return false;
    if (parts[0].relationToNext == BasicSelector::NoRelation)
        return n == 1 && basicSelectorMatches(parts[0], node);
    // A selector that ends in a combinator (a comment before its block)
    // names nothing to match.
    if (parts[size_t(n - 1)].relationToNext != BasicSelector::NoRelation)
        return false;
    int i = n - 1;
    NodePtr c = copyNode(node);
    const BasicSelector *current = &parts[size_t(i)];
    bool m = false;
    for (;;) {
        m = basicSelectorMatches(*current, c);
        bool stepDown = true;
        if (!m) {
            if (current->relationToNext == BasicSelector::IsParentOfNext || i == n - 1)
                break;
            if (current->relationToNext == BasicSelector::IsAncestorOfNext)
                stepDown = false;
        }
        if (stepDown)
            --i;
        if (i < 0)
            break;
        current = &parts[size_t(i)];
        const int r = current->relationToNext;
        NodePtr old = c;
        if (r == BasicSelector::IsAncestorOfNext || r == BasicSelector::IsParentOfNext)
            c = nodeParent(old);
        else if (r == BasicSelector::PrecedesNext)
            c = nodePreviousSibling(old);
        else
            c = copyNode(old);
        releaseNode(old);
        if (nodeIsNull(c) || (!m && r != BasicSelector::IsAncestorOfNext)) {
            m = false;
            break;
        }
    }
    releaseNode(c);
    return m;
}

void StyleSelector::matchRules(NodePtr node, const std::vector<StyleRule> &rules, int origin, int depth,
                               std::vector<std::pair<int, StyleRule>> *weightedRules)
{
    for (const StyleRule &rule : rules) {
        for (const Selector &selector : rule.selectors) {
            if (!selectorMatches(selector, node))
                continue;
            StyleRule r;
            r.selectors.push_back(selector);
            r.declarations = rule.declarations;
            int weight = selector.specificity();
            if (origin == StyleSheetOrigin_Inline)
                weight += depth << 12;
            weightedRules->emplace_back(weight, r);
        }
    }
}

std::vector<StyleRule> StyleSelector::styleRulesForNode(NodePtr node)
{
    std::vector<StyleRule> rules;
    if (styleSheets.empty())
        return rules;
    std::vector<std::pair<int, StyleRule>> weighted;
    for (const StyleSheet &sheet : styleSheets) {
        matchRules(node, sheet.styleRules, sheet.origin, sheet.depth, &weighted);
        if (medium.isEmpty())
            continue;
        for (const MediaRule &media : sheet.mediaRules) {
            bool named = false;
            for (const CkuvString &m : media.media)
                named = named || m.compare(medium, CkuvString::CaseInsensitive) == 0;
            if (named)
                matchRules(node, media.styleRules, sheet.origin, sheet.depth, &weighted);
        }
    }
    std::stable_sort(weighted.begin(), weighted.end(),
                     [](const std::pair<int, StyleRule> &a, const std::pair<int, StyleRule> &b) {
                         return a.first < b.first;
                     });
    rules.reserve(weighted.size());
    for (auto &w : weighted)
        rules.push_back(std::move(w.second));
    return rules;
}

std::vector<Declaration> StyleSelector::declarationsForNode(NodePtr node, const char *extraPseudo)
{
    std::vector<Declaration> decls;
    const std::vector<StyleRule> rules = styleRulesForNode(node);
    for (const StyleRule &rule : rules) {
        const Selector &sel = rule.selectors.front();
        const CkuvString pe = sel.pseudoElement();
        if (extraPseudo && pe == CkuvString(extraPseudo)) {
            decls.insert(decls.end(), rule.declarations.begin(), rule.declarations.end());
        } else if (pe.isEmpty()) {
            const kuint64 pc = sel.pseudoClass();
            if (pc == PseudoClass_Unspecified || pc == PseudoClass_Enabled)
                decls.insert(decls.end(), rule.declarations.begin(), rule.declarations.end());
        }
    }
    return decls;
}

} // namespace KuvCss
} // namespace Zarvik
