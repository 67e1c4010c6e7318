#!/usr/bin/env python3
"""End-to-end test of the register of accounts on a large generated base, in the real program.

A base of --accounts accounts is generated (tools/gen_demo_db.py) straight into the test server. Its register's
selection is larger than what the program reads at once: the server sends it ahead into the line's buffers and
its session sleeps while the program still reads and computes the rows, which the program's watch of the server
must not take for a lost answer. The program runs under a private X server with a window manager, once as the
administrator and once as `operator` (level 2). In each session the accounts list's Отчет button opens the register
builder with the register it proposes, the base's template «Должники», which runs --runs times (Ok, the question
about a large document answered Yes, the document window); then its filter is cleared and the register of every
account runs --runs times. Each document is saved as PDF from its window and read back: its rows (each account
once, numbered from 1 on) and its total of the debt at the start of the month must be the accounts and the sum that
plain SQL finds on the base. The seconds of each run and the program's peak memory are printed; pictures of the
steps are kept in the output folder.

    reestr_large_e2e.py --program build/bin/talvex --source . --out build/e2e-reestr [--accounts N] [--runs N]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from decimal import Decimal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (arguments, clear_register_filter, Display, Failure, first_login,  # noqa: E402
                         load_generated_base, need, open_register_builder, peak_memory_kb, quit_program,
                         REGISTER_BUILDER, REGISTER_DOCUMENT, run, run_register, save_pdf, start_program,
                         test_server, title_without, wait_title)

# A row of the register's document as pdftotext lays it out: its number, the account's code (ten digits), the
# name and address, then the debt at the start of the month (none shown for an empty cell).
ROW = re.compile(r"^\s*(\d+)\s+(\d{10})\s.*?(?:\s(-?\d+\.\d\d))?\s*$")
TOTAL = re.compile(r"^\s*Итоги\s+(-?\d+\.\d\d)\s*$")


class SelectionWatch:
    """Asks the server's process list, several times a second, for the sessions of the test's account and keeps what
    it saw. The register reads its selection on a connection of its own, made for the run: a session that was not
    there when the run began and that the server lists asleep for a second and more while the run goes on (the
    watch's own probes last a moment) is the selection sent whole while the program still reads it."""

    def __init__(self, server):
        self.server = server
        self.seen = []               # (time, {session: (command, milliseconds in it)})
        self.lock = threading.Lock()
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        while not self.stopped.wait(0.25):
            try:
                rows = self.server.run("select `id`, `command`, `time_ms` from information_schema.processlist "
                                       "where `user`=substring_index(current_user(), '@', 1) "
                                       "and `id`<>connection_id()")
            except Failure:
                continue
            sessions = {}
            for line in rows.splitlines():
                session, command, ms = line.split("\t")
                sessions[session] = (command, float(ms))
            with self.lock:
                self.seen.append((time.time(), sessions))

    def asleep_within(self, start, end):
        """The longest a session new since Start was seen asleep (a second or more) before End, in seconds; None
        when none was."""
        with self.lock:
            before = [sessions for t, sessions in self.seen if t < start]
            during = [sessions for t, sessions in self.seen if start <= t <= end]
        old = set(before[-1]) if before else set()
        slept = [ms / 1000 for sessions in during for session, (command, ms) in sessions.items()
                 if session not in old and command == "Sleep" and ms >= 1000]
        return max(slept) if slept else None

    def stop(self):
        self.stopped.set()
        self.thread.join()


def expected(server, database):
    """Per register, the accounts' codes with their debt at the start of the working month (minus the balance of
    the month, which the template's column shows), as plain SQL finds them: every account, and the debtors (a
    balance below zero)."""
    month = server.run("select date_format(`date_calc`, '%Y%m') from `setup` where `id`=1", database).strip()
    text = server.run("select a.`code`, -coalesce(sum(r.`balance`), 0) from `accounts` a left join `reg_accounts` r "
                      "on r.`idowner`=a.`id` and r.`date`='%s' group by a.`id`, a.`code`" % month, database)
    every = {}
    for line in text.splitlines():
        code, debt = line.split("\t")
        every[code] = Decimal(debt)
    return {"debtors": {c: d for c, d in every.items() if d > 0}, "every": every}


def document_figures(pdf):
    """The register's rows read from its PDF (code to debt, each code once, numbered 1 to N in order) and its
    total."""
    text = subprocess.run([need("pdftotext"), "-layout", pdf, "-"], capture_output=True, text=True, check=True).stdout
    rows = {}
    total = None
    for line in text.splitlines():
        m = TOTAL.match(line)
        if m:
            total = Decimal(m.group(1))
            continue
        m = ROW.match(line)
        if not m:
            continue
        number, code, debt = int(m.group(1)), m.group(2), Decimal(m.group(3) or "0")
        if number != len(rows) + 1 or code in rows:
            raise Failure("%s: row %d (account %s) after %d rows" % (pdf, number, code, len(rows)))
        rows[code] = debt
    if total is None:
        raise Failure("%s has no line of totals" % pdf)
    return rows, total


def check_document(pdf, want):
    rows, total = document_figures(pdf)
    want_total = sum(want.values(), Decimal(0))
    if rows.keys() != want.keys():
        missing = sorted(want.keys() - rows.keys())
        extra = sorted(rows.keys() - want.keys())
        raise Failure("%s: %d rows, SQL finds %d accounts; missing %s, not expected %s"
                      % (pdf, len(rows), len(want), missing[:10], extra[:10]))
    wrong = [c for c in rows if rows[c] != want[c]]
    if wrong:
        raise Failure("%s: the debt of %s is %s, SQL finds %s" % (pdf, wrong[0], rows[wrong[0]], want[wrong[0]]))
    if total != want_total:
        raise Failure("%s: the total is %s, SQL finds %s" % (pdf, total, want_total))
    return len(rows), total


def session(args, conn, database, display, user, user_id, want, watch, asleep):
    """One program session of USER: the builder's template of debtors, then every account, args.runs times each.
    Asleep gets, per register, the runs whose selection the server had sent whole and slept while the run went on."""
    work = tempfile.mkdtemp(prefix="talvex-e2e-reestr-%s-" % user)
    setup = b'"Other.ClosePGM" : "n",\r\n"Prg.LastUser" : "%d",\r\n' % user_id
    program, _ = start_program(args.program, conn, database, work, display, args.out, setup=setup)
    try:
        main_window = first_login(display)
        open_register_builder(display, main_window, shot=lambda name: display.screenshot("%s-1-%s" % (user, name)))
        for kind in ("debtors", "every"):
            if kind == "every":
                clear_register_filter(display, main_window)
                display.screenshot("%s-2-filter-cleared" % user)
            for n in range(1, args.runs + 1):
                prefix = "%s-%s-%02d" % (user, kind, n)
                start = time.time()
                seconds, shown, question = run_register(
                    display, main_window, seconds=900, shot=lambda name: display.screenshot(prefix + "-" + name))
                slept = watch.asleep_within(start, time.time())
                if slept is not None:
                    asleep[kind] += 1
                pdf = save_pdf(display, args.out, prefix + ".pdf")
                count, total = check_document(pdf, want[kind])
                if question is not None and "(%d)" % count not in question:
                    raise Failure("the question names another count than the document's %d: %s" % (count, question))
                os.remove(pdf)
                print("   %s %s %2d: %d rows, total %s as SQL finds; run %.1f s, document %.1f s; %s"
                      % (user, kind, n, count, total, seconds, shown,
                         "the selection sent whole, its session asleep %.1f s while the run went on" % slept
                         if slept is not None else "its session never seen asleep"), flush=True)
                display.key(main_window, "Escape")        # the document window closes, the builder is back
                title_without(display, main_window, REGISTER_DOCUMENT)
                wait_title(display, main_window, REGISTER_BUILDER)
        print("   %s: peak memory of the program %.0f MB" % (user, peak_memory_kb(program.pid) / 1024), flush=True)
        quit_program(display, main_window, program)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    def more(ap):
        ap.add_argument("--accounts", type=int, default=10000)
        ap.add_argument("--runs", type=int, default=10)
        ap.add_argument("--base", help="a base of the server's, generated before, used as it is and kept")
    args = arguments(more)
    conn, server = test_server()
    database = args.base or "e2e_reestr_%d" % os.getpid()
    started = time.time()
    display = None
    watch = None
    try:
        if not args.base:
            load_generated_base(server, args.source, database, args.accounts)
        want = expected(server, database)
        print("[%5.0f s] a base of %d accounts, %d debtors" % (time.time() - started, len(want["every"]),
                                                               len(want["debtors"])), flush=True)
        display = Display(args.out, window_manager=True)
        watch = SelectionWatch(server)
        asleep = {"debtors": 0, "every": 0}
        for user, user_id in (("admin", 1), ("operator", 2)):
            session(args, conn, database, display, user, user_id, want, watch, asleep)
            print("[%5.0f s] %s: %d runs of each register complete" % (time.time() - started, user, args.runs),
                  flush=True)
        print("the server had sent the selection whole and its session slept while the program read it in %d runs "
              "of «Должники» and %d of every account, of %d each" % (asleep["debtors"], asleep["every"],
                                                                    2 * args.runs))
        # What the test is for: a base too small for that would prove nothing of the watch.
        if not asleep["debtors"] + asleep["every"]:
            raise Failure("no run's selection was sent ahead of the program's reading: the base is too small")
        print("screenshots in", args.out)
        return 0
    finally:
        if watch:
            watch.stop()
        if display:
            display.close()
        if not args.base:
            server.run("drop database if exists `%s`" % database)


if __name__ == "__main__":
    run(main)
