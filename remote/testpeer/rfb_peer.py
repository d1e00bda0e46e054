#!/usr/bin/python3
"""An RFB server for the viewer's tests, written from RFC 6143 (sections 7.1 to 7.6) and from what the
viewer family's servers send for their own security types. It knows nothing of the viewer's code: it checks
the client's answers with its own DES (pycryptodome) and its own arithmetic.

Usage: rfb_peer.py --script <json file or text> [--port N]
It listens on 127.0.0.1 (port 0 picks a free one), prints "port <n>", serves one client and prints a line
for every check it made ("chosen <type>", "credentials <scheme> ok|wrong", "accepted <n>", "session <n>",
"repeater <text>", "clientinit <n>", "update", "pointer <x> <y> <mask>", "closed"). The client's cut texts
are printed as "cuttext <bytes in hex>" (plain form) and, for the extended form (RFB's extended clipboard:
negative length, flags word, zlib-compressed provide), "clip caps <flags> <size>...", "clip provide <flags>
<text> <rtf> <html> <dib>" (each format in hex, "-" when absent) or "clip <action> <flags>". Standard input
lines "cut <hex>", "clip caps" (every format up to 10 MiB) and "clip provide <text> <rtf> <html> <dib>" (hex
or "-") send the server's cut texts. As an instrument's front
panel it prints "PanelKey <code> <kind>", "PanelShutdown" and "ChangeCredentials <user> <password>" (the
texts unmasked) for the panel messages 22 and 23, and sends the LED message 22 for each line
"led <number> <state> [sub-type]" on its standard input. The script (JSON) says what the server does:

  version        the 12-byte version text without the line feed, e.g. "RFB 003.008"
  repeater       true: first act as a repeater announcing 0.0 and read the 250-byte target
  accept_text    for minors 14/16/18: the text to accept after the client's version
  layers         list of security layers, each with
                   offer      list of types (3.7 and later) or type (3.3: one 32-bit type)
                   user, password  the credentials the scheme expects
                   standard   true: type 2 takes RFC 6143's 16-byte answer (else the 36-byte one)
                   account    true: type 2 is logon scheme I (64-byte block, then the 592-byte answer)
                   text       type 104's text; names: type 105's session names
                   generator, modulus  type 113's numbers (defaults 5 and 2147483647)
                   result     0, 1, 2, 3, "continue" (0xFFFFFFFF), "then113" (0xFFFFFFFA, then type
                              113's exchange and no result) or "check" (0 when the credentials
                              were right, else 1 with a reason under 3.8); default "check"
                   reason     the failure reason to send with results 1 (3.8) and 3
  width, height, name   ServerInit (default 64 x 48, "rfb peer")
  transform      a byte key: every byte in both directions from the version exchange on (after the
                 repeater's) is XORed with it, as the test data-stream plug-in does. Such a plug-in has no
                 streaming interface, so messages after ServerInit go in its non-streaming framing: each
                 message's type byte alone, then the whole message again with its type byte; raw
                 rectangle data behind its 32-bit size. The peer checks the client's repeated type bytes
                 ("typed twice <type>", or "type mismatch <first> <second>" and it stops).
  wait_for_input true: the version is sent only after a line on the standard input (the client waits
                 meanwhile with its connection open)
  still          true: the screen never changes, so incremental requests after the first update get no
                 answer (a real server holds them until something changes)
  integrated     a byte key, as transform but for a plug-in with an integrated interface: the server's
                 version goes in clear and the XOR starts after it; from 3.7 on both sides stream
                 (plain RFB framing, XORed). Type 114 is that plug-in's logon: per step (layer key
                 "steps", default 2) a challenge of 8 bytes, the first the number of steps still to
                 come ("refuse_step": that step's first byte is 0xFF), each answered by the challenge
                 XORed with the password and the key ("credentials plugin ok|wrong")
  hang_up        true: close the connection at once, before sending anything
  files, chat    the file-transfer and chat server of rfb_extensions.py (see there)
  encoding       the update's encoding: 0 Raw (default), 2 RRE or 4 CoRRE (a black background, then every
                 pixel as a sub-rectangle of its own), so that every encoding gives the same picture
  bad_size       with transform: the raw rectangle's size prefix is this many bytes larger than the data
                 (the viewer must not read past what the server sent)
"""
import argparse
import json
import os
import secrets
import socket
import struct
import sys
import threading
import zlib

