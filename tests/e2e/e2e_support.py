#!/usr/bin/env python3
"""Shared steps of the end-to-end tests: the test server and plain SQL on it, a private X server driven with real
key and mouse events (xdotool), a scratch copy of the demo base, the program started on it, and its first login.

A step waits for a state of the program, never for a time. The program is started with TALVEX_STATE_PROBE naming a
local socket on which it answers its state (src/shell/state_probe.h): the windows, the active and modal one, the
focus widget with its text, combo box and grid row, whether it is busy, and a count of marks. The mark is the key
F35: after its keys a step sends the mark and waits until the count grows, which proves every earlier key has been
handled (sync). A wait that runs out fails naming the state that never came, with the last state the program gave.
"""

import argparse
import ctypes
import ctypes.util
import glob
import json
import os
import socket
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

    def client(self, database=None):
        """The mariadb client's command on the base, and its environment (the password)."""
        args = [need("mariadb"), "-h", self.conn["host"], "-P", self.conn["port"], "-u", self.conn["user"],
                "--default-character-set=utf8mb4", "-N", "-B"]
        if database:
            args.append(database)
        return args, dict(os.environ, MYSQL_PWD=self.conn["password"])

    def run(self, sql, database=None, stdin=None):
        args, env = self.client(database)
        if sql is not None:
            args += ["-e", sql]
        out = subprocess.run(args, input=stdin, env=env, capture_output=True, check=False)
        if out.returncode != 0:
            raise Failure("SQL failed: %s\n%s" % (sql or "<script>", out.stderr.decode(errors="replace")))
        return out.stdout.decode("utf-8", errors="replace")


class Probe:
    """The program's state probe: one request "state" a connection, one line of JSON back."""

    def __init__(self, path):
        self.path = path
        self.last = None

    def state(self):
        """The state, or None while the program does not answer (not yet listening, or busy for a while)."""
        try:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                s.settimeout(10)
                s.connect(self.path)
                s.sendall(b"state\n")
                data = b""
                while not data.endswith(b"\n"):
                    chunk = s.recv(65536)
                    if not chunk:
                        return None
                    data += chunk
            self.last = json.loads(data.decode("utf-8"))
            return self.last
        except (OSError, ValueError):
            return None


def spare_keys():
    """The key syms the private X server gets key codes of its own for: the Cyrillic letters (small and capital on
    one key), the signs the tests type that a US keyboard lacks, and F35, the mark. Without them xdotool would lend a
    key code to each such character while typing, and on a busy machine the next character can take the code back
    before the program has read it."""
    pairs = [(0x1000000 + c, 0x1000000 + c - 0x20) for c in range(0x430, 0x450)] + [(0x1000451, 0x1000401)]
    pairs += [(0x1000000 + c, 0x1000000 + c) for c in (0x2116, 0xAB, 0xBB, 0x2014, 0x2013, 0x2026, 0x2192)]
    return pairs + [(0xFFE0, 0xFFE0)]  # F35


