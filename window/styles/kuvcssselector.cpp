// Selector matching: specificity, the sub-control and pseudo-state parts of
// a selector, and the right-to-left walk of a selector over a node tree that
// a subclass supplies.

#include "window/styles/kuvcssparser.h"

#include <algorithm>

namespace Zarvik {
namespace KuvCss {

// Sums over the selector's parts: 1 for an element name, 0x10 for each pseudo or attribute, 0x100
// for each id. `Button#ok:hover` gives 1 + 0x100 + 0x10 = 0x111. The digits can carry over:
// sixteen attributes weigh as much as one id.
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

// A sub-control is recognised as a first pseudo of the last part whose name is no known state. An
// empty string means that the selector addresses the node itself.
CkuvString Selector::pseudoElement() const
{
    if (basicSelectors.empty())
        return CkuvString();
    const BasicSelector &bs = basicSelectors.back();
    if (!bs.pseudos.empty() && bs.pseudos.front().type == PseudoClass_Unknown)
        return bs.pseudos.front().name;
    return CkuvString();
}

// Combines the states of the last part into a bit mask, passing over a leading sub-control name.
// One unknown state after that makes the whole answer PseudoClass_Unknown. Negated states go to
// `negated`, which is only added to, so the caller must start it at zero; without that pointer
// they are dropped.
kuint64 Selector::pseudoClass(kuint64 *negated) const
{
    if (basicSelectors.empty())
        return PseudoClass_Unspecified;
    const BasicSelector &bs = basicSelectors.back();
    if (bs.pseudos.empty())
        return PseudoClass_Unspecified;
    size_t i = bs.pseudos.front().type == PseudoClass_Unknown ? 1 : 0;
    // A sub-control without any state also ends here, so callers that must tell it from an unknown
    // state need pseudoElement() as well.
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

// The default reports one id, taken from the `id` attribute. A subclass whose nodes have several
// ids overrides this, since basicSelectorMatches() compares the whole list.
CkuvStringList StyleSelector::nodeIds(NodePtr node) const
{
    CkuvStringList l;
    l.append(nodeAttribute(node, CkuvString("id")));
    return l;
}

// Tests one part against one node, without regard to combinators. Every requirement must hold, and
// a part that states none matches any node. Pseudos are not examined here; declarationsForNode()
// deals with them afterwards.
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
                // Whole words count: the value `big red` contains `red` but not `re`.
                // styleRulesForNode() splits the class attribute in the same way for the index,
                // and the two must stay alike.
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
            // For the remaining kinds the presence of the attribute, checked above, is enough.
            default: break;
            }
        }
    }
    if (!sel.elementName.isEmpty() && !nodeHasName(node, sel.elementName))
        return false;
    // The lists must be equal, so a part with two ids does not match a node that reports just one
    // of them.
    if (!sel.ids.isEmpty() && sel.ids != nodeIds(node))
        return false;
    return true;
}

// Walks from the last part, which must match `node` itself, towards the first. For `a b` on a b
// inside x inside a: b matches, x fails and the walk climbs with the same part, then a matches,
// the index drops below 0 and the answer is true.
bool StyleSelector::selectorMatches(const Selector &selector, NodePtr node)
{
    const std::vector<BasicSelector> &parts = selector.basicSelectors;
    const int n = int(parts.size());
    if (n == 0)
        return false;
    if (parts[0].relationToNext == BasicSelector::NoRelation)
        return n == 1 && basicSelectorMatches(parts[0], node);
    // A lone part that ends in a combinator (a comment before its block)
    // names nothing to match; longer selectors walk as usual.
    if (n == 1)
        return false;
    int i = n - 1;
    // The walk owns its own node, so the caller's node is not released by it.
    NodePtr c = copyNode(node);
    const BasicSelector *current = &parts[size_t(i)];
    bool m = false;
    for (;;) {
        m = basicSelectorMatches(*current, c);
        bool stepDown = true;
        if (!m) {
            if (current->relationToNext == BasicSelector::IsParentOfNext || i == n - 1)
                break;
            // An ancestor may be further up, so the same part is tried again on the next parent. A
            // failed parent relation has no such second chance and ends the walk above.
            if (current->relationToNext == BasicSelector::IsAncestorOfNext)
                stepDown = false;
        }
        if (stepDown)
            --i;
        if (i < 0)
            break;
        current = &parts[size_t(i)];
        // This is the relation between the part to be tested next and the one to its right, so it
        // decides which way to move in the tree.
        const int r = current->relationToNext;
        NodePtr old = c;
        if (r == BasicSelector::IsAncestorOfNext || r == BasicSelector::IsParentOfNext)
            c = nodeParent(old);
        else if (r == BasicSelector::PrecedesNext)
            c = nodePreviousSibling(old);
        else
            c = copyNode(old);
        // The new node is fetched before the old one is released, because it is derived from it.
        // Nodes returned by nodeParent() and nodePreviousSibling() are released here too, so a
        // subclass must return ones that may be.
        releaseNode(old);
        // Running out of nodes leaves parts unmatched, so the true from the previous part has to
        // be reset. The release after the loop then receives the null node, which releaseNode()
        // has to accept.
        if (nodeIsNull(c) || (!m && r != BasicSelector::IsAncestorOfNext)) {
            m = false;
            break;
        }
    }
    releaseNode(c);
    return m;
}

