// The INI text format of the settings store: a tolerant reader, an exact writer.

#include "kernel/settings/kuvsettings_p.h"
#include "kernel/file/kuvdevice.h"
#include "kernel/file/kuvutils.h"
#include "kernel/tools/kuvrect.h"

#include <algorithm>

namespace Zarvik {

namespace {

// Separate bits, because a line break is both: blank while readIniLine() looks for the start of a
// line, special once it is inside one.
enum { Space = 0x1, Special = 0x2 };

// Lets readIniLine() step over ordinary bytes with one lookup. A byte newly marked Special also
// needs its own branch there, since the last branch takes whatever is left to be a semicolon.
struct CharTraits {
    unsigned char bits[256];
    constexpr CharTraits() : bits()
    {
        bits[0x09] = Space;
        bits[0x0A] = Space | Special;
        bits[0x0D] = Space | Special;
        bits[0x20] = Space;
        bits[0x22] = Special;
        bits[0x3B] = Special;
        bits[0x3D] = Special;
        bits[0x5C] = Special;
    }
};

constexpr CharTraits charTraits;

const char hexDigits[] = "0123456789ABCDEF";

// Pairs of the letter after the backslash and the character it stands for. The reader accepts \?
// and \' as well, though iniEscapedString() writes neither.
const char escapeCodes[][2] = {
    {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
    {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'},
};

// The cast matters where char is signed: a byte above 0x7F would otherwise become a negative index
// into charTraits.
inline unsigned char byteAt(const CkuvByteArray &data, int i)
{
    return static_cast<unsigned char>(data.constData()[i]);
}

// Returns -1 for anything but a hex digit. The wide parameter lets iniEscapedString() pass a whole
// UTF-16 unit without cutting it down to a byte first.
int hexValue(unsigned c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

// Collects the digits lowest first and then writes them backwards, without padding: 0xE9 becomes
// \xe9, and 0 still gets its one digit from the do loop. With no fixed width, the reader can't
// tell where the number ends if another hex digit follows; iniEscapedString() takes care of that.
void appendHex(CkuvByteArray &out, unsigned value)
{
    static const char lower[] = "0123456789abcdef";
    char buf[8];
    int n = 0;
    do {
        buf[n++] = lower[value & 0xF];
        value >>= 4;
    } while (value);
    out += "\\x";
    while (n)
        out += buf[--n];
}

void chopTrailingBlanks(CkuvString &s)
{
    int n = s.size();
    while (n > 0 && (s.at(n - 1) == CkuvChar(' ') || s.at(n - 1) == CkuvChar('\t')))
        --n;
    s.truncate(n);
}

CkuvString latin1(const CkuvByteArray &data, int from, int to)
{
    return CkuvString::fromLatin1(data.constData() + from, to - from);
}

} // namespace

// Finds the next line that is neither blank nor a comment and leaves dataPos on the byte that
// ended it, not behind it. A line break there is skipped as blank by the next call, and a
// semicolon there starts that call's line and so is dropped as a comment. Lines that end before
// the data does are at least one byte long, so false means the data is used up, which the callers'
// loops rely on.
bool CkuvConfFileSettingsPrivate::readIniLine(const CkuvByteArray &data, int &dataPos, int &lineStart,
                                              int &lineLen, int &equalsPos)
{
    const int dataLen = data.size();
    equalsPos = -1;
    lineStart = dataPos;
    while (lineStart < dataLen && (charTraits.bits[byteAt(data, lineStart)] & Space))
        ++lineStart;
    if (lineStart >= dataLen) {
        dataPos = dataLen;
        lineLen = 0;
        return false;
    }

    bool inQuotes = false;
    int j = lineStart;
    int end = dataLen;
    while (j < dataLen) {
        if (!(charTraits.bits[byteAt(data, j)] & Special)) {
            ++j;
            continue;
        }
        const unsigned char c = byteAt(data, j);
        if (c == '=') {
            // Just the first equals sign outside quotes splits key from value; in a=b=c the value
            // is b=c.
            if (!inQuotes && equalsPos == -1)
                equalsPos = j;
            ++j;
        } else if (c == '\n' || c == '\r') {
            // Nothing has been collected yet, as after a skipped comment, so the line starts anew
            // behind the break instead of ending empty.
            if (j == lineStart) {
                lineStart = j + 1;
                ++j;
            } else if (inQuotes) {
                // A quoted value may run over several physical lines.
                ++j;
            } else {
                end = j;
                break;
            }
        } else if (c == '\\') {
            // Fewer than two bytes follow the backslash, so there is no pair to look at; the rest
            // of the data belongs to this line.
            if (j + 2 >= dataLen) {
                end = dataLen;
                break;
            }
            // Steps over the escaped byte, so that an escaped quote doesn't toggle inQuotes and an
            // escaped line break doesn't end the line. A break of two bytes is stepped over whole,
            // or its second half would end the line after all.
            const unsigned char a = byteAt(data, j + 1), b = byteAt(data, j + 2);
            if ((a == '\r' && b == '\n') || (a == '\n' && b == '\r'))
                j += 3;
            else
                j += 2;
        } else if (c == '"') {
            inQuotes = !inQuotes;
            ++j;
        } else { // semicolon
            // At the start of a line a semicolon drops everything up to the newline; later on it
            // ends the line, unless it is quoted. This is why iniEscapedString() puts values with
            // a semicolon in quotes.
            if (j == lineStart) {
                int k = j;
                while (k < dataLen && byteAt(data, k) != '\n')
                    ++k;
                lineStart = k;
                j = k;
            } else if (!inQuotes) {
                end = j;
                break;
            } else {
                ++j;
            }
        }
    }
    if (lineStart > end)
        lineStart = end;
    dataPos = end;
    lineLen = end - lineStart;
    return lineLen > 0;
}

// Cuts the data into raw section bodies and leaves the entries to readIniSection(). The position
// counter goes up for entries and headers alike, so sections keep their order in the file: in
// "a=1", "[S]", "b=2" the unnamed section has position 0 and S has 2, from which its entries count
// on.
bool CkuvConfFileSettingsPrivate::readIniFile(const CkuvByteArray &data, UnparsedSettingsMap *sections)
{
    CkuvString currentSection;
    int sectionStart = 0;
    int position = 0;
    int sectionPosition = 0;
    bool ok = true;

    // Section names are matched without regard to case, so [Foo] and a later [foo] share one body
    // under the first spelling and position. The added newline keeps the last line of one body
    // from running into the first of the next.
    auto storeBody = [&](int to) {
        const CkuvSettingsKey key(currentSection, CkuvString::CaseInsensitive, sectionPosition);
        const CkuvByteArray body = data.mid(sectionStart, to - sectionStart);
        UnparsedSettingsMap::iterator it = sections->find(key);
        if (it == sections->end()) {
            sections->insert(key, body);
        } else {
            it.value() += '\n';
            it.value() += body;
        }
    };

    int dataPos = 0, lineStart, lineLen, equalsPos;
    while (readIniLine(data, dataPos, lineStart, lineLen, equalsPos)) {
        if (byteAt(data, lineStart) != '[') {
            ++position;
            continue;
        }
        storeBody(lineStart);
        ++position;

        const int lineEnd = lineStart + lineLen;
        int close = lineStart;
        while (close < lineEnd && byteAt(data, close) != ']')
            ++close;
        CkuvByteArray name;
        // Without a closing bracket the rest of the line serves as the name. The result turns
        // false, but reading goes on, so the entries below are still kept.
        if (close >= lineEnd) {
            name = data.mid(lineStart + 1, lineEnd - lineStart - 1);
            ok = false;
        } else {
            name = data.mid(lineStart + 1, close - lineStart - 1);
        }
        name = name.trimmed();
        const CkuvString nameText = CkuvString::fromLatin1(name.constData(), name.size());
        // [General] holds the keys without a slash, hence the empty prefix. A section that is
        // really called General is written as [%General] and gets its name back here. A name that
        // itself starts with a percent sign is written with %25, so the two can't be confused.
        if (nameText.compare(CkuvString("general"), CkuvString::CaseInsensitive) == 0) {
            currentSection.clear();
        } else if (nameText.compare(CkuvString("%general"), CkuvString::CaseInsensitive) == 0) {
            currentSection = nameText.mid(1) + CkuvChar('/');
        } else {
            // iniUnescapedKey() appends to its result, so the name of the section before has to go
            // first.
            currentSection.clear();
            iniUnescapedKey(name, 0, name.size(), currentSection);
            currentSection += CkuvChar('/');
        }
        sectionStart = dataPos;
        sectionPosition = position;
        ++position;
    }
    // The last section has no header behind it to trigger the store. Even empty data leaves one
    // empty body under the empty name.
    storeBody(data.size());
    return ok;
}

// Turns one raw body into typed entries whose keys carry the section's prefix: "width=3" under
// [main] becomes "main/width". Positions count on from the section's own, which keeps the entries
// in file order when they are written again.
bool CkuvConfFileSettingsPrivate::readIniSection(const CkuvSettingsKey &section, const CkuvByteArray &data,
                                                 ParsedSettingsMap *settingsMap)
{
    const CkuvString &prefix = section.originalKey();
    // The section key was built case-insensitively, so its comparison key is the lowered name; if
    // both are equal, the name had nothing to lower.
    const bool sectionIsLowercase = section.key() == section.originalKey();
    int position = section.originalKeyPosition();
    bool ok = true;

    int dataPos = 0, lineStart, lineLen, equalsPos;
    while (readIniLine(data, dataPos, lineStart, lineLen, equalsPos)) {
        // The line is passed over without using up a position, and the entries after it are still
        // read.
        if (equalsPos == -1) {
            ok = false;
            continue;
        }
        int keyEnd = equalsPos;
        while (keyEnd > lineStart && (byteAt(data, keyEnd - 1) == ' ' || byteAt(data, keyEnd - 1) == '\t'))
            --keyEnd;
        CkuvString key = prefix;
        const bool keyIsLowercase = iniUnescapedKey(data, lineStart, keyEnd, key);

        CkuvString text;
        CkuvStringList list;
        const bool isList = iniUnescapedStringList(data, equalsPos + 1, lineStart + lineLen, text, list);
        const CkuvVariant value = isList ? stringListToVariantList(list) : stringToVariant(text);

        // CaseSensitive merely saves a toLower() for text already found to be lower case.
        // Otherwise the comparison key is lowered: Width under [Main] is filed as "main/width" and
        // keeps "Main/Width" as its original key.
        const CkuvString::CaseSensitivity cs =
            keyIsLowercase && sectionIsLowercase ? CkuvString::CaseSensitive : CkuvString::CaseInsensitive;
        // A key met twice keeps its first spelling and position.
        settingsMap->insert(CkuvSettingsKey(key, cs, position), value);
        ++position;
    }
    return ok;
}

CkuvByteArray CkuvConfFileSettingsPrivate::iniText(const ParsedSettingsMap &map)
{
    CkuvByteArray text;
    // This line writer can't fail, so the result needs no check.
    writeIniFile(
        [&text](const CkuvByteArray &line) {
            text += line;
            return true;
        },
        map);
    return text;
}

bool CkuvConfFileSettingsPrivate::writeIniFile(CkuvDevice &device, const ParsedSettingsMap &map)
{
    // A short write fails like a failed one.
    return writeIniFile([&device](const CkuvByteArray &line) { return device.write(line) == line.size(); }, map);
}

bool CkuvConfFileSettingsPrivate::writeIniFile(const LineWriter &writeLine, const ParsedSettingsMap &map)
{
    // Sections by their name, letter case counting.
    CkuvMap<CkuvString, CkuvSettingsIniSection> sections;
    // Only the first slash separates section from key: "a/b/c" goes to section a as "b/c", and
    // iniEscapedKey() then writes that as b\c. A key without a slash goes to the section with the
    // empty name.
    for (ParsedSettingsMap::const_iterator it = map.constBegin(); it != map.constEnd(); ++it) {
        const CkuvString &given = it.key().originalKey();
        const int slash = given.indexOf(CkuvChar('/'));
        const CkuvString sectionName = slash < 0 ? CkuvString() : given.left(slash);
        const CkuvString key = slash < 0 ? given : given.mid(slash + 1);
        CkuvSettingsIniSection &section = sections[sectionName];
        const int position = it.key().originalKeyPosition();
        // As unsigned, the -1 for "no position" is the largest value, so a real position replaces
        // it and the smallest one wins: entries at -1, 7 and 3 give the section 3.
        if (unsigned(position) < unsigned(section.position))
            section.position = position;
        section.entries.insert(CkuvSettingsIniKey(key, position), it.value());
    }

    // The pointer leads into the sections map, which must stay unchanged until the last line is
    // written.
    struct Order {
        unsigned position;
        CkuvString name;
        const CkuvSettingsIniSection *section;
    };
    std::vector<Order> order;
    for (CkuvMap<CkuvString, CkuvSettingsIniSection>::const_iterator it = sections.constBegin();
         it != sections.constEnd(); ++it)
        order.push_back(Order{unsigned(it.value().position), it.key(), &it.value()});
    // Sections go out in the order they had in the file. Those without a position compare as the
    // largest unsigned value and so come last, sorted by name.
    std::stable_sort(order.begin(), order.end(), [](const Order &a, const Order &b) {
        return a.position != b.position ? a.position < b.position : a.name < b.name;
    });

    bool first = true;
    for (const Order &o : order) {
        CkuvByteArray header;
        // The blank line between sections travels in the same writeLine call as the header after
        // it.
        if (!first)
            header += '\n';
        first = false;
        if (o.name.isEmpty()) {
            header += "[General]";
        } else if (o.name.compare(CkuvString("general"), CkuvString::CaseInsensitive) == 0) {
            header += "[%General]";
        } else {
            header += '[';
            CkuvSettingsPrivate::iniEscapedKey(o.name, header);
            header += ']';
        }
        header += '\n';
        if (!writeLine(header))
            return false;

        const CkuvMap<CkuvSettingsIniKey, CkuvVariant> &entries = o.section->entries;
        for (CkuvMap<CkuvSettingsIniKey, CkuvVariant>::const_iterator it = entries.constBegin();
             it != entries.constEnd(); ++it) {
            CkuvByteArray line;
            CkuvSettingsPrivate::iniEscapedKey(it.key().key, line);
            line += '=';
            const CkuvVariant &value = it.value();
            // String lists and lists go out item by item, except a list of one, which
            // variantToString() writes as its element. A single item has no comma, so it reads
            // back as a plain value and not as a list.
            if (value.userType() == CkuvVariant::StringList ||
                (value.userType() == CkuvVariant::List && value.toList().count() != 1)) {
                CkuvVariantList items;
                // The strings become variants so that they pass through variantToString(), which
                // doubles a leading @; otherwise an item such as "@Size(1 2)" would read back as a
                // size.
                if (value.userType() == CkuvVariant::StringList) {
                    const CkuvStringList strings = value.toStringList();
                    for (int i = 0; i < strings.size(); ++i)
                        items.append(CkuvVariant(strings.at(i)));
                } else {
                    items = value.toList();
                }
                CkuvSettingsPrivate::iniEscapedStringList(CkuvSettingsPrivate::variantListToStringList(items),
                                                          line);
            } else {
                CkuvSettingsPrivate::iniEscapedString(CkuvSettingsPrivate::variantToString(value), line);
            }
            line += '\n';
            if (!writeLine(line))
                return false;
        }
    }
    return true;
}

// Leaves only letters, digits, a few signs and escapes, so no equals sign, quote, semicolon or
// bracket in a name can mislead the reader. "my key/x" becomes my%20key\x, and U+20AC becomes
// %U20AC.
void CkuvSettingsPrivate::iniEscapedKey(const CkuvString &key, CkuvByteArray &result)
{
    for (int i = 0; i < key.size(); ++i) {
        const unsigned ch = key.at(i).unicode();
        if (ch == '/') {
            result += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                   ch == '_' || ch == '-' || ch == '.') {
            result += char(ch);
        } else if (ch <= 0xFF) {
            result += '%';
            result += hexDigits[ch / 16];
            result += hexDigits[ch % 16];
        } else {
            result += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                result += hexDigits[(ch >> shift) & 0xF];
        }
    }
}

// Appends the decoded name to result, which may already hold a section prefix, and returns whether
// no uppercase letter was met, so that readIniSection() can skip lowering. A percent sign without
// enough hex digits stands for itself: 50%zz stays as it is.
bool CkuvSettingsPrivate::iniUnescapedKey(const CkuvByteArray &key, int from, int to, CkuvString &result)
{
    bool lowercaseOnly = true;
    int i = from;
    while (i < to) {
        const unsigned char ch = byteAt(key, i);
        if (ch == '\\') {
            result += CkuvChar('/');
            ++i;
            continue;
        }
        if (ch != '%') {
            result += CkuvChar(ch);
            if (ch >= 'A' && ch <= 'Z')
                lowercaseOnly = false;
            ++i;
            continue;
        }
        if (i + 1 >= to) {
            result += CkuvChar('%');
            ++i;
            continue;
        }
        int digitsFrom = i + 1, numDigits = 2;
        if (byteAt(key, i + 1) == 'U') {
            digitsFrom = i + 2;
            numDigits = 4;
        }
        bool ok = digitsFrom + numDigits <= to;
        unsigned value = 0;
        for (int k = 0; ok && k < numDigits; ++k) {
            const int h = hexValue(byteAt(key, digitsFrom + k));
            ok = h >= 0;
            value = value * 16 + unsigned(h);
        }
        if (!ok) {
            result += CkuvChar('%');
            ++i;
            continue;
        }
        const CkuvChar c = CkuvChar(kuint16(value));
        result += c;
        // A decoded character can lie outside ASCII, so the check for A to Z isn't enough here;
        // %C4 gives an uppercase letter too.
        if (c.category() == CkuvChar::Letter_Uppercase)
            lowercaseOnly = false;
        i = digitsFrom + numDigits;
    }
    return lowercaseOnly;
}

// Appends to result, which already holds the key or earlier items, so start marks where this value
// begins. Commas, semicolons and equals signs aren't escaped but make the whole value quoted.
void CkuvSettingsPrivate::iniEscapedString(const CkuvString &str, CkuvByteArray &result)
{
    const int start = result.size();
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    for (int i = 0; i < str.size(); ++i) {
        const unsigned ch = str.at(i).unicode();
        if (ch == ',' || ch == ';' || ch == '=')
            needsQuotes = true;
        // The reader takes as many digits as follow a numeric escape, so a hex digit right behind
        // one is escaped as well. U+00E9 followed by "ab" becomes \xe9\x61\x62; a bare "ab" would
        // be read as part of the number. The flag stays set until a character comes that is no hex
        // digit.
        if (escapeNextIfDigit && hexValue(ch) >= 0) {
            appendHex(result, ch);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case 0:
            result += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a': result += "\\a"; break;
        case '\b': result += "\\b"; break;
        case '\t': result += "\\t"; break;
        case '\n': result += "\\n"; break;
        case '\v': result += "\\v"; break;
        case '\f': result += "\\f"; break;
        case '\r': result += "\\r"; break;
        case '"': result += "\\\""; break;
        case '\\': result += "\\\\"; break;
        default:
            if (ch < 0x20 || ch > 0x7E) {
                appendHex(result, ch);
                escapeNextIfDigit = true;
            } else {
                result += char(ch);
            }
        }
    }
    // The reader strips blanks around unquoted text, so a space at either end needs quotes. Tabs
    // need no test, as they were written as \t. An empty string writes nothing and reads back
    // empty.
    const int n = result.size() - start;
    if (needsQuotes || (n > 0 && (result.at(start) == ' ' || result.at(result.size() - 1) == ' '))) {
        result.insert(start, '"');
        result += '"';
    }
}

void CkuvSettingsPrivate::iniEscapedStringList(const CkuvStringList &strs, CkuvByteArray &result)
{
    // The same text as for an invalid variant, so an empty list reads back as an invalid value.
    if (strs.isEmpty()) {
        result += "@Invalid()";
        return;
    }
    for (int i = 0; i < strs.size(); ++i) {
        if (i != 0)
            result += ", ";
        iniEscapedString(strs.at(i), result);
    }
}

// Returns true and fills the list if a comma stands outside quotes; otherwise the single value is
// in stringResult. For 1, "a, b" the first comma closes the item 1, the quoted one is taken as
// text, and the list is {1; a, b}.
bool CkuvSettingsPrivate::iniUnescapedStringList(const CkuvByteArray &str, int from, int to,
                                                 CkuvString &stringResult, CkuvStringList &stringListResult)
{
    bool isStringList = false;
    bool inQuotedString = false;
    bool currentValueIsQuoted = false;
    int i = from;
    stringResult.clear();

    auto skipBlanks = [&]() {
        while (i < to && (byteAt(str, i) == ' ' || byteAt(str, i) == '\t'))
            ++i;
    };
    skipBlanks();
    while (i < to) {
        const unsigned char ch = byteAt(str, i);
        if (ch == ',' && !inQuotedString) {
            // Blanks before the comma are layout unless the item had quotes, where they may be
            // part of the value.
            if (!currentValueIsQuoted)
                chopTrailingBlanks(stringResult);
            if (!isStringList) {
                stringListResult.clear();
                isStringList = true;
            }
            stringListResult.append(stringResult);
            stringResult.clear();
            inQuotedString = currentValueIsQuoted = false;
            ++i;
            skipBlanks();
        } else if (ch == '"') {
            inQuotedString = !inQuotedString;
            currentValueIsQuoted = true;
            ++i;
            // Drops the blanks between a closing quote and the next comma, since the trimming
            // above is off for quoted items.
            if (!inQuotedString)
                skipBlanks();
        } else if (ch == '\\') {
            if (i + 1 >= to) {
                i = to;
                break;
            }
            const unsigned char next = byteAt(str, i + 1);
            bool known = false;
            for (const char *code : escapeCodes)
                if (static_cast<unsigned char>(code[0]) == next) {
                    stringResult += CkuvChar(code[1]);
                    known = true;
                    break;
                }
            if (known) {
                i += 2;
            } else if (next == 'x') {
                if (i + 2 >= to) {
                    i = to;
                    break;
                }
                // With no hex digit behind it, \x is dropped and the text after it is read as
                // usual. Otherwise all the digits that follow count, and the low 16 bits make the
                // character.
                i += 2;
                if (hexValue(byteAt(str, i)) < 0)
                    continue;
                unsigned value = 0;
                while (i < to && hexValue(byteAt(str, i)) >= 0)
                    value = value * 16 + unsigned(hexValue(byteAt(str, i++)));
                stringResult += CkuvChar(kuint16(value & 0xFFFF));
            } else if (next >= '0' && next <= '7') {
                // Octal, also without a limit on digits: \101 is 64 + 1 = 65, the letter A. The \0
                // of the writer is read here.
                ++i;
                unsigned value = 0;
                while (i < to && byteAt(str, i) >= '0' && byteAt(str, i) <= '7')
                    value = value * 8 + unsigned(byteAt(str, i++) - '0');
                stringResult += CkuvChar(kuint16(value & 0xFFFF));
            } else if (next == '\r' || next == '\n') {
                // An escaped line break joins two physical lines and adds nothing to the value; a
                // two-byte break counts as one, as in readIniLine().
                i += 2;
                if (i < to && byteAt(str, i) == (next == '\r' ? '\n' : '\r'))
                    ++i;
            } else {
                // An unknown escape vanishes together with its letter.
                i += 2;
            }
        } else {
            // Starting at i + 1 takes the current byte unseen, which is how a comma inside quotes
            // gets into the text and why the loop always moves on.
            int j = i + 1;
            while (j < to && byteAt(str, j) != ',' && byteAt(str, j) != '"' && byteAt(str, j) != '\\')
                ++j;
            stringResult += latin1(str, i, j);
            i = j;
        }
    }
    if (!currentValueIsQuoted)
        chopTrailingBlanks(stringResult);
    // No comma follows the last item, so it is added here.
    if (isStringList)
        stringListResult.append(stringResult);
    return isStringList;
}

// Gives the text that stringToVariant() turns back into a value. Only the types with an @ form
// keep their type; a number is stored as bare digits and returns as a string.
CkuvString CkuvSettingsPrivate::variantToString(const CkuvVariant &v)
{
    switch (v.userType()) {
    case CkuvVariant::Invalid:
        return CkuvString("@Invalid()");
    case CkuvVariant::ByteArray: {
        // Latin-1 maps each byte to one character, so any byte value survives; iniEscapedString()
        // later escapes the unprintable ones.
        const CkuvByteArray a = v.toByteArray();
        return CkuvString("@ByteArray(") + CkuvString::fromLatin1(a.constData(), a.size()) + CkuvChar(')');
    }
    case CkuvVariant::Rect: {
        const CkuvRect r = v.toRect();
        return CkuvString("@Rect(") + CkuvString::number(r.x()) + CkuvChar(' ') + CkuvString::number(r.y()) +
               CkuvChar(' ') + CkuvString::number(r.width()) + CkuvChar(' ') + CkuvString::number(r.height()) +
               CkuvChar(')');
    }
    case CkuvVariant::Size: {
        const CkuvSize s = v.toSize();
        return CkuvString("@Size(") + CkuvString::number(s.width()) + CkuvChar(' ') +
               CkuvString::number(s.height()) + CkuvChar(')');
    }
    case CkuvVariant::Point: {
        const CkuvPoint p = v.toPoint();
        return CkuvString("@Point(") + CkuvString::number(p.x()) + CkuvChar(' ') + CkuvString::number(p.y()) +
               CkuvChar(')');
    }
    case CkuvVariant::Double: {
        // The variant's text keeps six digits; a stored parameter must read
        // back as the same double, so write the shortest round-trip form.
        const std::string text = kuv_double_to_text(v.toDouble());
        return CkuvString::fromLatin1(text.data(), int(text.size()));
    }
    case CkuvVariant::List: {
        // A one-element list has no list form: its element stands for it.
        const CkuvVariantList l = v.toList();
        if (l.count() == 1)
            return variantToString(l.at(0));
        break;
    }
    default:
        break;
    }
    CkuvString result = v.toString();
    // A string such as "@home" is stored as "@@home", which keeps it apart from the typed forms.
    if (result.startsWith(CkuvChar('@')))
        result.insert(0, CkuvChar('@'));
    return result;
}

// Here idx is the place of the opening bracket, and the last character is taken to be the closing
// one. For "@Size(3 4)", ten characters with idx 5, it splits the three from index 6, "3 4".
CkuvStringList CkuvSettingsPrivate::splitArgs(const CkuvString &s, int idx)
{
    return s.mid(idx + 1, s.size() - idx - 2).split(CkuvChar(' '));
}

CkuvVariant CkuvSettingsPrivate::stringToVariant(const CkuvString &s)
{
    if (s.startsWith(CkuvChar('@')) && s.endsWith(CkuvChar(')'))) {
        if (s.startsWith(CkuvLatin1String("@ByteArray("))) {
            // The tag takes 11 characters and the closing bracket one more, hence 12.
            const CkuvString inner = s.mid(11, s.size() - 12);
            return CkuvVariant(inner.toLatin1());
        }
        if (s.startsWith(CkuvLatin1String("@Variant("))) {
            // Serialized variants are not supported: the entry reads as invalid.
            kuvDebug("not support");
            return CkuvVariant();
        }
        // With a wrong number of arguments the text falls through and is returned as a plain
        // string.
        if (s.startsWith(CkuvLatin1String("@Rect("))) {
            const CkuvStringList args = splitArgs(s, 5);
            if (args.size() == 4)
                return CkuvVariant(CkuvRect(args.at(0).toInt(), args.at(1).toInt(), args.at(2).toInt(),
                                            args.at(3).toInt()));
        } else if (s.startsWith(CkuvLatin1String("@Size("))) {
            const CkuvStringList args = splitArgs(s, 5);
            if (args.size() == 2)
                return CkuvVariant(CkuvSize(args.at(0).toInt(), args.at(1).toInt()));
        } else if (s.startsWith(CkuvLatin1String("@Point("))) {
            const CkuvStringList args = splitArgs(s, 6);
            if (args.size() == 2)
                return CkuvVariant(CkuvPoint(args.at(0).toInt(), args.at(1).toInt()));
        } else if (s == CkuvLatin1String("@Invalid()")) {
            return CkuvVariant();
        }
    }
    // Reached also by text ending in a bracket: "@@Size(1 2)" matches no tag above and gives the
    // string "@Size(1 2)".
    if (s.startsWith(CkuvLatin1String("@@")))
        return CkuvVariant(s.mid(1));
    return CkuvVariant(s);
}

CkuvStringList CkuvSettingsPrivate::variantListToStringList(const CkuvVariantList &l)
{
    CkuvStringList result;
    for (int i = 0; i < l.count(); ++i)
        result.append(variantToString(l.at(i)));
    return result;
}

// Assumes plain strings and just takes the doubled @ off. The first item with a single @ shows
// that typed values are present, and the whole list is then converted again from the untouched l,
// so no item loses its @ twice.
CkuvVariant CkuvSettingsPrivate::stringListToVariantList(const CkuvStringList &l)
{
    CkuvStringList outStringList = l;
    for (int i = 0; i < outStringList.size(); ++i) {
        const CkuvString &str = l.at(i);
        if (str.startsWith(CkuvLatin1String("@@"))) {
            outStringList[i] = str.mid(1);
        } else if (str.startsWith(CkuvChar('@'))) {
            CkuvVariantList variantList;
            for (int j = 0; j < l.size(); ++j)
                variantList.append(stringToVariant(l.at(j)));
            return CkuvVariant(variantList);
        }
    }
    return CkuvVariant(outStringList);
}

CkuvString CkuvSettingsGroup::toString() const
{
    CkuvString result = name;
    // An array before its first index holds 0 and a plain group -1, and both give the bare name.
    // After setArrayIndex(2) the array "list" gives "list/3".
    if (arrayNumber > 0) {
        result += CkuvChar('/');
        result += CkuvString::number(arrayNumber);
    }
    return result;
}

} // namespace Zarvik
