#!/usr/bin/env python3
"""Shared steps of the end-to-end tests: the test server and plain SQL on it, a private X server driven with real
key and mouse events (xdotool), a scratch copy of the demo base, the program started on it, and its first login.
"""

import argparse
import ctypes
import ctypes.util
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

MAIN_TITLE = "Квартплата и коммунальные услуги"
LOGIN_TITLE = "Вход в программу"


class Failure(Exception):
    pass


def need(tool):
    path = shutil.which(tool)
    if not path:
        raise Failure("%s is not installed (scripts/setup installs it)" % tool)
    return path


def read_connection(folder):
    values = {}
    with open(os.path.join(folder, "connection"), encoding="utf-8") as f:
        for line in f:
            if "=" in line:
                k, v = line.rstrip("\n").split("=", 1)
                values[k.strip()] = v.strip()
    return values


class Server:
    """Plain SQL on the test server through the mariadb client."""

    def __init__(self, conn):
        self.conn = conn

    def run(self, sql, database=None, stdin=None):
        args = [need("mariadb"), "-h", self.conn["host"], "-P", self.conn["port"], "-u", self.conn["user"],
                "--default-character-set=utf8mb4", "-N", "-B"]
        if database:
            args.append(database)
        if sql is not None:
            args += ["-e", sql]
        env = dict(os.environ, MYSQL_PWD=self.conn["password"])
        out = subprocess.run(args, input=stdin, env=env, capture_output=True, check=False)
        if out.returncode != 0:
            raise Failure("SQL failed: %s\n%s" % (sql or "<script>", out.stderr.decode(errors="replace")))
        return out.stdout.decode("utf-8", errors="replace")


