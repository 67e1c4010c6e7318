#!/usr/bin/env python3
"""A local cluster stopped and started again keeps its bases, its ports and its account's password.

    restart_test.py DBSERVER DIR

Run after the node-killed test (one node lies dead): a base made on a running node before the stop is on every
node after `cluster stop` and `cluster start`, every node runs again, and the connection files are unchanged.
Then two of the three nodes are killed and `cluster start` makes the cluster whole from the survivor; last, every
node is killed right after commits the server acknowledged, and `cluster start` brings every commit back, though
the write-set cache a killed node left holds what looks like a buffer of a far seqno. No node's server takes more
than MEMORY_MB resident while the cluster starts (the peaks are printed).
"""
import os
import signal
import struct
import subprocess
import sys
import threading
import time

from round_robin import read_connection


# Every wait of the test is bounded, so a node that hangs fails the step that met it (named on the way) rather
# than the whole test's time: a statement's client gives up connecting after 10 s and the statement after 120 s,
# a command of the cluster script after 600 s (one takes about 100 s on a quiet machine: each joiner's state
# transfer, even an incremental one, costs it some 35 s).
def step(text):
    print(time.strftime("%H:%M:%S"), text, flush=True)


def run_sql(node, statement):
    env = dict(os.environ, MYSQL_PWD=node["password"])
    command = ["mariadb", "--no-defaults", "--connect-timeout=10", "-h", node["host"], "-P", node["port"], "-u",
               node["user"], "-N", "-B", "-e", statement]
    try:
        return subprocess.run(command, env=env, check=True, capture_output=True, text=True,
                              timeout=120).stdout.strip()
    except subprocess.TimeoutExpired:
        raise subprocess.CalledProcessError(1, command, stderr=f"no answer from port {node['port']} in 120 s")


# A node of the cluster uses about 150 MB resident; a start that takes more has a runaway allocation (the script bounds
# a node's private memory at 2 GB, see node_launch in scripts/dbserver).
MEMORY_MB = 1024


class PeakMemory:
    """The highest resident memory of each node's server while the block runs (read from /proc every 0.1 s)."""

    def __init__(self, folder, nodes):
        self.folder, self.nodes, self.peak_kb = folder, nodes, {n: 0 for n in nodes}
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)

    def watch(self):
        while not self.done.wait(0.1):
            for n in self.nodes:
                for pid in node_pids(self.folder, n):
                    try:
                        with open(f"/proc/{pid}/status", encoding="ascii", errors="replace") as f:
                            rss = next((int(line.split()[1]) for line in f if line.startswith("VmRSS:")), 0)
                    except (OSError, ValueError):
                        continue
                    self.peak_kb[n] = max(self.peak_kb[n], rss)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()


def cluster(dbserver, *args, peaks=None):
    step("cluster " + " ".join(args[:1]))
    if args[0] != "start":
        subprocess.run([dbserver, "cluster", *args], check=True, timeout=600)
        return
    folder = args[1]
    nodes = sorted(d for d in os.listdir(folder) if d.startswith("node") and d[4:].isdigit())
    with PeakMemory(folder, nodes) as watch:
        subprocess.run([dbserver, "cluster", *args], check=True, timeout=600)
    print("  peak resident memory while starting: " +
          ", ".join(f"{n} {kb / 1024:.0f} MB" for n, kb in watch.peak_kb.items()), flush=True)
    if peaks is not None:
        peaks.update({f"{n} at start {len(peaks) // len(nodes) + 1}": kb for n, kb in watch.peak_kb.items()})


def node_pids(folder, node):
    """The processes of a node: every one started with the node's settings file."""
    want = ("--defaults-file=" + os.path.join(os.path.abspath(folder), node, "my.cnf")).encode()
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                if want in f.read().split(b"\0"):
                    pids.append(int(entry))
        except OSError:
            continue
    return pids


def kill_nodes(folder, nodes):
    for n in nodes:
        for pid in node_pids(folder, n):
            os.kill(pid, signal.SIGKILL)
    for n in nodes:
        deadline = time.monotonic() + 60
        while node_pids(folder, n) and time.monotonic() < deadline:
            time.sleep(0.05)


def check_nodes(folder, nodes, statement, expected):
    """Every node answers the statement with the expected text and runs as one process."""
    failures = []
    for n in nodes:
        pids = node_pids(folder, n)
        if len(pids) != 1:
            failures.append(f"{n}: {len(pids)} processes")
        node = read_connection(os.path.join(folder, n, "connection"))
        try:
            got = run_sql(node, statement)
        except subprocess.CalledProcessError as e:
            failures.append(f"{n}: {e.stderr.strip()}")
            continue
        if got != expected:
            failures.append(f"{n}: {statement} reads {got!r}, not {expected!r}")
    return failures


