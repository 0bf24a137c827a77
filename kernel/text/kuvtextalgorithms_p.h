#pragma once
// Search and replacement shared by the string and the byte array.

#include "kernel/kuvglobal.h"

#include <climits>
#include <cstring>

namespace Zarvik {

// The hash of hash keys over unsigned units (16-bit units or bytes).
template <typename Unit>
kuint32 kuvHashUnits(const Unit *p, int n)
{
    kuint32 h = 0;
    for (int i = 0; i < n; ++i) {
        h = (h << 4) + p[i];
        const kuint32 g = h & 0xf0000000u;
        if (g)
            h ^= g >> 23;
        h &= ~g;
    }
    return h;
}

// Rolling-hash search (h = 2h + unit, wrapping) for the first window at or
// after from that equals the needle; map gives the hashed value of a unit and
// equal(window) confirms a hash hit. Needs 0 <= from, from + sl <= l, sl > 0.
template <typename Unit, typename Map, typename Equal>
int kuvRollingFind(const Unit *hay, int l, int from, const Unit *needle, int sl, Map map, Equal equal)
{
    const unsigned shift = unsigned(sl - 1);
    unsigned hashNeedle = 0, hashHay = 0;
    for (int i = 0; i < sl; ++i) {
        hashNeedle = (hashNeedle << 1) + unsigned(map(needle[i]));
        hashHay = (hashHay << 1) + unsigned(map(hay[from + i]));
    }
    hashHay -= unsigned(map(hay[from + sl - 1]));
    for (int i = from; i <= l - sl; ++i) {
        hashHay += unsigned(map(hay[i + sl - 1]));
        if (hashHay == hashNeedle && equal(hay + i))
            return i;
        if (shift < 32)
            hashHay -= unsigned(map(hay[i])) << shift;
        hashHay <<= 1;
    }
    return -1;
}

// The mirrored search: the last window starting at or before from. The hash of
// a window takes its units from the last to the first. Needs 0 <= from <= l - sl.
template <typename Unit, typename Map, typename Equal>
int kuvRollingFindLast(const Unit *hay, int from, const Unit *needle, int sl, Map map, Equal equal)
{
    const unsigned shift = unsigned(sl - 1);
    unsigned hashNeedle = 0, hashHay = 0;
    for (int i = sl - 1; i >= 0; --i) {
        hashNeedle = (hashNeedle << 1) + unsigned(map(needle[i]));
        hashHay = (hashHay << 1) + unsigned(map(hay[from + i]));
    }
    hashHay -= unsigned(map(hay[from]));
    for (int i = from; i >= 0; --i) {
        hashHay += unsigned(map(hay[i]));
        if (hashHay == hashNeedle && equal(hay + i))
            return i;
        if (shift < 32)
            hashHay -= unsigned(map(hay[i + sl - 1])) << shift;
        hashHay <<= 1;
    }
    return -1;
}

// Replaces every occurrence of a pattern in place. A longer replacement goes
// in passes of at most 4095 occurrences, so no list of matches is allocated.

// Owner: a string or byte array (detach, resize and its block d).
// find(from) gives the next occurrence at or after from, or -1.
template <typename Unit, typename Owner, typename Finder>
void kuvReplaceAll(Owner *self, int blen, const Unit *after, int alen, Finder find)
{
    self->detach();
    if (blen == alen) {
        if (blen == 0)
            return;
        int index = 0;
        while ((index = find(index)) != -1) {
            std::memcpy(reinterpret_cast<Unit *>(self->d->data) + index, after, sizeof(Unit) * std::size_t(alen));
            index += blen;
        }
        return;
    }
    if (alen < blen) {
        Unit *d = reinterpret_cast<Unit *>(self->d->data);
        int to = 0, movestart = 0, num = 0, index = 0;
        while ((index = find(index)) != -1) {
            if (num) {
                const int msize = index - movestart;
                std::memmove(d + to, d + movestart, sizeof(Unit) * std::size_t(msize));
                to += msize;
            } else {
                to = index;
            }
            if (alen) {
                std::memcpy(d + to, after, sizeof(Unit) * std::size_t(alen));
                to += alen;
            }
            index += blen;
            movestart = index;
            ++num;
        }
        if (num) {
            const int msize = self->d->size - movestart;
            std::memmove(d + to, d + movestart, sizeof(Unit) * std::size_t(msize));
            self->resize(self->d->size - num * (blen - alen));
        }
        return;
    }
    // Longer replacement.
    int index = 0;
    while (index != -1) {
        int indices[4095];
        int pos = 0;
        while (pos < 4095) {
            index = find(index);
            if (index == -1)
                break;
            indices[pos++] = index;
            index += blen;
            if (!blen)
                ++index; // an empty pattern matches at every position
        }
        if (!pos)
            break;
        const int growth = alen - blen;
        const long long newLen = static_cast<long long>(self->d->size) + static_cast<long long>(pos) * growth;
        if (newLen > INT_MAX / 2)
            return; // cannot be held; leave the rest as it is
        if (index != -1)
            index += pos * growth;
        int moveend = self->d->size;
        self->resize(int(newLen));
        if (self->d->size != newLen)
            return;
        Unit *d = reinterpret_cast<Unit *>(self->d->data);
        while (pos) {
            --pos;
            const int movestart = indices[pos] + blen;
            const int insertstart = indices[pos] + pos * growth;
            const int moveto = insertstart + alen;
            std::memmove(d + moveto, d + movestart, sizeof(Unit) * std::size_t(moveend - movestart));
            std::memcpy(d + insertstart, after, sizeof(Unit) * std::size_t(alen));
            moveend = movestart - blen;
        }
    }
}

} // namespace Zarvik