class Display:
    """A private X server and the tools that talk to it."""

    def __init__(self, out):
        self.out = out
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen([need("Xvfb"), "-displayfd", str(write_end), "-screen", "0", "1280x900x24",
                                      "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise Failure("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)

    def xdotool(self, *args, check=True):
        out = subprocess.run([need("xdotool")] + [str(a) for a in args], env=self.env, capture_output=True)
        if check and out.returncode != 0:
            raise Failure("xdotool %s: %s" % (" ".join(map(str, args)), out.stderr.decode(errors="replace")))
        return out.stdout.decode("utf-8", errors="replace").strip()

    def windows(self, title):
        """Visible windows whose title contains the text."""
        out = self.xdotool("search", "--onlyvisible", "--name", title, check=False)
        return [w for w in out.split() if w]

    def windows_of(self, pid):
        """Visible windows of a process."""
        out = self.xdotool("search", "--onlyvisible", "--pid", pid, check=False)
        return [w for w in out.split() if w]

    def title(self, window):
        return self.xdotool("getwindowname", window)

    def wait_window(self, title, seconds=60):
        deadline = time.time() + seconds
        while time.time() < deadline:
            found = self.windows(title)
            if found:
                return found[0]
            time.sleep(0.25)
        self.screenshot("timeout")
        raise Failure("no window titled \"%s\" within %d s; windows: %s" % (title, seconds, self.all_titles()))

    def all_titles(self):
        out = self.xdotool("search", "--onlyvisible", "--name", ".", check=False)
        return [self.title(w) for w in out.split() if w]

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", window)

    # Keys go through the X server's test extension to the window with the input focus, as a keyboard's would.
    def type(self, window, text):
        self.focus(window)
        # A character outside the keyboard map is typed through a key code xdotool maps for it on the fly; on a
        # busy machine a fast next character can take that key code before the program has read it, so such texts
        # are typed more slowly.
        delay = "40" if text.isascii() else "120"
        self.xdotool("type", "--delay", delay, text)
        time.sleep(0.2)

    def key(self, window, *keys):
        self.focus(window)
        for k in keys:
            self.xdotool("key", k)
            time.sleep(0.2)

    def request_close(self, window):
        """Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW)."""
        x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        display = x11.XOpenDisplay(self.name.encode())
        if not display:
            raise Failure("cannot open the display " + self.name)
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(window)
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        x11.XCloseDisplay(display)

    def screenshot(self, name):
        path = os.path.join(self.out, name + ".png")
        subprocess.run([need("import"), "-window", "root", path], env=self.env, capture_output=True)
        return path

    def close(self):
        self.xvfb.terminate()
        try:
            self.xvfb.wait(10)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()


def test_server():
    """The test server that ctest started, and its connection settings."""
    db_dir = os.environ.get("BILLING_TEST_DB_DIR")
    if not db_dir:
        raise Failure("BILLING_TEST_DB_DIR is not set: run the test through ctest")
    conn = read_connection(db_dir)
    return conn, Server(conn)


def load_demo_base(server, source, database):
    """A scratch copy of the demo information base."""
    server.run("drop database if exists `%s`; create database `%s` default character set cp1251" % (database, database))
    with open(os.path.join(source, "db", "demo_db.sql"), "rb") as f:
        server.run(None, database, stdin=f.read())


def start_program(program, conn, database, work, display, out, setup=b""):
    """Starts the program on the base with a connection file and a settings folder of its own in Work; Setup holds
    further lines of Setup.ini. Returns the process and the settings folder."""
    connection_file = os.path.join(work, "connection")
    with open(connection_file, "w", encoding="utf-8") as f:
        f.write("host=%s\nport=%s\nuser=%s\npassword=%s\n" % (conn["host"], conn["port"], conn["user"],
                                                              conn["password"]))
    os.chmod(connection_file, 0o600)
    settings = os.path.join(work, "settings")
    os.makedirs(settings)
    # The workstation's settings: work windows open maximised (the main window's caption then names the active
    # one), menus in the drawn look.
    with open(os.path.join(settings, "Setup.ini"), "wb") as f:
        f.write(b'*Setup for "Rents Zuq SQL"\r\n"Other.WinMax" : "y",\r\n"Other.MenuStyle" : "1",\r\n' + setup)
    env = dict(display.env, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_DATA_HOME=os.path.join(work, "data"), XDG_RUNTIME_DIR=work, LANG="C.UTF-8")
    log = open(os.path.join(out, "program.log"), "w")
    process = subprocess.Popen([program, "--connection-file", connection_file, "--database", database,
                                "--language", "rus", "--settings-folder", settings],
                               env=env, stdout=log, stderr=subprocess.STDOUT)
    return process, settings


def first_login(display, screenshot=False):
    """The login of the demo base's administrator, who has no password yet: an empty password asks for a new one,
    typed twice. Returns the main window."""
    login = display.wait_window(LOGIN_TITLE)
    display.focus(login)
    if screenshot:
        display.screenshot("1-login")
    display.key(login, "Return")
    new_password = display.wait_window("Новый пароль")
    display.focus(new_password)
    display.type(new_password, "e2e-Secret")
    display.key(new_password, "Return")
    display.type(new_password, "e2e-Secret")
    display.key(new_password, "Return")
    main_window = display.wait_window(MAIN_TITLE, 90)
    display.focus(main_window)
    time.sleep(1.0)
    return main_window


def wait_for(check, seconds, what, display=None, shot="timeout"):
    """Polls until check() gives a true value and returns it; a screenshot and a failure after the time."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.25)
    if display:
        display.screenshot(shot)
    raise Failure("%s within %d s" % (what, seconds))


def wait_title(display, window, text, seconds=30):
    """Waits until the window's title contains the text (the main window's title names the active work window)."""
    return wait_for(lambda: text in display.title(window), seconds,
                    "the title does not show \"%s\" (it is \"%s\")" % (text, display.title(window)), display,
                    "failed-title")


def quit_program(display, window, program):
    """Closes the main window as the window manager's close button does and waits for the program to end."""
    display.request_close(window)
    try:
        program.wait(30)
    except subprocess.TimeoutExpired:
        display.screenshot("failed-exit")
        raise Failure("the program did not end")


def menu(display, window, menus_right, entries_down):
    """A command of the main menu with the keyboard: Alt opens the first menu, Right moves to the next menus, Down
    opens the menu and moves to its entries, Enter runs the entry."""
    display.key(window, "alt")
    time.sleep(0.3)
    keys = ["Right"] * menus_right + ["Down"] * (entries_down + 1) + ["Return"]
    display.key(window, *keys)


