#pragma once
// Byte queue of separately allocated blocks: bytes are appended at the back
// and consumed at the front, and bytes once written never move. Data runs
// from readOffset in block 0 to writeOffset in block lastBlock; the blocks
// between are full.

#include "kernel/kuvglobal.h"

#include <vector>

namespace Zarvik {

class KUV_EXPORT CkuvRingBuffer {
public:
    explicit CkuvRingBuffer(int blockSize);

    int size() const { return bufferSize; }
    bool empty() const { return lastBlock == 0 && writeOffset == 0; }
    bool canReadLine() const { return indexOf('\n') != -1; }

    // Bytes readable at readPointer() without crossing a block.
    int nextDataBlockSize() const;
    char *readPointer();
    // Consumes bytes from the front.
    void free(int bytes);
    // Room for bytes bytes at the back, counted as held at once.
    char *reserve(int bytes);

    void append(const char *data, int len);
    void putChar(char c);
    // The first byte as 0 .. 255, consumed; -1 when empty.
    int getChar();
    void ungetChar(char c);
    int indexOf(char c) const;
    // Copies at most maxLength bytes from the front and consumes them.
    int read(char *data, int maxLength);
    // Copies a line, its newline included, but at most maxLength - 1 bytes,
    // and ends it with a zero byte. -1 without a whole line or room.
    int readLine(char *data, int maxLength);

    void chop(int bytes);
    void truncate(int pos);
    void clear();

private:
    std::vector<std::vector<char>> buffers;
    int readOffset;
    int writeOffset;
    int lastBlock;
    int basicBlockSize;
    int bufferSize;
};

} // namespace Zarvik
