#!/usr/bin/env python3
"""A local cluster stopped and started again keeps its bases, its ports and its account's password.

    restart_test.py DBSERVER DIR

Run after the node-killed test (one node lies dead): a base made on a running node before the stop is on every
node after `cluster stop` and `cluster start`, every node runs again, and the connection files are unchanged.
"""
import os
import subprocess
import sys

from round_robin import read_connection


def run_sql(node, statement):
    env = dict(os.environ, MYSQL_PWD=node["password"])
    return subprocess.run(["mariadb", "--no-defaults", "-h", node["host"], "-P", node["port"], "-u", node["user"],
                           "-N", "-B", "-e", statement], env=env, check=True, capture_output=True,
                          text=True).stdout.strip()


def cluster(dbserver, *args):
    subprocess.run([dbserver, "cluster", *args], check=True)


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
    run_sql(live, "drop database `t_restart_check`")
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    print(f"{len(nodes)} nodes started again with their bases")
    return 0


if __name__ == "__main__":
    sys.exit(main())