// False makes styleRulesForNode() test every rule instead of using the index. A subclass that
// answers true must list each name that nodeHasName() would accept, spelled as in the sheets, or
// the index leaves out matching rules.
bool StyleSelector::nodeNames(NodePtr, std::vector<std::string> *) const { return false; }

namespace {

// The matched selector with its rule's declarations, weighed by specificity
// and, for a widget's own sheets, by how deep in the tree the sheet is.
void addMatch(const StyleRule &rule, const Selector &selector, int origin, int depth,
              std::vector<std::pair<int, StyleRule>> *weightedRules)
{
    StyleRule r;
    // Only the matched selector is kept, which is why declarationsForNode() may look at the first
    // one alone.
    r.selectors.push_back(selector);
    r.declarations = rule.declarations;
    int weight = selector.specificity();
    if (origin == StyleSheetOrigin_Inline)
        weight += depth << 12;
    weightedRules->emplace_back(weight, std::move(r));
}

// Lowest weight first; equal weights keep sheet order.
std::vector<StyleRule> byWeight(std::vector<std::pair<int, StyleRule>> *weighted)
{
    // The sort must be stable, since the order of insertion is what decides between equal weights.
    // The rules are then moved out, leaving `weighted` with emptied entries.
    std::stable_sort(weighted->begin(), weighted->end(),
                     [](const std::pair<int, StyleRule> &a, const std::pair<int, StyleRule> &b) {
                         return a.first < b.first;
                     });
    std::vector<StyleRule> rules;
    rules.reserve(weighted->size());
    for (auto &w : *weighted)
        rules.push_back(std::move(w.second));
    return rules;
}

// What a selector's last part requires of the node itself: its first id,
// else a class it names, else its type name; nothing when it names none.
enum KeyKind { KeyNone, KeyId, KeyClass, KeyType };

// One key is enough, because the node must meet all requirements of the last part; candidates
// found by it still go through selectorMatches(). `key` is left unchanged when the answer is
// KeyNone.
KeyKind selectorKey(const Selector &selector, std::string *key)
{
    if (selector.basicSelectors.empty())
        return KeyNone;
    const BasicSelector &last = selector.basicSelectors.back();
    if (!last.ids.isEmpty()) {
        *key = last.ids.first().toStdString();
        return KeyId;
    }
    for (const AttributeSelector &a : last.attributeSelectors) {
        if (a.matchKind == AttributeSelector::ValueContainsWord && a.name == CkuvString("class")) {
            *key = a.value.toStdString();
            return KeyClass;
        }
    }
    if (!last.elementName.isEmpty()) {
        *key = last.elementName.toStdString();
        return KeyType;
    }
    return KeyNone;
}

void appendList(const std::unordered_map<std::string, std::vector<int>> &map, const std::vector<std::string> &keys,
                std::vector<int> *out)
{
    for (const std::string &k : keys) {
        auto it = map.find(k);
        if (it != map.end())
            out->insert(out->end(), it->second.begin(), it->second.end());
    }
}

} // namespace

// Numbers every selector of the plain style rules in sheet order and files it under a single key.
// Entries hold indexes into the sheet, so its rules must not be changed while the index is in use.
// Media rules are not indexed.
StyleSheetIndex::StyleSheetIndex(const StyleSheet &sheet)
{
    std::string key;
    for (size_t r = 0; r < sheet.styleRules.size(); ++r) {
        const std::vector<Selector> &selectors = sheet.styleRules[r].selectors;
        for (size_t i = 0; i < selectors.size(); ++i) {
            const int position = int(entries.size());
            entries.push_back(Entry{int(r), int(i)});
            switch (selectorKey(selectors[i], &key)) {
            case KeyId: byId[key].push_back(position); break;
            case KeyClass: byClass[key].push_back(position); break;
            case KeyType: byType[key].push_back(position); break;
            default: universal.push_back(position); break;
            }
        }
    }
}

