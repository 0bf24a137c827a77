# Loopback FTP server for the client tests: user "kuv" (password "secret")
# and anonymous, both with full rights on the folder given.
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

port, root = int(sys.argv[1]), sys.argv[2]
auth = DummyAuthorizer()
auth.add_user("kuv", "secret", root, perm="elradfmwMT")
auth.add_anonymous(root, perm="elradfmwMT")
FTPHandler.authorizer = auth
FTPHandler.permit_foreign_addresses = False
server = FTPServer(("127.0.0.1", port), FTPHandler)
server.serve_forever()