def plant_far_seqno(cache):
    """Writes into a ring buffer that a killed node left (galera.cache, not closed: "synced: 0") what Galera's recovery
    takes for a buffer of seqno 3,000,000,000, where its search for the oldest buffer finds it: 4 KB after the last
    buffer. A former write-set's bytes can look like that; the recovery's seqno index would then cover 3 billion
    seqnos (24 GB). Returns what was done, for the log."""
    header = struct.Struct("<qQIHbb")  # seqno, context, size, flags, store (1: ring buffer), type
    start = 1024 + 32 * 8  # the text preamble and the binary header
    try:
        with open(cache, "r+b") as f:
            data = bytearray(f.read())
            preamble = data[:1024].split(b"\0")[0].decode("ascii", errors="replace")
            if "synced: 0" not in preamble or "Version: 2" not in preamble:
                return "not planted: the cache was closed or is of another version"
            at = start
            while at + header.size <= len(data):
                _, _, size, _, store, _ = header.unpack_from(data, at)
                if size < header.size or store != 1:
                    break
                at += size
            fake = (at + 4096) // 8 * 8
            if fake + 2 * header.size + 48 > len(data):
                return "not planted: the cache is full"
            header.pack_into(data, fake, 3_000_000_000, 0, 48, 1, 1, 0)
            data[fake + 48:fake + 48 + header.size] = bytes(header.size)
            f.seek(0)
            f.write(data)
        return f"planted at offset {fake}"
    except OSError as e:
        return f"not planted: {e}"


def two_of_three_killed(dbserver, folder, nodes, peaks):
    """Two nodes killed: the survivor waits outside a working part; `cluster start` makes the cluster whole again
    from it, with its data, and leaves no process over."""
    kill_nodes(folder, nodes[:-1])
    started = time.monotonic()
    cluster(dbserver, "start", folder, peaks=peaks)
    print(f"two of three nodes killed: cluster whole again after {time.monotonic() - started:.1f} s")
    return check_nodes(folder, nodes, "select `v` from `t_restart_check`.`t` where `id`=1", "kept")


def every_node_killed_after_commits(dbserver, folder, nodes, peaks):
    """Commits acknowledged one by one, then every node killed at once: `cluster start` brings every one back."""
    node = read_connection(os.path.join(folder, nodes[0], "connection"))
    rows = 200
    run_sql(node, "create table `t_restart_check`.`acked` (`id` int primary key) engine=InnoDB; " +
            " ".join(f"insert into `t_restart_check`.`acked` values ({i});" for i in range(1, rows + 1)))
    kill_nodes(folder, nodes)
    print(f"  {nodes[0]}'s write-set cache: a buffer of a far seqno " +
          plant_far_seqno(os.path.join(folder, nodes[0], "data", "galera.cache")))
    started = time.monotonic()
    cluster(dbserver, "start", folder, peaks=peaks)
    print(f"every node killed after {rows} acknowledged commits: cluster started again after "
          f"{time.monotonic() - started:.1f} s")
    for n in nodes:
        log = os.path.join(folder, n, "mysqld.log")
        if os.path.exists(log):
            with open(log, encoding="utf-8", errors="replace") as f:
                tail = f.read()[-200000:]
            kind = "IST" if "IST received" in tail or "Receiving IST" in tail else "no IST seen"
            print(f"  {n}: {kind}")
    return check_nodes(folder, nodes, "select count(*) from `t_restart_check`.`acked`", str(rows))


def main():
    dbserver, folder = sys.argv[1], sys.argv[2]
    nodes = sorted(d for d in os.listdir(folder) if d.startswith("node") and d[4:].isdigit())
    files = [os.path.join(folder, "connection")] + [os.path.join(folder, n, "connection") for n in nodes]
    before = {f: open(f, encoding="utf-8").read() for f in files}
    # Any node that runs takes the base (node 1 was killed by the test before).
    live = None
    for n in nodes:
        node = read_connection(os.path.join(folder, n, "connection"))
        try:
            run_sql(node, "select 1")
            live = node
            break
        except subprocess.CalledProcessError:
            continue
    assert live, "no node of the cluster answers"
    run_sql(live, "drop database if exists `t_restart_check`; create database `t_restart_check`; "
                  "create table `t_restart_check`.`t` (`id` int primary key, `v` varchar(20)) engine=InnoDB; "
                  "insert into `t_restart_check`.`t` values (1, 'kept')")

    peaks = {}
    cluster(dbserver, "stop", folder)
    cluster(dbserver, "start", folder, peaks=peaks)

    failures = []
    for f in files:
        if open(f, encoding="utf-8").read() != before[f]:
            failures.append(f"{f} changed: a new port or password")
    for n in nodes:
        node = read_connection(os.path.join(folder, n, "connection"))
        try:
            got = run_sql(node, "select `v` from `t_restart_check`.`t` where `id`=1")
        except subprocess.CalledProcessError as e:
            failures.append(f"{n}: {e.stderr.strip()}")
            continue
        if got != "kept":
            failures.append(f"{n}: the base's row reads {got!r}")
    if not failures:
        failures += two_of_three_killed(dbserver, folder, nodes, peaks)
    if not failures:
        failures += every_node_killed_after_commits(dbserver, folder, nodes, peaks)
    failures += [f"{what}: {kb / 1024:.0f} MB resident, more than {MEMORY_MB} MB" for what, kb in peaks.items()
                 if kb > MEMORY_MB * 1024]
    run_sql(read_connection(os.path.join(folder, nodes[-1], "connection")), "drop database if exists `t_restart_check`")
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    print(f"{len(nodes)} nodes started again with their bases")
    return 0


if __name__ == "__main__":
    sys.exit(main())
