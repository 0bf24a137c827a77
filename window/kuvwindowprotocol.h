/*
 * Defines the records exchanged by client and server, each a thin class that gives names to
 * numbered 32-bit slots of a shared base. A sender creates a record and calls its set function,
 * which fills the slots and, where needed, the raw block; a reader looks at the type, casts to the
 * matching class and uses the accessors. Slot numbers in setter and accessors must therefore
 * agree. Raw data enters through setData(), which also refreshes the pointers and strings derived
 * from it, so these must not be updated by other means.
 */
#pragma once
// Records between the screen client and the window-system server of one
// process: commands towards the server, event records towards the client.
// Each record has a type, a fixed block of 32-bit "simple" fields and an
// optional block of raw data of variable length.

#include "kernel/kuvglobal.h"
#include "kernel/kuvvector.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvregion.h"

#include <string>

namespace Zarvik {

class CkuvObject;

// Window coordinates stay within this distance of the origin, so that region
// arithmetic never leaves the range of an int.
constexpr int KuvCoordinateLimit = 1 << 24;

class KUV_EXPORT CkuvWindowProtocol {
public:
    // Six words are 24 bytes, which the mouse record and the maximum-rectangle record use in full.
    enum { MaxSimpleWords = 6 };

    // The simple length is in bytes, four for a word, and must be between 0 and 24.
    CkuvWindowProtocol(int type, int simpleLength);
    virtual ~CkuvWindowProtocol();
    KUV_DISABLE_COPY(CkuvWindowProtocol)

    virtual void setData(const char *data, int length, bool copy);
    // Copies the other record's fixed fields and makes an own copy of its raw block, so the source
    // may be deleted afterwards. The type is left alone, so both records should be of the same
    // class; null or the record itself is ignored.
    void copyFrom(const CkuvWindowProtocol *other);

    // Tells a reader which class to cast to. Commands and events number their types separately: 3
    // is Region for a command but Focus for an event.
    int type;
    int simpleLength;
    // In bytes; -1 until a raw block has been set, 0 for an empty one.
    int rawLength;
    // True only when setData() made a copy; then the destructor frees rawData.
    bool ownsRaw;
    // Points at the record's own fixed block. A memberwise copy would point into the other record
    // and could free its raw block twice, hence the disabled copying.
    char *simpleData;
    char *rawData;
    int bytesRead;