import rfb_extensions

from Cryptodome.Cipher import DES


# One line-writer for the peer and its extensions, so that their reports never interleave.
say = rfb_extensions.say


def mirror(b):
    return int("{:08b}".format(b)[::-1], 2)


def des_key(key8):
    # RFB's DES takes each key byte least-significant bit first.
    return DES.new(bytes(mirror(b) for b in key8), DES.MODE_ECB)


def password_key(password):
    raw = password.encode("latin-1")[:8]
    return raw + bytes(8 - len(raw))


def field(text, size):
    raw = text.encode("latin-1")[:size]
    return raw + bytes(size - len(raw))


class Peer:
    def __init__(self, conn, script):
        self.conn = conn
        self.script = script
        self.key = script.get("transform")
        self.integrated = "integrated" in script
        if self.integrated:
            self.key = script["integrated"]
        self.streaming = False
        self.xor = False
        self.send_lock = threading.RLock()

    def recv(self, n):
        data = b""
        while len(data) < n:
            chunk = self.conn.recv(n - len(data))
            if not chunk:
                raise EOFError("client closed")
            data += chunk
        if self.xor:
            data = bytes(b ^ self.key for b in data)
        return data

    def send(self, data):
        if self.xor:
            data = bytes(b ^ self.key for b in data)
        with self.send_lock:
            self.conn.sendall(data)

    def leds_from_input(self, units):
        # Each "led <number> <state>" line of the standard input becomes one LED message; "cut" and "clip"
        # lines become server cut texts.
        for line in sys.stdin:
            words = line.split()
            if words and words[0] in ("cut", "clip"):
                message = self.server_cut_text(words)
                with self.send_lock:
                    self.send((bytes([3]) if units else b"") + message)
                say("sent " + " ".join(words[:2]))
                continue
            if len(words) not in (3, 4) or words[0] != "led":
                continue
            sub = int(words[3]) if len(words) == 4 else 1
            message = struct.pack(">BBHIi", 22, sub, 0, int(words[1]), int(words[2]))
            with self.send_lock:
                if units:
                    self.send(bytes([22]) + message)
                else:
                    self.send(message)
            say("led sent %s %s" % (words[1], words[2]))

    @staticmethod
    def server_cut_text(words):
        def ext(payload):
            return struct.pack(">BxxxI", 3, (-len(payload)) & 0xFFFFFFFF) + payload
        if words[0] == "cut":
            text = bytes.fromhex(words[1]) if len(words) > 1 else b""
            return struct.pack(">BxxxI", 3, len(text)) + text
        if words[1] == "caps":
            return ext(struct.pack(">5I", 0x1F00000F, *([10485760] * 4)))
        flags = 0x10000000
        body = b""
        for bit, data in enumerate(words[2:6]):
            if data != "-":
                flags |= 1 << bit
                raw = bytes.fromhex(data)
                body += struct.pack(">I", len(raw)) + raw
        z = zlib.compressobj(9)
        return ext(struct.pack(">I", flags) + z.compress(body) + z.flush(zlib.Z_SYNC_FLUSH))

    @staticmethod
    def client_cut_text(payload):
        flags = struct.unpack(">I", payload[:4])[0]
        if flags & 0x01000000:
            count = bin(flags & 0xFFFF).count("1")
            sizes = struct.unpack(">%dI" % count, payload[4:4 + 4 * count])
            return "clip caps %08x %s" % (flags, " ".join(str(n) for n in sizes))
        if flags & 0x10000000:
            raw = zlib.decompressobj().decompress(payload[4:])
            formats = []
            for bit in range(4):
                if flags & (1 << bit):
                    n = struct.unpack(">I", raw[:4])[0]
                    formats.append(raw[4:4 + n].hex())
                    raw = raw[4 + n:]
                else:
                    formats.append("-")
            return "clip provide %08x %s" % (flags, " ".join(formats))
        names = {0x02000000: "request", 0x04000000: "peek", 0x08000000: "notify"}
        return "clip %s %08x" % (names.get(flags & 0xFF000000, "action"), flags)

    def u32(self, value):
        return struct.pack(">I", value)

    def run(self):
        s = self.script
        if s.get("hang_up"):
            return
        if s.get("repeater"):
            self.send(b"RFB 000.000\n")
            target = self.recv(250)
            say("repeater " + target.rstrip(b"\0").decode("latin-1") + " length " + str(len(target)))
        if s.get("wait_for_input"):
            sys.stdin.readline()  # the test lets the handshake begin
        if self.key is not None and not self.integrated:
            self.xor = True
        version = s.get("version", "RFB 003.008")
        self.send(version.encode("latin-1") + b"\n")
        if self.integrated:
            self.xor = True
        client = self.recv(12).decode("latin-1")
        say("clientversion " + client.strip())
        minor = int(client[8:11])
        if "accept_text" in s:
            text = s["accept_text"].encode("latin-1")
            self.send(struct.pack("<I", len(text)) + text)
            answer = struct.unpack("<I", self.recv(4))[0]
            say("accepted %d" % answer)
            if answer != 1:
                return
            minor -= 10  # the instant-support minors 14, 16, 18 go on as 4, 6, 8
        self.streaming = self.integrated and minor > 6
        for layer in s.get("layers", [{"offer": [1], "result": 0}]):
            if not self.layer(layer, minor):
                return
        shared = self.recv(1)[0]
        say("clientinit %d" % shared)
        self.serve(s)

    def layer(self, layer, minor):
        if minor >= 7:
            offer = layer.get("offer", [1])
            self.send(bytes([len(offer)]) + bytes(offer))
            if not offer:
                reason = layer.get("reason", "no types").encode("latin-1")
                self.send(self.u32(len(reason)) + reason)
                return False
            chosen = self.recv(1)[0]
        else:
            chosen = layer.get("type", 1)
            self.send(self.u32(chosen))
            if chosen == 0:
                reason = layer.get("reason", "no types").encode("latin-1")
                self.send(self.u32(len(reason)) + reason)
                return False
        say("chosen %d" % chosen)
        if chosen == 17 and minor < 7 and self.integrated:
            chosen = 114  # before 3.7, type 17 is the plug-in's logon
        ok = self.scheme(chosen, layer)
        if chosen == 1 and minor < 8:
            return True  # no SecurityResult for None before 3.8
        result = layer.get("result", "check")
        if result == "then113":
            # An older server's answer after the plug-in's logon: logon scheme II follows, no result.
            self.send(self.u32(0xFFFFFFFA))
            return self.scheme(113, layer)
        if result == "check":
            result = 0 if ok else 1
        elif result == "continue":
            result = 0xFFFFFFFF
        self.send(self.u32(result))
        if (result == 1 and minor >= 8) or result == 3:
            reason = layer.get("reason", "Authentication failure").encode("latin-1")
            self.send(self.u32(len(reason)) + reason)
        return result in (0, 0xFFFFFFFF)

    def scheme(self, chosen, layer):
        user = layer.get("user", "")
        password = layer.get("password", "")
        if chosen in (1, 17):
            return True
        if chosen == 2 and not layer.get("account"):
            challenge = secrets.token_bytes(16)
            self.send(challenge)
            cipher = des_key(password_key(password))
            expected = cipher.encrypt(challenge[:8]) + cipher.encrypt(challenge[8:])
            if layer.get("standard"):
                answer = self.recv(16)
                ok = answer == expected
            else:
                answer = self.recv(36)
                name = bytes(answer[k] ^ challenge[k % 16] for k in range(20)).rstrip(b"\0")
                say("user " + name.decode("latin-1"))
                ok = answer[20:] == expected and name == user.encode("latin-1")[:20]
            say("credentials password %s" % ("ok" if ok else "wrong"))
            return ok
        if chosen in (2, 112):
            block = secrets.token_bytes(64)
            challenge = secrets.token_bytes(16)
            self.send(block + challenge)
            answer = self.recv(592)
            name = answer[:256].rstrip(b"\0").decode("latin-1")
            domain = answer[256:512]
            # The block's first 32 bytes come back XORed with the masked password; the challenge
            # answer is what proves the password here.
            cipher = des_key(password_key(password))
            expected = cipher.encrypt(challenge[:8]) + cipher.encrypt(challenge[8:])
            ok = (name == user and domain == bytes(256) and answer[576:] == expected
                  and answer[544:576] == block[32:])
            say("user " + name)
            say("credentials logon1 %s" % ("ok" if ok else "wrong"))
            return ok
        if chosen == 104:
            text = layer.get("text", "Accept this viewer?").encode("latin-1")
            self.send(struct.pack("<I", len(text)) + text)
            answer = struct.unpack("<I", self.recv(4))[0]
            say("accepted %d" % answer)
            return answer == 1
        if chosen == 105:
            names = layer.get("names", [])
            self.send(bytes([len(names)]) + b"".join(field(n, 128) for n in names))
            answer = struct.unpack("<I", self.recv(4))[0]
            say("session %d" % answer)
            return answer != 0
        if chosen == 113:
            g = layer.get("generator", 5)
            p = layer.get("modulus", 2147483647)
            secret = secrets.randbelow(2 ** 31 - 2) + 1
            mine = layer.get("server_value", pow(g, secret, p) if p > 1 else 0)
            self.send(struct.pack(">QQQ", g, p, mine))
            theirs = struct.unpack(">Q", self.recv(8))[0]
            say("publicvalue %d" % theirs)
            shared = pow(theirs, secret, p)
            key = struct.pack(">Q", shared)
            user_field = self.unchain(self.recv(256), key)
            password_field = self.unchain(self.recv(64), key)
            name = user_field.rstrip(b"\0").decode("latin-1")
            given = password_field.rstrip(b"\0").decode("latin-1")
            ok = name == user and given == password
            say("user " + name)
            say("credentials logon2 %s" % ("ok" if ok else "wrong"))
            return ok
        if chosen == 114:
            steps = layer.get("steps", 2)
            ok = True
            for step in range(steps):
                challenge = bytes([steps - step]) + secrets.token_bytes(7)
                if layer.get("refuse_step") == step:
                    challenge = bytes([0xFF]) + challenge[1:]
                self.send(struct.pack("<H", len(challenge)) + challenge)
                length = struct.unpack("<H", self.recv(2))[0]
                answer = self.recv(length)
                pw = password.encode("latin-1") or b"\0"
                expected = bytes(c ^ pw[i % len(pw)] ^ self.key for i, c in enumerate(challenge))
                ok = ok and answer == expected
            say("credentials plugin %s" % ("ok" if ok else "wrong"))
            return ok
        say("unknown %d" % chosen)
        return False

    @staticmethod
    def unchain(data, key):
        # CBC with the key itself as initialisation vector.
        cipher = des_key(key)
        out = b""
        previous = key
        for i in range(0, len(data), 8):
            block = data[i:i + 8]
            plain = bytes(a ^ b for a, b in zip(cipher.decrypt(block), previous))
            out += plain
            previous = block
        return out

    def serve(self, s):
        w = s.get("width", 64)
        h = s.get("height", 48)
        name = s.get("name", "rfb peer").encode("utf-8")
        # 32 bits per pixel, depth 24, little-endian, true colour, red at 16, green at 8, blue at 0.
        fmt = struct.pack(">BBBBHHHBBB3x", 32, 24, 0, 1, 255, 255, 255, 16, 8, 0)
        self.send(struct.pack(">HH", w, h) + fmt + self.u32(len(name)) + name)
        sizes = {0: 19, 2: None, 3: 9, 4: 7, 5: 5, 6: None}
        units = self.key is not None and not self.streaming
        reported = set()
        sent_once = False
        threading.Thread(target=self.leds_from_input, args=(units,), daemon=True).start()
        # File transfer and chat (messages 7 and 11), when the script asks for them.
        extensions = rfb_extensions.Extensions(self, s) if ("files" in s or "chat" in s) else None
        while True:
            kind = self.recv(1)[0]
            if units:
                again = self.recv(1)[0]
                if again != kind:
                    say("type mismatch %d %d" % (kind, again))
                    return
                if kind not in reported:
                    reported.add(kind)
                    say("typed twice %d" % kind)
            if kind == 2:
                count = struct.unpack(">xH", self.recv(3))[0]
                encodings = struct.unpack(">%di" % count, self.recv(4 * count))
                say("encodings " + " ".join(str(e) for e in encodings))
            elif kind == 6:
                length = struct.unpack(">3xi", self.recv(7))[0]
                if length >= 0:
                    say("cuttext " + self.recv(length).hex())
                else:
                    say(self.client_cut_text(self.recv(-length)))
            elif kind == 3:
                incremental = self.recv(9)[0]
                say("update")
                if incremental and s.get("still") and sent_once:
                    continue
                sent_once = True
                pixels = bytearray()
                for y in range(h):
                    for x in range(w):
                        # blue, green, red, unused (little-endian 0x00RRGGBB)
                        pixels += bytes([(x * 4) & 255, (y * 5) & 255, 0x80, 0])
                encoding = s.get("encoding", 0)
                if encoding in (2, 4):
                    data = bytearray(struct.pack(">I", w * h) + bytes(4))
                    for y in range(h):
                        for x in range(w):
                            data += pixels[(y * w + x) * 4:(y * w + x) * 4 + 4]
                            data += struct.pack(">BBBB" if encoding == 4 else ">HHHH", x, y, 1, 1)
                    pixels = data
                elif encoding == 5:
                    pixels = self.hextile(pixels, w, h)
                header = struct.pack(">BxH", 0, 1) + struct.pack(">HHHHi", 0, 0, w, h, encoding)
                if units:
                    size = len(pixels) + s.get("bad_size", 0)
                    self.send(bytes([0]))
                    self.send(header + self.u32(size) + bytes(pixels))
                else:
                    self.send(header + bytes(pixels))
            elif kind == 80:
                self.recv(3)
                say("streaming notice")
                units = False  # the client sends each message as one unit from now on
            elif kind == 5:
                mask, x, y = struct.unpack(">BHH", self.recv(5))
                say("pointer %d %d %d" % (x, y, mask))
            elif kind == 22:
                sub, code, press = struct.unpack(">BxxII", self.recv(11))
                if sub == 1:
                    say("PanelKey %d %d" % (code, press))
                elif sub == 2:
                    say("PanelShutdown")
                else:
                    say("panel %d" % sub)
            elif kind == 23:
                body = self.recv(52)
                mask = body[:16]
                user = bytes(body[16 + k] ^ mask[k % 16] for k in range(20))
                password = bytes(body[36 + k] ^ mask[k] for k in range(16))
                say("ChangeCredentials %s %s" % (user.rstrip(b"\0").decode("latin-1"),
                                                 password.rstrip(b"\0").decode("latin-1")))
            elif kind in (7, 11) and extensions is not None:
                extensions.handle(kind)
            elif kind in sizes and sizes[kind] is not None:
                self.recv(sizes[kind])
            else:
                say("message %d" % kind)
                return


    @staticmethod
    def hextile(pixels, w, h):
        """The picture as Hextile tiles, raw and coloured sub-rectangles in turn."""
        data = bytearray()
        k = 0
        for ty in range(0, h, 16):
            for tx in range(0, w, 16):
                tile = [(tx + i, ty + j) for j in range(min(16, h - ty)) for i in range(min(16, w - tx))]
                pixel = lambda x, y: pixels[(y * w + x) * 4:(y * w + x) * 4 + 4]
                if k % 2 == 0:
                    data.append(1)
                    for x, y in tile:
                        data += pixel(x, y)
                else:
                    # the background is the tile's first pixel, every other one a sub-rectangle of its own
                    data.append(2 | 8 | 16)
                    data += pixel(*tile[0])
                    data.append(len(tile) - 1)
                    for x, y in tile[1:]:
                        data += pixel(x, y) + bytes([(x - tx) << 4 | (y - ty), 0])
                k += 1
        return data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    text = args.script
    if os.path.exists(text):
        with open(text) as f:
            text = f.read()
    script = json.loads(text)
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", args.port))
    server.listen(1)
    say("port %d" % server.getsockname()[1])
    conn, _ = server.accept()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    try:
        Peer(conn, script).run()
    except (EOFError, ConnectionError):
        pass
    say("closed")
    conn.close()


if __name__ == "__main__":
    sys.exit(main())