// Replaces `out` with the positions of the selectors that could match a node with these names, ids
// and classes.
void StyleSheetIndex::candidates(const std::vector<std::string> &names, const std::vector<std::string> &ids,
                                 const std::vector<std::string> &classes, std::vector<int> *out) const
{
    out->assign(universal.begin(), universal.end());
    appendList(byId, ids, out);
    appendList(byClass, classes, out);
    appendList(byType, names, out);
    // Each list is in sheet order; a key given twice adds its list twice.
    std::sort(out->begin(), out->end());
    out->erase(std::unique(out->begin(), out->end()), out->end());
}

// A rule is added once for each of its selectors that matches, every time with that selector's own
// weight.
void StyleSelector::matchRules(NodePtr node, const std::vector<StyleRule> &rules, int origin, int depth,
                               std::vector<std::pair<int, StyleRule>> *weightedRules)
{
    for (const StyleRule &rule : rules)
        for (const Selector &selector : rule.selectors)
            if (selectorMatches(selector, node))
                addMatch(rule, selector, origin, depth, weightedRules);
}

// With no medium set, media rules do not apply at all. The flag gathers the comparison first, so
// that a block naming the medium twice still adds its rules once.
void StyleSelector::matchMediaRules(NodePtr node, const StyleSheet &sheet, int origin, int depth,
                                    std::vector<std::pair<int, StyleRule>> *weightedRules)
{
    if (medium.isEmpty())
        return;
    for (const MediaRule &media : sheet.mediaRules) {
        bool named = false;
        for (const CkuvString &m : media.media)
            named = named || m.compare(medium, CkuvString::CaseInsensitive) == 0;
        if (named)
            matchRules(node, media.styleRules, origin, depth, weightedRules);
    }
}

// Gives the matching rules of all sheets, lightest first. Within a sheet the media rules are added
// after the plain ones and so follow them at equal weight.
std::vector<StyleRule> StyleSelector::styleRulesForNode(NodePtr node)
{
    if (styleSheets.empty())
        return std::vector<StyleRule>();
    std::vector<std::pair<int, StyleRule>> weighted;
    for (const StyleSheet &sheet : styleSheets) {
        matchRules(node, sheet.styleRules, sheet.origin, sheet.depth, &weighted);
        matchMediaRules(node, sheet, sheet.origin, sheet.depth, &weighted);
    }
    return byWeight(&weighted);
}

// Yields the same order as the version above but tests fewer selectors when the node can list its
// names. The sheets and indexes are used through pointers and must outlive the call, each index
// belonging to its sheet.
std::vector<StyleRule> StyleSelector::styleRulesForNode(NodePtr node, const std::vector<IndexedSheet> &sheets)
{
    if (sheets.empty())
        return std::vector<StyleRule>();
    std::vector<std::string> names, ids, classes;
    const bool listed = nodeNames(node, &names);
    if (listed) {
        for (const CkuvString &id : nodeIds(node))
            ids.push_back(id.toStdString());
        for (const CkuvString &word : nodeAttribute(node, CkuvString("class")).split(CkuvChar(' ')))
            classes.push_back(word.toStdString());
    }
    std::vector<std::pair<int, StyleRule>> weighted;
    std::vector<int> positions;
    for (const IndexedSheet &s : sheets) {
        if (listed) {
            s.index->candidates(names, ids, classes, &positions);
            for (int p : positions) {
                const StyleSheetIndex::Entry &e = s.index->entries[size_t(p)];
                const StyleRule &rule = s.sheet->styleRules[size_t(e.rule)];
                const Selector &selector = rule.selectors[size_t(e.selector)];
                if (selectorMatches(selector, node))
                    addMatch(rule, selector, s.origin, s.depth, &weighted);
            }
        } else {
            matchRules(node, s.sheet->styleRules, s.origin, s.depth, &weighted);
        }
        // Needed on both paths, as neither the index nor the plain rules include the media blocks.
        matchMediaRules(node, *s.sheet, s.origin, s.depth, &weighted);
    }
    return byWeight(&weighted);
}

// Joins the declarations in ascending weight, so those of heavier rules come later. Rules for the
// sub-control `extraPseudo` are taken whatever their state. Rules for the node itself are taken
// too, if they name no state or exactly the enabled one; `:hover` is left out. A null
// `extraPseudo` skips all sub-control rules.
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
