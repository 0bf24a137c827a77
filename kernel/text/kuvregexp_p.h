#pragma once
// Compiled regular expressions: the automaton, its compiler and its matcher.
// The engine works on UTF-16 units; CkuvRegExp wraps it for strings.

#include "kernel/kuvglobal.h"

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zarvik {

typedef std::basic_string<kuint16> CkuvRegExpText;

class KUV_EXPORT CkuvRegExpEngine
{
public:
    enum {
        InitialState = 0,
        FinalState = 1,
        NoOccurrence = INT_MAX,  // also "unbounded" and "capture not set"
        EmptyCapture = INT_MAX,
        InftyLen = INT_MAX,
        InftyRep = 1025,
        MaxRep = 1024,
        MaxLookaheads = 13,
        MaxBackRefs = 14,
        NumBadChars = 64
    };

    // Match codes of states.
    enum { CharClassBit = 0x10000, BackRefBit = 0x20000 };

    // Anchor codes.
    enum : unsigned {
        Anchor_Dollar = 0x00000001,
        Anchor_Caret = 0x00000002,
        Anchor_Word = 0x00000004,
        Anchor_NonWord = 0x00000008,
        Anchor_FirstLookahead = 0x00000010,
        Anchor_LookaheadMask = 0x0001FFF0,
        Anchor_BackRef1Empty = 0x00020000,
        Anchor_Alternation = 0x80000000u
    };

    // Tokens.
    enum {
        Tok_Eos = 0,
        Tok_Dollar = 1,
        Tok_LeftParen = 2,
        Tok_MagicLeftParen = 3,
        Tok_PosLookahead = 4,
        Tok_NegLookahead = 5,
        Tok_RightParen = 6,
        Tok_CharClass = 7,
        Tok_Caret = 8,
        Tok_Quantifier = 9,
        Tok_Bar = 10,
        Tok_Word = 11,
        Tok_NonWord = 12,
        Tok_Char = 0x10000,
        Tok_BackRef = 0x20000
    };

    // Limits against hostile patterns: they end compilation with an error
    // instead of exhausting memory, time or the stack.
    enum {
        MaxStates = 100000,
        MaxNesting = 128,               // groups, lookaheads and quantified atoms
        MaxAnchorDepth = 128,           // nesting of anchor alternations
        MaxWorkArea = 1 << 23,          // ints of the match work area
    };
    // Compile work is counted in vector element steps (about a nanosecond
    // each); everything else is charged at what it costs in them: a map entry
    // or a state, a transition's anchor node, a unit of a class's Latin-1
    // table (folded both ways without case), the box of an atom copied for a
    // count and an engine's fixed cost. A pattern may spend PatternUnitWork per unit of its length (its
    // own atoms and joins) and MaxCompileWork beyond that: the budget keeps
    // the copies, joins and engines of any pattern to a few milliseconds.
    static const long long MaxCompileWork = 1LL << 23;
    enum {
        PatternUnitWork = 512,
        MapEntryCost = 16,
        AnchorNodeCost = 256,
        ClassTableCost = 256 * 4,
        FoldedClassTableCost = 256 * 16,
        EngineCost = 4096,
        BoxCost = 1024,
    };
    // An anchor map entry a box copies from another while they are joined:
    // runs of boxes that may match empty copy every entry so far at each
    // step, into fresh nodes, at many times the cost of a plain entry.
    enum { AnchorEntryCost = 256 };
    // Units of heuristic text copied while compiling.
    static const long long MaxTextWork = 1LL << 22;

    struct CharClass {
        struct Range {
            kuint16 from;
            kuint16 to;
        };
        int categories = 0;
        std::vector<Range> ranges;
        bool negative = false;
        int firstOccurrence[NumBadChars];

        CharClass();
        bool in(kuint16 c) const;
        void setNegative(bool v);
        void addCategories(int bits);
        void addRange(kuint16 a, kuint16 b);
        void clear();
    };

    struct State {
        int atom;
        int matchCode;
        std::vector<int> transitions;
        std::unique_ptr<std::map<int, int>> reentries;
        std::unique_ptr<std::map<int, int>> transitionAnchors;
    };

    struct Atom {
        int parentAtom;
        int captureIndex;
    };

    struct Lookahead {
        std::unique_ptr<CkuvRegExpEngine> engine;
        bool negative;
        std::vector<int> positions;  // scratch for the anchor test
    };

    struct AnchorAlternation {
        int first;
        int second;
        int depth;
    };

    struct Box {
        explicit Box(CkuvRegExpEngine *engine);

        void set(kuint16 ch);
        void set(const CharClass &cc);
        void set(int backRef);
        void cat(const Box &b);
        void orx(const Box &b);
        void plus(int atom);
        void opt();
        void catAnchor(int a);
        void setupHeuristics();
        void addAnchorsToEngine(const Box &to) const;
        void clearBox();

        CkuvRegExpEngine *eng;
        std::vector<int> ls;
        std::vector<int> rs;
        std::map<int, int> lanchors;
        std::map<int, int> ranchors;
        int skipanchors;
        int earliestStart;
        int latestStart;
        CkuvRegExpText str;
        CkuvRegExpText leftStr;
        CkuvRegExpText rightStr;
        int maxl;
        int minl;
        int occ1[NumBadChars];
    };

    // Compiles pattern; caseSensitive false folds case when matching.
    CkuvRegExpEngine(const kuint16 *pattern, int length, bool caseSensitive);
    ~CkuvRegExpEngine();
    KUV_DISABLE_COPY(CkuvRegExpEngine)

    // Runs the automaton over subject from pos; positions receives the match
    // start and length, then start and length of each group (-1 when none).
    // With needCaptures false, an automaton without anchors and back
    // references may run as a cached deterministic automaton; the group
    // entries of positions are then left at 0 and capturesSkipped is set.
    bool match(const kuint16 *subject, int length, int pos, bool minimal, bool oneTest, int caretIndex,
               std::vector<int> &positions, bool needCaptures = true);
    bool capturesSkipped = false;
    // All paths of the automaton that read the same text to its end change
    // the capture zones alike (mostly: there is only one), so the zones of a
    // match follow from any one of its paths: they are then read back from
    // the deterministic run instead of simulating the states. Clearing it
    // forces the state simulation.
    bool capturesByPath = false;
    // Counts match() calls. When a run skipped captures with the trail of
    // its path kept, and no run came after it (same serial), the captures
    // are read from that trail without running again.
    kuint64 matchSerial = 0;
    bool capturesOfKeptTrail(std::vector<int> &positions);
    // The compile work counted, lookaheads' engines included.
    long long compileWork() const { return work->spent; }

    int refCount;
    bool valid;
    bool literalOnly;
    bool anchoredAtCaret;
    bool searchByRequiredText;
    bool caseSensitive;
    int groupCount;
    int captureSlots;
    int highestBackRef;
    int minLength;
    int requiredEarliest;
    int requiredLatest;
    int progressLength;
    CkuvRegExpText requiredText;
    CkuvRegExpText errorText;
    int firstOccurrence[NumBadChars];

    std::vector<std::unique_ptr<State>> states;
    std::vector<Atom> atoms;
    int atomCount;
    int currentAtom;
    std::vector<std::unique_ptr<CharClass>> classes;
    std::vector<std::unique_ptr<Lookahead>> lookaheads;
    std::vector<AnchorAlternation> alternations;

private:
    struct Work {
        long long spent = 0;
        long long limit = MaxCompileWork;
    };
    CkuvRegExpEngine(bool caseSensitive, int depth, Work *work);
    void setup(bool caseSensitive);

    // Tokenizer.
    void startTokenizer(const kuint16 *pattern, int length);
    int getChar();
    int getToken();
    int getEscape();
    int getCharClass();
    int getRep(int def);
    void skipChars(int n);
    void error(const char *message);
    bool charge(long long amount);
    static bool sameClass(const CharClass &a, const CharClass &b);
    void limit(const char *message);

    // Parser.
    int parse(const kuint16 *pattern, int length);
    void parseExpression(Box *box);
    void parseTerm(Box *box);
    void parseFactor(Box *box);
    void parseAtom(Box *box);
    int startAtom(bool capturing);

    int setupState(int matchCode);
    int createState(kuint16 ch);
    int createState(const CharClass &cc);
    int createState(int backRef);
    void addCatTransitions(const std::vector<int> &from, const std::vector<int> &to);
    void addPlusTransitions(const std::vector<int> &from, const std::vector<int> &to, int atom);
    void addAnchors(int from, int to, int a);
    int anchorAlternation(int a, int b);
    int anchorConcatenation(int a, int b);
    int addLookahead(CkuvRegExpEngine *engine, bool negative);
    void heuristicallyChooseHeuristic();
    void finishStates();
    void mergeInto(std::vector<int> *a, const std::vector<int> &b);

    // Matcher.
    bool matchHere();
    bool nfaMatchHere();
    bool dfaMatchHere();
    int dfaState(std::vector<int> &set);
    void capturesFromTrail();
    void checkCapturePaths();
    bool codesMayShare(int a, int b) const;
    bool codeAccepts(int m, int ch) const;
    static void applyCaptureOps(const int *op, const int *opEnd, int i, int *begin, int *end);
    int dfaStep(int s, int ch);
    bool testAnchor(int i, int a, const int *capBegin);
    bool goodStringMatch();
    bool badCharMatch();
    bool isBetterCapture(const int *begin1, const int *end1, const int *begin2, const int *end2) const;
    int findRequired(int from) const;

    // Tokenizer and parser state.
    const kuint16 *patternChars = nullptr;
    int tokenStart = 0;
    int readPos = 0;
    int patternLength = 0;
    int lookChar = -1;
    CharClass *tokenClass = nullptr;
    int repMin = 0;
    int repMax = 0;
    int token = 0;
    bool mayCapture = true;
    bool aborted = false;
    int depth = 0;        // nesting at which this engine was started
    int nesting = 0;      // current nesting while parsing
    Work ownWork;
    long long textWork = 0;
    // Depth of the counted repetitions whose copies are being parsed.
    int copying = 0;
    Work *work;           // shared by an engine and its lookahead engines

    // Match state.
    const kuint16 *in = nullptr;
    int startPos = 0;
    int caretPos = 0;
    int len = 0;
    bool minimal = false;
    std::vector<int> workArea;
    int *nextIndexOf = nullptr;
    int *curStack = nullptr;
    int *nextStack = nullptr;
    int *curCapBegin = nullptr;
    int *nextCapBegin = nullptr;
    int *curCapEnd = nullptr;
    int *nextCapEnd = nullptr;
    int *tempCapBegin = nullptr;
    int *tempCapEnd = nullptr;
    int *capBegin = nullptr;
    int *capEnd = nullptr;
    int *slideTab = nullptr;
    int slideSize = 0;
    std::vector<std::vector<int>> sleepers;
    std::vector<char> atomMarks;
    // Flat copy of the automaton for the match steps, made after compiling:
    // transitions of state s are flatTarget[flatStart[s]] up to flatStart[s + 1],
    // with their anchor codes and re-entered atoms beside them.
    std::vector<int> flatStart;
    std::vector<int> flatTarget;
    std::vector<int> flatAnchor;
    std::vector<int> flatReentry;
    std::vector<int> stateCode;    // match codes, characters lower-cased when folding case
    std::vector<int> stateAtom;
    std::vector<kuint64> latin1Members;  // per class: 256 bits, what the class accepts
    // Capture-zone changes of each transition, worked out from the atoms
    // once: (capture index << 2) | kind. Left out when they would be huge.
    enum { CapClose = 0, CapUnset = 1, CapOpen = 2, MaxCapOps = 1 << 22 };
    std::vector<int> capOpStart;
    std::vector<int> capOps;
    bool capOpsReady = false;
    std::vector<int> capOpScratch;
    void buildCaptureOps();
    void transitionCaptureOps(int from, int k, std::vector<int> &out);

    // Deterministic automaton built lazily from sets of states, for runs
    // that need no capture zones. Latin-1 steps are cached per set, in one
    // table so that a step is one load: dfaNext[set * 256 + unit].
    enum { MaxDfaStates = 256, DfaUnknown = -2, DfaDead = -1, DfaOverflow = -3 };
    struct DfaSet {
        std::vector<int> states;
        // Per state, the transition from a member of this set into it and
        // that member (-1: none); filled when a path is first read back
        // through the set.
        struct Entry {
            int edge;
            int from;
        };
        std::vector<Entry> entry;
    };
    std::vector<std::unique_ptr<DfaSet>> dfa;
    std::vector<int> dfaNext;
    std::vector<char> dfaAccepts;
    std::map<std::vector<int>, int> dfaIndex;
    std::vector<int> dfaScratch;
    bool dfaEligible = false;
    bool useDfa = false;
    int matchLen = 0;
    // Sets passed by the last deterministic run (one per unit read, the
    // start set first) while recordTrail is on, and the path read back
    // from them: the transition taken before each position.
    enum { MaxPathCheckStates = 512, MaxPathCheckWork = 1 << 18 };
    bool recordTrail = false;
    bool trailKept = false;
    void writeCaptures(std::vector<int> &positions) const;
    std::vector<int> dfaTrail;
    struct PathStep {
        int pos;
        int edge;
    };
    std::vector<PathStep> pathOps;  // the steps of the path that change zones, last first
};

// Wildcard text rewritten into regular-expression text.
KUV_EXPORT CkuvRegExpText kuvWildcardToRegExp(const kuint16 *pattern, int length);

// Unicode properties the engine needs.
namespace KuvRegExpChar {
int category(kuint16 c);
kuint16 toLower(kuint16 c);
kuint16 toUpper(kuint16 c);
bool isWordChar(kuint16 c);
}

} // namespace Zarvik

#include "kernel/text/kuvregexp.h"
#include "kernel/text/kuvstringlist.h"

namespace Zarvik {

class CkuvRegExpPrivate {
public:
    CkuvRegExpEngine *engine = nullptr;
    CkuvString pattern;
    CkuvString regexText;
    CkuvRegExp::PatternSyntax syntax = CkuvRegExp::RegularExpression;
    bool minimal = false;
    CkuvString::CaseSensitivity caseSensitivity = CkuvString::CaseSensitive;
    CkuvString lastSubject;
    CkuvStringList textCache;
    std::vector<int> matchPositions = std::vector<int>(2, -1);
    // The last match ran without capture zones; they are worked out from
    // lastSubject when first asked for.
    bool capturesPending = false;
    int pendingCaret = 0;
    kuint64 pendingSerial = 0;
    // Positions of the capture run, kept between matches to spare allocating.
    std::vector<int> capturePositions;
};

} // namespace Zarvik
