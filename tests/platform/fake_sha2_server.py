#!/usr/bin/env python3
"""A database server that is none, holding an RSA key pair: it greets each client as a MariaDB server does
(mysql_native_password), then switches it to caching_sha2_password, asks for the full authentication, hands over its
own public key when asked, and decrypts with its private key what the client sends. A client that gets through is
served: every statement is answered OK, a SELECT with an error.

    fake_sha2_server.py KEY RECEIVED [--tls CERT] [--native-first]

KEY: the private key (PEM). RECEIVED: everything the clients sent (after TLS), appended as each client goes, with a
line "decrypted: PASSWORD" for a password decrypted (a client that sent one it cannot decrypt is refused),
"key requested" when a client asked for its key, and "connection N ended" after each client.
--tls CERT: TLS is offered, with the certificate CERT of the key KEY.
--native-first: the first client is let in on mysql_native_password (whatever it sends); a statement of it that
holds "sleep" is never answered, and its connection is closed once two later clients have ended.
Prints the port it listens on (127.0.0.1) and serves until its standard input closes (or 120 s).
"""
import os
import socket
import ssl
import struct
import subprocess
import sys
import threading

OK = b"\x00\x00\x00\x02\x00\x00\x00"
ERR = b"\xff" + struct.pack("<H", 1193) + b"#HY000Unknown system variable"


class Client:
    def __init__(self, sock):
        self.sock = sock
        self.received = b""
        self.buffer = b""

    def read(self):
        """One packet: (sequence number, payload); None when the client has gone."""
        while len(self.buffer) < 4 or len(self.buffer) < 4 + int.from_bytes(self.buffer[:3], "little"):
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.received += chunk
            self.buffer += chunk
        n = int.from_bytes(self.buffer[:3], "little")
        seq, payload = self.buffer[3], self.buffer[4:4 + n]
        self.buffer = self.buffer[4 + n:]
        return seq, payload

    def send(self, seq, payload):
        self.sock.sendall(struct.pack("<I", len(payload))[:3] + bytes([seq & 0xFF]) + payload)


class Server:
    def __init__(self, key, out, cert, native_first):
        self.key, self.out, self.native_first = key, out, native_first
        self.tls = None
        if cert:
            self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.tls.load_cert_chain(cert, key)
        self.public = subprocess.run(["openssl", "pkey", "-in", key, "-pubout"], check=True,
                                     capture_output=True).stdout
        self.lock = threading.Lock()
        self.count = 0
        self.ended = 0
        self.later_ended = threading.Condition(self.lock)

    def decrypt(self, data, scramble):
        plain = subprocess.run(["openssl", "pkeyutl", "-decrypt", "-inkey", self.key, "-pkeyopt",
                                "rsa_padding_mode:oaep"], input=data, capture_output=True).stdout
        return bytes(b ^ scramble[i % len(scramble)] for i, b in enumerate(plain)).rstrip(b"\0")

    def serve(self, sock, number):
        c = Client(sock)
        notes = b""
        try:
            notes = self.talk(c, number)
        except (OSError, ssl.SSLError):
            pass
        finally:
            sock.close()
            with self.lock:
                self.ended += 1
                with open(self.out, "ab") as f:
                    f.write(c.received + b"\n" + notes + b"connection %d ended\n" % number)
                self.later_ended.notify_all()

    def talk(self, c, number):
        scramble = os.urandom(20).replace(b"\0", b"\1")
        # long password, found rows, long flag, connect with db, protocol 4.1, transactions, secure connection,
        # plugin authentication; TLS when offered
        caps = 0x1 | 0x2 | 0x4 | 0x8 | 0x200 | 0x2000 | 0x8000 | 0x80000 | (0x800 if self.tls else 0)
        c.send(0, bytes([10]) + b"5.5.5-10.11.0-MariaDB\0" + struct.pack("<I", number) + scramble[:8] + b"\0" +
               struct.pack("<H", caps & 0xFFFF) + bytes([8]) + struct.pack("<H", 2) + struct.pack("<H", caps >> 16) +
               bytes([21]) + b"\0" * 10 + scramble[8:] + b"\0" + b"mysql_native_password\0")
        packet = c.read()
        if packet is None:
            return b""
        if self.tls and len(packet[1]) == 32:  # the client's request for TLS
            c.sock = self.tls.wrap_socket(c.sock, server_side=True)
            packet = c.read()
            if packet is None:
                return b""
        seq = packet[0]
        notes = b""
        if not (self.native_first and number == 1):
            scramble = os.urandom(20).replace(b"\0", b"\1")
            c.send(seq + 1, b"\xfecaching_sha2_password\0" + scramble + b"\0")
            packet = c.read()  # the scrambled hash
            if packet is None:
                return notes
            c.send(packet[0] + 1, b"\x01\x04")  # the full authentication
            packet = c.read()
            if packet is None:
                return notes
            if packet[1] == b"\x02":  # the client asks for the key
                notes += b"key requested\n"
                c.send(packet[0] + 1, b"\x01" + self.public)
                packet = c.read()
                if packet is None:
                    return notes
            password = self.decrypt(packet[1], scramble) if len(packet[1]) >= 128 else b""
            if not password:  # not encrypted with this server's key
                c.send(packet[0] + 1, b"\xff" + struct.pack("<H", 1045) + b"#28000Access denied")
                return notes
            notes += b"decrypted: " + password + b"\n"
            seq = packet[0]
        c.send(seq + 1, OK)
        while True:
            packet = c.read()
            if packet is None or packet[1][:1] == b"\x01":
                return notes
            text = packet[1][1:].lower()
            if packet[1][:1] == b"\x03" and b"sleep" in text and self.native_first and number == 1:
                with self.lock:
                    self.later_ended.wait_for(lambda: self.ended >= 2, timeout=100)
                return notes
            c.send(1, ERR if packet[1][:1] == b"\x03" and text.lstrip().startswith((b"select", b"show")) else OK)


def main():
    args = sys.argv[1:]
    cert = args[args.index("--tls") + 1] if "--tls" in args else None
    server = Server(args[0], args[1], cert, "--native-first" in args)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)

    def accept():
        while True:
            sock, _ = listener.accept()
            sock.settimeout(100)
            with server.lock:
                server.count += 1
                number = server.count
            threading.Thread(target=server.serve, args=(sock, number), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    closed = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), closed.set()), daemon=True).start()
    closed.wait(120)


if __name__ == "__main__":
    main()
