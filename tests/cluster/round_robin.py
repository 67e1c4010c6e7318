#!/usr/bin/env python3
"""A round-robin TCP relay in front of the nodes of a local cluster: each new connection goes to the next node.

    round_robin.py start DIR   reads DIR/connection (host=h1:p1,h2:p2,...), listens on 127.0.0.1 and a free port in
                               the background and writes DIR/rr/connection (the relay as one server), mode 0600
    round_robin.py stop DIR    stops it

Tests written for one server run through it to meet every node, as workstations behind a balancer would.
"""
import os
import signal
import socket
import sys
import threading


def read_connection(path):
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if "=" in line:
                key, value = line.split("=", 1)
                values[key.strip()] = value.strip()
    return values


def nodes_of(values):
    out = []
    for item in values["host"].split(","):
        host, _, port = item.strip().partition(":")
        out.append((host, int(port or values.get("port", 3306))))
    return out


def pipe(src, dst):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
    except OSError:
        pass
    for s in (src, dst):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def serve(listener, nodes):
    turn = 0
    while True:
        client, _ = listener.accept()
        # The next node that answers; a node that is down is passed over.
        for _ in range(len(nodes)):
            node = nodes[turn % len(nodes)]
            turn += 1
            try:
                upstream = socket.create_connection(node, timeout=5)
                upstream.settimeout(None)
                break
            except OSError:
                upstream = None
        if upstream is None:
            client.close()
            continue
        for a, b in ((client, upstream), (upstream, client)):
            threading.Thread(target=pipe, args=(a, b), daemon=True).start()


def start(folder):
    values = read_connection(os.path.join(folder, "connection"))
    nodes = nodes_of(values)
    rr = os.path.join(folder, "rr")
    os.makedirs(rr, exist_ok=True)
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(256)
    port = listener.getsockname()[1]
    pid = os.fork()
    if pid == 0:
        os.setsid()
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)
        serve(listener, nodes)
        os._exit(0)
    listener.close()
    with open(os.path.join(rr, "pid"), "w") as f:
        f.write(str(pid))
    fd = os.open(os.path.join(rr, "connection"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write(f"host=127.0.0.1\nport={port}\nuser={values['user']}\npassword={values['password']}\n")
    print(f"round robin on 127.0.0.1:{port} over {len(nodes)} nodes")


def stop(folder):
    path = os.path.join(folder, "rr", "pid")
    try:
        with open(path) as f:
            os.kill(int(f.read().strip()), signal.SIGTERM)
    except (OSError, ValueError):
        pass
    print("round robin stopped")


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.exit("usage: round_robin.py start|stop DIR")
    (start if sys.argv[1] == "start" else stop)(sys.argv[2])
