/*
 * Reads and writes text, numbers and words on a device or directly on a string. Output is
 * formatted and padded in write(), gathered in writeBuffer and encoded by flushWriteBuffer(); a
 * string target gets it at once. Input comes in chunks through fillReadBuffer(), which decodes it
 * into readBuffer. scan() finds a token there without moving, and consumeToken() then steps over
 * it; getNumber() and getReal() read single characters and set the position back where they went
 * too far. Changing the target flushes pending output first, while the old device is still in
 * place.
 */
#include "kernel/file/kuvtextstream.h"
#include "kernel/file/kuvtextstream_p.h"

#include "kernel/codecs/kuvtextcodec.h"
#include "kernel/file/kuvbuffer.h"
#include "kernel/file/kuvdevice.h"
#include "kernel/file/kuvfile.h"
#include "kernel/file/kuvutils.h"
#include "kernel/kuvconnection.h"
#include <algorithm>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace Zarvik {

namespace {

// Bytes asked from the device at a time; also the size of the buffer on the stack.
const int READ_CHUNK = 16384;
// Counted in characters before encoding: the buffer is flushed once it holds more than this many.
const int WRITE_LIMIT = 16384;

void noDevice() { kuvDebug("CkuvTextStream: No device"); }

double cStrtod(const char *text) { return kuv_strtod_c(text, nullptr); }

// Changes only a to z, so digits, signs and letters outside ASCII stay as they are.
void upperAscii(CkuvString &s)
{
    CkuvChar *c = s.data();
    for (int i = 0; i < s.size(); ++i)
        if (c[i].unicode() >= 'a' && c[i].unicode() <= 'z')
            c[i] = CkuvChar(kuint16(c[i].unicode() - 32));
}

} // namespace

CkuvTextStreamDevice::~CkuvTextStreamDevice() {}

// The stream's receiver of its devices' "aboutToClose()": every device the
// stream was given stays connected until the stream (or the device) goes.
class DeviceClosedNotifier : public CkuvObject {
public:
    explicit DeviceClosedNotifier(CkuvTextStream *stream) : CkuvObject(nullptr), stream(stream)
    {
        m_className = "DeviceClosedNotifier";
        storeherits("DeviceClosedNotifier");
        setName("DeviceClosedNotifier");
    }
    void setupDevice(CkuvDevice *device, CkuvTextStreamPrivate *d);
    CkuvTextStream *const stream;
};

namespace {
// A caller's device behind the seam.
class DeviceAdapter : public CkuvTextStreamDevice {
public:
    // With owned set, the device is deleted together with the adapter; otherwise it stays the
    // caller's.
    DeviceAdapter(CkuvDevice *device, bool owned) : device(device), owned(owned) {}
    ~DeviceAdapter() override
    {
        if (owned)
            delete device;
    }

    long long read(char *data, long long maxSize) override
    {
        // The device takes an int, so a larger request is cut to the greatest int instead of
        // turning negative.
        return device->read(data, int(std::min<long long>(maxSize, 0x7FFFFFFF)));
    }
    long long write(const char *data, long long size) override { return device->write(data, size); }
    bool atEnd() const override { return device->atEnd(); }
    bool seek(long long pos) override { return device->seek(pos); }
    bool isTextModeEnabled() const override { return device->isTextModeEnable(); }
    void setTextModeEnabled(bool on) override { device->setTextModeEnable(on); }
    // Only a CkuvFile is flushed; for any other device there is nothing to do and the call counts
    // as a success.
    bool flush() override
    {
        CkuvFile *file = dynamic_cast<CkuvFile *>(device);
        return !file || file->flush();
    }

    CkuvDevice *const device;
    const bool owned;
};
} // namespace

class CkuvTextStreamPrivate {
public:
    // What scan() stops at: a white space character, a character that is not white space, or a
    // line feed. EndOfText matches no character, so a scan with it runs to the end of the input.
    enum TokenDelimiter { Space = 0, NotSpace = 1, EndOfLine = 2, EndOfText = 3 };

    // Output starts with the header marked as done, so no byte order mark is written unless
    // setGenerateByteOrderMark() asks for one.
    explicit CkuvTextStreamPrivate(CkuvTextStream *q) : stream(q), writeState(CkuvTextCodec::HeaderDone)
    {
        resetSettings();
        codec = CkuvTextCodec::codecForLocale();
    }
    ~CkuvTextStreamPrivate()
    {
        // The notifier goes first: an owned device closes as it is deleted,
        // and its "aboutToClose()" must not reach a stream being taken down.
        delete notifier;
        if (ownsDevice)
            delete device;
    }

    // Restores the formatting only; codec, status, target and buffers are kept. Base 0 means
    // decimal on output and, on input, a base found from the prefix of the number.
    void resetSettings()
    {
        realNumberPrecision = 6;
        integerBase = 0;
        fieldWidth = 0;
        padChar = CkuvChar(' ');
        fieldAlignment = CkuvTextStream::AlignRight;
        realNumberNotation = CkuvTextStream::SmartNotation;
        numberFlags = 0;
    }

