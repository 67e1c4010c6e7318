#!/usr/bin/env python3
"""End-to-end test of a report whose dialog is a form, in the real program on the demo base.

Starts the built program under a private X server on a scratch copy of the demo information base (as
main_window_e2e.py does), logs in, opens Отчеты -> Ведомость начислений и оплат with the keyboard, runs it with
Ctrl+Enter (the dialog's run button) and waits for the document window of the result. The report's period is
checked with plain SQL (the run remembers it in its `reports` row). Screenshots of the dialog and of the result are
kept in the output folder.

    report_dialog_e2e.py --program build/bin/talvex --source . --out build/e2e-report
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (arguments, Display, Failure, first_login, load_demo_base, menu, quit_program,  # noqa: E402
                         run, start_program, test_server, wait_title)

DIALOG_TITLE = "Ведомость начислений и оплат"
RESULT_TITLE = "Отчет: Ведомость начислений и оплат"


def main():
    args = arguments()
    conn, server = test_server()
    database = "e2e_rep_%d" % os.getpid()
    load_demo_base(server, args.source, database)
    month = server.run("select date_format(`date_calc`, '%Y-%m-01') from `setup` where `id`=1", database).strip()

    work = tempfile.mkdtemp(prefix="talvex-e2e-rep-")
    display = None
    program = None
    try:
        display = Display(args.out, window_manager=True)
        program, _ = start_program(args.program, conn, database, work, display, args.out,
                                   setup=b'"Other.ClosePGM" : "n",\r\n')
        main_window = first_login(display)

        # Отчеты (the fourth menu) -> its fifth entry.
        menu(display, main_window, 3, 4)
        wait_title(display, main_window, DIALOG_TITLE)
        display.screenshot("1-report-dialog")

        display.key(main_window, "ctrl+Return")
        wait_title(display, main_window, RESULT_TITLE, seconds=120)
        display.screenshot("2-report-result")

        period = server.run("select date_format(`date1`, '%Y-%m-%d') from `reports` where `alias`='accruals'",
                            database).strip()
        if period != month:
            raise Failure("the run's period %r is not the working month %r" % (period, month))
        print("report shown; period", period)

        quit_program(display, main_window, program)
        print("screenshots in", args.out)
        return 0
    finally:
        if program and program.poll() is None:
            program.kill()
        if display:
            display.close()
        server.run("drop database if exists `%s`" % database)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    run(main)
