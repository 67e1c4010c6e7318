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
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from e2e_support import (Display, Failure, first_login, open_register_builder, clear_register_filter,  # noqa: E402
                         peak_memory_kb, read_connection, run_register, start_program)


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
        open_register_builder(display, main_window, shot=lambda name: display.screenshot(
            "%s-%d-%s" % (args.user, 1 if name == "accounts" else 2, name)))
        clear_register_filter(display, main_window)
        display.screenshot("%s-2-filter-cleared" % args.user)
        run, shown, _ = run_register(display, main_window, shot=lambda name: display.screenshot(
            "%s-%d-%s" % (args.user, 3 if name == "question" else 4, name)))
        print("%s: run %.0f s (Ok to the question, or to the document of a register too small to be asked about), "
              "document %.0f s (Yes to its window), peak memory %.0f MB"
              % (args.user, run, shown, peak_memory_kb(program.pid) / 1024))
        return 0
    finally:
        if program and program.poll() is None:
            program.kill()
            program.wait()
        display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        print("FAILED:", e, file=sys.stderr)
        sys.exit(1)