    bool hasTarget() const { return device || string; }
    // Takes a device (null for none; deleted with the stream when own is
    // true) and connects it; the devices given before stay connected.
    void setCallerDevice(CkuvDevice *dev, bool own = false)
    {
        // The adapter always belongs to the stream, even if the device does not; own only tells
        // the adapter whether to delete the device.
        setDevice(dev ? new DeviceAdapter(dev, own) : nullptr, true);
        if (!dev)
            return;
        // One notifier serves all devices of the stream and is made when the first one arrives.
        if (!notifier)
            notifier = new DeviceClosedNotifier(stream);
        notifier->setupDevice(dev, this);
    }
    // Prints the diagnostic of an operation without device or string.
    bool noTarget() const
    {
        if (hasTarget())
            return false;
        noDevice();
        return true;
    }
    // The flush must come first, so that text written so far reaches the old device. It also
    // leaves writeBuffer empty, so an old device that announces its closing while it is deleted
    // finds nothing to write. Codec, converter states and status carry over to the new device.
    void setDevice(CkuvTextStreamDevice *dev, bool own)
    {
        flushWriteBuffer();
        if (ownsDevice)
            delete device;
        device = dev;
        ownsDevice = own;
        string = nullptr;
        clearReadState();
    }
    // Drops decoded text and positions that belong to the previous source.
    void clearReadState()
    {
        readBuffer.clear();
        readBufferOffset = 0;
        pendingCR.clear();
        tokenLength = 0;
        stringPos = 0;
    }

    // -- output
    void write(const CkuvString &text);
    void putNumber(unsigned long long magnitude, bool negative);
    void putReal(double value);
    void flushWriteBuffer();

    // -- input
    bool fillReadBuffer();
    bool scan(int maxLength, TokenDelimiter delimiter, CkuvString *token);
    void consumeToken();
    // An index into readBuffer for a device, or into the string. A saved value is good only until
    // the read buffer is emptied, as consumeToken() may do.
    int position() const { return device ? readBufferOffset : stringPos; }
    void setPosition(int p)
    {
        if (device)
            readBufferOffset = p;
        else
            stringPos = p;
    }
    bool getChar(CkuvChar *c);
    bool getNumber(unsigned long long *value);
    double getReal();
    CkuvString readWordToken();

    CkuvTextStream *stream;
    DeviceClosedNotifier *notifier = nullptr;
    // At most one of device and string is set; setting either one clears the other.
    CkuvTextStreamDevice *device = nullptr;
    bool ownsDevice = false;
    CkuvString *string = nullptr;
    int stringPos = 0;
    int stringOpenMode = 0;
    // Number of characters consumeToken() will step over, a line feed included; set by a
    // successful scan().
    int tokenLength = 0;
    CkuvString writeBuffer;
    CkuvString readBuffer;
    int readBufferOffset = 0;
    // A carriage return that ended a chunk in text mode, held back until the next chunk shows
    // whether a line feed follows.
    CkuvString pendingCR;
    int realNumberPrecision;
    int integerBase;
    int fieldWidth;
    CkuvChar padChar;
    CkuvTextStream::FieldAlignment fieldAlignment;
    CkuvTextStream::RealNumberNotation realNumberNotation;
    int numberFlags;
    CkuvTextCodec *codec = nullptr;
    CkuvTextCodec::ConverterState readState;
    CkuvTextCodec::ConverterState writeState;
    // Cleared when the first chunk is read, since a byte order mark can stand only at the start.
    bool autoDetectUnicode = true;
    CkuvTextStream::Status status = CkuvTextStream::Ok;
};

// Sets a device without the "aboutToClose()" connection that setCallerDevice() makes, so pending
// text has to be flushed before such a device goes away.
void kuvTextStreamSetDevice(CkuvTextStream &stream, CkuvTextStreamDevice *device, bool own)
{
    stream.d_ptr->setDevice(device, own);
}

// ------------------------------------------------------------------- output

void CkuvTextStreamPrivate::write(const CkuvString &text)
{
    CkuvString filled;
    const int pad = fieldWidth - text.size();
    if (pad > 0) {
        switch (fieldAlignment) {
        case CkuvTextStream::AlignLeft: filled = text + CkuvString(pad, padChar); break;
        case CkuvTextStream::AlignRight: filled = CkuvString(pad, padChar) + text; break;
        case CkuvTextStream::AlignCenter:
            filled = CkuvString(pad / 2, padChar) + text + CkuvString(pad - pad / 2, padChar);
            break;
        default: filled = text; break;
        }
    } else {
        filled = text;
    }
    if (string) {
        string->append(filled);
        return;
    }
    writeBuffer.append(filled);
    if (writeBuffer.size() > WRITE_LIMIT)
        flushWriteBuffer();
}

// Flushes the write buffer only: a device given earlier that closes while
// the stream has no target must not report "No device".
void DeviceClosedNotifier::setupDevice(CkuvDevice *device, CkuvTextStreamPrivate *d)
{
    // The callback keeps the bare pointer d. It stays valid because the destructor of d deletes
    // this notifier, the receiver, before anything else.
    CkuvConnection::connection(device, "aboutToClose()", this, [d]() { d->flushWriteBuffer(); },
                               IID_GEN(this, "DeviceClosedNotifier::flushStream()"));
}

// Encodes and writes all buffered text. writeState lives on between calls, so a header is written
// once and not with each flush. A stream whose codec was set to null uses the locale's codec, and
// Latin-1 if there is none.
void CkuvTextStreamPrivate::flushWriteBuffer()
{
    if (string || !device || writeBuffer.isEmpty())
        return;
    CkuvTextCodec *c = codec ? codec : CkuvTextCodec::codecForLocale();
    CkuvByteArray data;
    if (c) {
        data = c->convertFromUnicode(writeBuffer.unicode(), writeBuffer.size(), &writeState);
    } else {
        data = writeBuffer.toLatin1();
    }
    // Emptied before the write, so text whose write fails is not sent a second time; the failure
    // shows in status only.
    writeBuffer.clear();
    const long long written = device->write(data.constData(), data.size());
    if (written != data.size())
        status = CkuvTextStream::WriteFailed;
    if (!device->flush())
        status = CkuvTextStream::WriteFailed;
}

