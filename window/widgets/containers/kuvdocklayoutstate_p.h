#pragma once
// The text form of a main window's dock arrangement. A state comes from
// outside (a file the user keeps), so it is read completely and checked
// before anything is changed: every token is one blank-delimited word,
// markers and small codes are unsigned character codes, positions lie in
// 0..3, and nesting, entry counts and numbers are bounded.

#include "kernel/text/kuvstring.h"

#include <memory>
#include <vector>

namespace Zarvik {

class CkuvTextStream;

enum {
    KuvStateMainWindowMarker = 253,
    KuvStateDockLayoutMarker = 252,
    KuvStateDockWidgetMarker = 251,
    // Deepest nesting of rows and columns, entries of one layout, entries
    // of a whole state.
    KuvStateMaxDepth = 16,
    KuvStateMaxEntries = 64,
    KuvStateMaxNodes = 512,
    // Bounds of sizes and coordinates in a state.
    KuvStateMaxSize = 65535,
    KuvStateMaxCoordinate = 1000000
};

struct CkuvDockStateBlock;

struct CkuvDockStateEntry {
    bool nested = false;
    CkuvString name;
    int flags = 0;
    int numbers[4] = {0, 0, 0, 0};
    std::unique_ptr<CkuvDockStateBlock> block;
};

struct CkuvDockStateBlock {
    int orientation = 1;
    std::vector<CkuvDockStateEntry> entries;
};

struct CkuvMainWindowState {
    struct Area {
        int position = 0;
        int width = -1;
        int height = -1;
        CkuvDockStateBlock block;
    };
    std::vector<Area> areas;
    int centreWidth = -1;
    int centreHeight = -1;
};

// Writing: each token followed by one blank.
void kuvStateWriteCode(CkuvTextStream &s, int code);
void kuvStateWriteInt(CkuvTextStream &s, int value);
void kuvStateWriteText(CkuvTextStream &s, const CkuvString &text);

// Reading: false (and a line saying why) on anything malformed. Past the
// end of the state a number or code reads as 0 and a name as empty, so a
// cut-off state reads as far as it goes (a missing marker fails its block).
class CkuvLayoutStateReader {
public:
    explicit CkuvLayoutStateReader(CkuvTextStream &stream) : s(stream) {}
    bool readMainWindow(CkuvMainWindowState &state);
    bool readBlock(CkuvDockStateBlock &block, int depth);
    const char *error() const { return m_error; }

private:
    bool fail(const char *what);
    bool word(CkuvString &w);
    bool code(int &value);
    bool integer(int &value, int lo, int hi);
    bool text(CkuvString &value);
    bool numbers(int *n, bool floating);

    CkuvTextStream &s;
    int nodes = 0;
    const char *m_error = nullptr;
};

} // namespace Zarvik
