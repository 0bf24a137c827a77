#pragma once
// The one way in for files that come from outside the program: style
// sheets and their imports, language files, INI and JSON configurations,
// data dictionaries, link descriptions, forms, images and fonts.
//
// A file is opened without blocking (a named pipe with no writer cannot
// hold the caller), only a regular file is accepted (a device, pipe or
// socket is refused), and at most the size the caller gives is read; a file
// that grows past it while it is read is refused too, never cut short.
// Every refusal is one line on standard output naming the caller and the
// path. Any thread; no shared state.

#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvstring.h"

#include <string>

namespace Zarvik {

class KUV_EXPORT CkuvFileGate {
public:
    // Reads the whole file at path into *data when it is a regular file of
    // at most maxBytes bytes. Otherwise *data is empty, *why (when given)
    // holds the reason, and, when who is not null, the line
    // "<who>: cannot read <path>: <reason>" has been printed.
    static bool readFile(const std::string &path, kint64 maxBytes, CkuvByteArray *data, const char *who,
                         std::string *why = nullptr);
    static bool readFile(const CkuvString &path, kint64 maxBytes, CkuvByteArray *data, const char *who,
                         std::string *why = nullptr);

    // For loaders that read through a descriptor themselves: path opened
    // read-only (the open does not block) when it is a regular file of at
    // most maxBytes bytes; otherwise -1, with the same reasons and line as
    // readFile. The caller reads only through the descriptor, stops at
    // maxBytes (the file may grow) and closes it.
    static int openFile(const std::string &path, kint64 maxBytes, const char *who, std::string *why = nullptr);
    // Whether a reason says that there is no such file.
    static bool missing(const std::string &why);

    // Opens path for a caller that works on the descriptor itself (reading
    // and writing settings files): flags as for open(2), to which
    // non-blocking is added for the open only. Returns -1 for a path that
    // cannot be opened or that is not a regular file (the descriptor is then
    // closed again; *why tells which). Prints nothing.
    static int openRegular(const std::string &path, int flags, unsigned mode, std::string *why = nullptr);

    // Reads at most maxBytes from an open regular file's start; fails on a
    // read error, on more bytes than maxBytes, or when the array cannot grow.
    static bool readDescriptor(int fd, kint64 maxBytes, CkuvByteArray *data, std::string *why = nullptr);
};

} // namespace Zarvik
