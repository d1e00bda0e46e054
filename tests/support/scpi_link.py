"""A simulated analyser's SCPI link for the numpy reference scripts of the tests, written apart from the
suite's own decoders.

ask(sock, command) sends one command and returns its reply line without the newline; block(text) turns a
reply's definite-length block of hex text ("<digits><length><hex>") into its bytes.
"""


def ask(sock, command):
    sock.sendall(command.encode() + b";")
    reply = b""
    while not reply.endswith(b"\n"):
        chunk = sock.recv(1 << 22)
        if not chunk:
            raise RuntimeError("the instrument closed the link")
        reply += chunk
    return reply[:-1].decode()


def block(text):
    digits = int(text[0])
    length = int(text[1:1 + digits])
    hexes = text[1 + digits:]
    assert len(hexes) == length, "block length"
    return bytes.fromhex(hexes)