def map_spare_keys(display_name):
    """Puts the spare key syms on key codes that hold nothing or only multimedia keys (XF86)."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise Failure("cannot open the display " + display_name)
    low, high = ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
    per = ctypes.c_int()
    count = high.value - low.value + 1
    syms = x11.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
    spare = [low.value + i for i in range(count)
             if all(syms[i * per.value + j] == 0 or 0x1008FF00 <= syms[i * per.value + j] <= 0x1008FFFF
                    for j in range(per.value))]
    x11.XFree(syms)
    pairs = spare_keys()
    if len(spare) < len(pairs):
        raise Failure("the X server has %d spare key codes, %d are needed" % (len(spare), len(pairs)))
    for code, pair in zip(reversed(spare), pairs):
        x11.XChangeKeyboardMapping(display, code, 2, (ctypes.c_ulong * 2)(*pair), 1)
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)


def dump(state):
    return json.dumps(state, ensure_ascii=False)[:4000] if state else "no answer"


class Display:
    """A private X server and the tools that talk to it."""

    def __init__(self, out, size="1280x900", window_manager=False):
        """A screen of Size; with Window_manager a small window manager (openbox) runs on it, as users have one:
        windows get frames and title bars, and it stacks dialogs and their own windows above their owners."""
        self.out = out
        read_end, write_end = os.pipe()
        # -noreset: the server keeps its key map when its last client goes (between two runs of the program).
        self.xvfb = subprocess.Popen([need("Xvfb"), "-displayfd", str(write_end), "-noreset", "-screen", "0",
                                      size + "x24", "-nolisten", "tcp"], pass_fds=[write_end],
                                     stderr=subprocess.DEVNULL)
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
        map_spare_keys(self.name)
        self.probe = None     # the running program's state probe and process (start_program sets them)
        self.process = None
        self.window_manager = None
        if window_manager:
            self.start_window_manager()

    def start_window_manager(self):
        """Starts openbox on the display and waits until it manages windows: it runs a command of ours once it has
        started, which leaves a file."""
        ready = os.path.join(self.out, "window-manager-ready")
        if os.path.exists(ready):
            os.remove(ready)
        self.window_manager = subprocess.Popen([need("openbox"), "--sm-disable", "--startup", "touch " + ready],
                                               env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 60
        while not os.path.exists(ready):
            if self.window_manager.poll() is not None or time.time() > deadline:
                raise Failure("the window manager did not start")
            time.sleep(0.05)

    def geometry(self, window):
        """The window's place on the screen and size (x, y, width, height, without the window manager's frame), as
        the X server has them (xdotool counts a frame's offset twice)."""
        x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
            [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                              ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_ulong)]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.name.encode())
        if not display:
            raise Failure("cannot open the display " + self.name)
        root = ctypes.c_ulong()
        x, y = ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        x11.XGetGeometry(display, int(window), ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                         ctypes.byref(width), ctypes.byref(height), ctypes.byref(border), ctypes.byref(depth))
        child = ctypes.c_ulong()
        x11.XTranslateCoordinates(display, int(window), x11.XDefaultRootWindow(display), 0, 0, ctypes.byref(x),
                                  ctypes.byref(y), ctypes.byref(child))
        x11.XCloseDisplay(display)
        return x.value, y.value, width.value, height.value

    def frame_extents(self, window):
        """The widths of the window manager's frame around the window (left, right, top, bottom: its borders and
        title bar), as the manager announces them (_NET_FRAME_EXTENTS); zeros without a frame."""
        x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                           ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                           ctypes.POINTER(ctypes.POINTER(ctypes.c_long))]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.name.encode())
        if not display:
            raise Failure("cannot open the display " + self.name)
        kind, size, count, left_over = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_long)()
        x11.XGetWindowProperty(display, int(window), x11.XInternAtom(display, b"_NET_FRAME_EXTENTS", 0), 0, 4, 0,
                               6, ctypes.byref(kind), ctypes.byref(size), ctypes.byref(count),
                               ctypes.byref(left_over), ctypes.byref(data))   # 6: XA_CARDINAL
        extents = tuple(data[i] for i in range(4)) if data and count.value == 4 else (0, 0, 0, 0)
        if data:
            x11.XFree(data)
        x11.XCloseDisplay(display)
        return extents

    def click_at(self, window, x, y, button="1"):
        """A click at a point of a window, counted from the top-left corner of its inside (a negative X or Y from its
        right or bottom edge): the window's place is read from the X server, so a window manager's frame moves the
        point with the window."""
        left, top, width, height = self.geometry(window)
        self.xdotool("mousemove", left + (x if x >= 0 else width + x), top + (y if y >= 0 else height + y),
                     "click", button)

    def xdotool(self, *args, check=True):
        out = subprocess.run([need("xdotool")] + [str(a) for a in args], env=self.env, capture_output=True)
        if check and out.returncode != 0:
            raise Failure("xdotool %s: %s" % (" ".join(map(str, args)), out.stderr.decode(errors="replace")))
        return out.stdout.decode("utf-8", errors="replace").strip()

    def title(self, window):
        return self.xdotool("getwindowname", window)

    def wait_window(self, title, seconds=60):
        """Waits until the program shows a window titled with the text and is not busy; returns the window."""
        state = self.wait_state(lambda st: find_window(st, title) and not st["busy"], seconds,
                                "a window titled \"%s\"" % title)
        self.sync()
        return find_window(state, title)

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", window)

    # Keys go through the X server's test extension to the window with the input focus, as a keyboard's would; each
    # call returns once the program has handled them (sync).
    def type(self, window, text):
        self.focus(window)
        self.marked(["type", "--delay", "12", text], inline=False)

    def key(self, window, *keys, sync=True):
        """The keys, each handled before the next is pressed; with Sync false they are only sent (a key whose
        handling waits for something the test releases later)."""
        self.focus(window)
        for k in keys:
            if sync:
                self.marked(["key", k, "F35"])
            else:
                self.xdotool("key", k)

    def marked(self, command, inline=True):
        """An xdotool command that ends with the mark (Inline: "key k F35", one run of xdotool, as a loaded machine
        starts processes slowly) or is followed by it, then the wait for the mark; when it does not come at once (a
        dialog the keys opened took the focus and the mark went to the window under it), sync sends it again."""
        state = self.state() if self.probe and not self.ended() else None
        if not state:
            self.xdotool(*command)
            self.sync()
            return
        self.xdotool(*command)
        if not inline:
            self.xdotool("key", "F35")
        try:
            self.wait_state(lambda st: st["marks"] > state["marks"], 1, "the mark after the keys", shot=False)
        except Failure:
            self.sync()

    # ---- the program's state

    def state(self):
        return self.probe.state() if self.probe else None

    def ended(self):
        return self.process is not None and self.process.poll() is not None

    def wait_state(self, check, seconds, what, shot=True):
        """Polls the program's state until check(state) is true and returns the state; fails naming What, the state
        that never came, with the last state the program gave."""
        deadline = time.time() + seconds
        while True:
            state = self.state()
            if state and check(state):
                return state
            if self.ended():
                raise Failure("the program ended (exit code %s) while waiting for: %s; last state: %s"
                              % (self.process.returncode, what, dump(self.probe.last if self.probe else None)))
            if time.time() > deadline:
                if shot:
                    self.screenshot("failed-state")
                raise Failure("this state never came within %d s: %s\nlast state: %s"
                              % (seconds, what, dump(self.probe.last if self.probe else None)))
            time.sleep(0.05)

    def sync(self, seconds=180):
        """Sends the mark and waits until the program has counted it: every key and click before it is handled. A
        window under a modal dialog drops keys, so the mark goes to the modal dialog when one is open, else to the
        window with the input focus when it is the program's, else to its active window; it is sent again each
        second while it does not arrive (a dialog that opened meanwhile takes the next one)."""
        if not self.probe or self.ended():
            return
        state = self.wait_state(lambda st: True, seconds, "an answer of the program")
        before = state["marks"]
        deadline = time.time() + seconds
        while True:
            ids = [w["winId"] for w in state["windows"]]
            focused = self.xdotool("getwindowfocus", check=False)
            target = (state["modal"] or {}).get("winId") or (focused if focused in ids else None) or \
                (state["active"] or {}).get("winId") or (ids[0] if ids else None)
            if target and target != focused:
                self.xdotool("windowfocus", "--sync", target, check=False)
            self.xdotool("key", "F35")
            try:
                return self.wait_state(lambda st: st["marks"] > before, min(1, max(deadline - time.time(), 0)),
                                       "the mark after the keys sent (the program handles keys)",
                                       shot=time.time() + 1 > deadline)
            except Failure:
                if self.ended():
                    return   # a key ended the program
                if time.time() > deadline:
                    raise
            state = self.state() or state

    def focus_is(self, state, name=None, cls=None, window=None, text=None):
        f = state["focus"]
        return bool(f) and (name is None or f["name"] == name) and (cls is None or cls in f["class"]) and \
            (window is None or window in f["window"]) and (text is None or f.get("text") == text)

    def wait_focus(self, name=None, cls=None, window=None, text=None, seconds=30):
        """Waits until the focus is on a widget named Name, of a class holding Cls, in a window titled with Window,
        showing Text (each when given); returns the focus."""
        what = "the focus on %s" % ", ".join("%s %r" % (k, v) for k, v in
                                             (("name", name), ("class", cls), ("window", window), ("text", text))
                                             if v is not None)
        return self.wait_state(lambda st: self.focus_is(st, name, cls, window, text), seconds, what)["focus"]

    def wait_modal(self, title, seconds=30):
        """Waits until a modal window titled with the text is open; returns its window."""
        state = self.wait_state(lambda st: title in (st["modal"] or {}).get("title", ""), seconds,
                                "a modal window titled \"%s\"" % title)
        self.sync()
        return state["modal"]["winId"]

    def wait_idle(self, seconds=120):
        """Waits until the program is not busy (no wait cursor) and has handled every key sent."""
        self.wait_state(lambda st: not st["busy"], seconds, "the program not busy")
        self.sync()

    def wait_text(self, text, seconds=30):
        """Waits until the focus widget shows the text."""
        return self.wait_focus(text=text, seconds=seconds)

    def wait_row(self, want, what, seconds=30):
        """Waits until the current row of the grid or list with the focus satisfies want(view), the view being the
        probe's item view (row, column, rows, text of the current cell, cells of the row, parents)."""
        def check(st):
            view = (st["focus"] or {}).get("view")
            return bool(view) and want(view)
        return self.wait_state(check, seconds, "the current row: " + what)["focus"]["view"]

    def fill(self, window, text, shown=None, clear="ctrl+a"):
        """Types the text into the field with the focus (cleared first with the key Clear, when given) and waits
        until the field shows it (or Shown: a date field shows its dots, a password its length in stars)."""
        if clear:
            self.key(window, clear)
        self.type(window, text)
        # An amount field shows a typed decimal comma as a point.
        accepted = [shown] if shown is not None else [text, text.replace(",", ".")]
        self.wait_state(lambda st: st["focus"] and st["focus"].get("text") in accepted, 30,
                        "the field with the focus showing \"%s\"" % accepted[0])

    def current_row(self, want):
        view = ((self.state() or {}).get("focus") or {}).get("view")
        return bool(view) and want(view)

    def type_to_row(self, window, text, want, what):
        """Types into a grid or list to find a row by its first letters and checks that the row Want(view) is
        current. A type-ahead restarts after a pause between two keys, which a loaded machine can make; then the
        row is sought with the arrow keys."""
        self.type(window, text)
        if not self.current_row(want):
            self.seek_row(window, want, what)

    def seek_row(self, window, want, what):
        """Makes the row Want(view) current in the grid, list or tree with the focus: from its first row down with
        Down, each step checked; fails naming the row when the last row is passed."""
        self.key(window, "ctrl+Home")
        seen = set()
        while not self.current_row(want):
            view = ((self.state() or {}).get("focus") or {}).get("view") or {}
            where = (view.get("row"), tuple(view.get("parents", ())))
            if where in seen:
                self.wait_row(want, what, 0)   # fails naming the row
            seen.add(where)
            self.key(window, "Down")

    def choose(self, window, item, what=None):
        """Chooses the entry of the combo box with the focus (its list open or not) whose text is Item (or, when
        Item is a function, for which it is true) with arrow keys, each step checked, then Enter closes an open
        list. Typing the first letters would depend on the pause between keys."""
        if isinstance(item, int):
            match = None
        else:
            match = item if callable(item) else (lambda text: text == item)
        what = what or "the entry \"%s\"" % item
        combo = self.wait_state(lambda st: (st["focus"] or {}).get("combo"), 30, "a combo box with the focus")
        combo = combo["focus"]["combo"]
        targets = [item] if match is None else [i for i, text in enumerate(combo["items"]) if match(text)]
        if not targets:
            raise Failure("the combo box has no %s: %s" % (what, combo["items"]))
        target = targets[0]

        def at(c):
            return c["row"] if c["open"] else c["index"]
        while at(combo) != target:
            before = at(combo)
            self.key(window, "Down" if before < target else "Up")
            combo = self.wait_state(lambda st: (st["focus"] or {}).get("combo") and
                                    at(st["focus"]["combo"]) != before, 10,
                                    "the combo box moved from entry %d towards %s" % (before, what))["focus"]["combo"]
        if combo["open"]:
            self.key(window, "Return")
        # Closed on the entry; a box may hand the focus on when an entry is chosen.
        self.wait_state(lambda st: not (st["focus"] or {}).get("combo") or
                        (not st["focus"]["combo"]["open"] and st["focus"]["combo"]["index"] == target), 10,
                        "the combo box closed on " + what)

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
        if self.window_manager:
            self.window_manager.terminate()
            try:
                self.window_manager.wait(10)
            except subprocess.TimeoutExpired:
                self.window_manager.kill()
        self.xvfb.terminate()
        try:
            self.xvfb.wait(10)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()