// The magnitude comes without its sign, so the sign can go before the base prefix. With ShowBase,
// 5 in base 2 becomes "0b101" and 8 in base 8 becomes "010". Sign and prefix count towards the
// field width.
void CkuvTextStreamPrivate::putNumber(unsigned long long magnitude, bool negative)
{
    CkuvString text;
    if (negative)
        text += CkuvChar('-');
    else if (numberFlags & CkuvTextStream::ForceSign)
        text += CkuvChar('+');
    if (numberFlags & CkuvTextStream::ShowBase) {
        if (integerBase == 8)
            text += CkuvChar('0');
        else if (integerBase == 16)
            text += CkuvString::fromLatin1("0x");
        else if (integerBase == 2)
            text += CkuvString::fromLatin1("0b");
    }
    text += CkuvString::number(magnitude, integerBase == 0 ? 10 : integerBase);
    if (numberFlags & CkuvTextStream::UppercaseBase)
        upperAscii(text);
    write(text);
}

void CkuvTextStreamPrivate::putReal(double value)
{
    // A negative precision means the usual 6. The upper limit of 99 keeps the number at two
    // digits, so the format built below fits its array.
    int precision = realNumberPrecision;
    if (precision < 0)
        precision = 6;
    if (precision > 99)
        precision = 99;
    char conversion = realNumberNotation == CkuvTextStream::FixedNotation        ? 'f'
                      : realNumberNotation == CkuvTextStream::ScientificNotation ? 'e'
                                                                                 : 'g';
    // Turns e into E and g into G; f is left alone.
    if (conversion != 'f' && (numberFlags & CkuvTextStream::UppercaseBase))
        conversion = char(conversion - 32);
    char format[16];
    // Builds the format for the value: precision 3 in fixed notation gives "%.3lf".
    std::snprintf(format, sizeof format, "%%.%dl%c", precision, conversion);
    CkuvString text;
    text.sprintf(format, value);
    // Zero gets no plus sign, and a negative value brings its own minus.
    if (value > 0 && (numberFlags & CkuvTextStream::ForceSign))
        text.prepend(CkuvChar('+'));
    write(text);
}

// -------------------------------------------------------------------- input

bool CkuvTextStreamPrivate::fillReadBuffer()
{
    if (!device)
        return false;
    // The codec needs the raw bytes, and line ends can be recognised only after decoding, so the
    // device's own text mode is off during the read. It is switched on again on each way out.
    const bool textMode = device->isTextModeEnabled();
    if (textMode)
        device->setTextModeEnabled(false);
    char buf[READ_CHUNK];
    const long long n = device->read(buf, READ_CHUNK);
    if (n <= 0) {
        if (textMode)
            device->setTextModeEnabled(true);
        return false;
    }
    // Looks for FF FE or FE FF, the byte order marks of UTF-16, and switches the codec if one is
    // there. Both bytes must have been read, hence the tests for a chunk of one byte.
    auto detect = [&] {
        const unsigned char b0 = (unsigned char)buf[0], b1 = (unsigned char)buf[1];
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
            if (CkuvTextCodec *utf16 = CkuvTextCodec::codecForName("UTF-16")) {
                codec = utf16;
                return true;
            }
        }
        return false;
    };
    // Without a codec the mark is looked for even if detection was switched off; if there is none,
    // the locale's codec is used.
    if (!codec) {
        autoDetectUnicode = false;
        if (n == 1 || !detect()) {
            codec = CkuvTextCodec::codecForLocale();
            writeState.flags |= CkuvTextCodec::HeaderDone;
        }
    } else if (autoDetectUnicode) {
        autoDetectUnicode = false;
        if (n != 1)
            detect();
    }
    // readState keeps the bytes of an unfinished character, so one that is split between two
    // chunks is still decoded whole.
    CkuvString decoded = codec ? codec->convertToUnicode(buf, int(n), &readState)
                               : CkuvString::fromLatin1(buf, int(n));
    // The held carriage return goes in front of the new text, where the loop below can see it next
    // to a line feed.
    if (!pendingCR.isEmpty()) {
        readBuffer.append(pendingCR);
        pendingCR.clear();
    }
    readBuffer.append(decoded);
    if (textMode) {
        device->setTextModeEnabled(true);
        const CkuvChar *c = readBuffer.unicode();
        const int size = readBuffer.size();
        CkuvString cooked;
        cooked.reserve(size);
        // Text before the read position is copied unchanged, so readBufferOffset still points to
        // the same character afterwards.
        cooked.append(c, readBufferOffset);
        for (int i = readBufferOffset; i < size; ++i) {
            // Only a carriage return directly before a line feed is dropped: "a\r\nb" becomes
            // "a\nb", while a lone one stays.
            if (c[i].unicode() == '\r' && i + 1 < size && c[i + 1].unicode() == '\n')
                continue;
            cooked.append(c[i]);
        }
        readBuffer = cooked;
        // The line feed may be the first character of the next chunk, so the decision is put off.
        // At the end of the device nothing more can follow and the character stays.
        if (readBuffer.endsWith(CkuvChar('\r')) && !device->atEnd()) {
            readBuffer.chop(1);
            pendingCR = CkuvString(CkuvChar('\r'));
        }
    }
    return true;
}

