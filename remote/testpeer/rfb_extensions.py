"""The file-transfer (message 7) and text-chat (message 11) side of rfb_peer.py, written from the message
layouts of the viewer family's servers, apart from the viewer's code: the peer answers with Python's zlib
and zipfile and its own record packing.

Script keys:
  files  {"root": folder served as drive C:, "version": 1, 2 or 3 (default 2; 1 answers the access request
          with a Cancel, 3 announces itself with ProtocolVersion), "deny": true refuses access,
          "interrupt_after": n (a download is cancelled by the server after n blocks),
          "stall_after": n (the server stops sending a download after n blocks, without closing),
          "name": a name sent in place of the requested file's in its download header (hostile names),
          "archive": a zip file sent as the folder archive of any folder requested,
          "size": [high, low] announced in place of the real size (the blocks are the real file's),
          "hole": n (an "unchanged" block of n bytes is sent before the file's first block),
          "refuse_upload": true refuses every upload offer after printing it,
          "ignored": true sends, after access, messages the viewer must read and ignore (a long rename
          reply, a long drive list, a long listing entry, blocks without a download, a long chat text)}
  chat   {"answer": text sent back for each text received, "delay": seconds waited before the answer,
          "close": true closes (and ends) the chat from
          the server when a text arrives, instead of answering, "long": [lengths] texts of these many "x"
          sent when the chat opens}
Printed: "access", "SessionOpen", "SessionClose", "list <path>", "download <path> compress <0|1>",
"checksums <n>", "accepted <value>", "refused", "ack <value>", "sent <raw> <zip> <same> blocks",
"offer <path> high <h> low <l>", "received <path> <size> raw <r> zip <z> same <s>", "upload cancelled",
"cancel", "mkdir <path>", "delete <path>", "rename <old> <new>", "chat open", "chat close",
"chat text <text>".
"""
import io
import os
import struct
import sys
import threading
import time
import zipfile
import zlib

_say_lock = threading.Lock()


def say(line):
    # The peer's session and the thread reading its stdin both report; print writes the text and its line
    # end apart, so one line could take the other's text between them: one write per line, under a lock.
    with _say_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def filetime(t):
    return int((t + 11644473600) * 10000000)


def entry_record(name, st):
    folder = os.path.isdir(st[1])
    size = 0 if folder else st[0].st_size
    raw = name.encode("gbk", "replace")[:259]
    ft = filetime(st[0].st_mtime)
    record = struct.pack("<IQQQII", 0x10 if folder else 0x20, ft, ft, ft, size >> 32, size & 0xFFFFFFFF)
    record += bytes(8) + raw + bytes(260 - len(raw)) + bytes(14)
    return record + bytes(320 - len(record))


