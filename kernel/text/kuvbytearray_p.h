#pragma once
// The byte array's blocks, for the kernel's own code that writes a result
// straight into one (the UTF-8 encoders).

#include "kernel/text/kuvbytearray.h"

namespace Zarvik {

// A private, empty block with room for alloc bytes and the terminating 0;
// null when alloc is out of range or no memory could be had.
CkuvByteArray::Data *kuvAllocateByteArrayData(int alloc);

} // namespace Zarvik
