// Splitter states from elsewhere (a stored vector of typed values) and
// handle moves with hostile positions and indices, on a splitter of three
// panes on a memory frame.
//
// Input: byte 0 the number of state elements (0 to 8); then per element a
// kind byte (0 int, 1 bool, 2 list of ints, 3 text, 4 empty) and its value
// (a little-endian 32-bit int; a bool byte; a count byte and that many
// ints; a length byte and that many characters). What is left are moves:
// 5 bytes each, a handle index and a position.

#include "kernel/kuvany.hpp"
#include "kernel/kuvlist.h"
#include "kernel/kuvvector.h"
#include "window/fuzz/kuvfuzzapplication.h"
#include "window/widgets/containers/kuvsplitter.h"

#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

using namespace Zarvik;

namespace {

void start() { kuvfuzz::startApplication(0x4b590000); }

struct Reader {
    const uint8_t *p;
    size_t left;
    bool take(size_t n) { return left >= n; }
    uint8_t byte()
    {
        if (!left)
            return 0;
        --left;
        return *p++;
    }
    int int32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(byte()) << (8 * i);
        return int(v);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    start();
    Reader in{data, size};
    CkuvVector<CkuvAny> state;
    const int n = in.byte() % 9;
    for (int i = 0; i < n; ++i) {
        switch (in.byte() % 5) {
        case 0: state.append(CkuvAny(in.int32())); break;
        case 1: state.append(CkuvAny(bool(in.byte() & 1))); break;
        case 2: {
            CkuvList<int> sizes;
            for (int k = in.byte() % 8; k > 0; --k)
                sizes.append(in.int32());
            state.append(CkuvAny(sizes));
            break;
        }
        case 3: {
            std::string text;
            for (int k = in.byte() % 16; k > 0; --k)
                text.push_back(char(in.byte()));
            state.append(CkuvAny(text));
            break;
        }
        default: state.append(CkuvAny()); break;
        }
    }
    CkuvSplitter *s = new CkuvSplitter;
    s->setGeometry(0, 0, 300, 100);
    for (int i = 0; i < 3; ++i) {
        CkuvWidget *w = new CkuvWidget;
        w->setMinimumSize(20 * i, 10);
        s->addWidget(w);
    }
    s->show();
    s->restoreState(state);
    while (in.take(5)) {
        const int index = int(int8_t(in.byte()));
        const int pos = in.int32();
        s->moveSplitter(pos, index);
        s->closestLegalPosition(pos, index);
    }
    const CkuvList<int> sizes = s->sizes();
    for (int i = 0; i < sizes.size(); ++i)
        if (sizes.at(i) < 0)
            abort();
    delete s;
    return 0;
}
