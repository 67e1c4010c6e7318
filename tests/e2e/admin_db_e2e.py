#!/usr/bin/env python3
"""End-to-end walk of the administration window and the enumeration editor.

Starts the built program under a private X server on a scratch copy of the demo base; the administrator logs in and
opens Администрирование → Администрирование данных (screenshot of the four tabs), clicks the Enums tab,
presses Insert, types the alias "colour" and Enter; the question to create the enumeration is answered with Enter.
Plain SQL then finds the enumeration's registry row.

    admin_db_e2e.py --program build/bin/talvex --source . --out build/e2e-admindb
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Display, Failure, Session, arguments, first_login, load_demo_base, menu,  # noqa: E402
                         quit_program, run, start_program, wait_for, wait_title)


def main():
    args = arguments()
    s = Session(args, "admindb")
    load_demo_base(s.server, args.source, s.database)
    try:
        s.step("1. the administrator logs in and opens Администрирование данных")
        s.display = display = Display(args.out, window_manager=True)
        s.program, _ = start_program(args.program, s.conn, s.database, s.work, display, args.out,
                                     setup=b'"Other.ClosePGM" : "n",\r\n')
        s.main = first_login(display)
        menu(display, s.main, 5, 0)
        wait_title(display, s.main, "Администрирование данных")
        s.shot("1-admin-window")

        s.step("2. the Enums tab, Insert: a new enumeration")
        s.click(166, 104)  # the tab "Перечисления"; its grid takes the focus
        display.wait_focus(cls="View")
        s.shot("2-enums-tab")
        s.key("Insert")
        wait_title(display, s.main, "new")
        display.wait_focus(cls="LineEdit")   # the alias
        s.shot("3-enum-editor")

        s.step("3. the alias colour, Enter; the question answered with Enter")
        s.fill("colour")
        s.key("Return")
        s.answer_box("4-question")
        wait_for(lambda: s.sql("select count(*) from `files` where `alias`='colour' and `type`='list'").strip() == "1",
                 20, "the enumeration's registry row was not written", display, "failed-row")
        s.shot("5-created")
        print("   files row: " + s.sql("select concat(`type`, ' ', `alias`, ' ', `len_key`) from `files` "
                                      "where `alias`='colour'").strip())

        quit_program(display, s.main, s.program)
        print("screenshots in", args.out)
        return 0
    finally:
        s.cleanup()


if __name__ == "__main__":
    run(main)
