#!/usr/bin/env python3
"""End-to-end test of the formula calculator under an operator's rights.

Starts the built program under a private X server on a scratch copy of the demo base and logs in as the demo
base's operator (level 2, no password yet: the first login sets one). The calculator is opened from the Service
menu and lines are typed with real key events: reading lines (a count of the accounts, also made the name of a file
in the temporary folder, where a read-only run may write) show their values, and a line that would make the operator an
administrator is refused with a message box while the base keeps the operator's level.

    calculator_rights_e2e.py --program build/bin/talvex --source . --out build/e2e-calculator
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Display, Failure, Session, arguments, first_login, load_demo_base, menu,  # noqa: E402
                         quit_program, run, start_program, wait_for, wait_title)


def main():
    args = arguments()
    s = Session(args, "calc")
    load_demo_base(s.server, args.source, s.database)
    try:
        operator = s.sql("select `id`, `stat` from `users` where `UserName`='operator'").split()
        if len(operator) != 2 or int(operator[1]) <= 1:
            raise Failure("the demo base has no operator above level 1: %s" % operator)
        operator_id = operator[0]

        s.display = display = Display(args.out, window_manager=True)
        # The login proposes the user who logged in last: the operator. No exit confirmation.
        setup = b'"Other.ClosePGM" : "n",\r\n"Prg.LastUser" : "%s",\r\n' % operator_id.encode()
        s.program, _ = start_program(args.program, s.conn, s.database, s.work, display, args.out, setup=setup)
        s.main = main_window = first_login(display)
        menu(display, main_window, 4, 1)  # Сервис: Настройки, Калькулятор
        wait_title(display, main_window, "Формульный калькулятор")
        display.wait_focus(window="Формульный калькулятор")

        # Enter in the editor calculates every line typed so far. Each line runs on its own, so the value read
        # leaves the program as the name of a file the second line makes in the temporary folder.
        for line in ('x = QUERY("count", "accounts")',
                     'FCREATE("%s/value_" + ALLTRIM(STR(x, 10)) + ".txt")' % s.work,
                     'x * 2'):
            s.type(line)
            s.key("Return")
            display.wait_idle()
        accounts = s.sql("select count(*) from `accounts`").strip()
        wait_for(lambda: os.path.isfile(os.path.join(s.work, "value_%s.txt" % accounts)), 15,
                 "the reading lines gave no value of %s accounts (files: %s)" % (accounts, os.listdir(s.work)),
                 display, "failed-reading")
        display.screenshot("1-reading-lines")

        # The writing line: refused with a message box; the operator stays an operator.
        s.type('REPLACE("users", "stat", "0", "id=%s")' % operator_id)
        s.key("Return")
        box = s.wait_box("the refusal of the writing line", 20)
        display.screenshot("2-refusal")
        display.key(box, "Return")
        s.box_closed(box, "the refusal")
        stat = s.sql("select `stat` from `users` where `id`=%s" % operator_id).strip()
        if stat != operator[1]:
            raise Failure("the operator's level changed from %s to %s" % (operator[1], stat))
        display.screenshot("3-after-refusal")
        print("the operator read %s accounts; the write was refused and the level stays %s" % (accounts, stat))

        s.key("Escape")
        quit_program(display, main_window, s.program)
        print("screenshots in", args.out)
        return 0
    finally:
        s.cleanup()

if __name__ == "__main__":
    run(main)
