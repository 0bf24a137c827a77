#pragma once
// The system's socket interface as the network units (and the libraries on
// top that send on a socket's descriptor) use it: BSD sockets, or Winsock 2
// on Windows (kuvsocketlayer_unix.cpp, kuvsocketlayer_win.cpp).

#include "kernel/platform/kuvplatform.h"
#include "network/kuvaddress.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
// Winsock brings windows.h, whose macros would rename the framework's own
// names in every unit (and batch of units) that includes this header:
// undefined here, the Win32 names among them that the socket units never
// call. scripts/check-layers.py --windows refuses a shared unit that still
// sees a Windows macro named like any name of the framework's code.
#undef far
#undef near
#undef pascal
#undef cdecl
#undef FAR
#undef NEAR
#undef PASCAL
#undef ERROR
#undef DELETE
#undef IN
#undef OUT
#undef OPTIONAL
#undef CONST
#undef VOID
#undef TEXT
#undef INFINITE
#undef IGNORE
#undef ABSOLUTE
#undef RELATIVE
#undef TRANSPARENT
#undef OPAQUE
#undef DIFFERENCE
#undef ALTERNATE
#undef WINDING
#undef PLANES
#undef FAILED
#undef SUCCEEDED
#undef NOERROR
#undef RGB
#undef CMYK
#undef SYNCHRONIZE
#undef CreateFile
#undef DeleteFile
#undef CopyFile
#undef MoveFile
#undef CreateDirectory
#undef RemoveDirectory
#undef GetCurrentDirectory
#undef SetCurrentDirectory
#undef GetFileAttributes
#undef SetFileAttributes
#undef FindFirstFile
#undef FindNextFile
#undef GetFullPathName
#undef GetTempPath
#undef GetTempFileName
#undef GetModuleFileName
#undef GetModuleHandle
#undef LoadLibrary
#undef GetEnvironmentVariable
#undef SetEnvironmentVariable
#undef GetCommandLine
#undef CreateProcess
#undef CreateEvent
#undef CreateMutex
#undef CreateSemaphore
#undef OpenEvent
#undef OpenMutex
#undef OpenSemaphore
#undef CreateFileMapping
#undef OpenFileMapping
#undef FormatMessage
#undef OutputDebugString
#undef GetComputerName
#undef GetUserName
#undef GetVersion
#undef GetVersionEx
#undef GetObject
#undef DrawText
#undef TextOut
#undef GetTextMetrics
#undef CreateFont
#undef EnumFonts
#undef LoadImage
#undef LoadIcon
#undef LoadCursor
#undef LoadBitmap
#undef LoadString
#undef GetMessage
#undef PeekMessage
#undef SendMessage
#undef PostMessage
#undef DispatchMessage
#undef CreateWindow
#undef CreateWindowEx
#undef DefWindowProc
#undef RegisterClass
#undef UnregisterClass
#undef GetClassName
#undef GetWindowText
#undef SetWindowText
#undef MessageBox
#undef GetProp
#undef SetProp
#undef RemoveProp
#undef StartDoc
#undef Yield
#undef GetCurrentTime
#undef CharNext
#undef CharPrev
#undef lstrlen
#undef lstrcpy
#undef lstrcat
#undef lstrcmp
#undef wsprintf
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace Zarvik {

// Starts the system's sockets once per process (Winsock needs it before any
// call); false when they cannot be started.
inline bool kuvStartSockets() { return kuv_start_sockets(); }

// The socket address of address and port; length 0 for an address of no known
// protocol, so that the system call fails.
socklen_t kuvMakeSockAddr(const CkuvAddress &address, unsigned short port, sockaddr_storage *out);
// The address and port of a socket address (either may be null).
void kuvReadSockAddr(const sockaddr_storage &s, CkuvAddress *address, unsigned short *port);

} // namespace Zarvik