class Session:
    """What every walk through the program holds: its arguments, the test server with a scratch base of its own
    (named after the test), a work folder, the display, the program and its main window; plain SQL, steps printed
    with their time, screenshots, keys and clicks; and the cleaning up."""

    def __init__(self, args, name):
        self.args = args
        self.conn, self.server = test_server()
        self.database = "e2e_%s_%d" % (name, os.getpid())
        self.work = tempfile.mkdtemp(prefix="talvex-e2e-%s-" % name)
        self.home = self.work   # the work folder of the program running now
        self.display = None
        self.program = None
        self.main = None
        self.started = time.time()

    def sql(self, text):
        return self.server.run(text, self.database)

    def rows(self, text):
        return [line.split("\t") for line in self.sql(text).splitlines() if line]

    def shot(self, name):
        time.sleep(0.4)
        return self.display.screenshot(name)

    def step(self, name):
        print("[%5.1f s] %s" % (time.time() - self.started, name), flush=True)

    def click(self, x, y):
        """A click of the mouse at a point of the screen (the program's windows are maximised on a fixed screen)."""
        self.display.xdotool("mousemove", x, y, "click", "1")
        time.sleep(0.3)

    def click_in(self, window, x, y):
        """A click at a point of a window (its own top-left corner is 0, 0)."""
        self.display.xdotool("mousemove", "--window", window, x, y, "click", "1")
        time.sleep(0.4)

    def key(self, *keys):
        self.display.key(self.main, *keys)

    def type(self, text):
        self.display.type(self.main, text)

    def type_residents(self, account, name, residents, shots=(None, None)):
        """The accounts list (Ctrl+L), the account found by typing its code without its zeros, its record editor
        (F4, titled with the name), and the number of residents living there typed, not yet saved; Shots name the
        pictures of the list and of the editor."""
        self.key("ctrl+l")
        wait_title(self.display, self.main, "[Лицевые счета]")
        time.sleep(0.5)
        self.type(account)
        if shots[0]:
            self.shot(shots[0])
        self.key("F4")
        wait_title(self.display, self.main, name)
        time.sleep(0.5)
        # The second page of the form: areas and residents; its first field takes the focus, the number of
        # residents living there is the sixth.
        self.click(160, 67)
        self.key("Tab", "Tab", "Tab", "Tab", "Tab", "ctrl+a")
        self.type(residents)
        if shots[1]:
            self.shot(shots[1])

    def start_again(self, setup=b"", settle=1.0):
        """Quits the program (unless it has ended, killed) and starts it again on the same base with a work folder
        of its own (kept in home); the administrator logs in with the password the first login set."""
        if self.program.poll() is None:
            quit_program(self.display, self.main, self.program)
        work = tempfile.mkdtemp(prefix="again-", dir=self.work)
        self.home = work
        self.program, _ = start_program(self.args.program, self.conn, self.database, work, self.display,
                                        self.args.out, setup=setup)
        login = self.display.wait_window(LOGIN_TITLE)
        self.display.focus(login)
        self.display.type(login, "e2e-Secret")
        self.display.key(login, "Return")
        self.main = self.display.wait_window(MAIN_TITLE, 90)
        self.display.focus(self.main)
        time.sleep(settle)

    def add_menu_item(self, before, caption, kind, typed_object, shot, stored, next_name):
        """Администрирование → Редактор наборов меню → menu set 1 (listed first): a menu item made right before the
        node captioned Before, captioned Caption, running the object chosen by its typed first letters among the
        objects of the type Kind places down the type list (0 Системные, 1 Файлы) with that type's first command;
        OK in the item property dialog, then OK saves the set. Shot prefixes the screenshots' names. The stored menu
        must hold the text Stored in an item right before the item named Next_name; that item is printed."""
        menu(self.display, self.main, 5, 10)
        dialog = self.display.wait_window("Наборы меню", 20)
        time.sleep(0.5)
        self.shot(shot + "menu-sets")
        self.display.key(dialog, "Return")  # Открыть: the first set is selected
        wait_title(self.display, self.main, "Интерфейс")
        time.sleep(0.8)
        self.shot(shot + "menuset-designer")
        # The menu tree (maximised): its first node, then the node typed by its caption.
        self.click(108, 194)
        self.type(before)
        time.sleep(0.5)
        self.click(68, 163)  # Добавить: its menu; the first entry is "Пункт меню"
        time.sleep(0.4)
        self.key("Down", "Return")
        time.sleep(0.5)
        self.key("Return")  # Enter in the tree edits the new item
        props = self.display.wait_window("Свойства", 20)
        time.sleep(0.5)
        self.display.key(props, "ctrl+a")
        self.display.type(props, caption)
        self.click_in(props, 130, 24)   # page "Выполнение"
        self.click_in(props, 290, 57)   # Тип: the list opens on its first type
        self.display.key(props, *(["Down"] * kind), "Return")
        time.sleep(1.0)  # the object list is filled again for the chosen type
        self.click_in(props, 290, 85)   # Объект: its list opens
        time.sleep(0.8)
        self.display.type(props, typed_object)
        time.sleep(0.4)
        self.display.key(props, "Return")
        time.sleep(0.4)
        if kind:
            self.click_in(props, 290, 113)  # Команда: a type of several commands; the first one
            self.display.key(props, "Return")
            time.sleep(0.4)
        self.shot(shot + "item-properties")
        self.click_in(props, 342, 418)  # OK
        wait_for(lambda: not self.display.windows("Свойства"), 10, "the property dialog did not close", self.display,
                 "failed-properties")
        self.shot(shot + "menu-set")
        self.key("ctrl+Return")
        wait_for(lambda: "Интерфейс" not in self.display.title(self.main), 20, "the designer did not close",
                 self.display, "failed-save")
        text = self.sql("select `menu` from `interface` where `id`=1")
        if stored not in text:
            raise Failure("the saved menu does not hold the item: %s" % text)
        at = text.index(stored)
        after = text.find('"name":"%s"' % next_name)
        if after < at or '"name":' in text[at:after]:
            raise Failure("the item does not stand right before %s: %s" % (next_name, text))
        print("   `interface`.`menu` of set 1 holds:", text[text.rfind('"type"', 0, at):text.find(";", at) + 1])

    def boxes(self):
        """The program's visible windows besides the main window: its message boxes and dialogs."""
        return [w for w in self.display.windows_of(self.program.pid) if w != self.main]

    def answer_box(self, name, keys=("Return",), seconds=30):
        """Waits for a message box or dialog of the program, pictures it under the name and answers it with the keys
        (Enter: OK or Yes); returns when it has closed."""
        window = wait_for(lambda: self.boxes()[:1], seconds, "no box \"%s\"" % name, self.display)[0]
        self.display.focus(window)
        self.shot(name)
        self.display.key(window, *keys)
        wait_for(lambda: window not in self.boxes(), 15, "the box \"%s\" did not close" % name, self.display)
        time.sleep(0.3)

    def cleanup(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
        if self.display:
            self.display.close()
        self.server.run("drop database if exists `%s`" % self.database)
        shutil.rmtree(self.work, ignore_errors=True)


def run_walk(walk, steps):
    """Runs a walk on a scratch copy of the demo base: each step (a function of the walk) in order, then the program
    is ended as its main window's close button ends it; the walk is cleaned up in any case. Returns 0."""
    load_demo_base(walk.server, walk.args.source, walk.database)
    try:
        for step in steps:
            step(walk)
        quit_program(walk.display, walk.main, walk.program)
        print("screenshots in", walk.args.out)
        return 0
    finally:
        walk.cleanup()


MONTHS = ["январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август", "сентябрь", "октябрь", "ноябрь",
          "декабрь"]


def month_caption(period):
    """How the main window's title names the working month "yyyymm"."""
    return "%s %s г." % (MONTHS[int(period[4:]) - 1], period[:4])


def next_month(period):
    y, m = int(period[:4]), int(period[4:])
    return "%04d%02d" % (y + m // 12, m % 12 + 1)


def control_figures_shown(folder, month):
    """Whether stage 1 of month closing has written its work file in the program's work folder: a screenshot's
    pixels are no good reader of the control figures, the file is."""
    files = glob.glob(os.path.join(folder, "data", "**", "Work", "End_*%s.txt" % month), recursive=True)
    return bool(files) and os.path.getsize(files[0]) > 0 and time.sleep(1.0) is None


def save_pdf(display, folder, name, shot=None):
    """The document window's "Сохранить в PDF" button (maximised on the fixed screen), then the file typed into the
    save dialog, pictured by Shot (a function of a name) when given; returns the file written."""
    path = os.path.join(folder, name)
    if os.path.exists(path):
        os.remove(path)
    display.xdotool("mousemove", 951, 70, "click", "1")
    time.sleep(0.3)
    dialog = display.wait_window("Сохранить как", 20)
    display.key(dialog, "ctrl+a")
    display.type(dialog, path)
    if shot:
        shot("save-as-pdf")
    display.key(dialog, "Return")
    wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 30, "no PDF written to " + path, display)
    time.sleep(0.5)
    return path


def arguments(more=None):
    """The test's arguments: the built program, the source tree and the folder for screenshots and files; More adds
    a test's own arguments to the parser."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--out", required=True)
    if more:
        more(ap)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    return args


def run(main):
    """Runs a test's main: a failure is printed and ends the test with exit code 1."""
    try:
        sys.exit(main())
    except Failure as e:
        print("FAILED:", e, file=sys.stderr)
        sys.exit(1)