def find_window(state, title):
    """The program's visible window whose title holds the text, or None."""
    for w in state["windows"]:
        if title in w["title"].replace("[*]", ""):
            return w["winId"]
    return None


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


def load_generated_base(server, source, database, accounts):
    """A base of Accounts generated accounts (tools/gen_demo_db.py, its fixed seed: the same base each time), its
    script piped straight into the server's client."""
    server.run("drop database if exists `%s`; create database `%s` default character set cp1251" % (database, database))
    args, env = server.client(database)
    client = subprocess.Popen(args, stdin=subprocess.PIPE, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    generator = subprocess.run([sys.executable, os.path.join(source, "tools", "gen_demo_db.py"), "--accounts",
                                str(accounts), "--output", "-"], stdout=client.stdin, stderr=subprocess.PIPE)
    client.stdin.close()
    error = client.stderr.read().decode(errors="replace")
    if client.wait() != 0 or generator.returncode != 0:
        raise Failure("the generated base of %d accounts did not load: %s%s"
                      % (accounts, generator.stderr.decode(errors="replace"), error))


def program_in(program, work):
    """The program in a folder of its own inside Work, to run from there: at start it makes its Export folder beside
    itself, which must not land in the build's folder. A hard link where the file system allows one, else a copy;
    the same for the reader program beside it."""
    folder = os.path.join(work, "program")
    os.makedirs(folder, exist_ok=True)
    # The reader of outside files goes with it: the program starts it from its own folder.
    for source in (program, os.path.join(os.path.dirname(program), "talvex-reader")):
        target = os.path.join(folder, os.path.basename(source))
        if os.path.exists(source) and not os.path.exists(target):
            try:
                os.link(source, target)
            except OSError:
                shutil.copy2(source, target)
    return os.path.join(folder, os.path.basename(program))


def start_program(program, conn, database, work, display, out, setup=b"", server_options=False):
    """Starts the program on the base with a connection file and a settings folder of its own in Work; Setup holds
    further lines of Setup.ini. With server_options the server is given as README gives it instead: --host, --port
    and --user, the password in TALVEX_DB_PASSWORD, and the encryption of the test server's connection file (its
    ssl-ca and the check of the server's name) as --ssl-ca and --ssl-verify-server-cert. Returns the process and the
    settings folder. The program runs from a folder of its own in Work (program_in). The display drives this
    program from now on: its state probe listens in Work."""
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
    probe = os.path.join(work, "probe.sock")
    env = dict(display.env, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_DATA_HOME=os.path.join(work, "data"), XDG_RUNTIME_DIR=work, LANG="C.UTF-8",
               TALVEX_STATE_PROBE=probe)
    server = ["--connection-file", connection_file]
    if server_options:
        server = ["--host", conn["host"], "--port", str(conn["port"]), "--user", conn["user"]]
        if conn.get("ssl-ca"):
            server += ["--ssl-ca", conn["ssl-ca"]]
        if conn.get("ssl-verify-server-cert") == "1":
            server += ["--ssl-verify-server-cert"]
        env["TALVEX_DB_PASSWORD"] = conn["password"]
    log = open(os.path.join(out, "program.log"), "w")
    process = subprocess.Popen([program_in(program, work)] + server + ["--database", database, "--language", "rus",
                                                     "--settings-folder", settings],
                               env=env, stdout=log, stderr=subprocess.STDOUT)
    display.probe = Probe(probe)
    display.process = process
    return process, settings


def wait_main_window(display, seconds=90):
    """Waits for the main window after a login, with no dialog over it and the program not busy; gives it the
    focus and waits until it is the active window. Returns it."""
    state = display.wait_state(lambda st: find_window(st, MAIN_TITLE) and not st["modal"] and not st["busy"],
                               seconds, "the main window \"%s\" with no dialog over it" % MAIN_TITLE)
    main_window = find_window(state, MAIN_TITLE)
    display.focus(main_window)
    display.wait_state(lambda st: (st["active"] or {}).get("winId") == main_window, 30, "the main window active")
    display.sync()
    return main_window


def log_in(display, password, shot=None):
    """The login window: the password typed into its field with the focus (the last user is proposed), pictured
    under the name Shot when given, Enter."""
    login = display.wait_window(LOGIN_TITLE)
    display.focus(login)
    display.wait_focus(window=LOGIN_TITLE, cls="LineEdit")
    display.fill(login, password, shown="*" * len(password), clear=None)
    if shot:
        display.screenshot(shot)
    display.key(login, "Return")
    return wait_main_window(display)


def first_login(display, screenshot=False):
    """The login of the demo base's administrator, who has no password yet: an empty password asks for a new one,
    typed twice. Returns the main window."""
    login = display.wait_window(LOGIN_TITLE)
    display.focus(login)
    display.wait_focus(window=LOGIN_TITLE)
    if screenshot:
        display.screenshot("1-login")
    display.key(login, "Return")
    new_password = display.wait_window("Новый пароль")
    display.focus(new_password)
    for _ in range(2):
        display.wait_focus(window="Новый пароль", text="")
        display.fill(new_password, "e2e-Secret", shown="*" * 10, clear=None)
        display.key(new_password, "Return")
    return wait_main_window(display)


def wait_for(check, seconds, what, display=None, shot="timeout"):
    """Polls until check() gives a true value and returns it (a row in the base, a file); a screenshot and a
    failure naming what never came after the time."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    if display:
        display.screenshot(shot)
    raise Failure("%s within %d s" % (what, seconds))


def wait_title(display, window, text, seconds=30):
    """Waits until the window's title contains the text (the main window's title names the active work window),
    the focus is inside it (or on a dialog over it) and the program is not busy."""
    def check(st):
        w = [w for w in st["windows"] if w["winId"] == window]
        return bool(w) and text in w[0]["title"] and not st["busy"] and \
            (not st["focus"] or st["modal"] or text in st["focus"]["window"])
    display.wait_state(check, seconds, "the title showing \"%s\" with the focus inside" % text)
    display.sync()


def title_without(display, window, text, seconds=30):
    """Waits until the window's title no longer contains the text (a work window has closed)."""
    display.wait_state(lambda st: not [w for w in st["windows"] if w["winId"] == window and text in w["title"]],
                       seconds, "the title without \"%s\" (that window closed)" % text)
    display.sync()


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
    keys = ["alt"] + ["Right"] * menus_right + ["Down"] * (entries_down + 1) + ["Return"]
    display.key(window, *keys)