// Finds a token from the current position on, reading more from the device as needed, and leaves
// the position alone. maxLength 0 means no limit. For "ab\r\ncd" and EndOfLine it stops at index
// 3: the token is "ab" with length 2, and 4 characters are to be consumed. When it returns false,
// tokenLength is not updated, so consumeToken() may follow only a true result.
bool CkuvTextStreamPrivate::scan(int maxLength, TokenDelimiter delimiter, CkuvString *token)
{
    const int begin = position();
    int i = begin;
    int counted = 0;
    bool met = false;
    for (;;) {
        // Taken anew in each round, because reading a chunk can replace the buffer's content and
        // its memory.
        const CkuvString &source = device ? readBuffer : *string;
        const CkuvChar *c = source.unicode();
        const int size = source.size();
        while (i < size && (maxLength == 0 || counted < maxLength)) {
            const CkuvChar ch = c[i];
            if ((delimiter == Space && ch.isSpace()) || (delimiter == NotSpace && !ch.isSpace())
                || (delimiter == EndOfLine && ch.unicode() == '\n')) {
                met = true;
                break;
            }
            ++i;
            ++counted;
        }
        if (met || (maxLength && counted >= maxLength))
            break;
        // A string cannot grow here, so its end finishes the scan; for a device, new text is
        // appended behind the part already looked at and i goes on from there.
        if (!device || !fillReadBuffer())
            break;
    }
    const CkuvString &source = device ? readBuffer : *string;
    int length = counted;
    int consume = counted;
    if (met) {
        // The line feed is consumed but not part of the token, nor is a carriage return before it.
        // For the other delimiters the character found stays in the stream.
        if (delimiter == EndOfLine) {
            consume = counted + 1;
            if (counted > 0 && source.unicode()[i - 1].unicode() == '\r')
                --length;
        }
    } else if (counted == 0) {
        // Nothing was found and nothing is left. A delimiter at the very start is different: it
        // gives true with an empty token, which is how an empty line is read.
        return false;
    } else if (!(maxLength && counted >= maxLength)) {
        // Reading stopped although the device is not at its end, so the token may be incomplete;
        // it is not returned and its text stays in the buffer.
        if (device && !device->atEnd())
            return false;
        // A last line without a line feed loses a closing carriage return just as other lines do.
        if (delimiter == EndOfLine && source.unicode()[i - 1].unicode() == '\r')
            --length;
    }
    if (token)
        *token = source.mid(begin, length);
    tokenLength = consume;
    return true;
}

void CkuvTextStreamPrivate::consumeToken()
{
    if (device) {
        readBufferOffset += tokenLength;
        // Emptying a fully read buffer keeps it from growing without end, but makes positions
        // saved earlier useless.
        if (readBufferOffset >= readBuffer.size()) {
            readBuffer.clear();
            readBufferOffset = 0;
        }
    } else if (string) {
        stringPos += tokenLength;
        if (stringPos > string->size())
            stringPos = string->size();
    }
    tokenLength = 0;
}

// Takes one character and moves past it. The buffer is not emptied here, so callers can go back to
// a position they saved.
bool CkuvTextStreamPrivate::getChar(CkuvChar *c)
{
    if (device) {
        if (readBufferOffset >= readBuffer.size() && !fillReadBuffer())
            return false;
        // Needed after a successful fill too, as that may have added no character.
        if (readBufferOffset >= readBuffer.size())
            return false;
        *c = readBuffer.unicode()[readBufferOffset++];
        return true;
    }
    if (!string || stringPos >= string->size())
        return false;
    *c = string->unicode()[stringPos++];
    return true;
}

// Skips white space, then parses an integer. On failure it returns false with *value 0 and the
// position at the start of the would-be number. A negative number comes back as its 64-bit two's
// complement, which the caller casts to the type it wants.
bool CkuvTextStreamPrivate::getNumber(unsigned long long *value)
{
    *value = 0;
    if (scan(0, NotSpace, nullptr))
        consumeToken();
    // the read buffer is not compacted while a number is parsed, so a failed
    // parse can go back to its start
    const int start = position();
    int base = integerBase;
    CkuvChar c;
    // With base 0 the first characters are looked at and then put back: "0x1F" is base 16 and
    // gives 1 * 16 + 15 = 31, "017" is base 8 and gives 15, and "09" is base 10.
    if (base == 0) {
        if (!getChar(&c))
            return false;
        if (c.unicode() == '0') {
            CkuvChar next;
            if (!getChar(&next))
                // A lone 0 at the end of the input is the number 0: put back,
                // it would stay in front of a loop that reads until atEnd().
                return true;
            // Setting bit 0x20 makes an upper case letter lower case, so 0X and 0B are accepted as
            // well.
            const kuint16 n = next.unicode() | 0x20;
            base = n == 'x' ? 16 : n == 'b' ? 2 : (next.unicode() >= '0' && next.unicode() <= '7') ? 8 : 10;
        } else if (c.unicode() == '+' || c.unicode() == '-' || c.isDigit()) {
            base = 10;
        } else {
            setPosition(start);
            return false;
        }
        setPosition(start);
    }
    auto fail = [&] {
        setPosition(start);
        return false;
    };
    unsigned long long v = 0;
    // Adds digits to v until digitOf returns a negative value; that character is put back for the
    // next read. The sum is unsigned and wraps at 64 bits.
    auto digits = [&](auto digitOf) {
        for (;;) {
            const int at = position();
            if (!getChar(&c))
                break;
            const int dv = digitOf(c);
            if (dv < 0) {
                setPosition(at);
                break;
            }
            v = v * unsigned(base) + unsigned(dv);
        }
    };
    // Consumes the prefix of the base. Letter 0 stands for octal, where the leading 0 is the whole
    // prefix. A base set explicitly to 2, 8 or 16 therefore still requires its prefix in the
    // input.
    auto prefix = [&](char letter) {
        CkuvChar a, b;
        if (!getChar(&a) || a.unicode() != '0')
            return false;
        if (letter == 0)
            return true;
        return getChar(&b) && (b.unicode() | 0x20) == letter;
    };
    switch (base) {
    case 2:
        if (!prefix('b'))
            return fail();
        digits([](CkuvChar ch) { return ch.unicode() == '0' || ch.unicode() == '1' ? int(ch.unicode() - '0') : -1; });
        break;
    case 8:
        if (!prefix(0))
            return fail();
        digits([](CkuvChar ch) { return ch.unicode() >= '0' && ch.unicode() <= '7' ? int(ch.unicode() - '0') : -1; });
        break;
    // Signs are accepted in base 10 only. The first character is handled apart from the rest
    // because it may be either a sign or a digit.
    case 10: {
        if (!getChar(&c))
            return fail();
        bool negative = false;
        if (c.unicode() == '-' || c.unicode() == '+') {
            negative = c.unicode() == '-';
        } else if (c.isDigit()) {
            v = unsigned(c.digitValue());
        } else {
            return fail();
        }
        digits([](CkuvChar ch) { return ch.isDigit() ? ch.digitValue() : -1; });
        // For "-5" this gives 2^64 - 5, which becomes -5 when cast to a signed type.
        if (negative)
            v = 0ULL - v;
        break;
    }
    case 16:
        if (!prefix('x'))
            return fail();
        digits([](CkuvChar ch) {
            const kuint16 u = ch.unicode();
            if (u >= '0' && u <= '9')
                return int(u - '0');
            if ((u | 0x20) >= 'a' && (u | 0x20) <= 'f')
                return int((u | 0x20) - 'a' + 10);
            return -1;
        });
        break;
    default:
        return fail();
    }
    *value = v;
    // Now that no earlier position is needed any more, a fully read buffer can be emptied.
    if (device && readBufferOffset >= readBuffer.size()) {
        readBuffer.clear();
        readBufferOffset = 0;
    }
    return true;
}