    // Simple fields by 32-bit slot.
    kint32 word(int slot) const { return simple[slot]; }
    // Slots run from 0 to 5, and neither accessor checks the range.
    void setWord(int slot, kint32 v) { simple[slot] = v; }
    // Byte 0 is the lowest eight bits of the value on any machine, because the byte is found by
    // shifting and not by address. The byte index must be 0 to 3.
    kuint8 byteAt(int slot, int byte = 0) const { return kuint8(kuint32(simple[slot]) >> (8 * byte)); }
    void setByteAt(int slot, int byte, kuint8 v)
    {
        // Clears just the addressed byte before the new one is put in. Byte 1 has mask 0xff00, so
        // writing 1 there turns 0x0001 into 0x0101.
        const kuint32 mask = 0xffu << (8 * byte);
        simple[slot] = kint32((kuint32(simple[slot]) & ~mask) | (kuint32(v) << (8 * byte)));
    }

protected:
    // Called at the end of setData(), once rawData and rawLength are final. A subclass that
    // derives members from the raw block must override it.
    virtual void refreshRaw() {}

private:
    kint32 simple[MaxSimpleWords];
};

// ---- commands ----

class KUV_EXPORT CkuvWindowCommand : public CkuvWindowProtocol {
public:
    // These numbers select the class in factory(), so a new command needs both a value here and a
    // case there.
    enum Type {
        Create = 1,
        Region = 3,
        RegionMove = 4,
        RegionDestroy = 5,
        RequestFocus = 6,
        ChangeAltitude = 7,
        SetOpacity = 8,
        DefineCursor = 9,
        SelectCursor = 10,
        PositionCursor = 11,
        GrabMouse = 12,
        RegionName = 13,
        Identify = 14,
        RepaintRegion = 15,
        IMUpdate = 16
    };
    using CkuvWindowProtocol::CkuvWindowProtocol;
    static CkuvWindowCommand *factory(int type);
};

// Raw rectangles are four 32-bit words each: left, top, right, bottom.
class KUV_EXPORT CkuvRectListCommand : public CkuvWindowCommand {
public:
    using CkuvWindowCommand::CkuvWindowCommand;
    // Points into rawData and is valid only until the next setData() or the end of the record. It
    // is null when there are no rectangles.
    const kint32 *rectangles = nullptr;
    // Writes the count into the given slot, because the subclasses keep it in different places:
    // slot 3 for Region, slot 2 for RepaintRegion.
    void setRects(const CkuvRegion &region, int countSlot);
    // Rebuilds the region from the raw words, dropping unusable rectangles, so the result can hold
    // fewer than the count says.
    CkuvRegion region(int countSlot) const;

protected:
    void refreshRaw() override;
};

// Has no fields; the type alone is the message.
class KUV_EXPORT CkuvCreateCommand : public CkuvWindowCommand {
public:
    CkuvCreateCommand() : CkuvWindowCommand(Create, 0) {}
};

// Slots are window id, shared-memory id, opaque flag and rectangle count, 16 bytes in all, with
// the rectangles in the raw block.
class KUV_EXPORT CkuvRegionCommand : public CkuvRectListCommand {
public:
    CkuvRegionCommand() : CkuvRectListCommand(Region, 16) {}
    int windowId() const { return word(0); }
    int shmId() const { return word(1); }
    bool opaque() const { return byteAt(2); }
    // The count as stored, not limited to the raw block; region() applies that limit.
    int rectCount() const { return word(3); }
    void set(int id, int shm, bool opq, const CkuvRegion &r)
    {
        setWord(0, id);
        setWord(1, shm);
        setWord(2, opq ? 1 : 0);
        setRects(r, 3);
    }
    // This overload hides the one of the base class, so the call has to name the base.
    CkuvRegion region() const { return CkuvRectListCommand::region(3); }
};

// Carries a distance and not a position, so each of these commands counts: dropping one would
// leave the window displaced.
class KUV_EXPORT CkuvRegionMoveCommand : public CkuvWindowCommand {
public:
    CkuvRegionMoveCommand() : CkuvWindowCommand(RegionMove, 12) {}
    int windowId() const { return word(0); }
    int dx() const { return word(1); }
    int dy() const { return word(2); }
    void set(int id, int x, int y) { setWord(0, id); setWord(1, x); setWord(2, y); }
};

class KUV_EXPORT CkuvRegionDestroyCommand : public CkuvWindowCommand {
public:
    CkuvRegionDestroyCommand() : CkuvWindowCommand(RegionDestroy, 4) {}
    int windowId() const { return word(0); }
    void set(int id) { setWord(0, id); }
};

class KUV_EXPORT CkuvRequestFocusCommand : public CkuvWindowCommand {
public:
    CkuvRequestFocusCommand() : CkuvWindowCommand(RequestFocus, 8) {}
    int windowId() const { return word(0); }
    int flag() const { return word(1); }
    void set(int id, int f) { setWord(0, id); setWord(1, f); }
};

// Slot 2 holds the fixed flag as 0 or 1, and the reader looks only at its lowest byte.
class KUV_EXPORT CkuvChangeAltitudeCommand : public CkuvWindowCommand {
public:
    CkuvChangeAltitudeCommand() : CkuvWindowCommand(ChangeAltitude, 12) {}
    int windowId() const { return word(0); }
    int altitude() const { return word(1); }
    bool fixed() const { return byteAt(2); }
    void set(int id, int alt, bool fix) { setWord(0, id); setWord(1, alt); setWord(2, fix ? 1 : 0); }
};

class KUV_EXPORT CkuvSetOpacityCommand : public CkuvWindowCommand {
public:
    CkuvSetOpacityCommand() : CkuvWindowCommand(SetOpacity, 8) {}
    int windowId() const { return word(0); }
    // The value fills exactly one byte, so 0 to 255 come back unchanged.
    kuint8 opacity() const { return byteAt(1); }
    void set(int id, kuint8 o) { setWord(0, id); setWord(1, o); }
};

// Raw data: a 1-bit image then a 1-bit mask, rows of (width + 7) / 8 bytes,
// bit 0 the leftmost pixel.
class KUV_EXPORT CkuvDefineCursorCommand : public CkuvWindowCommand {
public:
    // The five slots are written with setWord(). A 17 by 10 cursor has rows of (17 + 7) / 8 = 3
    // bytes, so the image takes 30 bytes, the mask starts at byte 30 and the raw block has 60.
    CkuvDefineCursorCommand() : CkuvWindowCommand(DefineCursor, 20) {}
    int width() const { return word(0); }
    int height() const { return word(1); }
    int hotX() const { return word(2); }
    int hotY() const { return word(3); }
    int cursorId() const { return word(4); }
    const kuint8 *image = nullptr;

protected:
    // Only the pointer is renewed here; the extent follows from width(), height() and rawLength.
    void refreshRaw() override { image = reinterpret_cast<const kuint8 *>(rawData); }
};

class KUV_EXPORT CkuvSelectCursorCommand : public CkuvWindowCommand {
public:
    CkuvSelectCursorCommand() : CkuvWindowCommand(SelectCursor, 8) {}
    int windowId() const { return word(0); }
    int cursorId() const { return word(1); }
    void set(int id, int c) { setWord(0, id); setWord(1, c); }
};

// Has no window id: slot 0 is already the x coordinate, so generic code must not read it as a
// window.
class KUV_EXPORT CkuvPositionCursorCommand : public CkuvWindowCommand {
public:
    CkuvPositionCursorCommand() : CkuvWindowCommand(PositionCursor, 8) {}
    int x() const { return word(0); }
    int y() const { return word(1); }
    void set(int px, int py) { setWord(0, px); setWord(1, py); }
};

// One command serves both taking and releasing the mouse, told apart by the flag in slot 1.
class KUV_EXPORT CkuvGrabMouseCommand : public CkuvWindowCommand {
public:
    CkuvGrabMouseCommand() : CkuvWindowCommand(GrabMouse, 8) {}
    int windowId() const { return word(0); }
    bool grab() const { return byteAt(1); }
    void set(int id, bool g) { setWord(0, id); setWord(1, g ? 1 : 0); }
};

// Slot 1 and slot 2 hold the lengths of name and caption, closing zeros included. The raw block
// has the two texts one after the other.
class KUV_EXPORT CkuvRegionNameCommand : public CkuvWindowCommand {
public:
    CkuvRegionNameCommand() : CkuvWindowCommand(RegionName, 12) {}
    int windowId() const { return word(0); }
    // Both strings are parsed from the raw block by refreshRaw(), so a value assigned directly is
    // lost at the next setData().
    std::string name;
    std::string caption;
    // Not part of the fixed or raw block, so set() does not fill it and copyFrom() does not carry
    // it over.
    CkuvObject *widget = nullptr;
    void set(int id, const std::string &n, const std::string &c);

protected:
    void refreshRaw() override;
};

// Slot 0 is the text length with its closing zero, so "abc" is stored as 4. The identity string is
// parsed back from the raw block.
class KUV_EXPORT CkuvIdentifyCommand : public CkuvWindowCommand {
public:
    CkuvIdentifyCommand() : CkuvWindowCommand(Identify, 4) {}
    std::string identity;
    void set(const std::string &text);

protected:
    void refreshRaw() override;
};

// Like the region command but without a shared-memory id, which moves the opaque flag to slot 1
// and the count to slot 2.
class KUV_EXPORT CkuvRepaintRegionCommand : public CkuvRectListCommand {
public:
    CkuvRepaintRegionCommand() : CkuvRectListCommand(RepaintRegion, 12) {}
    int windowId() const { return word(0); }
    bool opaque() const { return byteAt(1); }
    int rectCount() const { return word(2); }
    void set(int id, bool opq, const CkuvRegion &r)
    {
        setWord(0, id);
        setWord(1, opq ? 1 : 0);
        setRects(r, 2);
    }
    CkuvRegion region() const { return CkuvRectListCommand::region(2); }
};

class KUV_EXPORT CkuvIMUpdateCommand : public CkuvWindowCommand {
public:
    CkuvIMUpdateCommand() : CkuvWindowCommand(IMUpdate, 12) {}
};

// ---- event records ----

class KUV_EXPORT CkuvEventData : public CkuvWindowProtocol {
public:
    // Numbered apart from the command types, so a record's direction must be known before its type
    // is interpreted.
    enum Type { Mouse = 2, Focus = 3, Key = 4, Creation = 6, MaxWindowRect = 7, WindowOperation = 8 };
    using CkuvWindowProtocol::CkuvWindowProtocol;
    static CkuvEventData *factory(int type);
    // Slot 0 is kept for the window id in event records, so a reader can find the window before it
    // casts to the class.
    int windowId() const { return word(0); }
    void setWindowId(int id) { setWord(0, id); }
};

// Button changes and movement share this record; the button state travels as one word, next to the
// wheel value and the time.
class KUV_EXPORT CkuvMouseEventData : public CkuvEventData {
public:
    CkuvMouseEventData() : CkuvEventData(Mouse, 24) {}
    int x() const { return word(1); }
    int y() const { return word(2); }
    int state() const { return word(3); }
    int wheel() const { return word(4); }
    int time() const { return word(5); }
    void set(int id, int px, int py, int st, int wh, int t)
    {
        setWord(0, id); setWord(1, px); setWord(2, py); setWord(3, st); setWord(4, wh); setWord(5, t);
    }
};

class KUV_EXPORT CkuvFocusEventData : public CkuvEventData {
public:
    CkuvFocusEventData() : CkuvEventData(Focus, 8) {}
    bool gotFocus() const { return byteAt(1); }
    void set(int id, bool got) { setWord(0, id); setWord(1, got ? 1 : 0); }
};

class KUV_EXPORT CkuvKeyEventData : public CkuvEventData {
public:
    CkuvKeyEventData() : CkuvEventData(Key, 20) {}
    int keyCode() const { return word(1); }
    // Only the low 16 bits are used, matching the mask in set(), so the result is never negative.
    kuint16 character() const { return kuint16(word(2) & 0xffff); }
    int modifiers() const { return word(3); }
    bool isPress() const { return byteAt(4, 0); }
    bool isAutoRepeat() const { return byteAt(4, 1); }
    void set(int id, int code, int ch, int mods, bool press, bool repeat)
    {
        setWord(0, id); setWord(1, code); setWord(2, ch & 0xffff); setWord(3, mods);
        // The word is cleared first so that bytes 2 and 3 are zero. A repeated press gives 0x0101,
        // a plain press 0x0001 and a plain release 0.
        setWord(4, 0); setByteAt(4, 0, press); setByteAt(4, 1, repeat);
    }
};

class KUV_EXPORT CkuvCreationEventData : public CkuvEventData {
public:
    CkuvCreationEventData() : CkuvEventData(Creation, 4) {}
};

class KUV_EXPORT CkuvMaxWindowRectEventData : public CkuvEventData {
public:
    CkuvMaxWindowRectEventData();
    // The edges start at slot 2, after the window id and a slot this class does not use, and end
    // at slot 5, the last one.
    CkuvRect rect() const { return CkuvRect::fromCoords(word(2), word(3), word(4), word(5)); }
    void setRect(const CkuvRect &r) { setWord(2, r.left()); setWord(3, r.top()); setWord(4, r.right()); setWord(5, r.bottom()); }
};

// Asks for an operation on the window in slot 0, with the Operation value in slot 1. It is stored
// as a plain int and not checked, so a reader should allow for other values.
class KUV_EXPORT CkuvWindowOperationEventData : public CkuvEventData {
public:
    enum Operation { Show = 0, Hide = 1, ShowMaximized = 2, ShowNormal = 3, ShowMinimized = 4, Close = 5 };
    CkuvWindowOperationEventData() : CkuvEventData(WindowOperation, 8) {}
    int operation() const { return word(1); }
    void set(int id, int op) { setWord(0, id); setWord(1, op); }
};

} // namespace Zarvik