def code_row(code):
    """A grid's row showing the code (with or without its leading zeros) in one of its cells."""
    return lambda view: any(c.strip().lstrip("0") == code.lstrip("0") for c in view["cells"])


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

    def shot(self, name, sync=True):
        """A picture of the screen once every key sent is handled; with Sync false at once (the program is held
        up by the test)."""
        if sync:
            self.display.sync()
        return self.display.screenshot(name)

    def step(self, name):
        print("[%5.1f s] %s" % (time.time() - self.started, name), flush=True)

    def click(self, x, y, sync=True):
        """A click of the mouse at a point of the main window (its work windows are maximised in it on a fixed
        screen), counted from the top-left corner of its inside, a negative Y from its bottom edge (the window tabs
        and the buttons at the foot of a work window follow that edge when a window manager's title bar takes a
        height of the screen); handled before the call returns unless Sync is false."""
        self.display.click_at(self.main, x, y)
        if sync:
            self.display.sync()

    def click_in(self, window, x, y):
        """A click at a point of a window (the top-left corner of its inside is 0, 0)."""
        self.display.click_at(window, x, y)
        self.display.sync()

    def key(self, *keys, sync=True):
        self.display.key(self.main, *keys, sync=sync)

    def type(self, text):
        self.display.type(self.main, text)

    def fill(self, text, shown=None, clear="ctrl+a"):
        self.display.fill(self.main, text, shown, clear)

    def title(self, text, seconds=30):
        wait_title(self.display, self.main, text, seconds)

    def find_row(self, text, want, what):
        self.display.type_to_row(self.main, text, want, what)

    def type_residents(self, account, name, residents, shots=(None, None)):
        """The accounts list (Ctrl+L), the account found by typing its code without its zeros, its record editor
        (F4, titled with the name), and the number of residents living there typed, not yet saved; Shots name the
        pictures of the list and of the editor."""
        self.key("ctrl+l")
        self.title("[Лицевые счета]")
        self.find_row(account, code_row(account), "the account " + account)
        if shots[0]:
            self.shot(shots[0])
        self.key("F4")
        self.title(name)
        # The second page of the form: areas and residents; its first field takes the focus, the number of
        # residents living there is the sixth.
        self.click(160, 67)
        self.key("Tab", "Tab", "Tab", "Tab", "Tab")
        self.fill(residents)
        if shots[1]:
            self.shot(shots[1])

    def start_again(self, setup=b""):
        """Quits the program (unless it has ended, killed) and starts it again on the same base with a work folder
        of its own (kept in home); the administrator logs in with the password the first login set."""
        if self.program.poll() is None:
            quit_program(self.display, self.main, self.program)
        work = tempfile.mkdtemp(prefix="again-", dir=self.work)
        self.home = work
        self.program, _ = start_program(self.args.program, self.conn, self.database, work, self.display,
                                        self.args.out, setup=setup)
        self.main = log_in(self.display, "e2e-Secret")

    def add_menu_item(self, before, caption, kind, typed_object, shot, stored, next_name):
        """Администрирование → Редактор наборов меню → menu set 1 (listed first): a menu item made right before the
        node captioned Before, captioned Caption, running the object whose caption begins with Typed_object among
        the objects of the type Kind places down the type list (0 Системные, 1 Файлы) with that type's first
        command; OK in the item property dialog, then OK saves the set. Shot prefixes the screenshots' names. The
        stored menu must hold the text Stored in an item right before the item named Next_name; that item is
        printed."""
        d = self.display
        menu(d, self.main, 5, 10)
        dialog = d.wait_window("Наборы меню", 20)
        self.shot(shot + "menu-sets")
        d.key(dialog, "Return")  # Открыть: the first set is selected
        self.title("Интерфейс")
        self.shot(shot + "menuset-designer")
        # The menu tree (maximised): its first node, then the node found by its caption.
        self.click(108, 194)
        self.find_row(before, lambda v: v["text"] == before, "the menu node \"%s\"" % before)
        self.click(68, 163)  # Добавить: its menu; the first entry is "Пункт меню"
        d.wait_state(lambda st: st.get("popup"), 10, "the menu of Добавить open")
        self.key("Down")
        d.wait_state(lambda st: (st.get("popup") or {}).get("action") == "Пункт меню", 10,
                     "\"Пункт меню\" chosen in the menu of Добавить")
        self.key("Return")
        d.wait_state(lambda st: not st.get("popup"), 10, "the menu of Добавить closed")
        self.key("Return")  # Enter in the tree edits the new item
        props = d.wait_window("Свойства", 20)
        d.wait_focus(window="Свойства", cls="LineEdit")
        d.fill(props, caption)
        self.click_in(props, 130, 24)   # page "Выполнение"
        self.click_in(props, 290, 57)   # Тип: the list opens
        d.choose(props, kind, "type %d" % kind)
        self.click_in(props, 290, 85)   # Объект: its list opens, filled for the chosen type
        d.choose(props, lambda text: text.startswith(typed_object), "the object \"%s...\"" % typed_object)
        if kind:
            self.click_in(props, 290, 113)  # Команда: a type of several commands; the first one
            d.choose(props, 0, "the first command")
        self.shot(shot + "item-properties")
        self.click_in(props, 342, 418)  # OK
        d.wait_state(lambda st: not find_window(st, "Свойства"), 10, "the property dialog closed")
        self.shot(shot + "menu-set")
        self.key("ctrl+Return")
        title_without(d, self.main, "Интерфейс", 20)
        text = self.sql("select `menu` from `interface` where `id`=1")
        if stored not in text:
            raise Failure("the saved menu does not hold the item: %s" % text)
        at = text.index(stored)
        after = text.find('"name":"%s"' % next_name)
        if after < at or '"name":' in text[at:after]:
            raise Failure("the item does not stand right before %s: %s" % (next_name, text))
        print("   `interface`.`menu` of set 1 holds:", text[text.rfind('"type"', 0, at):text.find(";", at) + 1])

    def boxes(self, state=None):
        """The program's visible windows besides the main window: its message boxes and dialogs."""
        state = state or self.display.wait_state(lambda st: True, 60, "an answer of the program")
        return [w["winId"] for w in state["windows"] if w["winId"] != self.main]

    def wait_box(self, name, seconds=30):
        """Waits for a message box or dialog of the program (the program not busy) and returns it."""
        state = self.display.wait_state(lambda st: self.boxes(st) and not st["busy"], seconds,
                                        "a box or dialog (%s)" % name)
        self.display.sync()
        return self.boxes(state)[0]

    def box_closed(self, window, name, seconds=15):
        self.display.wait_state(lambda st: window not in self.boxes(st), seconds,
                                "the box \"%s\" closed" % name)
        self.display.sync()

    def answer_box(self, name, keys=("Return",), seconds=30):
        """Waits for a message box or dialog of the program, pictures it under the name and answers it with the keys
        (Enter: OK or Yes); returns when it has closed."""
        window = self.wait_box(name, seconds)
        self.display.focus(window)
        self.shot(name)
        self.display.key(window, *keys)
        self.box_closed(window, name)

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
    return bool(files) and os.path.getsize(files[0]) > 0