// Collects the characters of a real number with a state table and converts them at the end. Rows
// are states and columns are the classes computed as cls: other, sign, digit, point, exponent.
// Entries 0 and 8 both end the number. "-1.5e3" runs through the states 1, 2, 3, 4, 5 and 7.
double CkuvTextStreamPrivate::getReal()
{
    static const unsigned char next[8][5] = {
        {0, 1, 2, 3, 0}, {0, 0, 2, 3, 0}, {8, 8, 2, 3, 5}, {0, 0, 4, 0, 0},
        {8, 8, 4, 8, 5}, {0, 6, 7, 0, 0}, {0, 0, 7, 0, 0}, {8, 8, 7, 8, 8},
    };
    if (scan(0, NotSpace, nullptr))
        consumeToken();
    char buf[128];
    int stored = 0;
    int state = 0;
    for (;;) {
        const int at = position();
        CkuvChar c;
        if (!getChar(&c))
            break;
        const kuint16 u = c.unicode();
        const int cls = (u == '+' || u == '-') ? 1 : c.isDigit() ? 2 : u == '.' ? 3 : (u == 'e' || u == 'E') ? 4 : 0;
        const int n = next[state][cls];
        if (n == 0 || n == 8) {
            // the character that ends the number stays in the stream
            setPosition(at);
            break;
        }
        state = n;
        // Keeps the text within buf, which has 128 places and needs one for the closing zero.
        if (stored == 124) {
            // an overlong number: the rest of its digits are dropped
            for (;;) {
                const int p = position();
                CkuvChar d;
                if (!getChar(&d))
                    break;
                if (!d.isDigit()) {
                    setPosition(p);
                    break;
                }
            }
            break;
        }
        buf[stored++] = u <= 0xFF ? char(u) : '\0';
    }
    buf[stored] = '\0';
    if (device && readBufferOffset >= readBuffer.size()) {
        readBuffer.clear();
        readBufferOffset = 0;
    }
    // Without a single fitting character the result is 0 and the input after the white space is
    // untouched.
    return stored ? cStrtod(buf) : 0.0;
}

// Skips leading white space and returns what follows up to the next white space, which stays in
// the stream. At the end of the input the word is empty.
CkuvString CkuvTextStreamPrivate::readWordToken()
{
    if (scan(0, NotSpace, nullptr))
        consumeToken();
    CkuvString token;
    if (scan(0, Space, &token))
        consumeToken();
    return token;
}

// ------------------------------------------------------------ CkuvTextStream

CkuvTextStream::CkuvTextStream() : d_ptr(new CkuvTextStreamPrivate(this)) {}

// The string stays the caller's and must live as long as the stream uses it.
CkuvTextStream::CkuvTextStream(CkuvString *string, int openMode) : d_ptr(new CkuvTextStreamPrivate(this))
{
    d_ptr->string = string;
    d_ptr->stringOpenMode = openMode;
}

// The buffer object belongs to the stream, but it is built on the caller's array, which therefore
// has to outlive the stream.
CkuvTextStream::CkuvTextStream(CkuvByteArray *array, int openMode) : d_ptr(new CkuvTextStreamPrivate(this))
{
    CkuvBuffer *buffer = new CkuvBuffer(array);
    buffer->open(KUVOpenMode(KUV::KUVOpenModeFlag(openMode)));
    d_ptr->setCallerDevice(buffer, true);
}

CkuvTextStream::CkuvTextStream(const CkuvByteArray &array, int openMode) : d_ptr(new CkuvTextStreamPrivate(this))
{
    CkuvBuffer *buffer = new CkuvBuffer;
    buffer->setData(array);
    static_cast<CkuvDevice *>(buffer)->open(KUVOpenMode(KUV::KUVOpenModeFlag(openMode)));
    d_ptr->setCallerDevice(buffer, true);
}

CkuvTextStream::CkuvTextStream(FILE *file, int openMode) : d_ptr(new CkuvTextStreamPrivate(this))
{
    CkuvFile *device = new CkuvFile;
    device->open(file, KUVOpenMode(KUV::KUVOpenModeFlag(openMode)));
    d_ptr->setCallerDevice(device, true);
}

// The device is not owned: the stream flushes to it when destroyed but does not delete it.
CkuvTextStream::CkuvTextStream(CkuvDevice *device) : d_ptr(new CkuvTextStreamPrivate(this))
{
    d_ptr->setCallerDevice(device);
}

