// Match side of the regular-expression engine: the start-position search
// strategies and the simulation of the automaton with capture zones.

#include "kernel/text/kuvregexp_p.h"

#include <algorithm>
#include <cstring>

namespace Zarvik {

namespace {

// Finds where a compiled pattern matches in a text of 16-bit units and what its groups captured.
// match() sets up the state of one call and picks a way to choose start positions; the two
// searches then call matchHere() for each start they cannot rule out. matchHere() prefers sets of
// states, built on demand by dfaStep() and dfaState(), and falls back to nfaMatchHere(), which
// carries capture zones along with the states. Both leave matchLen, -1 for no match, and
// progressLength behind. Zones are counted from startPos until writeCaptures() turns them into
// subject positions.
inline bool unitsEqual(kuint16 a, kuint16 b, bool cs)
{
    return a == b || (!cs && KuvRegExpChar::toLower(a) == KuvRegExpChar::toLower(b));
}

} // namespace

// Zone changes of one transition taken before reading position i.
inline void CkuvRegExpEngine::applyCaptureOps(const int *op, const int *opEnd, int i, int *begin, int *end)
{
    for (; op != opEnd; ++op) {
        // An op holds the zone index above its two low bits, which give the kind of change: 13 is
        // zone 3 with kind 1.
        const int cap = *op >> 2;
        switch (*op & 3) {
        // A zone closed where it was opened has taken in nothing and becomes unset, so that later
        // tests for an empty capture need to look only at its begin.
        case CapClose:
            if (begin[cap] == i)
                begin[cap] = end[cap] = EmptyCapture;
            else
                end[cap] = i;
            break;
        case CapUnset:
            begin[cap] = end[cap] = EmptyCapture;
            break;
        default:
            // Opening also drops the old end. A zone entered again would otherwise pair its new
            // begin with the end of the round before, and nfaMatchHere() reads a missing end as a
            // zone still open.
            begin[cap] = i;
            end[cap] = EmptyCapture;
        }
    }
}

// Position of requiredText in the subject at or after from, or -1.
int CkuvRegExpEngine::findRequired(int from) const
{
    const int n = int(requiredText.size());
    if (from < 0 || from > len - n)
        return n == 0 && from >= 0 && from <= len ? from : -1;
    if (n == 0)
        return from;
    const kuint16 *needle = requiredText.data();
    const int last = len - n;
    if (caseSensitive) {
        const kuint16 first = needle[0];
        for (int i = from; i <= last; ++i) {
            if (in[i] != first)
                continue;
            // The first unit is already known to be equal, so only the n - 1 units after it are
            // compared.
            if (std::memcmp(in + i + 1, needle + 1, size_t(n - 1) * sizeof(kuint16)) == 0)
                return i;
        }
    } else {
        // requiredText is already lower case.
        for (int i = from; i <= last; ++i) {
            int k = 0;
            while (k < n && KuvRegExpChar::toLower(in[i + k]) == needle[k])
                ++k;
            if (k == n)
                return i;
        }
    }
    return -1;
}

// With oneTest the pattern is tried at pos only; otherwise the first start at or after pos that
// matches is taken. positions receives start and length of the match, then start and length for
// each group, and is filled with -1 when nothing matches.
bool CkuvRegExpEngine::match(const kuint16 *subject, int length, int pos, bool minimalMatch, bool oneTest,
                             int caretIndex, std::vector<int> &positions, bool needCaptures)
{
    // The state sets carry no zones. They serve when no captures are wanted, when there are no
    // zones, or when capturesByPath lets the zones be worked out afterwards from the recorded
    // trail.
    useDfa = dfaEligible && (!needCaptures || captureSlots == 0 || capturesByPath);
    recordTrail = useDfa && capturesByPath && groupCount > 0;
    capturesSkipped = false;
    // A trail belongs to the call that recorded it. The next call may overwrite dfaTrail or throw
    // away the sets its ids refer to, so the flag is dropped before anything else runs.
    trailKept = false;
    ++matchSerial;
    static const kuint16 zeroUnit = 0;
    in = subject != nullptr ? subject : &zeroUnit;
    len = length;
    startPos = pos;
    caretPos = caretIndex;
    minimal = minimalMatch;
    matchLen = 0;
    progressLength = 0;

    bool matched = false;
    if (valid && pos >= 0 && pos <= len) {
        // A purely literal pattern needs no automaton: the place of the text is the match and its
        // size is the length.
        if (literalOnly && !oneTest) {
            startPos = findRequired(pos);
            matchLen = int(requiredText.size());
            matched = (startPos != -1);
        } else if (oneTest) {
            // This branch does not check minLength; a subject that is too short simply fails in
            // matchHere().
            matched = matchHere();
        } else if (pos <= len - minLength) {
            if (anchoredAtCaret)
                matched = matchHere();
            else if (searchByRequiredText)
                matched = goodStringMatch();
            else
                matched = badCharMatch();
        }
    }

    positions.resize(size_t(2 + 2 * groupCount));
    // useDfa is read again here because dfaMatchHere() turns it off when the sets overflow. The
    // match then came from nfaMatchHere(), which has filled capBegin and capEnd itself, and the
    // trail must not be used.
    const bool byTrail = matched && useDfa && recordTrail;
    if (byTrail && needCaptures)
        capturesFromTrail();
    if (matched && useDfa && !(byTrail && needCaptures) && !(literalOnly && !oneTest)) {
        positions[0] = startPos;
        positions[1] = matchLen;
        std::fill(positions.begin() + 2, positions.end(), 0);
        // The zeros written for the groups are placeholders here. This flag tells that groups
        // exist but were not worked out, and trailKept tells that capturesOfKeptTrail() can still
        // do so.
        capturesSkipped = groupCount > 0;
        trailKept = byTrail;
    } else if (matched) {
        positions[0] = startPos;
        positions[1] = matchLen;
        writeCaptures(positions);
    } else {
        std::fill(positions.begin(), positions.end(), -1);
    }
    return matched;
}

void CkuvRegExpEngine::writeCaptures(std::vector<int> &positions) const
{
    for (int g = 0; g < groupCount; ++g) {
        int b = capBegin[g];
        int e = capEnd[g];
        // Unset and empty zones are both reported as start 0 and length 0. Otherwise the zone is
        // shifted by startPos: with startPos 5, begin 2 and end 4 give position 7 and length 2.
        int l = (b == EmptyCapture || e == EmptyCapture) ? 0 : e - b;
        positions[2 + 2 * g] = l > 0 ? startPos + b : 0;
        positions[3 + 2 * g] = l > 0 ? l : 0;
    }
}

// Works out the groups of the last match after the fact, from the trail, startPos and matchLen
// that match() left. It succeeds once at most per match, since the flag is cleared on the way, and
// leaves positions untouched when there is no trail.
bool CkuvRegExpEngine::capturesOfKeptTrail(std::vector<int> &positions)
{
    if (!trailKept)
        return false;
    trailKept = false;
    capturesFromTrail();
    positions.resize(size_t(2 + 2 * groupCount));
    positions[0] = startPos;
    positions[1] = matchLen;
    writeCaptures(positions);
    return true;
}

// Each occurrence of requiredText at k allows only the starts from k - requiredLatest to k -
// requiredEarliest. With earliest 1, latest 3 and k = 10, the starts 7 to 9 are tried.
bool CkuvRegExpEngine::goodStringMatch()
{
    int k = startPos + requiredEarliest;
    while ((k = findRequired(k)) != -1) {
        int from = k - requiredLatest;
        int to = k - requiredEarliest;
        // startPos only moves forward. Where the windows of two occurrences overlap, the starts
        // already tried for the first are not tried again.
        if (startPos < from)
            startPos = from;
        while (startPos <= to) {
            if (matchHere())
                return true;
            ++startPos;
        }
        // Going on by one unit, not by the length of the text, also finds occurrences that overlap
        // this one.
        ++k;
    }
    return false;
}

// Rules out starts by the units that any match must cover. An entry of n in slideTab means that n
// starts in a row, beginning with the one of that slot, cannot match. The table is a ring that
// moves along with startPos.
bool CkuvRegExpEngine::badCharMatch()
{
    const int minl = minLength;
    const int lastPos = len - minl;
    std::fill(slideTab, slideTab + slideSize, 0);

    // Looks at the first window of minl units. The reads stay inside the subject because match()
    // calls this only when startPos is at most len - minLength.
    for (int i = 0; i < minl; ++i) {
        int sk = firstOccurrence[in[startPos + i] % NumBadChars];
        int k;
        if (sk == NoOccurrence) {
            // A unit that has no occurrence rules out each start from the window's beginning up to
            // the unit itself, which makes i + 1 starts.
            sk = i + 1;
            k = 0;
        } else if (sk > 0) {
            // A unit first possible at offset sk rules out the sk starts that would place it
            // earlier. With i = 2 and sk = 2 these are the starts 1 and 2, so slot 1 gets 2. A run
            // reaching back before the window is cut to begin at slot 0.
            k = i + 1 - sk;
            if (k < 0) {
                sk = i + 1;
                k = 0;
            }
        } else {
            // A unit that can stand at offset 0 rules out nothing.
            continue;
        }
        if (sk > slideTab[k])
            slideTab[k] = sk;
    }

    if (startPos > lastPos)
        return false;

    int head = 0;
    for (;;) {
        int next = head + 1;
        if (next == slideSize)
            next = 0;
        if (slideTab[head] > 0) {
            // This start is skipped and the rest of the run is handed to the next slot, unless a
            // longer run is waiting there. The slot is then cleared, since the ring will use it
            // again for a later start.
            if (slideTab[head] - 1 > slideTab[next])
                slideTab[next] = slideTab[head] - 1;
            slideTab[head] = 0;
        } else if (matchHere()) {
            return true;
        }
        // Leaving here, after the last start was handled, also keeps the read of the unit at
        // startPos + minl inside the subject.
        if (startPos == lastPos)
            break;
        // Moving on by one start brings one new unit into the window. It is treated like those of
        // the first window, with next as the slot of startPos + 1 and with the index wrapped
        // around the ring.
        int sk = firstOccurrence[in[startPos + minl] % NumBadChars];
        if (sk == NoOccurrence) {
            slideTab[next] = minl;
        } else if (sk > 0) {
            int k = next + minl - sk;
            if (k >= slideSize)
                k -= slideSize;
            if (sk > slideTab[k])
                slideTab[k] = sk;
        }
        head = next;
        ++startPos;
    }
    return false;
}

// The first zone that differs decides: the earlier begin wins, and with equal begins the later
// end. So 2 to 5 beats 2 to 4, and a set begin beats an unset one. Equal captures give false,
// which keeps the zones already stored.
bool CkuvRegExpEngine::isBetterCapture(const int *begin1, const int *end1, const int *begin2,
                                       const int *end2) const
{
    for (int c = 0; c < captureSlots; ++c) {
        // Unset zones hold INT_MAX: compare in 64 bits.
        long long d = static_cast<long long>(begin2[c]) - begin1[c];
        if (d == 0)
            d = static_cast<long long>(end1[c]) - end2[c];
        if (d != 0)
            return d > 0;
    }
    return false;
}

// The bits of a are conditions that must all hold at offset i from startPos, except that an
// alternation holds when either of its two sides does. cb is the zones' begins before the
// transition's own changes are applied.
bool CkuvRegExpEngine::testAnchor(int i, int a, const int *cb)
{
    const int p = startPos + i;
    // With the alternation bit set, the other bits are an index into alternations and not
    // conditions, so this case has to come first.
    if ((a & int(Anchor_Alternation)) != 0) {
        const AnchorAlternation &alt = alternations[a & 0x7FFFFFFF];
        return testAnchor(i, alt.first, cb) || testAnchor(i, alt.second, cb);
    }
    if ((a & int(Anchor_Caret)) != 0 && p != caretPos)
        return false;
    if ((a & int(Anchor_Dollar)) != 0 && p != len)
        return false;
    if ((a & int(Anchor_Word | Anchor_NonWord)) != 0) {
        // Both ends of the subject count as non-word, so a word character at position 0 has a
        // boundary before it.
        bool before = p > 0 && KuvRegExpChar::isWordChar(in[p - 1]);
        bool after = p < len && KuvRegExpChar::isWordChar(in[p]);
        if ((a & int(Anchor_Word)) != 0 && before == after)
            return false;
        if ((a & int(Anchor_NonWord)) != 0 && before != after)
            return false;
    }
    if ((a & int(Anchor_LookaheadMask)) != 0) {
        // A lookahead sees the text from here on, with the same caret. It
        // runs on its own engine, so this engine's match state stays intact.
        for (size_t n = 0; n < lookaheads.size(); ++n) {
            if ((a & (int(Anchor_FirstLookahead) << n)) == 0)
                continue;
            Lookahead &la = *lookaheads[n];
            // The subject is cut at p, so the caret moves with it: caret 3 seen from p = 5 becomes
            // -2, which no position equals.
            la.engine->match(in + p, len - p, 0, true, true, caretPos - p, la.positions);
            // The lookahead is tried at 0 only, so positions[0] is 0 if it matched and -1 if not.
            // A negative one fails on a match, a positive one on a miss.
            if ((la.positions[0] == 0) == la.negative)
                return false;
        }
    }
    for (int j = 0; j < highestBackRef && j < MaxBackRefs; ++j) {
        if ((a & (int(Anchor_BackRef1Empty) << j)) != 0 && cb[j] != EmptyCapture)
            return false;
    }
    return true;
}

// Capture zones of a path that read the match, found by walking the
// recorded sets back from the final state: any member of a set that leads
// on to the state after it lies on such a path, and all these paths
// capture alike (capturesByPath).
void CkuvRegExpEngine::capturesFromTrail()
{
    const size_t ns = states.size();
    pathOps.clear();
    int to = FinalState;
    // The walk takes matchLen + 1 steps: the transition into the final state at i = matchLen, then
    // one for each unit read, back to the first.
    for (int i = matchLen; i >= 0; --i) {
        DfaSet &d = *dfa[size_t(dfaTrail[size_t(i)])];
        // Filled once per set and kept with it: for each target state, the first edge that leads
        // there from a member. The unit read need not be part of the key, because it is tested
        // against the target's code, which is the same for each edge into that state.
        if (d.entry.empty()) {
            d.entry.assign(ns, DfaSet::Entry{-1, -1});
            for (int from : d.states) {
                for (int k = flatStart[from]; k < flatStart[from + 1]; ++k) {
                    if (d.entry[size_t(flatTarget[k])].edge < 0)
                        d.entry[size_t(flatTarget[k])] = DfaSet::Entry{k, from};
                }
            }
        }
        const DfaSet::Entry e = d.entry[size_t(to)];
        KUV_ASSERT_X(e.edge >= 0, "CkuvRegExpEngine::capturesFromTrail", "no path back from the match end");
        // (the zone changes are listed: capturesByPath asks for them)
        if (capOpStart[size_t(e.edge)] != capOpStart[size_t(e.edge) + 1])
            pathOps.push_back(PathStep{i, e.edge});
        to = e.from;
    }
    std::fill(capBegin, capBegin + captureSlots, int(EmptyCapture));
    std::fill(capEnd, capEnd + captureSlots, int(EmptyCapture));
    const int *ops = capOps.data();
    // The path was collected from its end, so the changes are applied in reverse to run in reading
    // order. A close has to see the begin set before it.
    for (auto it = pathOps.rbegin(); it != pathOps.rend(); ++it) {
        applyCaptureOps(ops + capOpStart[size_t(it->edge)], ops + capOpStart[size_t(it->edge) + 1], it->pos, capBegin,
                        capEnd);
    }
}

bool CkuvRegExpEngine::matchHere()
{
    // If the sets overflow, the false returned means nothing, so useDfa is looked at again. It
    // stays off for the remaining starts of this match() call.
    if (useDfa) {
        bool found = dfaMatchHere();
        if (useDfa)
            return found;
        // The deterministic automaton grew too big: run the states instead.
    }
    return nfaMatchHere();
}

// Returns the id of a set of states, adding it if it is new, or DfaOverflow when the limit is
// reached. Sorting and removing duplicates in the caller's vector gives equal sets one key.
int CkuvRegExpEngine::dfaState(std::vector<int> &set)
{
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    auto it = dfaIndex.find(set);
    if (it != dfaIndex.end())
        return it->second;
    if (int(dfa.size()) >= MaxDfaStates)
        return DfaOverflow;
    std::unique_ptr<DfaSet> d(new DfaSet);
    d->states = set;
    bool accepts = false;
    // The final state is never a member of a set. A set accepts when one of its members has an
    // edge to it.
    for (int cur : set) {
        for (int k = flatStart[cur]; k < flatStart[cur + 1]; ++k) {
            if (flatTarget[k] == FinalState)
                accepts = true;
        }
    }
    dfaAccepts.push_back(char(accepts));
    // dfa, dfaAccepts and dfaNext grow together, since the id indexes all three. Each set owns a
    // row of 256 entries: set 2 and unit 65 use entry 577.
    dfaNext.resize(dfaNext.size() + 256, int(DfaUnknown));
    dfa.push_back(std::move(d));
    int id = int(dfa.size()) - 1;
    dfaIndex.insert(std::make_pair(set, id));
    return id;
}

// Gives the set reached from set s by unit ch. Anchors are not tested and each code from
// CharClassBit up is taken as a class, so automata with anchors or back references must not be
// marked dfaEligible.
int CkuvRegExpEngine::dfaStep(int s, int ch)
{
    if (ch < 256 && dfaNext[size_t(s) * 256 + size_t(ch)] != DfaUnknown)
        return dfaNext[size_t(s) * 256 + size_t(ch)];
    const int foldedCh = caseSensitive ? ch : KuvRegExpChar::toLower(kuint16(ch));
    dfaScratch.clear();
    for (int cur : dfa[size_t(s)]->states) {
        for (int k = flatStart[cur]; k < flatStart[cur + 1]; ++k) {
            const int next = flatTarget[k];
            if (next == FinalState)
                continue;
            const int m = stateCode[size_t(next)];
            bool inside;
            if (m < CharClassBit) {
                inside = (m == foldedCh);
            } else {
                const CharClass &cc = *classes[size_t(m - CharClassBit)];
                if (caseSensitive) {
                    inside = cc.in(kuint16(ch));
                } else if (cc.negative) {
                    // Without case, a negated class must accept both forms of the unit: a class of
                    // everything but "a" has to refuse "A" too. For a plain class one form is
                    // enough.
                    inside = cc.in(KuvRegExpChar::toLower(kuint16(ch))) && cc.in(KuvRegExpChar::toUpper(kuint16(ch)));
                } else {
                    inside = cc.in(KuvRegExpChar::toLower(kuint16(ch))) || cc.in(KuvRegExpChar::toUpper(kuint16(ch)));
                }
            }
            if (inside)
                dfaScratch.push_back(next);
        }
    }
    int result = dfaScratch.empty() ? int(DfaDead) : dfaState(dfaScratch);
    // Only units below 256 have a table entry; others are worked out each time. An overflow is not
    // stored, as the caller throws the tables away.
    if (ch < 256 && result != DfaOverflow)
        dfaNext[size_t(s) * 256 + size_t(ch)] = result;
    return result;
}

bool CkuvRegExpEngine::dfaMatchHere()
{
    // The set holding just the initial state is made first and so gets id 0, which the loop below
    // starts from.
    if (dfa.empty()) {
        std::vector<int> start(1, int(InitialState));
        dfaState(start);
    }
    matchLen = -1;
    const int remaining = len - startPos;
    const kuint16 *p = in + startPos;
    int s = 0;
    int i = 0;
    int found = -1;
    int *trail = nullptr;
    if (recordTrail) {
        // One entry more than there are units, because the set reached after the last unit is
        // recorded too.
        if (dfaTrail.size() < size_t(remaining) + 1)
            dfaTrail.resize(size_t(remaining) + 1);
        trail = dfaTrail.data();
    }
    // The tables through locals, fetched again after a step that may grow them.
    const int *next = dfaNext.data();
    const char *accepts = dfaAccepts.data();
    while (s >= 0 && i <= remaining) {
        if (trail)
            trail[i] = s;
        // Acceptance is tested before the unit is read, so an empty match is found at i = 0. Going
        // on after a hit gives the longest match, while minimal stops at the first.
        if (accepts[s]) {
            found = i;
            if (minimal) {
                ++i;
                break;
            }
        }
        // Past the end a zero unit is read. What it leads to does not matter, since i then exceeds
        // remaining and the loop ends.
        const int ch = (i < remaining) ? p[i] : 0;
        int ns = ch < 256 ? next[size_t(s) * 256 + size_t(ch)] : int(DfaUnknown);
        if (ns == DfaUnknown) {
            ns = dfaStep(s, ch);
            next = dfaNext.data();
            accepts = dfaAccepts.data();
        }
        if (ns == DfaOverflow) {
            // Too many sets for this subject: start afresh next time and
            // run the states for this one.
            dfa.clear();
            dfaIndex.clear();
            dfaNext.clear();
            dfaAccepts.clear();
            useDfa = false;
            return false;
        }
        s = ns;
        ++i;
    }
    matchLen = found;
    progressLength = i - 1;
    return matchLen >= 0;
}

// Runs all states side by side, one step per unit, with one set of zones per state. Where paths
// meet in a state, only one set of zones survives. nextIndexOf must hold -1 for each state on
// entry, and each step restores that.
bool CkuvRegExpEngine::nfaMatchHere()
{
    const int ncap = captureSlots;
    const bool cs = caseSensitive;
    // The work arrays through locals: as members, every store into the
    // arrays could change them as far as the compiler knows, and each would
    // be loaded again for every transition.
    int *curStack = this->curStack, *nextStack = this->nextStack;
    int *curCapBegin = this->curCapBegin, *curCapEnd = this->curCapEnd;
    int *nextCapBegin = this->nextCapBegin, *nextCapEnd = this->nextCapEnd;
    int *const nextIndexOf = this->nextIndexOf;
    int *const tempCapBegin = this->tempCapBegin, *const tempCapEnd = this->tempCapEnd;
    const kuint16 *const subject = in + startPos;
    int ncur = 1;
    int nnext = 0;
    matchLen = -1;
    progressLength = -1;
    curStack[0] = InitialState;
    for (int c = 0; c < ncap; ++c) {
        curCapBegin[c] = EmptyCapture;
        curCapEnd[c] = EmptyCapture;
    }

    const int remaining = len - startPos;
    const int *fStart = flatStart.data();
    const int *fTarget = flatTarget.data();
    const int *fAnchor = flatAnchor.data();
    const int *codes = stateCode.data();
    const kuint64 *members = latin1Members.data();
    const bool opsReady = capOpsReady;
    const int *opStart = capOpStart.data();
    const int *ops = capOps.data();
    bool stop = false;
    int i = 0;
    // Sleeping paths keep the loop going even when no state is active. The step at i = remaining
    // reads no unit but is needed to reach the final state at the end of the subject.
    while ((ncur > 0 || !sleepers.empty()) && i <= remaining && !stop) {
        const int ch = (i < remaining) ? subject[i] : 0;
        const int foldedCh = cs ? ch : KuvRegExpChar::toLower(kuint16(ch));

        for (int j = 0; j < ncur; ++j) {
            const int cur = curStack[j];
            const int *curBegin = curCapBegin + j * ncap;
            const int *curEnd = curCapEnd + j * ncap;
            const int kEnd = fStart[cur + 1];
            for (int k = fStart[cur]; k < kEnd; ++k) {
                const int next = fTarget[k];
                const int m = codes[next];
                int needSomeSleep = 0;

                if (m < CharClassBit) {
                    if (m != foldedCh)
                        continue;
                } else if (next == FinalState) {
                    // The final state reads nothing, so its anchor has to hold before matchLen is
                    // set. A later step that gets here overwrites matchLen with a longer match.
                    if (fAnchor[k] != 0 && !testAnchor(i, fAnchor[k], curBegin))
                        continue;
                    matchLen = i;
                    stop = minimal;
                } else if (m < BackRefBit) {
                    const int cls = m - CharClassBit;
                    if (ch < 256) {
                        // Four 64-bit words per class: unit 65 is bit 1 of word 1. The unit is
                        // looked up unfolded, so the table must already allow for case.
                        if (((members[cls * 4 + (ch >> 6)] >> (ch & 63)) & 1) == 0)
                            continue;
                    } else {
                        const CharClass &cc = *classes[size_t(cls)];
                        bool inside;
                        if (cs) {
                            inside = cc.in(kuint16(ch));
                        } else if (cc.negative) {
                            inside = cc.in(KuvRegExpChar::toLower(kuint16(ch)))
                                     && cc.in(KuvRegExpChar::toUpper(kuint16(ch)));
                        } else {
                            inside = cc.in(KuvRegExpChar::toLower(kuint16(ch)))
                                     || cc.in(KuvRegExpChar::toUpper(kuint16(ch)));
                        }
                        if (!inside)
                            continue;
                    }
                } else {
                    const int bref = m ^ BackRefBit;
                    if (bref > ncap || i >= remaining)
                        continue;
                    const int b = curBegin[bref - 1];
                    if (b == EmptyCapture)
                        continue;
                    const int e = curEnd[bref - 1];
                    // A zone still open counts up to the current position. Empty text, or more
                    // text than is left in the subject, does not take the transition.
                    const int d = (e == EmptyCapture) ? i - b : e - b;
                    if (d <= 0 || d > remaining - i)
                        continue;
                    bool same = true;
                    for (int u = 0; u < d && same; ++u)
                        same = unitsEqual(subject[b + u], subject[i + u], cs);
                    if (!same)
                        continue;
                    // This step accounts for one unit of the reference and the path sleeps for the
                    // others. Three units at i = 4 wake in step 6, so the state is active from i =
                    // 7.
                    needSomeSleep = d - 1;
                }
                // Tested after the unit, because an anchor may have to run a whole lookahead.
                if (next != FinalState && fAnchor[k] != 0 && !testAnchor(i, fAnchor[k], curBegin))
                    continue;

                // The transition is taken.
                int *nb;
                int *ne;
                // The first path to reach a state writes its zones straight into the state's slot.
                // Later ones use the temporary zones, which replace the stored ones only if they
                // are better.
                const bool isNew = (nextIndexOf[next] == -1);
                if (isNew) {
                    nextIndexOf[next] = nnext;
                    nextStack[nnext] = next;
                    nb = nextCapBegin + nnext * ncap;
                    ne = nextCapEnd + nnext * ncap;
                    ++nnext;
                } else {
                    nb = tempCapBegin;
                    ne = tempCapEnd;
                }
                if (ncap > 0) {
                    for (int z = 0; z < ncap; ++z) {
                        nb[z] = curBegin[z];
                        ne[z] = curEnd[z];
                    }
                    const int *op;
                    const int *opEnd;
                    if (opsReady) {
                        op = ops + opStart[k];
                        opEnd = ops + opStart[k + 1];
                    } else {
                        capOpScratch.clear();
                        transitionCaptureOps(cur, k, capOpScratch);
                        op = capOpScratch.data();
                        opEnd = op + capOpScratch.size();
                    }
                    applyCaptureOps(op, opEnd, i, nb, ne);
                    if (!isNew && needSomeSleep == 0) {
                        const int idx = nextIndexOf[next];
                        int *eb = nextCapBegin + idx * ncap;
                        int *ee = nextCapEnd + idx * ncap;
                        if (isBetterCapture(nb, ne, eb, ee)) {
                            for (int z = 0; z < ncap; ++z) {
                                eb[z] = nb[z];
                                ee[z] = ne[z];
                            }
                        }
                    }
                }

                if (needSomeSleep > 0) {
                    // Park the path until the rest of the reference is read.
                    std::vector<int> zzZ(size_t(2 + 2 * ncap));
                    // Layout of a parked path: the step to wake in, the state, all begins, then
                    // all ends.
                    zzZ[0] = i + needSomeSleep;
                    zzZ[1] = next;
                    if (ncap > 0) {
                        std::memcpy(&zzZ[2], nb, size_t(ncap) * sizeof(int));
                        std::memcpy(&zzZ[2 + size_t(ncap)], ne, size_t(ncap) * sizeof(int));
                    }
                    // The state is not reached yet, so the slot just taken is given back. It is
                    // the last one, so lowering nnext is enough.
                    if (isNew) {
                        --nnext;
                        nextIndexOf[next] = -1;
                    }
                    sleepers.push_back(std::move(zzZ));
                }
            }
        }

        // Has to come before nextIndexOf is reset below. Copying at each step that can end keeps
        // the zones in line with matchLen.
        if (ncap > 0 && nextIndexOf[FinalState] != -1) {
            const int idx = nextIndexOf[FinalState];
            // (a loop: a handful of zones, copied at every step that can end)
            for (int z = 0; z < ncap; ++z) {
                capBegin[z] = nextCapBegin[idx * ncap + z];
                capEnd[z] = nextCapEnd[idx * ncap + z];
            }
        }

        // Wake the paths whose back reference is read completely.
        for (size_t s = 0; s < sleepers.size();) {
            std::vector<int> &zzZ = sleepers[s];
            if (zzZ[0] != i) {
                ++s;
                continue;
            }
            const int next = zzZ[1];
            const int *zb = ncap > 0 ? &zzZ[2] : nullptr;
            const int *ze = ncap > 0 ? &zzZ[2 + size_t(ncap)] : nullptr;
            if (nextIndexOf[next] == -1) {
                nextIndexOf[next] = nnext;
                nextStack[nnext] = next;
                if (ncap > 0) {
                    std::memcpy(nextCapBegin + nnext * ncap, zb, size_t(ncap) * sizeof(int));
                    std::memcpy(nextCapEnd + nnext * ncap, ze, size_t(ncap) * sizeof(int));
                }
                ++nnext;
            } else if (ncap > 0) {
                const int idx = nextIndexOf[next];
                int *eb = nextCapBegin + idx * ncap;
                int *ee = nextCapEnd + idx * ncap;
                if (isBetterCapture(eb, ee, zb, ze)) {
                    std::memcpy(eb, zb, size_t(ncap) * sizeof(int));
                    std::memcpy(ee, ze, size_t(ncap) * sizeof(int));
                }
            }
            sleepers.erase(sleepers.begin() + std::ptrdiff_t(s));
        }

        // Only the entries used in this step are reset, which is cheaper than clearing the whole
        // array.
        for (int j = 0; j < nnext; ++j)
            nextIndexOf[nextStack[j]] = -1;
        // Only the final state is left and nobody sleeps, so no longer match can follow.
        if (nnext == 1 && nextStack[0] == FinalState && sleepers.empty())
            stop = true;

        // Swaps only the local pointers, so current and next trade places without copying and the
        // members stay as they were.
        std::swap(curStack, nextStack);
        std::swap(curCapBegin, nextCapBegin);
        std::swap(curCapEnd, nextCapEnd);
        ncur = nnext;
        nnext = 0;
        ++i;
    }

    // A stop or the end of the subject can leave paths asleep. They must not wake in the try at
    // the next start.
    sleepers.clear();
    progressLength = i - 1;
    return matchLen >= 0;
}

} // namespace Zarvik
