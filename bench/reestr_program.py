#!/usr/bin/env python3
"""The register of every account opened in the real program, timed: the program under a private X server on a
base of the benchmark's server (bench/reestr_program.sh makes one), logged in as USER (the administrator, or the
operator of level 2), the accounts list (Ctrl+L), its Отчет button, the register builder with the register it
proposes (the base's template of debtors) and its filter cleared, Ok; the question about a large text document
answered Yes, then the wait for the document window. Prints the seconds of the run (Ok to the question) and of the
document (Yes to its window) and the program's peak memory; keeps a picture of each step in OUT. Clicks go to
places on a 1280x900 screen (the list's toolbar, the builder's tabs and buttons), as the program lays them out.
Not part of the test command.
    reestr_program.py --program build/bin/talvex --connection FILE --database DB --user admin|operator --out DIR
"""

import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from e2e_support import (Display, Failure, first_login, read_connection, start_program,  # noqa: E402
                         wait_title)


def click(display, x, y):
    display.xdotool("mousemove", x, y)
    display.xdotool("click", "1")
    display.sync()


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--connection", required=True, help="a folder with a file `connection` (host, port, ...)")
    parser.add_argument("--database", required=True)
    parser.add_argument("--user", default="admin")
    parser.add_argument("--user-id", default="1")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    conn = read_connection(args.connection)
    work = tempfile.mkdtemp(prefix="talvex-reestr-")
    display = Display(args.out)
    program = None
    try:
        setup = b'"Other.ClosePGM" : "n",\r\n"Prg.LastUser" : "%s",\r\n' % args.user_id.encode()
        program, _ = start_program(args.program, conn, args.database, work, display, args.out, setup=setup)
        main_window = first_login(display)
        display.key(main_window, "ctrl+l")
        wait_title(display, main_window, "[Лицевые счета]", seconds=300)
        display.screenshot("%s-1-accounts" % args.user)
        click(display, 466, 71)                      # Отчет
        wait_title(display, main_window, "[Конструктор реестров", seconds=120)
        click(display, 119, 101)                     # the Фильтр tab
        click(display, 1222, 796)                    # Очистить: every account
        display.screenshot("%s-2-builder" % args.user)
        start = time.time()
        click(display, 1061, 835)                    # Ok
        state = display.wait_state(lambda st: st["modal"] or "Отчет: " in (st["active"] or {}).get("title", ""),
                                   3600, "the question about a large document, or the document")
        run = time.time() - start
        display.screenshot("%s-3-question" % args.user)
        shown = 0.0
        if state["modal"]:
            # A register above the size the window asks about: its question, Да in the question's own window.
            if (state["focus"] or {}).get("name") != "Yes":
                raise Failure("the run ended with a message, not the question: see %s-3-question.png" % args.user)
            start = time.time()
            display.key(state["modal"]["winId"], "Return", sync=False)
            display.wait_state(lambda st: "Отчет: " in (st["active"] or {}).get("title", "") and not st["busy"]
                               and not st["modal"], 3600, "the register's document window")
            shown = time.time() - start
        display.screenshot("%s-4-document" % args.user)
        print("%s: run %.0f s (Ok to the question, or to the document of a register too small to be asked about), "
              "document %.0f s (Yes to its window), peak memory %.0f MB" % (args.user, run, shown, peak_kb(program.pid) / 1024))
        return 0
    finally:
        if program and program.poll() is None:
            program.kill()
            program.wait()
        display.close()


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        print("FAILED:", e, file=sys.stderr)
        sys.exit(1)
