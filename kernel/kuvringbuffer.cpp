/*
 * Stores a byte stream in a list of blocks, filled through reserve() and drained through free(),
 * on which the copying and line functions are built. bufferSize, the two offsets and lastBlock
 * have to change together, or size() no longer agrees with the data. At least one block remains at
 * all times, and a block before the last is exactly as long as its data, so its size() marks where
 * its bytes end. A pointer from readPointer() has to be used before free() moves the front or
 * drops the block.
 */
#include "kernel/kuvringbuffer_p.h"

#include <cstring>

namespace Zarvik {

CkuvRingBuffer::CkuvRingBuffer(int blockSize)
    : buffers(1), readOffset(0), writeOffset(0), lastBlock(0), basicBlockSize(blockSize), bufferSize(0)
{
    clear();
}

int CkuvRingBuffer::nextDataBlockSize() const
{
    return (lastBlock == 0 ? writeOffset : int(buffers[0].size())) - readOffset;
}

char *CkuvRingBuffer::readPointer()
{
    return buffers.empty() ? nullptr : buffers[0].data() + readOffset;
}

// Goes block by block and drops those used up; asking for more than is held just empties the
// buffer. With 3 bytes left in block 0 and 5 in block 1, free(4) drops block 0 and leaves
// readOffset at 1.
void CkuvRingBuffer::free(int bytes)
{
    bufferSize -= bytes;
    if (bufferSize < 0)
        bufferSize = 0;
    for (;;) {
        const int n = nextDataBlockSize();
        if (bytes < n) {
            readOffset += bytes;
            if (readOffset == writeOffset && lastBlock == 0) {
                readOffset = 0;
                writeOffset = 0;
            }
            return;
        }
        bytes -= n;
        if (buffers.size() == 1) {
            // Drained: the one block goes back to the standard size.
            buffers[0].resize(basicBlockSize);
            readOffset = writeOffset = lastBlock = 0;
            return;
        }
        buffers.erase(buffers.begin());
        --lastBlock;
        readOffset = 0;
    }
}

char *CkuvRingBuffer::reserve(int bytes)
{
    bufferSize += bytes;
    std::vector<char> &block = buffers[lastBlock];
    const int blockSize = int(block.size());
    // Less than half used is compared exactly (no halving that rounds down an
    // odd size), without doubling the offset.
    if (writeOffset + bytes <= blockSize || writeOffset < blockSize - writeOffset) {
        // Fits, or the block is less than half used: grow it rather than
        // start a new one.
        if (writeOffset + bytes > blockSize)
            block.resize(writeOffset + bytes);
        // Taken after the resize, which may reallocate the block and end earlier pointers into it.
        // With a 16-byte block, writeOffset 7 and 20 bytes wanted, the block grows to 27; at
        // writeOffset 8 a new block starts instead.
        char *p = block.data() + writeOffset;
        writeOffset += bytes;
        return p;
    }
    // Cut to its data, since nextDataBlockSize() and indexOf() take size() as the end of a block
    // that is not the last. This has to precede the insert, which may leave the reference
    // dangling.
    block.resize(writeOffset);
    buffers.insert(buffers.begin() + lastBlock + 1, std::vector<char>(bytes > basicBlockSize ? bytes : basicBlockSize));
    ++lastBlock;
    writeOffset = bytes;
    return buffers[lastBlock].data();
}

void CkuvRingBuffer::append(const char *data, int len)
{
    if (len > 0)
        std::memcpy(reserve(len), data, len);
}

void CkuvRingBuffer::putChar(char c)
{
    *reserve(1) = c;
}

int CkuvRingBuffer::getChar()
{
    if (bufferSize == 0)
        return -1;
    // Read as unsigned char, so that byte 0xFF gives 255 and not the -1 of an empty buffer.
    const int c = static_cast<unsigned char>(*readPointer());
    free(1);
    return c;
}

void CkuvRingBuffer::ungetChar(char c)
{
    --readOffset;
    // No room before the first byte: a new front block is used from its end, which leaves space
    // below for further calls.
    if (readOffset < 0) {
        buffers.insert(buffers.begin(), std::vector<char>(basicBlockSize));
        readOffset = basicBlockSize - 1;
        ++lastBlock;
    }
    buffers[0][readOffset] = c;
    ++bufferSize;
}

int CkuvRingBuffer::indexOf(char c) const
{
    // Counts from the first unread byte, not from the start of block 0.
    int index = 0;
    for (int i = 0; i <= lastBlock; ++i) {
        const int start = i == 0 ? readOffset : 0;
        const int end = i == lastBlock ? writeOffset : int(buffers[i].size());
        const char *block = buffers[i].data();
        if (const void *hit = std::memchr(block + start, c, size_t(end - start)))
            return index + int(static_cast<const char *>(hit) - (block + start));
        index += end - start;
    }
    return -1;
}

int CkuvRingBuffer::read(char *data, int maxLength)
{
    int readSoFar = 0;
    while (readSoFar < maxLength && bufferSize > 0) {
        int n = nextDataBlockSize();
        if (n > maxLength - readSoFar)
            n = maxLength - readSoFar;
        // A null data consumes the bytes without copying them.
        if (data)
            std::memcpy(data + readSoFar, readPointer(), n);
        readSoFar += n;
        free(n);
    }
    return readSoFar;
}

int CkuvRingBuffer::readLine(char *data, int maxLength)
{
    const int index = indexOf('\n');
    if (index == -1 || maxLength <= 0)
        return -1;
    int readSoFar = 0;
    // Stops one byte short of maxLength for the closing zero; the rest of a longer line stays
    // queued. With "abc\n" held and maxLength 4, the first call gives "abc" and the next one "\n".
    while (readSoFar < index + 1 && readSoFar < maxLength - 1) {
        int n = nextDataBlockSize();
        if (n > index + 1 - readSoFar)
            n = index + 1 - readSoFar;
        if (n > maxLength - 1 - readSoFar)
            n = maxLength - 1 - readSoFar;
        std::memcpy(data + readSoFar, readPointer(), n);
        readSoFar += n;
        free(n);
    }
    data[readSoFar] = '\0';
    return readSoFar;
}

void CkuvRingBuffer::chop(int bytes)
{
    if (bytes <= 0)
        return;
    // Whole blocks at the back first.
    while (lastBlock > 0 && bytes >= writeOffset) {
        buffers.erase(buffers.begin() + lastBlock);
        bytes -= writeOffset;
        bufferSize -= writeOffset;
        --lastBlock;
        // The data of the new last block ends at its size. With blocks of 10 and 4 bytes, chop(6)
        // drops the second, then moves writeOffset from 10 to 8.
        writeOffset = int(buffers[lastBlock].size());
    }
    if (bytes < bufferSize) {
        writeOffset -= bytes;
        bufferSize -= bytes;
    } else if (int(buffers[0].size()) > basicBlockSize) {
        clear();
    } else {
        bufferSize = readOffset = writeOffset = 0;
    }
}

// Keeps the first pos bytes; a pos at or past the size changes nothing.
void CkuvRingBuffer::truncate(int pos)
{
    if (pos < bufferSize)
        chop(bufferSize - pos);
}

void CkuvRingBuffer::clear()
{
    buffers.erase(buffers.begin() + 1, buffers.end());
    buffers[0].resize(basicBlockSize);
    readOffset = writeOffset = lastBlock = bufferSize = 0;
}

} // namespace Zarvik
