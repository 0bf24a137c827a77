/*
 * Defines one abstract check, validate, and three concrete forms of it: an int range, a double
 * range and a regular expression. The rule is set first, by constructor or setter, and each later
 * call to validate reads it afresh. Changing a rule does not judge earlier text again, so the
 * caller has to call validate once more.
 */
#pragma once
// Validators judge edited text: acceptable as it stands, an unfinished form
// that further typing can still complete, or invalid. They keep no state
// between calls; the numeric ones follow the default locale's number rules.

#include "kernel/kuvobject.h"
#include "kernel/text/kuvregexp.h"

#include <string>

namespace Zarvik {

class KUV_EXPORT CkuvValidator : public CkuvObject {
public:
    // The numbers rise with how complete the text is, so answers can be compared by size.
    enum State { Invalid = 0, Intermediate = 1, Acceptable = 2 };

    explicit CkuvValidator(CkuvObject *parent = nullptr);
    ~CkuvValidator() override;

    // The three validators here leave input unchanged, and only the regular expression one writes
    // pos, when its answer is Invalid.
    virtual State validate(std::string &input, int &pos) const = 0;
    virtual void fixup(std::string &input) const;
};

class KUV_EXPORT CkuvIntValidator : public CkuvValidator {
public:
    explicit CkuvIntValidator(CkuvObject *parent = nullptr);
    CkuvIntValidator(int bottom, int top, CkuvObject *parent = nullptr);
    ~CkuvIntValidator() override;

    State validate(std::string &input, int &pos) const override;
    // setBottom and setTop go through this virtual method, so one override catches all three
    // setters.
    virtual void setRange(int bottom, int top);
    void setBottom(int bottom) { setRange(bottom, m_top); }
    void setTop(int top) { setRange(m_bottom, top); }
    int bottom() const { return m_bottom; }
    int top() const { return m_top; }

private:
    int m_bottom;
    int m_top;
};

class KUV_EXPORT CkuvDoubleValidator : public CkuvValidator {
public:
    enum Notation { StandardNotation = 0, ScientificNotation = 1 };

    explicit CkuvDoubleValidator(CkuvObject *parent = nullptr);
    CkuvDoubleValidator(double bottom, double top, int decimals, CkuvObject *parent = nullptr);
    ~CkuvDoubleValidator() override;

    State validate(std::string &input, int &pos) const override;
    virtual void setRange(double bottom, double top, int decimals);
    void setBottom(double bottom) { setRange(bottom, m_top, m_decimals); }
    void setTop(double top) { setRange(m_bottom, top, m_decimals); }
    void setDecimals(int decimals) { setRange(m_bottom, m_top, decimals); }
    // Does not go through setRange, so an override of that method does not see a change of
    // notation.
    void setNotation(Notation notation) { m_notation = notation; }
    Notation notation() const { return m_notation; }
    double bottom() const { return m_bottom; }
    double top() const { return m_top; }
    int decimals() const { return m_decimals; }

private:
    double m_bottom;
    double m_top;
    // Handed to the locale's character check; the range test does not round to it.
    int m_decimals;
    Notation m_notation;
};

class KUV_EXPORT CkuvRegExpValidator : public CkuvValidator {
public:
    explicit CkuvRegExpValidator(CkuvObject *parent = nullptr);
    CkuvRegExpValidator(const CkuvRegExp &rx, CkuvObject *parent = nullptr);
    ~CkuvRegExpValidator() override;

    State validate(std::string &input, int &pos) const override;
    void setRegExp(const CkuvRegExp &rx) { m_rx = rx; }
    const CkuvRegExp &regExp() const { return m_rx; }

private:
    CkuvRegExp m_rx;
};

} // namespace Zarvik
