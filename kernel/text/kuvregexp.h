/*
 * Matching calls are const yet record their result in the private object, where matchedLength,
 * cap, pos and capturedTexts read it until the next match replaces it. Changing the pattern,
 * syntax or case sensitivity drops the compiled engine but keeps that result, and the next use
 * that needs an engine prepares one again.
 */
#pragma once
// Regular expressions over strings: patterns in the regular-expression or the
// wildcard syntax, compiled once and shared by copies.

#include "kernel/kuvglobal.h"
#include "kernel/text/kuvstring.h"

namespace Zarvik {

class CkuvStringList;
class CkuvRegExpPrivate;

class KUV_EXPORT CkuvRegExp {
public:
    enum PatternSyntax { RegularExpression = 0, WildcardPattern = 1 };
    // Where ^ holds during indexIn and lastIndexIn.
    enum CaretMode { CaretAtStart = 0, CaretAtSearchOffset = 1, CaretNever = 2 };

    CkuvRegExp();
    explicit CkuvRegExp(const CkuvString &pattern, CkuvString::CaseSensitivity cs = CkuvString::CaseSensitive,
                        PatternSyntax syntax = RegularExpression);
    CkuvRegExp(const CkuvRegExp &other);
    ~CkuvRegExp();
    CkuvRegExp &operator=(const CkuvRegExp &other);

    bool operator==(const CkuvRegExp &other) const;
    bool operator!=(const CkuvRegExp &other) const { return !operator==(other); }

    bool isEmpty() const;
    bool isValid() const;
    CkuvString pattern() const;
    void setPattern(const CkuvString &pattern);
    CkuvString::CaseSensitivity caseSensitivity() const;
    void setCaseSensitivity(CkuvString::CaseSensitivity cs);
    PatternSyntax patternSyntax() const;
    void setPatternSyntax(PatternSyntax syntax);
    bool isMinimal() const;
    void setMinimal(bool minimal);

    // On failure pos(0) becomes 0 and matchedLength reports the engine's progress length instead
    // of -1.
    bool exactMatch(const CkuvString &subject) const;
    int indexIn(const CkuvString &subject, int offset = 0, CaretMode mode = CaretAtStart) const;
    // Tries each start from offset down to 0. A negative offset counts from the end: -1 on five
    // characters starts at 4, but on an empty subject it stays negative and yields -1.
    int lastIndexIn(const CkuvString &subject, int offset = -1, CaretMode mode = CaretAtStart) const;
    int matchedLength() const;
    int numCaptures() const;
    CkuvStringList capturedTexts() const;
    // A group that took no part gives a null string, one that matched nothing an empty one.
    CkuvString cap(int n = 0) const;
    int pos(int n = 0) const;
    CkuvString errorString() const;

    static CkuvString escape(const CkuvString &text);

private:
    CkuvRegExpPrivate *d_ptr;
    KUV_DECLARE_PRIVATE(CkuvRegExp)
};

} // namespace Zarvik
