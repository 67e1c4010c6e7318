#!/usr/bin/env python3
"""End-to-end test of the help and of the main window's place on a small screen, under a window manager.

The built program runs under a private X server of 1024x768 with a small window manager (openbox), as users have
one, on a scratch copy of the demo base; its settings hold the place of a 1280x1024 main window, as a session on a
larger screen leaves them. It is driven with real keys and clicks (xdotool) and pictured (ImageMagick's import):

- F1 at the login (a modal dialog) shows the help window: it takes a click and the keyboard, and Esc in it closes
  the help while the login stays open;
- after the login the main window lies on the screen whole (maximised, its status bar at the bottom of the screen);
- F1 in the date-interval dialog a report opens with shows that dialog's own page over it; Esc closes the help
  only, and the dialog still takes its keys (Ctrl+Enter runs the report);
- F1 in a delete question of a list (a unit of measure) shows the help beside the question, not over it; Enter in
  the help answers nothing (the unit is still there), Esc closes the help only, and the question's own Esc answers
  No;
- Esc in the list's search field (Ctrl+F) closes the search and leaves the list open; the next Esc closes the list;
- F1 in the exit question (a message box over the main window) shows the help beside it; Enter in the help answers
  nothing (the program runs on), Esc closes the help only;
- with the help open, "yes" to the exit question ends the program: no window keeps it running.

    help_windows_e2e.py --program build/bin/talvex --source . --out build/e2e-help
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (LOGIN_TITLE, Display, Failure, Session, arguments, find_window,  # noqa: E402
                         first_login, load_demo_base, menu, run, start_program, title_without, wait_title)

HELP_TITLE = "Справка"
INTERVAL_TITLE = "Установить интервал дат"
SCREEN = (1024, 768)


def inside_screen(display, window, what):
    x, y, width, height = display.geometry(window)
    if x < 0 or y < 0 or x + width > SCREEN[0] or y + height > SCREEN[1]:
        display.screenshot("failed-place")
        raise Failure("%s lies off the %dx%d screen: %d,%d %dx%d" % ((what,) + SCREEN + (x, y, width, height)))
    print("%s: %d,%d %dx%d" % (what, x, y, width, height))


def help_over(display, dialog, title, shot, page=None):
    """F1 in the modal dialog Dialog (titled Title): the help window comes and is active; with Page, a click on the
    page gives it the keyboard and it shows that text; a click on its first button (Содержание) is taken and the
    keyboard stays in it; the dialog stays open behind it. Returns the help window."""
    display.key(dialog, "F1")
    state = display.wait_state(lambda st: find_window(st, HELP_TITLE) and
                               (st["active"] or {}).get("title") == HELP_TITLE, 30,
                               "the help window active over \"%s\"" % title)
    help_window = find_window(state, HELP_TITLE)
    inside_screen(display, help_window, "the help window over \"%s\"" % title)
    if page:
        # Low on the page, below its text: a click there follows no link.
        display.click_at(help_window, 200, -30)
        display.wait_state(lambda st: (st["focus"] or {}).get("window") == HELP_TITLE and
                           page in ((st["focus"] or {}).get("text") or "") and st["modal"] and
                           st["modal"]["winId"] == dialog, 30,
                           "the page \"%s\" in the help window over \"%s\"" % (page, title))
        display.screenshot(shot + "-page")
    # No sync after the click: its mark goes to the modal dialog, which would take the keyboard back.
    display.xdotool("mousemove", "--window", help_window, 30, 14, "click", "1")
    display.wait_state(lambda st: (st["focus"] or {}).get("window") == HELP_TITLE and st["modal"] and
                       st["modal"]["winId"] == dialog, 30,
                       "the keyboard in the help window after a click, \"%s\" still open" % title)
    display.screenshot(shot)
    return help_window


def beside(display, help_window, box, what):
    """The help window leaves the question box in sight: their places on the screen do not overlap."""
    hx, hy, hw, hh = display.geometry(help_window)
    bx, by, bw, bh = display.geometry(box)
    # The help's frame: its title bar above its inside.
    hy -= 30
    hh += 30
    if hx < bx + bw and bx < hx + hw and hy < by + bh and by < hy + hh:
        display.screenshot("failed-help-over-box")
        raise Failure("the help window (%d,%d %dx%d with its title) covers the %s (%d,%d %dx%d)"
                      % (hx, hy, hw, hh, what, bx, by, bw, bh))
    print("the help beside the %s: %d,%d %dx%d, the box at %d,%d %dx%d" % (what, hx, hy, hw, hh, bx, by, bw, bh))


def enter_in_help(display, help_window, box, what, shot):
    """Enter pressed while the help has the keyboard answers nothing: the question stays open, the help with it."""
    display.key(help_window, "Return")
    display.wait_state(lambda st: find_window(st, HELP_TITLE) and st["modal"] and st["modal"]["winId"] == box, 30,
                       "the %s still open after Enter in its help" % what)
    display.screenshot(shot)
    print("Enter in the help left the %s open" % what)


def escape_closes_help(display, help_window, dialog, title):
    display.key(help_window, "Escape")
    display.wait_state(lambda st: not find_window(st, HELP_TITLE) and st["modal"] and st["modal"]["winId"] == dialog,
                       30, "the help closed by Esc, \"%s\" still open" % title)


class HelpWalk(Session):
    def run(self):
        load_demo_base(self.server, self.args.source, self.database)
        try:
            self.walk()
            print("screenshots in", self.args.out)
            return 0
        finally:
            self.cleanup()

    def walk(self):
        d = self.display = Display(self.args.out, size="%dx%d" % SCREEN, window_manager=True)
        # The place a session on a 1280x1024 screen left: "top,left,height,width" of a window of that size.
        config = os.path.join(self.work, "config", "TalvexSQL")
        os.makedirs(config)
        with open(os.path.join(config, "TalvexSQL.conf"), "w", encoding="utf-8") as f:
            f.write('[Software]\nTalvexSQL\\TalvexMvq4="0,0,1024,1280"\n')
        self.program, _ = start_program(self.args.program, self.conn, self.database, self.work, d, self.args.out)

        self.step("F1 at the login")
        login = d.wait_window(LOGIN_TITLE)
        escape_closes_help(d, help_over(d, login, LOGIN_TITLE, "1-help-over-login"), login, LOGIN_TITLE)

        self.step("the main window on the 1024x768 screen")
        self.main = first_login(d)
        d.wait_state(lambda st: not find_window(st, HELP_TITLE), 10, "no help window after the login")
        d.sync()
        inside_screen(d, self.main, "the main window")
        d.screenshot("2-main-window-1024x768")

        self.step("F1 in the date-interval dialog of a report")
        menu(d, self.main, 3, 3)   # Отчеты: Оборотная ведомость по услугам asks for its months
        interval = d.wait_modal(INTERVAL_TITLE)
        help_window = help_over(d, interval, INTERVAL_TITLE, "3-help-over-interval", page=INTERVAL_TITLE)
        escape_closes_help(d, help_window, interval, INTERVAL_TITLE)
        d.key(interval, "ctrl+Return")   # the dialog still takes its keys: Ctrl+Enter takes the months
        wait_title(d, self.main, "Оборотная ведомость по услугам", 60)
        d.screenshot("4-report-after-interval")

        self.step("F1 over a delete question, then Enter in the help")
        # A unit of measure nothing refers to: its delete asks the question.
        unit = "Ящик для проверки"
        self.sql("insert into `measure` (`name`, `name_short`) values ('%s', 'ящ')" % unit)
        count = "select count(*) from `measure` where `name`='%s'" % unit
        before = self.sql(count).strip()
        menu(d, self.main, 0, 6)   # Справочники: Единицы измерения
        wait_title(d, self.main, "[Единицы измерения]")
        d.seek_row(self.main, lambda view: unit in view["cells"], "the unit \"%s\"" % unit)
        d.key(self.main, "Delete")
        state = d.wait_state(lambda st: st["modal"] and st["modal"]["winId"] != self.main, 30, "the delete question")
        question, title = state["modal"]["winId"], state["modal"]["title"]
        d.sync()
        help_window = help_over(d, question, "the delete question", "5-help-beside-delete-question")
        beside(d, help_window, question, "delete question")
        enter_in_help(d, help_window, question, "delete question", "6-enter-in-help-delete-question")
        if self.sql(count).strip() != before:
            raise Failure("Enter in the help deleted the unit")
        escape_closes_help(d, help_window, question, title)
        d.key(question, "Escape")   # the question's own key: Esc answers No
        d.wait_state(lambda st: not st["modal"], 30, "the delete question answered No")
        d.sync()
        if self.sql(count).strip() != before:
            raise Failure("No to the delete question deleted the unit")
        print("the unit is still there")

        self.step("Esc in the search field closes the search, the next Esc the list")
        d.key(self.main, "ctrl+f")
        d.wait_focus(name="EditFind")
        d.type(self.main, "1")
        d.screenshot("7-search-field")
        d.key(self.main, "Escape")
        d.wait_state(lambda st: (st["focus"] or {}).get("view") and
                     [w for w in st["windows"] if w["winId"] == self.main and "[Единицы измерения]" in w["title"]], 30,
                     "the list still open with the keyboard in its grid after Esc in the search field")
        d.screenshot("8-search-closed-list-open")
        d.key(self.main, "Escape")
        title_without(d, self.main, "[Единицы измерения]")
        print("Esc closed the search first, then the list")

        self.step("F1 in the exit question")
        d.request_close(self.main)
        state = d.wait_state(lambda st: st["modal"] and st["modal"]["winId"] != self.main, 30, "the exit question")
        question, title = state["modal"]["winId"], state["modal"]["title"]
        d.sync()
        help_window = help_over(d, question, title, "9-help-beside-exit-question")
        beside(d, help_window, question, "exit question")
        enter_in_help(d, help_window, question, "exit question", "10-enter-in-help-exit-question")
        if self.program.poll() is not None:
            raise Failure("Enter in the help ended the program")
        escape_closes_help(d, help_window, question, title)

        self.step("yes to the exit question with the help open")
        help_over(d, question, title, "11-help-open-before-exit")
        d.key(question, "Return", sync=False)  # Enter answers yes
        try:
            self.program.wait(60)
        except subprocess.TimeoutExpired:
            d.screenshot("failed-exit")
            raise Failure("the program did not end with the help window open")
        print("the program ended (exit code %d)" % self.program.returncode)


if __name__ == "__main__":
    run(lambda: HelpWalk(arguments(), "help").run())
