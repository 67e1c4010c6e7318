#!/usr/bin/env python3
"""A local cluster stopped and started again keeps its bases, its ports and its account's password.

    restart_test.py DBSERVER DIR

Run after the node-killed test (one node lies dead): a base made on a running node before the stop is on every
node after `cluster stop` and `cluster start`, every node runs again, and the connection files are unchanged.
Then two of the three nodes are killed and `cluster start` makes the cluster whole from the survivor; last, every
node is killed right after commits the server acknowledged, and `cluster start` brings every commit back.
"""
import os
import signal
import subprocess
import sys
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


def cluster(dbserver, *args):
    step("cluster " + " ".join(args[:1]))
    subprocess.run([dbserver, "cluster", *args], check=True, timeout=600)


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


def two_of_three_killed(dbserver, folder, nodes):
    """Two nodes killed: the survivor waits outside a working part; `cluster start` makes the cluster whole again
    from it, with its data, and leaves no process over."""
    kill_nodes(folder, nodes[:-1])
    started = time.monotonic()
    cluster(dbserver, "start", folder)
    print(f"two of three nodes killed: cluster whole again after {time.monotonic() - started:.1f} s")
    return check_nodes(folder, nodes, "select `v` from `t_restart_check`.`t` where `id`=1", "kept")


def every_node_killed_after_commits(dbserver, folder, nodes):
    """Commits acknowledged one by one, then every node killed at once: `cluster start` brings every one back."""
    node = read_connection(os.path.join(folder, nodes[0], "connection"))
    rows = 200
    run_sql(node, "create table `t_restart_check`.`acked` (`id` int primary key) engine=InnoDB; " +
            " ".join(f"insert into `t_restart_check`.`acked` values ({i});" for i in range(1, rows + 1)))
    kill_nodes(folder, nodes)
    started = time.monotonic()
    cluster(dbserver, "start", folder)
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

    cluster(dbserver, "stop", folder)
    cluster(dbserver, "start", folder)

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
        failures += two_of_three_killed(dbserver, folder, nodes)
    if not failures:
        failures += every_node_killed_after_commits(dbserver, folder, nodes)
    run_sql(read_connection(os.path.join(folder, nodes[-1], "connection")), "drop database if exists `t_restart_check`")
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    print(f"{len(nodes)} nodes started again with their bases")
    return 0


if __name__ == "__main__":
    sys.exit(main())
