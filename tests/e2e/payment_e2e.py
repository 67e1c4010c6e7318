#!/usr/bin/env python3
"""End-to-end test of payment posting in the real program on the demo base.

Starts the built program under a private X server on a scratch copy of the demo information base (as
main_window_e2e.py does), logs in, opens Документы -> Ввод оплаты with the keyboard, types an account code without
its leading zeros, an amount with a decimal comma, and posts it with Ctrl+Enter. The rows written are checked with
plain SQL: one `pay` row whose split columns add up to the amount exactly, with its journal row. Screenshots of the
window before and after the posting are kept in the output folder.

    payment_e2e.py --program build/bin/talvex --source . --out build/e2e-payment
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (arguments, Display, Failure, first_login, load_demo_base, menu,  # noqa: E402
                         quit_program, run, start_program, test_server, wait_title)

PAYMENT_TITLE = "Разноска платежей"


def main():
    args = arguments()
    conn, server = test_server()
    database = "e2e_pay_%d" % os.getpid()
    load_demo_base(server, args.source, database)
    # The working month of the demo base; the payment is dated on its 10th, typed into the date field.
    month = server.run("select date_format(`date_calc`, '%Y%m') from `setup` where `id`=1", database).strip()
    pay_date = "10.%s.%s" % (month[4:6], month[0:4])
    before = int(server.run("select count(*) from `pay`", database))

    work = tempfile.mkdtemp(prefix="talvex-e2e-pay-")
    display = None
    program = None
    try:
        display = Display(args.out, window_manager=True)
        # No exit confirmation: the window manager's close ends the program.
        program, _ = start_program(args.program, conn, database, work, display, args.out,
                                   setup=b'"Other.ClosePGM" : "n",\r\n')
        main_window = first_login(display)

        # Документы -> Ввод оплаты: the first entry of the second menu.
        menu(display, main_window, 1, 0)
        wait_title(display, main_window, PAYMENT_TITLE, 20)

        # The code without its zeros; Enter moves on to the date, the place, the penalty amount (the demo's first
        # paying service) and the payment of housing services.
        display.wait_focus(window=PAYMENT_TITLE, cls="LineEdit")
        display.fill(main_window, "1", clear=None)
        display.key(main_window, "Return")
        display.fill(main_window, pay_date.replace(".", ""), shown=pay_date)
        display.key(main_window, "Return", "Return", "Return")
        display.fill(main_window, "1234,56")
        display.screenshot("1-payment-typed")
        display.key(main_window, "ctrl+Return")
        display.wait_idle()
        display.screenshot("2-payment-posted")

        rows = server.run("select `idowner`, `sum`, `service`, date_format(`date`, '%d.%m.%Y'), `subserv` "
                          "from `pay` order by `id` desc limit 1", database).split("\t")
        after = int(server.run("select count(*) from `pay`", database))
        if after != before + 1:
            raise Failure("one payment row expected, found %d new" % (after - before))
        if rows[0] != "1" or rows[1] != "1234.56" or rows[3] != pay_date:
            raise Failure("unexpected payment row: %s" % rows)
        columns = server.run("select group_concat(concat('`', `column_name`, '`') separator '+') from "
                             "information_schema.columns where table_schema=database() and table_name='pay' "
                             "and `column_name` regexp '^sum[0-9]+$'", database).strip()
        split = server.run("select %s from `pay` order by `id` desc limit 1" % columns, database).strip()
        if split != "1234.56":
            raise Failure("the split adds up to %s, not to the amount" % split)
        journal = server.run("select `info` from `jurop` where `func`=4 and `table`='pay' order by `id` desc limit 1",
                             database).strip()
        if journal != "code=1,sum=1234.56,service=%s" % rows[2]:
            raise Failure("unexpected journal row: %r" % journal)
        print("posted:", rows, "split total", split, "journal", journal)

        display.key(main_window, "Escape")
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
