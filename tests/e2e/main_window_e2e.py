#!/usr/bin/env python3
"""End-to-end test of the real program: login, main window (un-maximised after the first start), two commands from
the menus.

Starts the built program under a private X server (Xvfb) on a scratch copy of the demo information base, the
server given by --host, --port and --user (the password in TALVEX_DB_PASSWORD), with a settings folder of its own, and drives it as a person would, with real key events
(xdotool): the administrator of the demo base has no password yet, so the first login sets one typed twice; then
the main window comes, and two commands are opened from the menus with the keyboard. Window titles are read with
xdotool, screenshots taken with ImageMagick's import, and the journal rows of program start and end checked with
plain SQL.

    main_window_e2e.py --program build/bin/talvex --source . --out build/e2e

The test server's connection comes from $BILLING_TEST_DB_DIR/connection (ctest starts that server).
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Display, Failure, arguments, first_login, load_demo_base, menu, program_in, run,  # noqa: E402
                         start_program, test_server, wait_for, wait_title)


def unmaximise_inside_screen(display, window, screen=(1280, 900)):
    """A first start opens the main window maximised; a double click on its title bar un-maximises it to a normal
    place of its own, smaller than the screen, with the whole frame (its title bar too) inside the screen."""
    x, y, width, height = display.geometry(window)
    top = display.frame_extents(window)[2]
    display.xdotool("mousemove", x + width // 2, y - max(top // 2, 1), "click", "--repeat", "2", "--delay", "100", "1")
    x, y, width, height = wait_for(lambda: (lambda g: g if g[2] < width else None)(display.geometry(window)), 30,
                                   "the main window un-maximised by a double click on its title bar", display)
    display.sync()
    left, right, top, bottom = display.frame_extents(window)
    display.screenshot("2a-main-window-unmaximised")
    if top == 0 or x - left < 0 or y - top < 0 or x + width + right > screen[0] or y + height + bottom > screen[1]:
        raise Failure("the un-maximised main window lies off the %dx%d screen: %d,%d %dx%d, frame %s"
                      % (screen + (x, y, width, height, (left, right, top, bottom))))
    print("un-maximised: %d,%d %dx%d, its frame %s inside the screen" % (x, y, width, height, (left, right, top, bottom)))


def main():
    args = arguments()
    conn, server = test_server()

    # A scratch copy of the demo information base.
    database = "e2e_demo_%d" % os.getpid()
    load_demo_base(server, args.source, database)

    work = tempfile.mkdtemp(prefix="talvex-e2e-")
    display = None
    program = None
    try:
        display = Display(args.out, window_manager=True)
        # The server as README gives it: --host, --port, --user, the password from the environment, over TLS when
        # the test server speaks it.
        program, settings = start_program(args.program, conn, database, work, display, args.out, server_options=True)
        main_window = first_login(display, screenshot=True)
        display.screenshot("2-main-window")
        print("main window:", display.title(main_window))
        unmaximise_inside_screen(display, main_window)
        # The password came in the environment: the running program's environment shows it no more (the program
        # is undumpable: its environment is readable only with the right to trace any process, as root).
        try:
            with open("/proc/%d/environ" % program.pid, "rb") as f:
                if conn["password"].encode() in f.read():
                    raise Failure("the database password is in /proc/%d/environ of the program" % program.pid)
            print("no password in the program's environment")
        except PermissionError:
            pass
        # The program made its Export folder beside itself: in the folder it runs from, not in the build's.
        if not os.path.isdir(os.path.join(os.path.dirname(program_in(args.program, work)), "Export")):
            raise Failure("no Export folder beside the program")

        # Two commands from the menus with the keyboard: Alt opens the menu bar's first menu; Left moves from
        # "Справочники" to "Справка" (the last menu), then Down to "О программе"... the commands chosen are
        # Сервис -> Калькулятор and Сервис -> Настройки, reached by Right and Down.
        def menu_command(menus_right, entries_down, expected_title):
            menu(display, main_window, menus_right, entries_down)
            wait_title(display, main_window, expected_title, 20)

        menu_command(4, 1, "Формульный калькулятор")   # Сервис: Настройки, Калькулятор
        display.screenshot("3-calculator")
        menu_command(4, 0, "Параметры")   # Сервис: Настройки
        display.screenshot("4-options")
        print("after two commands:", display.title(main_window))

        # Closing the program: the settings ask for a confirmation by default; Enter answers yes.
        display.request_close(main_window)
        state = display.wait_state(lambda st: st["modal"] and st["modal"]["winId"] != main_window, 20,
                                   "the exit confirmation")
        confirm = state["modal"]["winId"]
        display.sync()
        display.screenshot("5-exit-confirmation")
        # "Да" stands at the lower right, left of "Нет": a click with the mouse.
        display.click_at(confirm, -158, -37)
        try:
            program.wait(30)
        except subprocess.TimeoutExpired:
            display.screenshot("failed-exit")
            raise Failure("the program did not end after the confirmation")
        journal = server.run("select `func` from `jurop` where `func` in (1, 2) order by `id`", database).split()
        if journal != ["1", "2"]:
            raise Failure("journal rows of start and end expected, found %s" % journal)
        stored = server.run("select `password` from `users` where `UserName`='admin'", database).strip()
        if not stored.startswith("pbkdf2-sha256$"):
            raise Failure("the new password is not stored as a hash: %r" % stored[:20])
        for name in ("Setup.ini", "Setup1.ini"):
            if not os.path.isfile(os.path.join(settings, name)):
                raise Failure("%s was not written at the end" % name)
        print("journal of start and end, the password's hash and both settings files are there")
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