void CkuvTextStream::setDevice(CkuvDevice *device)
{
    d_ptr->setCallerDevice(device);
}

// Null also when the device was set through kuvTextStreamSetDevice() and is not a DeviceAdapter.
CkuvDevice *CkuvTextStream::device() const
{
    const DeviceAdapter *adapter = dynamic_cast<const DeviceAdapter *>(d_ptr->device);
    return adapter ? adapter->device : nullptr;
}

CkuvTextStream::~CkuvTextStream()
{
    // Must happen before the private part is deleted, whose destructor drops buffered text without
    // writing it.
    if (!d_ptr->writeBuffer.isEmpty())
        d_ptr->flushWriteBuffer();
    delete d_ptr;
}

void CkuvTextStream::setString(CkuvString *string, int openMode)
{
    // Flushed while the old device is still set; afterwards the text would have nowhere to go.
    d_ptr->flushWriteBuffer();
    if (d_ptr->ownsDevice)
        delete d_ptr->device;
    d_ptr->device = nullptr;
    d_ptr->ownsDevice = false;
    d_ptr->clearReadState();
    d_ptr->string = string;
    d_ptr->stringOpenMode = openMode;
}

CkuvString *CkuvTextStream::string() const { return d_ptr->string; }

void CkuvTextStream::setCodec(CkuvTextCodec *codec) { d_ptr->codec = codec; }

void CkuvTextStream::setCodec(const char *codecName)
{
    // An unknown name leaves the present codec in use.
    if (CkuvTextCodec *c = CkuvTextCodec::codecForName(codecName))
        d_ptr->codec = c;
}

CkuvTextCodec *CkuvTextStream::codec() const { return d_ptr->codec; }
void CkuvTextStream::setAutoDetectUnicode(bool enabled) { d_ptr->autoDetectUnicode = enabled; }
bool CkuvTextStream::autoDetectUnicode() const { return d_ptr->autoDetectUnicode; }

// Has no effect while text waits in the write buffer, so it should be called before the first
// output or after a flush.
void CkuvTextStream::setGenerateByteOrderMark(bool generate)
{
    if (!d_ptr->writeBuffer.isEmpty())
        return;
    if (generate)
        d_ptr->writeState.flags &= ~kuint32(CkuvTextCodec::HeaderDone);
    else
        d_ptr->writeState.flags |= CkuvTextCodec::HeaderDone;
}

bool CkuvTextStream::generateByteOrderMark() const { return !(d_ptr->writeState.flags & CkuvTextCodec::HeaderDone); }

CkuvTextStream::Status CkuvTextStream::status() const { return d_ptr->status; }
void CkuvTextStream::resetStatus() { d_ptr->status = Ok; }

void CkuvTextStream::setFieldAlignment(FieldAlignment alignment) { d_ptr->fieldAlignment = alignment; }
CkuvTextStream::FieldAlignment CkuvTextStream::fieldAlignment() const { return d_ptr->fieldAlignment; }
void CkuvTextStream::setPadChar(CkuvChar ch) { d_ptr->padChar = ch; }
CkuvChar CkuvTextStream::padChar() const { return d_ptr->padChar; }
void CkuvTextStream::setFieldWidth(int width) { d_ptr->fieldWidth = width; }
int CkuvTextStream::fieldWidth() const { return d_ptr->fieldWidth; }
void CkuvTextStream::setNumberFlags(NumberFlags flags) { d_ptr->numberFlags = int(flags); }
CkuvTextStream::NumberFlags CkuvTextStream::numberFlags() const { return NumberFlags(NumberFlag(d_ptr->numberFlags)); }
void CkuvTextStream::setIntegerBase(int base) { d_ptr->integerBase = base; }
int CkuvTextStream::integerBase() const { return d_ptr->integerBase; }
void CkuvTextStream::setRealNumberNotation(RealNumberNotation notation) { d_ptr->realNumberNotation = notation; }
CkuvTextStream::RealNumberNotation CkuvTextStream::realNumberNotation() const { return d_ptr->realNumberNotation; }
void CkuvTextStream::setRealNumberPrecision(int precision) { d_ptr->realNumberPrecision = precision; }
int CkuvTextStream::realNumberPrecision() const { return d_ptr->realNumberPrecision; }
void CkuvTextStream::reset() { d_ptr->resetSettings(); }

bool CkuvTextStream::atEnd() const
{
    if (d_ptr->string)
        return d_ptr->stringPos >= d_ptr->string->size();
    if (d_ptr->device) {
        // Decoded text that is still unread counts, even when the device itself has reached its
        // end.
        if (d_ptr->readBufferOffset < d_ptr->readBuffer.size())
            return false;
        return d_ptr->device->atEnd();
    }
    noDevice();
    return true;
}

bool CkuvTextStream::seek(long long pos)
{
    d_ptr->tokenLength = 0;
    if (d_ptr->string) {
        if (pos < 0 || pos >= d_ptr->string->size())
            return false;
        d_ptr->stringPos = int(pos);
        return true;
    }
    if (d_ptr->device) {
        // Pending output belongs at the old position, so it is written before the device moves.
        // The read buffer is dropped only after the seek has worked, because its text comes from
        // the old place.
        d_ptr->flushWriteBuffer();
        if (!d_ptr->device->seek(pos))
            return false;
        d_ptr->readBuffer.clear();
        d_ptr->readBufferOffset = 0;
        d_ptr->pendingCR.clear();
        return true;
    }
    return false;
}

void CkuvTextStream::skipWhiteSpace()
{
    if (d_ptr->noTarget())
        return;
    if (d_ptr->scan(0, CkuvTextStreamPrivate::NotSpace, nullptr))
        d_ptr->consumeToken();
}

