#!/usr/bin/env python3
"""End-to-end test of the menu and toolbar set designer.

Starts the built program under a private X server on a scratch copy of the demo base and logs in as its
administrator. Администрирование → "Редактор наборов меню" lists the menu sets; set 1 opens in the designer, where a
menu item is added under Сервис (before "Калькулятор"), given the caption "Мой калькулятор" and the system command
"calculator" in the item property dialog, and the set saved with OK. The base's `interface`.`menu` holds the item;
after the program is started again and the administrator logs in, the item stands in Сервис and opens the
calculator.

    designer_menusets_e2e.py --program build/bin/talvex --source . --out build/e2e-menusets
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Display, Failure, Session, arguments, first_login,  # noqa: E402
                         load_demo_base, menu, quit_program, run, start_program, wait_for, wait_title)

CAPTION = "Мой калькулятор"
SETUP = b'"Other.ClosePGM" : "n",\r\n'


class MenuSets(Session):
    def __init__(self, args):
        super().__init__(args, "menusets")

    def click_in(self, window, x, y):
        """A click at a point of a window (its own top-left corner is 0, 0)."""
        self.display.xdotool("mousemove", "--window", window, x, y, "click", "1")
        time.sleep(0.4)

    def login(self):
        self.step("1. the administrator logs in")
        self.display = Display(self.args.out)
        self.program, _ = start_program(self.args.program, self.conn, self.database, self.work, self.display,
                                        self.args.out, setup=SETUP)
        self.main = first_login(self.display)
        self.shot("01-main-window")

    def open_designer(self):
        self.step("2. Администрирование → Редактор наборов меню → set 1")
        menu(self.display, self.main, 5, 10)
        dialog = self.display.wait_window("Наборы меню", 20)
        time.sleep(0.5)
        self.shot("02-open-dialog")
        self.display.key(dialog, "Return")  # Открыть: the first set is selected
        wait_title(self.display, self.main, "Интерфейс")
        time.sleep(0.8)
        self.shot("03-designer")

    def add_item(self):
        self.step("3. a menu item added under Сервис and made to run the calculator")
        # The menu tree: its first node, then the node typed by its caption.
        self.click(*self.menu_tree_first)
        self.type("Калькулятор")
        time.sleep(0.5)
        self.click(*self.new_button)  # Добавить: its menu; the first entry is "Пункт меню"
        time.sleep(0.4)
        self.shot("04-new-menu")
        self.key("Down", "Return")
        time.sleep(0.5)
        self.key("Return")  # Enter in the tree edits the new item
        props = self.display.wait_window("Свойства", 20)
        time.sleep(0.5)
        self.display.key(props, "ctrl+a")
        self.display.type(props, CAPTION)
        self.shot("05-properties-common")
        self.click_in(props, 130, 24)   # page "Выполнение"
        self.click_in(props, 290, 57)   # Тип
        self.display.key(props, "Return")  # the list opens on "Системные", the first type
        self.click_in(props, 290, 85)   # Объект
        self.display.type(props, "Калькулятор")
        self.display.key(props, "Return")
        time.sleep(0.4)
        self.shot("06-properties-execute")
        self.click_in(props, 342, 418)  # OK
        wait_for(lambda: not self.display.windows("Свойства"), 10, "the property dialog did not close",
                 self.display, "failed-properties")
        self.shot("07-item-added")

    def save(self):
        self.step("4. OK saves the set")
        self.key("ctrl+Return")
        wait_for(lambda: "Интерфейс" not in self.display.title(self.main), 20, "the designer did not close",
                 self.display, "failed-save")
        self.shot("08-saved")
        text = self.sql("select `menu` from `interface` where `id`=1")
        wanted = ('"caption":"%s","parent":"mService","action":"command","IdObject":"system",'
                  '"object":"calculator","command":"execute"' % CAPTION)
        if wanted not in text:
            raise Failure("the saved menu does not hold the item: %s" % text)
        at = text.index(CAPTION)
        calc = text.find('"name":"mCalculator"')
        if calc < at or '"name":' in text[at:calc]:
            raise Failure("the item does not stand right before the calculator: %s" % text)
        start = text.rfind('"type"', 0, at)
        print("   `interface`.`menu` of set 1 holds:", text[start:text.find(";", at) + 1])

    def restart(self):
        self.step("5. the program started again; the administrator logs in with the password set")
        self.start_again(SETUP)

    def run_item(self):
        self.step("6. Сервис shows the item; it opens the calculator")
        self.key("alt")
        time.sleep(0.3)
        self.key("Right", "Right", "Right", "Right", "Down")
        time.sleep(0.5)
        self.shot("09-service-menu")
        self.key("Down", "Return")  # Настройки, then the item
        wait_title(self.display, self.main, "Формульный калькулятор")
        self.shot("10-calculator")


def main():
    args = arguments()
    walk = MenuSets(args)
    load_demo_base(walk.server, args.source, walk.database)
    # Points of the maximised designer on the fixed screen.
    walk.menu_tree_first = (108, 194)
    walk.new_button = (68, 163)
    try:
        walk.login()
        walk.open_designer()
        walk.add_item()
        walk.save()
        walk.restart()
        walk.run_item()
        quit_program(walk.display, walk.main, walk.program)
        print("screenshots in", args.out)
        return 0
    finally:
        walk.cleanup()


if __name__ == "__main__":
    run(main)