def save_pdf(display, folder, name, shot=None):
    """The document window's "Сохранить в PDF" button (maximised in the main window), then the file typed into the
    save dialog, pictured by Shot (a function of a name) when given; returns the file written."""
    path = os.path.join(folder, name)
    if os.path.exists(path):
        os.remove(path)
    display.click_at(find_window(display.wait_state(lambda st: True, 60, "an answer of the program"), MAIN_TITLE),
                     951, 70)
    display.sync()
    dialog = display.wait_window("Сохранить как", 20)
    display.focus(dialog)
    display.fill(dialog, path)
    if shot:
        shot("save-as-pdf")
    display.key(dialog, "Return")
    wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 30, "no PDF written to " + path, display)
    display.wait_state(lambda st: not find_window(st, "Сохранить как") and not st["busy"], 30,
                       "the save dialog closed and the program not busy")
    display.sync()
    return path


# ---- the register builder (the accounts list's Отчет button) and its document; clicks at places of a main window
# that fills a 1280x900 screen, the builder's foot counted from the window's bottom edge.

REGISTER_BUILDER = "[Конструктор реестров"
REGISTER_DOCUMENT = "Отчет: "


def open_register_builder(display, main_window, shot=None):
    """The accounts list (Ctrl+L), then its Отчет button: the register builder with the register it proposes (the
    base's template of debtors). Shot (a function of a name), when given, pictures both."""
    display.key(main_window, "ctrl+l")
    wait_title(display, main_window, "[Лицевые счета]", seconds=300)
    if shot:
        shot("accounts")
    display.click_at(main_window, 466, 71)          # Отчет
    display.sync()
    wait_title(display, main_window, REGISTER_BUILDER, seconds=120)
    if shot:
        shot("builder")