void CkuvTextStream::flush()
{
    if (!d_ptr->noTarget())
        d_ptr->flushWriteBuffer();
}

CkuvString CkuvTextStream::readLine(long long maxLength)
{
    if (d_ptr->noTarget())
        return CkuvString();
    CkuvString line;
    // Zero, a negative length or one of 0x7fffffff and more all mean no limit. A line longer than
    // the limit is returned in pieces by successive calls.
    const int m = maxLength > 0 && maxLength < 0x7fffffff ? int(maxLength) : 0;
    if (d_ptr->scan(m, CkuvTextStreamPrivate::EndOfLine, &line))
        d_ptr->consumeToken();
    return line;
}

CkuvString CkuvTextStream::readAll()
{
    if (d_ptr->noTarget())
        return CkuvString();
    CkuvString all;
    if (d_ptr->scan(0, CkuvTextStreamPrivate::EndOfText, &all))
        d_ptr->consumeToken();
    return all;
}

CkuvTextStream &CkuvTextStream::operator>>(CkuvChar &ch)
{
    if (d_ptr->noTarget())
        return *this;
    // At the end of the input the character becomes 0 and status does not change.
    if (!d_ptr->getChar(&ch))
        ch = CkuvChar(kuint16(0));
    return *this;
}

CkuvTextStream &CkuvTextStream::operator>>(char &ch)
{
    if (d_ptr->noTarget())
        return *this;
    CkuvChar c;
    if (!d_ptr->getChar(&c))
        c = CkuvChar(kuint16(0));
    ch = c.toLatin1();
    return *this;
}

// Failure to parse stores 0 and leaves status alone. The cast keeps the low bits of the parsed
// value, so a number too large for the type is reduced without notice.
#define KUV_READ_INTEGER(TYPE)                                    \
    CkuvTextStream &CkuvTextStream::operator>>(TYPE &i)          \
    {                                                             \
        if (d_ptr->noTarget())                                    \
            return *this;                                         \
        unsigned long long v;                                     \
        i = d_ptr->getNumber(&v) ? static_cast<TYPE>(v) : static_cast<TYPE>(0); \
        return *this;                                             \
    }

KUV_READ_INTEGER(short)
KUV_READ_INTEGER(unsigned short)
KUV_READ_INTEGER(int)
KUV_READ_INTEGER(unsigned int)
KUV_READ_INTEGER(long)
KUV_READ_INTEGER(unsigned long)
KUV_READ_INTEGER(long long)
KUV_READ_INTEGER(unsigned long long)
#undef KUV_READ_INTEGER

CkuvTextStream &CkuvTextStream::operator>>(float &f)
{
    if (d_ptr->noTarget())
        return *this;
    f = float(d_ptr->getReal());
    return *this;
}

CkuvTextStream &CkuvTextStream::operator>>(double &f)
{
    if (d_ptr->noTarget())
        return *this;
    f = d_ptr->getReal();
    return *this;
}

CkuvTextStream &CkuvTextStream::operator>>(CkuvString &s)
{
    if (d_ptr->noTarget())
        return *this;
    s = d_ptr->readWordToken();
    return *this;
}

CkuvTextStream &CkuvTextStream::operator>>(CkuvByteArray &array)
{
    if (d_ptr->noTarget())
        return *this;
    CkuvString word = d_ptr->readWordToken();
    array.clear();
    for (int i = 0; i < word.size(); ++i)
        array.append(word.unicode()[i].toLatin1());
    return *this;
}

// Reads a word into a plain array and always ends it with a zero when size is positive. With size
// 4 and "abcdef" the array gets "abc" and "def" stays in the stream. Size 1 has room for the zero
// only, so just the white space is consumed.
CkuvTextStream &CkuvTextStream::readWord(char *buffer, int size)
{
    if (d_ptr->noTarget())
        return *this;
    if (!buffer || size <= 0)
        return *this;
    if (d_ptr->scan(0, CkuvTextStreamPrivate::NotSpace, nullptr))
        d_ptr->consumeToken();
    CkuvString word;
    // at most size - 1 characters, so the rest of a long word stays
    if (d_ptr->scan(size > 1 ? size - 1 : 0, CkuvTextStreamPrivate::Space, &word) && size > 1)
        d_ptr->consumeToken();
    else
        word.clear();
    int n = word.size() < size - 1 ? word.size() : size - 1;
    for (int i = 0; i < n; ++i)
        buffer[i] = word.unicode()[i].toLatin1();
    buffer[n] = '\0';
    return *this;
}

CkuvTextStream &CkuvTextStream::operator<<(CkuvChar ch)
{
    if (d_ptr->noTarget())
        return *this;
    d_ptr->write(CkuvString(ch));
    return *this;
}

CkuvTextStream &CkuvTextStream::operator<<(char ch) { return *this << CkuvChar::fromAscii(ch); }

// The magnitude is formed in unsigned arithmetic, because negating the smallest signed value would
// overflow: for -5, 0 - (2^64 - 5) gives 5.
#define KUV_WRITE_SIGNED(TYPE)                                                                       \
    CkuvTextStream &CkuvTextStream::operator<<(TYPE i)                                              \
    {                                                                                                \
        if (d_ptr->noTarget())                                                                       \
            return *this;                                                                            \
        const long long v = i;                                                                       \
        d_ptr->putNumber(v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v), \
                         v < 0);                                                                     \
        return *this;                                                                                \
    }
#define KUV_WRITE_UNSIGNED(TYPE)                                  \
    CkuvTextStream &CkuvTextStream::operator<<(TYPE i)           \
    {                                                             \
        if (d_ptr->noTarget())                                    \
            return *this;                                         \
        d_ptr->putNumber(static_cast<unsigned long long>(i), false); \
        return *this;                                             \
    }

