#pragma once
// The system's socket interface as the network units (and the libraries on
// top that send on a socket's descriptor) use it: BSD sockets, or Winsock 2
// on Windows (kuvsocketlayer_unix.cpp, kuvsocketlayer_win.cpp).

#include "kernel/platform/kuvplatform.h"
#include "network/kuvaddress.h"

#if defined(_WIN32)
#include "kernel/platform/kuvwin_p.h"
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
