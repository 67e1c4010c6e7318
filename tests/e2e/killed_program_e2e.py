#!/usr/bin/env python3
"""The program killed (SIGKILL) in the middle of posting a payment, under a private X server on a scratch copy of
the demo base on the load tests' own server.

Another session holds the journal table, so the posting stops inside its transaction after its first `pay` row;
the test then kills the program, releases the table and checks with plain SQL that the base holds none of the
payment: no `pay` row, no journal row. The program then starts again on the same base, logs in and posts the same
payment whole.

    killed_program_e2e.py --program build/bin/talvex --source . --out build/e2e-killed
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (arguments, Display, Failure, first_login, load_demo_base, need, quit_program,  # noqa: E402
                         run, start_program, test_server, wait_for, LOGIN_TITLE, MAIN_TITLE)

PAYMENT_TITLE = "Разноска платежей"


def open_payment(display, main_window):
    """Документы -> Ввод оплаты, then the account without its zeros, the date and an amount typed."""
    display.key(main_window, "alt")
    time.sleep(0.3)
    display.key(main_window, "Right", "Down", "Return")
    wait_for(lambda: PAYMENT_TITLE in display.title(main_window), 20, "the payment window did not open", display,
             "failed-open")
    time.sleep(0.5)


def type_payment(display, main_window, pay_date):
    display.type(main_window, "1")
    display.key(main_window, "Return")
    display.key(main_window, "ctrl+a")
    display.type(main_window, pay_date.replace(".", ""))
    display.key(main_window, "Return", "Return", "Return")
    display.key(main_window, "ctrl+a")
    display.type(main_window, "1234,56")
    time.sleep(0.5)


def main():
    args = arguments()
    conn, server = test_server()
    database = "e2e_kill_%d" % os.getpid()
    load_demo_base(server, args.source, database)
    month = server.run("select date_format(`date_calc`, '%Y%m') from `setup` where `id`=1", database).strip()
    pay_date = "10.%s.%s" % (month[4:6], month[0:4])

    def counts():
        return (int(server.run("select count(*) from `pay`", database)),
                int(server.run("select count(*) from `jurop` where `table`='pay'", database)))

    before = counts()
    work = tempfile.mkdtemp(prefix="talvex-e2e-kill-")
    display = None
    program = None
    holder = None
    try:
        display = Display(args.out)
        program, _ = start_program(args.program, conn, database, work, display, args.out,
                                   setup=b'"Other.ClosePGM" : "n",\r\n')
        main_window = first_login(display)
        open_payment(display, main_window)
        type_payment(display, main_window, pay_date)

        # A session of the test's own holds the journal while the posting runs.
        holder = subprocess.Popen([need("mariadb"), "-h", conn["host"], "-P", conn["port"], "-u", conn["user"],
                                   "-N", "-B", database], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  env=dict(os.environ, MYSQL_PWD=conn["password"]))
        holder.stdin.write(b"lock tables `jurop` write;\nselect 1;\n")
        holder.stdin.flush()
        time.sleep(1.0)
        display.key(main_window, "ctrl+Return")
        wait_for(lambda: server.run("select count(*) from information_schema.processlist where `db`='%s' and "
                                    "`info` like 'insert%%jurop%%'" % database).strip() != "0",
                 20, "the posting did not reach the journal", display, "failed-posting")
        display.screenshot("1-posting-waits")
        program.send_signal(signal.SIGKILL)
        program.wait(10)
        holder.stdin.write(b"unlock tables;\n")
        holder.stdin.close()
        holder.wait(10)
        holder = None

        after = wait_for(lambda: counts() if counts() == before else None, 20,
                         "rows of the killed posting stayed: %s, before %s" % (counts(), before))
        print("after the kill:", after, "as before:", before)

        # The program starts again on the same base and posts the same payment whole.
        again = os.path.join(work, "again")
        os.makedirs(again)
        program, _ = start_program(args.program, conn, database, again, display, args.out,
                                   setup=b'"Other.ClosePGM" : "n",\r\n')
        login = display.wait_window(LOGIN_TITLE)
        display.focus(login)
        display.type(login, "e2e-Secret")
        display.key(login, "Return")
        main_window = display.wait_window(MAIN_TITLE, 90)
        display.focus(main_window)
        time.sleep(1.0)
        open_payment(display, main_window)
        type_payment(display, main_window, pay_date)
        display.key(main_window, "ctrl+Return")
        wait_for(lambda: counts() == (before[0] + 1, before[1] + 1), 20,
                 "the payment after the restart was not posted whole", display, "failed-again")
        display.screenshot("2-posted-after-restart")
        display.key(main_window, "Escape")
        time.sleep(0.5)
        quit_program(display, main_window, program)
        print("posted after the restart:", counts())
        return 0
    finally:
        if holder and holder.poll() is None:
            holder.kill()
        if program and program.poll() is None:
            program.kill()
        if display:
            display.close()
        server.run("drop database if exists `%s`" % database)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    run(main)