KUV_WRITE_SIGNED(short)
KUV_WRITE_SIGNED(int)
KUV_WRITE_SIGNED(long)
KUV_WRITE_SIGNED(long long)
KUV_WRITE_UNSIGNED(unsigned short)
KUV_WRITE_UNSIGNED(unsigned int)
KUV_WRITE_UNSIGNED(unsigned long)
KUV_WRITE_UNSIGNED(unsigned long long)
#undef KUV_WRITE_SIGNED
#undef KUV_WRITE_UNSIGNED

CkuvTextStream &CkuvTextStream::operator<<(float f) { return *this << double(f); }

CkuvTextStream &CkuvTextStream::operator<<(double f)
{
    if (d_ptr->noTarget())
        return *this;
    d_ptr->putReal(f);
    return *this;
}

CkuvTextStream &CkuvTextStream::operator<<(const CkuvString &s)
{
    if (d_ptr->noTarget())
        return *this;
    d_ptr->write(s);
    return *this;
}

CkuvTextStream &CkuvTextStream::operator<<(const CkuvByteArray &array)
{
    return *this << CkuvString::fromAscii(array.constData(), array.size());
}

CkuvTextStream &CkuvTextStream::operator<<(const char *c) { return *this << CkuvString::fromLatin1(c); }

// Writes the address in base 16 with its prefix, then puts base and flags back so that the
// caller's settings survive. Field width and padding apply as for other numbers.
CkuvTextStream &CkuvTextStream::operator<<(const void *ptr)
{
    if (d_ptr->noTarget())
        return *this;
    const int base = d_ptr->integerBase;
    const int flags = d_ptr->numberFlags;
    d_ptr->integerBase = 16;
    d_ptr->numberFlags |= ShowBase;
    d_ptr->putNumber(reinterpret_cast<uintptr_t>(ptr), false);
    d_ptr->integerBase = base;
    d_ptr->numberFlags = flags;
    return *this;
}

// ------------------------------------------------------------- manipulators

namespace {
// Changes one flag and writes the whole set back, so the other flags keep their values.
CkuvTextStream &setFlag(CkuvTextStream &s, CkuvTextStream::NumberFlag f, bool on)
{
    int flags = int(s.numberFlags());
    flags = on ? (flags | f) : (flags & ~int(f));
    s.setNumberFlags(CkuvTextStream::NumberFlags(CkuvTextStream::NumberFlag(flags)));
    return s;
}
} // namespace

CkuvTextStream &bin(CkuvTextStream &s) { s.setIntegerBase(2); return s; }
CkuvTextStream &oct(CkuvTextStream &s) { s.setIntegerBase(8); return s; }
CkuvTextStream &dec(CkuvTextStream &s) { s.setIntegerBase(10); return s; }
CkuvTextStream &hex(CkuvTextStream &s) { s.setIntegerBase(16); return s; }
CkuvTextStream &showbase(CkuvTextStream &s) { return setFlag(s, CkuvTextStream::ShowBase, true); }
CkuvTextStream &noshowbase(CkuvTextStream &s) { return setFlag(s, CkuvTextStream::ShowBase, false); }
CkuvTextStream &forcesign(CkuvTextStream &s) { return setFlag(s, CkuvTextStream::ForceSign, true); }
CkuvTextStream &noforcesign(CkuvTextStream &s) { return setFlag(s, CkuvTextStream::ForceSign, false); }
CkuvTextStream &forcepoint(CkuvTextStream &s) { return setFlag(s, CkuvTextStream::ForcePoint, true); }
CkuvTextStream &noforcepoint(CkuvTextStream &s) { return setFlag(s, CkuvTextStream::ForcePoint, false); }
CkuvTextStream &uppercasebase(CkuvTextStream &s) { return setFlag(s, CkuvTextStream::UppercaseBase, true); }
CkuvTextStream &lowercasebase(CkuvTextStream &s) { return setFlag(s, CkuvTextStream::UppercaseBase, false); }
CkuvTextStream &uppercasedigits(CkuvTextStream &s) { return setFlag(s, CkuvTextStream::UppercaseDigits, true); }
CkuvTextStream &lowercasedigits(CkuvTextStream &s) { return setFlag(s, CkuvTextStream::UppercaseDigits, false); }
CkuvTextStream &fixed(CkuvTextStream &s) { s.setRealNumberNotation(CkuvTextStream::FixedNotation); return s; }
CkuvTextStream &scientific(CkuvTextStream &s) { s.setRealNumberNotation(CkuvTextStream::ScientificNotation); return s; }
CkuvTextStream &left(CkuvTextStream &s) { s.setFieldAlignment(CkuvTextStream::AlignLeft); return s; }
CkuvTextStream &right(CkuvTextStream &s) { s.setFieldAlignment(CkuvTextStream::AlignRight); return s; }
CkuvTextStream &center(CkuvTextStream &s) { s.setFieldAlignment(CkuvTextStream::AlignCenter); return s; }
// Flushes each time it is used; writing a plain line feed instead lets text gather up to
// WRITE_LIMIT.
CkuvTextStream &endl(CkuvTextStream &s) { return s << CkuvChar('\n') << flush; }
CkuvTextStream &flush(CkuvTextStream &s) { s.flush(); return s; }
// Resets number and field formatting, not the codec, the status or the position.
CkuvTextStream &reset(CkuvTextStream &s) { s.reset(); return s; }
CkuvTextStream &ws(CkuvTextStream &s) { s.skipWhiteSpace(); return s; }
// Must come before any text is buffered, otherwise the request is ignored.
CkuvTextStream &bom(CkuvTextStream &s) { s.setGenerateByteOrderMark(true); return s; }

} // namespace Zarvik
