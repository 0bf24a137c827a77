# Loopback FTP server for the client tests: user "kuv" (password "secret")
# and anonymous, both with full rights on the folder given. It listens on a
# port the system chooses and writes that port into the file given, so tests
# running side by side never race for one port.
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

portfile, root = sys.argv[1], sys.argv[2]
auth = DummyAuthorizer()
auth.add_user("kuv", "secret", root, perm="elradfmwMT")
auth.add_anonymous(root, perm="elradfmwMT")
FTPHandler.authorizer = auth
FTPHandler.permit_foreign_addresses = False
server = FTPServer(("127.0.0.1", 0), FTPHandler)
with open(portfile + ".tmp", "w") as f:
    f.write(str(server.socket.getsockname()[1]))
os.rename(portfile + ".tmp", portfile)
server.serve_forever()
