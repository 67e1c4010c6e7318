#!/usr/bin/env python3
"""End-to-end test of the launcher window.

Starts the built program under a private X server on a scratch copy of the demo base and logs in as its
administrator. The toolbar opens the administrator's "Рабочее место"; a click on its label opens that label's window.
The launcher's own context menu leads to its design, where a label is dragged with the mouse and saved; the window
opened again shows the label where it was put, and the base keeps the new place.

    launcher_e2e.py --program build/bin/talvex --source . --out build/e2e-launcher
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Display, Failure, Session, arguments, first_login, load_demo_base, quit_program,  # noqa: E402
                         run, start_program, wait_for, wait_title)


class Launcher(Session):
    def __init__(self, args):
        super().__init__(args, "launcher")

    def login(self):
        self.step("1. the administrator logs in")
        self.display = Display(self.args.out, window_manager=True)
        self.program, _ = start_program(self.args.program, self.conn, self.database, self.work, self.display,
                                        self.args.out, setup=b'"Other.ClosePGM" : "n",\r\n')
        self.main = first_login(self.display)
        self.shot("01-main-window")

    def open_workplace(self, shot):
        # The toolbar's "Рабочее место": the monitor right of the Service menu's gear.
        self.click(301, 35)
        wait_title(self.display, self.main, "Рабочее место")
        self.shot(shot)


def main():
    args = arguments()
    walk = Launcher(args)
    load_demo_base(walk.server, args.source, walk.database)
    try:
        walk.login()
        walk.step("2. the toolbar opens the workplace")
        walk.open_workplace("02-workplace")
        walk.step("3. a click on the label \"Лицевые счета\" opens the accounts list")
        walk.click(100, 119)
        wait_title(walk.display, walk.main, "Лицевые счета")
        walk.shot("03-accounts")
        walk.step("4. the launcher's context menu opens its design")
        walk.open_workplace("04-workplace-again")
        walk.display.click_at(walk.main, 800, 500, button="3")
        walk.display.wait_state(lambda st: st.get("popup"), 10, "the launcher's context menu open")
        walk.shot("05-context-menu")
        walk.key("Down", "Return")
        walk.display.wait_state(lambda st: not st.get("popup"), 10, "the context menu closed")
        wait_title(walk.display, walk.main, "Рабочее место")
        walk.shot("06-design")
        if "Рабочее место" not in walk.display.title(walk.main):
            raise Failure("the design did not open: %s" % walk.display.title(walk.main))

        walk.step("5. the label \"Оплата\" is dragged by the mouse and the window saved")
        # In design the toolbar moves the surface down: the label stored at (32, 96) stands at (38, 187).
        left, top = walk.display.geometry(walk.main)[:2]
        walk.display.xdotool("mousemove", left + 90, top + 198, "mousedown", "1")
        walk.display.sync()
        for step in range(1, 11):
            walk.display.xdotool("mousemove", left + 90 + 20 * step, top + 198 + 24 * step)
            walk.display.sync()
        walk.display.xdotool("mouseup", "1")
        walk.shot("07-moved")
        walk.click(50, 69)  # Сохранить
        place = '"Caption"="Оплата","Top"="336","Left"="232"'
        try:
            wait_for(lambda: place in walk.sql("select `details` from `formi` where `alias`='formi_1'"), 15,
                     "the saved window holds the label's new place")
        except Failure:
            raise Failure("the saved window does not hold the label's new place: %s"
                          % walk.sql("select `details` from `formi` where `alias`='formi_1'"))

        walk.step("6. opened again, the window shows the label where it was put; a click there opens it")
        walk.click(762, 864 - 900)  # the design window's tab, at the main window's foot, closes it
        walk.open_workplace("08-workplace-after-design")
        # In run mode the surface starts at (6, 59): the label's icon now at (238, 395).
        walk.click(280, 407)
        wait_title(walk.display, walk.main, "Оплата")
        walk.shot("09-payments")
        quit_program(walk.display, walk.main, walk.program)
        print("screenshots in", args.out)
        return 0
    finally:
        walk.cleanup()


if __name__ == "__main__":
    run(main)
