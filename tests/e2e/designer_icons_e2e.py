#!/usr/bin/env python3
"""End-to-end test of the icon-set editor.

Starts the built program under a private X server on a scratch copy of the demo base and logs in as its
administrator. Администрирование → "Коллекции иконок" shows the 16-pixel set; icon 6 (the toolbar's first button,
the accounts list) is replaced from a PNG file (a magenta square) and the set saved with OK. The stored strip,
decoded by ImageMagick, has the picture's pixels at position 6; after the program is started again and the
administrator logs in, the toolbar shows the picture.

    designer_icons_e2e.py --program build/bin/talvex --source . --out build/e2e-icons
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Display, Failure, Session, arguments, first_login,  # noqa: E402
                         load_demo_base, menu, need, quit_program, run, start_program, wait_for, wait_title)

ICON = 6          # the image of the toolbar's first button
SIZE = 16
MAGENTA = "#FF00FF"
SETUP = b'"Other.ClosePGM" : "n",\r\n'


def magick(*args):
    return subprocess.run([need("convert")] + list(args), capture_output=True, text=True, check=True).stdout.strip()


def magenta_pixels(picture, geometry):
    """How many pixels of the picture's region (WxH+X+Y) are exactly magenta."""
    count = magick(picture, "-crop", geometry, "+repage", "-fill", "black", "+opaque", MAGENTA, "-fill", "white",
                   "-opaque", MAGENTA, "-format", "%[fx:round(mean*w*h)]", "info:")
    return int(float(count))


class Icons(Session):
    def __init__(self, args):
        super().__init__(args, "icons")

    def login(self):
        self.step("1. the administrator logs in")
        self.display = Display(self.args.out)
        self.program, _ = start_program(self.args.program, self.conn, self.database, self.work, self.display,
                                        self.args.out, setup=SETUP)
        self.main = first_login(self.display)
        self.shot("01-main-window")

    def replace_icon(self):
        self.step("2. Администрирование → Коллекции иконок: icon %d replaced from a PNG file, OK" % ICON)
        picture = os.path.join(self.work, "magenta.png")
        magick("-size", "%dx%d" % (SIZE, SIZE), "xc:" + MAGENTA, "PNG32:" + picture)
        menu(self.display, self.main, 5, 7)
        wait_title(self.display, self.main, "Коллекции иконок")
        time.sleep(0.8)
        self.shot("02-icon-editor")
        self.key(*(["Right"] * ICON))
        time.sleep(0.3)
        self.key("Return")  # Enter on an icon replaces it
        dialog = self.display.wait_window("Рисунок иконки", 20)
        time.sleep(0.5)
        self.display.key(dialog, "ctrl+a")
        self.display.type(dialog, picture)
        self.display.key(dialog, "Return")
        wait_for(lambda: not self.display.windows("Рисунок иконки"), 10, "the file dialog did not close",
                 self.display, "failed-dialog")
        time.sleep(0.5)
        self.shot("03-icon-replaced")
        self.key("ctrl+Return")  # OK
        time.sleep(1.0)
        self.shot("04-saved")

    def check_strip(self):
        self.step("3. the stored strip holds the picture at position %d" % ICON)
        hexed = self.sql("select hex(`ico`) from `ico` where `alias`='Ico16'").split()[-1]
        strip = os.path.join(self.args.out, "stored-ico16.png")
        with open(strip, "wb") as f:
            f.write(bytes.fromhex(hexed))
        size = magick(strip, "-format", "%wx%h", "info:")
        print("   the stored strip is", size)
        at = magenta_pixels(strip, "%dx%d+%d+0" % (SIZE, SIZE, ICON * SIZE))
        if at != SIZE * SIZE:
            raise Failure("icon %d of the stored strip has %d magenta pixels, not %d" % (ICON, at, SIZE * SIZE))
        others = magenta_pixels(strip, "%dx%d+0+0" % (ICON * SIZE, SIZE))
        if others:
            raise Failure("the icons before %d hold %d magenta pixels" % (ICON, others))
        author = self.sql("select `author` from `ico` where `alias`='Ico16'").split()[-1]
        print("   icon %d is the picture; the row's author is user %s" % (ICON, author))

    def restart(self):
        self.step("4. the program started again; the administrator logs in with the password set")
        self.start_again(SETUP, settle=1.5)

    def check_toolbar(self):
        self.step("5. the toolbar shows the picture")
        shot = self.shot("05-toolbar")
        # The menu bar and the toolbar are at the top of the maximised main window.
        shown = magenta_pixels(shot, "600x90+0+0")
        if shown < SIZE * SIZE:
            raise Failure("the toolbar shows %d magenta pixels, not the %d of the picture" % (shown, SIZE * SIZE))
        print("   the toolbar shows the picture (%d magenta pixels)" % shown)


def main():
    args = arguments()
    walk = Icons(args)
    load_demo_base(walk.server, args.source, walk.database)
    try:
        walk.login()
        walk.replace_icon()
        walk.check_strip()
        walk.restart()
        walk.check_toolbar()
        quit_program(walk.display, walk.main, walk.program)
        print("screenshots in", args.out)
        return 0
    finally:
        walk.cleanup()


if __name__ == "__main__":
    run(main)
