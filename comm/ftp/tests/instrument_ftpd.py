#!/usr/bin/python3
"""FTP server (on 127.0.0.1 unless --address says otherwise) that answers as the instruments' FTP service does, for the FTP client tests.

Differences from a plain pyftpdlib server, each one something the instrument does:
- binary transfer type from the log-in on (the instrument has no ASCII mode; SIZE and REST are sent
  without TYPE I);
- MLSD facts in the order type, modify, size (pyftpdlib sorts them by name);
- "RDM <path>" is a command of its own, answered with 220;
- a data connection opened before RETR or MLSD is answered with 150 (pyftpdlib says 125);
- unknown commands get 500, which the client's liveness probe expects (pyftpdlib does that already);
- command lines are read in the instrument's code page (GBK), listings are sent in UTF-8;
- paths may join their names with the instrument's separator "\\" as well as with "/".

Test hooks, all inside the served folder:
- a file ".listing" in a folder is sent as that folder's MLSD listing, byte for byte (hostile listings);
- a file ".pause" beside it holds milliseconds to pause after the first half of the listing;
- every command line received (PASS without its argument) is appended to the --log file;
- "RDM drop-connection" is answered, then the control connection is closed, as an instrument that
  drops a connection would;
- a file "<name>.cut" beside a file makes its RETR close the data connection before the first byte;
- a file ".nodata" in a folder makes PASV in that folder name a port where nobody listens.

--port 0 (the default) takes a free port. Prints "PORT <n>" on its first line of output once it listens.
"""
import argparse
import os
import socket
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, proto_cmds
from pyftpdlib.servers import ThreadedFTPServer

HIDDEN = {".listing", ".pause", ".nodata"}


class PausingProducer:
    """Hands out the listing in two halves with a pause between them."""

    def __init__(self, data, pause_ms):
        half = len(data) // 2
        self.pieces = [data[:half], data[half:]]
        self.pause = pause_ms / 1000.0
        self.sent_first = False

    def more(self):
        if not self.pieces:
            return b""
        if self.sent_first:
            time.sleep(self.pause)
        self.sent_first = True
        return self.pieces.pop(0)


class ChunkProducer:
    def __init__(self, data, size=65536):
        self.data = data
        self.size = size

    def more(self):
        piece, self.data = self.data[: self.size], self.data[self.size :]
        return piece


def mlsd_lines(folder):
    for name in sorted(os.listdir(folder)):
        if name in HIDDEN:
            continue
        st = os.stat(os.path.join(folder, name))
        modify = time.strftime("%Y%m%d%H%M%S", time.gmtime(st.st_mtime))
        if os.path.isdir(os.path.join(folder, name)):
            facts = "type=dir;modify=%s;" % modify
        else:
            facts = "type=file;modify=%s;size=%d;" % (modify, st.st_size)
        yield ("%s %s\r\n" % (facts, name)).encode("utf8")


class InstrumentHandler(FTPHandler):
    proto_cmds = dict(proto_cmds)
    proto_cmds["RDM"] = dict(perm=None, auth=True, arg=True, help="Syntax: RDM <SP> path.")
    log_path = None
    greeting_code = 220
    address = "127.0.0.1"

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self._current_type = "i"

    def handle(self):
        if self.greeting_code != 220:
            # A busy or failing service: its greeting refuses the connection.
            self.respond("%d service not available" % self.greeting_code)
            self.close_when_done()
            return
        super().handle()

    def decode(self, bytes):
        return bytes.decode("gbk", self.unicode_errors)

    def pre_process_command(self, line, cmd, arg):
        if self.log_path:
            text = "PASS" if cmd == "PASS" else line
            with open(self.log_path, "a", encoding="utf8") as f:
                f.write(text + "\n")
        if cmd not in ("USER", "PASS"):
            arg = arg.replace("\\", "/")
        return super().pre_process_command(line, cmd, arg)

    def ftp_PASV(self, line):
        if os.path.isfile(os.path.join(self.fs.ftp2fs(self.fs.cwd), ".nodata")):
            s = socket.socket()
            s.bind((self.address, 0))
            port = s.getsockname()[1]
            s.close()
            host = self.address.replace(".", ",")
            self.respond("227 Entering passive mode (%s,%d,%d)." % (host, port // 256, port % 256))
            return
        return super().ftp_PASV(line)

    def respond(self, resp, logfun=None):
        if resp.startswith("125 "):
            resp = "150 " + resp[4:]
        if logfun is None:
            return super().respond(resp)
        return super().respond(resp, logfun)

    def ftp_RDM(self, line):
        self.respond("220 RDM done.")
        if line == "drop-connection":
            self.close_when_done()

    def ftp_RETR(self, file):
        if os.path.isfile(file + ".cut"):
            self._restart_position = 0
            self.push_dtp_data(ChunkProducer(b""), isproducer=True, cmd="RETR")
            return file
        return super().ftp_RETR(file)

    def ftp_MLSD(self, path):
        if not self.fs.isdir(path):
            self.respond("501 No such directory.")
            return
        special = os.path.join(path, ".listing")
        if os.path.isfile(special):
            with open(special, "rb") as f:
                data = f.read()
        else:
            data = b"".join(mlsd_lines(path))
        pause_file = os.path.join(path, ".pause")
        if os.path.isfile(pause_file):
            with open(pause_file) as f:
                producer = PausingProducer(data, int(f.read().strip() or "0"))
        else:
            producer = ChunkProducer(data)
        self.push_dtp_data(producer, isproducer=True, cmd="MLSD")
        return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--log")
    parser.add_argument("--greeting", type=int, default=220, help="code of the greeting")
    parser.add_argument("--rate", type=int, default=0, help="bytes per second sent on data connections")
    parser.add_argument("--address", default="127.0.0.1", help="address to listen on")
    parser.add_argument("--port", type=int, default=0, help="port to listen on, 0 for a free one")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmw")
    handler = InstrumentHandler
    handler.authorizer = authorizer
    handler.log_path = args.log
    handler.greeting_code = args.greeting
    handler.address = args.address
    handler.banner = "instrument FTP service ready"
    handler.auth_failed_timeout = 0.1  # the instrument answers a wrong password at once
    if args.rate:
        dtp = ThrottledDTPHandler
        dtp.write_limit = args.rate
        handler.dtp_handler = dtp
    handler.use_sendfile = False

    import logging

    logging.basicConfig(level=logging.CRITICAL)
    server = ThreadedFTPServer((args.address, args.port), handler)
    print("PORT %d" % server.address[1], flush=True)
    sys.stdout.close()
    server.serve_forever(timeout=0.5)


if __name__ == "__main__":
    main()