class Extensions:
    def __init__(self, peer, script):
        self.peer = peer
        self.files = script.get("files", {})
        self.chat = script.get("chat", {})
        self.version = self.files.get("version", 2)
        self.block = 4096 if self.version == 1 else 8192
        self.upload = None

    # --- wire ---
    def send7(self, kind, detail=0, value=0, data=b"", extra=b""):
        header = struct.pack("<BBH", 7, kind, detail) + struct.pack(">iI", value, len(data))
        self.peer.send(header + data + extra)

    def send11(self, value, text=b""):
        self.peer.send(struct.pack(">Bxxxi", 11, value) + text)

    def local(self, path):
        text = path.decode("gbk")
        if text[1:2] == ":":
            text = text[2:]
        return os.path.join(self.files["root"], text.replace("\\", "/").strip("/"))

    def handle(self, kind):
        if kind == 11:
            return self.handle_chat()
        rest = self.peer.recv(11)
        ckind, detail = struct.unpack("<BH", rest[:3])
        value, length = struct.unpack(">iI", rest[3:])
        if ckind == 5 and value == 2:
            data = b""
        else:
            data = self.peer.recv(length)
        if ckind == 8 and self.version != 1:
            extra = self.peer.recv(4)
            self.offer(data, struct.unpack(">I", extra)[0], value)
            return
        getattr(self, "kind%d" % ckind, self.other)(detail, value, data)

    def other(self, detail, value, data):
        say("file message %d" % detail)

    # --- access, listings, commands ---
    def kind7(self, detail, value, data):
        if self.upload is not None:
            say("upload cancelled")
            self.upload = None
            return
        if detail == 3 and not getattr(self, "granted", False):
            self.granted = True
            say("access")
            answer = -1 if self.files.get("deny") else 1
            if self.version == 1:
                self.send7(7, 0, answer)
                return
            if self.version == 3:
                self.send7(17, 3)
            self.send7(14, 0, answer)
            if self.files.get("ignored"):
                self.send_ignored()
            return
        say("cancel")
        self.cancelled = True

    def send_ignored(self):
        self.send7(11, 8, 0, b"a" * 600 + b"*" + b"b" * 10)        # a rename reply over 520 bytes
        self.send7(2, 3, 0, b"C:l\0" * 100)                          # a drive list over 256 bytes
        self.send7(5, 0, 0, b"z" * 20000)                            # a block without a download
        self.send7(9, 0, 0, b"y" * 5000)                             # an upload reply nobody asked for
        self.send11(16385, b"x" * 16385)                             # a chat text over 16384 bytes
        say("ignored sent")

    def kind15(self, detail, value, data):
        say("SessionOpen")

    def kind16(self, detail, value, data):
        say("SessionClose")

    def kind1(self, detail, value, data):
        if detail == 2:
            self.send7(2, 3, 0, b"C:l\0D:c\0")
            return
        say("list " + data.decode("gbk"))
        folder = self.local(data)
        if not os.path.isdir(folder):
            self.send7(2, 1, 0)
            return
        self.send7(2, 1, 0, data)
        for name in [".", ".."] + sorted(os.listdir(folder)):
            full = os.path.join(folder, name)
            self.send7(2, 1, 0, entry_record(name, (os.stat(full), full)))
        self.send7(2, 0)

    def kind10(self, detail, value, data):
        if detail == 1:
            say("mkdir " + data.decode("gbk"))
            try:
                os.mkdir(self.local(data))
                ok = 0
            except OSError:
                ok = -1
            self.send7(11, 4, ok, data)
        elif detail == 4:
            say("delete " + data.decode("gbk"))
            path = self.local(data.replace(b"[ ", b"").replace(b" ]", b""))
            try:
                os.rmdir(path) if os.path.isdir(path) else os.unlink(path)
                ok = 0
            except OSError:
                ok = -1
            self.send7(11, 7, ok, data)
        elif detail == 5:
            old, new = data.split(b"*", 1)
            say("rename %s %s" % (old.decode("gbk"), new.decode("gbk")))
            try:
                os.rename(self.local(old), self.local(new))
                ok = 0
            except OSError:
                ok = -1
            self.send7(11, 8, ok, data)

    # --- downloads ---
    def kind3(self, detail, value, data):
        say("download %s compress %d" % (data.decode("gbk"), value))
        path = data
        last = path.rsplit(b"\\", 1)[-1]
        folder_name = None
        if last.startswith(b"[ ") and last.endswith(b" ]"):
            folder_name = last[2:-2]
        elif self.version == 1 and last.startswith(b"(") and last.endswith(b")"):
            folder_name = last[1:-1]
        if folder_name is not None:
            parent = path[:len(path) - len(last)]
            body = self.folder_archive(self.local(parent + folder_name))
            name = parent + b"!XFTMDIR-" + folder_name + b".zip"
        else:
            source = self.local(path)
            if not os.path.isfile(source):
                self.send7(4, 0, -1, path, b"" if self.version == 1 else struct.pack(">i", -1))
                return
            with open(source, "rb") as f:
                body = f.read()
            name = path
        if "name" in self.files:
            name = self.files["name"].encode("gbk", "surrogateescape")
        high, low = len(body) >> 32, len(body) & 0xFFFFFFFF
        if "size" in self.files:
            high, low = self.files["size"]
        dated = name + b",12/19/2026 21:30"
        self.send7(4, 0, low if low < 0x80000000 else low - (1 << 32), dated,
                   b"" if self.version == 1 else struct.pack(">I", high))
        self.pending = (body, value)
        self.theirs = None

    def folder_archive(self, folder):
        if "archive" in self.files:
            with open(self.files["archive"], "rb") as f:
                return f.read()
        out = io.BytesIO()
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
            for base, dirs, names in os.walk(folder):
                for n in sorted(names):
                    full = os.path.join(base, n)
                    z.write(full, os.path.relpath(full, folder))
        return out.getvalue()

    def kind12(self, detail, value, data):
        say("checksums %d area %d" % (len(data) // 4, value))
        self.theirs = [struct.unpack("<I", data[i:i + 4])[0] for i in range(0, len(data) - 3, 4)]

    def kind4(self, detail, value, data):
        if value == -1:
            say("refused")
            return
        say("accepted %d" % (value & 0xFFFFFFFF))
        body, compress = self.pending
        counts = [0, 0, 0]
        blocks = [body[i:i + self.block] for i in range(0, len(body), self.block)]
        if "hole" in self.files:
            self.peer.send(struct.pack("<BBH", 7, 5, 0) + struct.pack(">iI", 2, self.files["hole"]))
        for n, chunk in enumerate(blocks):
            if self.files.get("stall_after") is not None and n == self.files["stall_after"]:
                say("stalled")
                return
            if self.files.get("interrupt_after") is not None and n == self.files["interrupt_after"]:
                self.send7(7)
                say("sent %d %d %d blocks, interrupted" % tuple(counts))
                return
            if self.theirs is not None and n < len(self.theirs) and self.theirs[n] == zlib.adler32(chunk):
                # an unchanged block: its length in the data-length field, no data
                header = struct.pack("<BBH", 7, 5, 0) + struct.pack(">iI", 2, len(chunk))
                self.peer.send(header)
                counts[2] += 1
            else:
                packed = zlib.compress(chunk)
                if compress and self.version != 1 and len(packed) < len(chunk):
                    self.send7(5, 0, 1, packed)
                    counts[1] += 1
                else:
                    self.send7(5, 0, 0, chunk)
                    counts[0] += 1
            if self.version == 1 and (n + 1) % 11 == 0:
                rest = self.peer.recv(12)
                ack = struct.unpack(">i", rest[4:8])[0]
                say("ack %d" % ack)
                if ack == -1:
                    self.send7(7)
                    return
        self.send7(6)
        say("sent %d %d %d blocks" % tuple(counts))

    def kind5(self, detail, value, data):
        if self.upload is None:
            return
        path, target, counts = self.upload
        if value == 2:
            say("unchanged block")  # the viewer's length field says how long
        elif value == 1:
            target.write(zlib.decompress(data))
            counts[1] += 1
        else:
            target.write(data)
            counts[0] += 1

    # --- uploads ---
    def offer(self, data, high, low):
        text = data.decode("gbk")
        path = data.rsplit(b",", 1)[0]
        say("offer %s high %d low %d" % (text, high, low & 0xFFFFFFFF))
        if self.files.get("refuse_upload"):
            self.send7(9, 0, -1, path)
            return
        self.upload = (path, io.BytesIO(), [0, 0, 0])
        self.send7(9, 0, 0, path)

    def kind8(self, detail, value, data):
        self.offer(data, 0, value)

    def kind6(self, detail, value, data):
        if self.upload is None:
            return
        path, target, counts = self.upload
        self.upload = None
        body = target.getvalue()
        last = path.rsplit(b"\\", 1)[-1]
        local = self.local(path)
        if last.startswith(b"!XFTMDIR-"):
            name = last[len(b"!XFTMDIR-"):-4]
            folder = self.local(path[:len(path) - len(last)] + name)
            with zipfile.ZipFile(io.BytesIO(body)) as z:
                z.extractall(folder)
            with open(local, "wb") as f:
                f.write(body)
            say("unpacked %s" % name.decode("gbk"))
        else:
            with open(local, "wb") as f:
                f.write(body)
        say("received %s %d raw %d zip %d same %d" % (path.decode("gbk"), len(body), *counts))

    # --- chat ---
    def handle_chat(self):
        value = struct.unpack(">3xi", self.peer.recv(7))[0]
        if value == -1:
            say("chat open")
            for n in self.chat.get("long", []):
                self.send11(n, b"x" * n)
        elif value == -2:
            say("chat close")
            self.send11(-3)
        elif value >= 0:
            text = self.peer.recv(value).decode("gbk")
            say("chat text " + text.replace("\n", "\\n"))
            if self.chat.get("close"):
                self.send11(-2)
                self.send11(-3)
            elif "answer" in self.chat:
                time.sleep(self.chat.get("delay", 0))
                self.send11(len(self.chat["answer"].encode("gbk")), self.chat["answer"].encode("gbk"))