def clear_register_filter(display, main_window):
    """The builder's Фильтр tab, then its Очистить: the register takes every account."""
    display.click_at(main_window, 119, 101)         # the Фильтр tab
    display.sync()
    display.click_at(main_window, 1222, -104)       # Очистить
    display.sync()


def run_register(display, main_window, seconds=3600, shot=None):
    """Ok in the register builder; the question a register above the size the window asks about brings (a large text
    document) answered Yes in its own window; then the wait for the document window, the program not busy. Returns
    the seconds of the run (Ok to the question, or to the document of a register too small to be asked about), of
    the document (Yes to its window) and the question's text (None without one). A message in place of the question
    fails with its text. Shot (a function of a name), when given, pictures the question and the document."""
    start = time.time()
    display.click_at(main_window, 1061, -65)        # Ok
    state = display.wait_state(lambda st: st["modal"] or REGISTER_DOCUMENT in (st["active"] or {}).get("title", ""),
                               seconds, "the question about a large document, or the document")
    run = time.time() - start
    question = None
    shown = 0.0
    if state["modal"]:
        if shot:
            shot("question")
        # The question takes the focus to its Да once the window manager has given it the input focus; a message
        # has no Да.
        modal = state["modal"]["winId"]
        try:
            state = display.wait_state(lambda st: (st["modal"] or {}).get("winId") == modal and
                                       (st["focus"] or {}).get("name") == "Yes", 30, "Да of the question with the focus")
        except Failure:
            raise Failure("the run ended with a message, not the question: %s" % state["modal"].get("text"))
        question = state["modal"].get("text", "")
        start = time.time()
        display.key(state["modal"]["winId"], "Return", sync=False)
        display.wait_state(lambda st: REGISTER_DOCUMENT in (st["active"] or {}).get("title", "") and not st["busy"]
                           and not st["modal"], seconds, "the register's document window")
        shown = time.time() - start
    display.sync()
    if shot:
        shot("document")
    return run, shown, question


def peak_memory_kb(pid):
    """The process's peak resident memory (VmHWM), in kB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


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
