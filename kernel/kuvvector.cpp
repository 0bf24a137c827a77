#include "kernel/kuvvector.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace Zarvik {

// Count 1 and never freed: every empty vector holds a reference to it.
CkuvVectorData CkuvVectorData::shared_null = {{1}, 0, 0, 1};

CkuvVectorData *CkuvVectorData::malloc(int sizeofTypedData, int a, int sizeofT, CkuvVectorData *init)
{
    void *x = std::malloc(std::size_t(sizeofTypedData) + std::size_t(a - 1) * sizeofT);
    KUV_ASSERT_X(x, "CkuvVectorData::malloc", "out of memory");
    // Only live elements are worth copying: the rest of the capacity holds
    // nothing. Without elements only the header is copied (the shared empty
    // block is no longer than the header).
    const int n = a < init->size ? a : init->size;
    const std::size_t bytes = n > 0 ? std::size_t(sizeofTypedData) + std::size_t(n - 1) * sizeofT : sizeof(CkuvVectorData);
    // Everything but the count, which other holders may be changing now;
    // the caller sets the count.
    const std::size_t skip = offsetof(CkuvVectorData, alloc);
    std::memcpy(static_cast<char *>(x) + skip, reinterpret_cast<const char *>(init) + skip, bytes - skip);
    return static_cast<CkuvVectorData *>(x);
}

int CkuvVectorData::grow(int sizeofTypedData, int size, int sizeofT, bool excessive)
{
    if (excessive)
        return size + size / 2;
    return kuvAllocMore(size * sizeofT, sizeofTypedData - sizeofT) / sizeofT;
}

void CkuvVectorData::freeData(CkuvVectorData *x)
{
    std::free(x);
}

} // namespace Zarvik
