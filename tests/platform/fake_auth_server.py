#!/usr/bin/env python3
"""A database server that is none: it greets one client as a MariaDB server does, then asks it to switch to the
clear-text authentication (mysql_clear_password), and keeps every byte the client sent.

    fake_auth_server.py RECEIVED   prints the port it listens on (127.0.0.1), serves one client and writes what the
                                   client sent to the file RECEIVED when the client has gone (or after 20 s).
"""
import os
import socket
import struct
import sys


def packet(seq, payload):
    return struct.pack("<I", len(payload))[:3] + bytes([seq]) + payload


def main():
    out = sys.argv[1]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    client, _ = listener.accept()
    client.settimeout(20)
    scramble = os.urandom(20).replace(b"\0", b"\1")
    # Capabilities: long password, found rows, long flag, connect with db, protocol 4.1, transactions, secure
    # connection, plugin authentication; no TLS.
    caps = 0x00000001 | 0x00000002 | 0x00000004 | 0x00000008 | 0x00000200 | 0x00002000 | 0x00008000 | 0x00080000
    greeting = (bytes([10]) + b"5.5.5-10.11.0-MariaDB\0" + struct.pack("<I", 7) + scramble[:8] + b"\0" +
                struct.pack("<H", caps & 0xFFFF) + bytes([8]) + struct.pack("<H", 2) +
                struct.pack("<H", caps >> 16) + bytes([21]) + b"\0" * 10 + scramble[8:] + b"\0" +
                b"mysql_native_password\0")
    client.sendall(packet(0, greeting))
    received = b""
    switched = False
    try:
        while True:
            chunk = client.recv(65536)
            if not chunk:
                break
            received += chunk
            if not switched:
                # After the client's answer to the greeting: the switch to the clear-text authentication.
                switched = True
                client.sendall(packet(2, b"\xfemysql_clear_password\0"))
    except (socket.timeout, ConnectionError):
        pass
    with open(out, "wb") as f:
        f.write(received)


if __name__ == "__main__":
    main()
