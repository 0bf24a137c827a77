// Each receive handler of the item catalogue on its own, then the replies
// that read what the handlers stored.

#include "ilomfuzzsupport.h"

#include <stddef.h>
#include <stdint.h>

using namespace Zarvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CkuvTaskiLom *t = kuvilomfuzz::task();
    if (size < 1 || size > 9000)
        return 0;
    CkuvTaskiLomPrivate *d = t->d_func();
    int rows = 0;
    while (CkuvTaskiLomPrivate::_parseiLomData[rows].handler)
        ++rows;
    const CkuvTaskiLomPrivate::ParseRow &row = CkuvTaskiLomPrivate::_parseiLomData[data[0] % rows];
    const CkuvByteArray rest(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    // A count beyond the bytes present empties the remainder (some items
    // claim a fixed size); reading outside them is what the sanitizers catch.
    (d->*(row.handler))(rest);
    CkuvByteArray body;
    d->composeReadData(body);
    d->composeWriteData(body);
    d->composeDataDic(body);
    d->composeDynamicList(body);
    d->composeDynamicTrigger(body);
    for (unsigned int i = 0; i < 3; ++i)
        t->send(i, 12);
    kuvilomfuzz::drain(t);
    return 0;
}
