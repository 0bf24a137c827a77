#pragma once
// Files named by UTF-8 paths, for units that use the C runtime's file calls
// directly (kuvfileio_unix.cpp, kuvfileio_win.cpp): Windows reaches names
// outside its code page only through its wide-character calls. Failures
// return what the POSIX call returns, with errno set.

#include "kernel/kuvglobal.h"
#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvstring.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include <string>

namespace Zarvik {

// The bytes these calls take for a file name, and back: the locale's on
// POSIX systems, UTF-8 on Windows (whatever its code page), where they become
// wide names. CkuvFile's default name encoding.
KUV_EXPORT CkuvByteArray kuv_encode_file_name(const CkuvString &name);
KUV_EXPORT CkuvString kuv_decode_file_name(const CkuvByteArray &bytes);

// fopen() with the same modes, never inherited by child programs.
KUV_EXPORT std::FILE *kuv_fopen(const char *path, const char *mode);
// open() with open(2)'s flags, never inherited by child programs; on Windows
// others may read, write, rename and delete the file while it is open, as
// on POSIX systems. close() closes it.
KUV_EXPORT int kuv_open(const char *path, int flags, int mode);
KUV_EXPORT int kuv_unlink(const char *path);
// chmod(); Windows keeps only whether the owner may write.
KUV_EXPORT int kuv_chmod(const char *path, int mode);
// Gives a file made private (kuv_mkstemp) the mode a new file gets under the
// process's file-mode mask; nothing where files have no modes.
KUV_EXPORT void kuv_give_new_file_mode(const char *path);
// stat() (64-bit sizes and times on every system).
KUV_EXPORT int kuv_stat(const char *path, struct stat *st);
// access() with F_OK, R_OK or W_OK.
KUV_EXPORT int kuv_access(const char *path, int mode);
// The modification time of a stat() answer in nanoseconds since 1970
// (Windows gives whole seconds).
KUV_EXPORT kint64 kuv_mtime_ns(const struct stat &st);
// Whether advisory locks are worth taking on the open file: files on
// automount and NFS are not locked.
KUV_EXPORT bool kuv_lockable_file(int fd);
// Takes the advisory lock on the whole file, shared or exclusive, for this
// open of it (this descriptor): every other open of the same file, by any
// path, in this process (another thread) or another, is kept out as long as
// it holds the lock; closing other opens leaves it held; closing this one
// releases it. Waits at most timeoutMs for the file's other holders. 0 when
// held; 1 when others still held it at the deadline; -1, with errno set, when
// the file takes no lock (a share or file system without locking).
KUV_EXPORT int kuv_lock_whole_file(int fd, bool exclusive, int timeoutMs);
// One try of that lock without waiting, with the same answers.
int kuv_try_lock_whole_file(int fd, bool exclusive);
// Whether a file may be replaced by a rename while it is open and locked.
// POSIX systems allow it; Windows refuses to replace an open file and its
// locks keep other readers out, so there the lock is taken on a separate
// "<file>.lock" and the file is closed before it is replaced.
KUV_EXPORT bool kuv_replaceable_while_open();
// Whether the open file is still the one the path names (another writer may
// have replaced it); true when that cannot be told.
KUV_EXPORT bool kuv_still_named_by(int fd, const char *path);
// Brings a folder's entries (a new name) to the disk; 0, or -1 with errno
// set. Windows writes a name with its move.
KUV_EXPORT int kuv_sync_folder(const char *path);
// mkdir() (mode 0777 less the umask; Windows folders have no mode), rmdir()
// and chdir().
KUV_EXPORT int kuv_mkdir(const char *path);
KUV_EXPORT int kuv_rmdir(const char *path);
KUV_EXPORT int kuv_chdir(const char *path);
// The working folder's name; empty, with errno set, when it cannot be told.
KUV_EXPORT CkuvByteArray kuv_current_folder();
// The names in a folder, "." and ".." included; false, with errno set, when
// the folder cannot be read. *closeError, when asked for, is the errno of a
// failed close of the folder, else 0 (the names are there either way).
KUV_EXPORT bool kuv_folder_entries(const char *path, std::vector<CkuvByteArray> *names, int *closeError = nullptr);
// mkstemp(): a new file of a unique name from the template's trailing
// "XXXXXX" (replaced in place), open for reading and writing and never
// inherited by child programs.
KUV_EXPORT int kuv_mkstemp(char *templ);
// Whether the path starts at a root: "/..." everywhere; on Windows also
// "\\..." and a drive letter with its separator ("C:/", "C:\\").
KUV_EXPORT bool kuv_is_absolute_path(const CkuvString &path);
// Whether the path is a root with the one separator it needs, which a
// look-up keeps: "/" everywhere; on Windows also "\\", a drive's root
// ("C:/", "C:\\") and a share's ("//server/share/", "\\\\server\\share\\", also
// behind the long-path prefix), with either separator.
KUV_EXPORT bool kuv_is_root_path(const CkuvString &path);
// The name of a file's owning user (or group); empty where files have none
// (Windows) or the id is unknown.
KUV_EXPORT CkuvString kuv_owner_name(unsigned id, bool group);
// 1 for a regular file (links followed), 0 for anything else that exists and
// for a device name of Windows (never opened), -1 when there is nothing (or
// nothing reachable) at the path.
KUV_EXPORT int kuv_is_regular_file(const char *path);
// Who an open file is and how it stands: its device and file number, size and
// times at the system's finest (nanoseconds on POSIX systems, 100 ns on
// Windows); equal texts name one unchanged file. Empty when unknown.
KUV_EXPORT std::string kuv_file_identity(int fd);
// How the file at a path stands, looked at without opening it (on Windows an
// open file may block another program's replace): size and times at the
// system's finest, and its device and file number where the system tells
// them without opening. Equal texts name one unchanged file, as far as the
// file system's clock tells; empty when there is nothing at the path.
KUV_EXPORT std::string kuv_path_identity(const char *path);

} // namespace Zarvik
