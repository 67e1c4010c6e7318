#!/usr/bin/env python3
"""End-to-end walk through the designers of the real program on a scratch copy of the demo base.

Each step is a method of DesignerWalk; STEPS lists them in the order they run, and a later designer adds its own
steps to the list. The walk so far:

  1. the accounts table and its structure text get a new column by plain SQL (as the table designer adds one);
  2. the administrator logs in;
  3. Администрирование -> Конструктор форм opens the list of forms, Открыть opens the accounts form;
  4. the field picker lists the new column, Выбрать arms it, a click on the first sheet places it with its caption;
  5. Сохранить stores the form: plain SQL finds the column's control in `forme`.`forms`;
  5a. the dropped field's Properties: a hint typed, OK, Сохранить: plain SQL finds the hint in `forme`.`forms`;
  6. an account opened from the accounts list shows the field; a value typed there is saved into the row with a
     journal row of code 5;
  7. the list's context menu "Вид" opens the list-view designer on the list's view; a column for space_living
     (Ins, the field chosen with the arrow keys, Enter) and OK (Ctrl+Enter): the list shows it, plain SQL finds it
     in `forml`.`list` while the view's buttons, sort orders and grid look stay as they were;
  8. Администрирование -> Редактор наборов меню -> set 1: a menu item added under Сервис (before "Калькулятор"),
     captioned "Мой калькулятор" and running the system command "calculator" through the item property dialog;
     OK saves the set and `interface`.`menu` holds the item;
  9. Администрирование -> Коллекции иконок: icon 6 of the 16-pixel set (the toolbar's first button) is replaced from
     a PNG file (a magenta square) and saved with OK; the stored strip, decoded by ImageMagick, has the picture's
     pixels at position 6;
 10. the program is started again; after the login its toolbar shows the picture;
 11. Сервис shows the new item, which opens the calculator.

    designer_e2e.py --program build/bin/talvex --source . --out build/e2e-designer
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Display, Failure, Session, arguments, code_row, find_window, first_login, menu,  # noqa: E402
                         need, run, run_walk, start_program, title_without, wait_for, wait_title)

COLUMN = "phone_extra"
CAPTION = "Доп. телефон"
VALUE = "8-800-555"
HINT = "Телефон для связи"
# The point of the first sheet where the field goes (a point of the main window's inside; the designer is maximised
# in it): below the form's last input, left of its buttons.
DROP = (16, 466)
SETUP = b'"Other.ClosePGM" : "n",\r\n'
MENU_CAPTION = "Мой калькулятор"
ICON = 6          # the image of the toolbar's first button (the accounts list)
ICON_SIZE = 16
MAGENTA = "#FF00FF"


def magick(*args):
    return subprocess.run([need("convert")] + list(args), capture_output=True, text=True, check=True).stdout.strip()


def magenta_pixels(picture, geometry):
    """How many pixels of the picture's region (WxH+X+Y) are exactly magenta."""
    count = magick(picture, "-crop", geometry, "+repage", "-fill", "black", "+opaque", MAGENTA, "-fill", "white",
                   "-opaque", MAGENTA, "-format", "%[fx:round(mean*w*h)]", "info:")
    return int(float(count))


class DesignerWalk(Session):
    def __init__(self, args):
        super().__init__(args, "designer")
        self.account = None
        self.strip = os.path.join(args.out, "stored-ico16.png")

    # ---- the steps

    def add_column(self):
        self.step("1. a new column of the accounts, in the table and in its structure text")
        self.sql("alter table `accounts` add column `%s` varchar(20) not null default ''" % COLUMN)
        self.sql("update `files` set `structure`=concat(`structure`, '\\r\\n\"Name\"=\"%s\",\"Caption\"=\"%s\","
                 "\"Type\"=\"C\",\"Len\"=\"20\";') where `alias`='accounts'" % (COLUMN, CAPTION))

    def login(self):
        self.step("2. the administrator logs in")
        self.display = Display(self.args.out, window_manager=True)
        self.program, _ = start_program(self.args.program, self.conn, self.database, self.work, self.display,
                                        self.args.out, setup=SETUP)
        self.main = first_login(self.display)

    def open_accounts_form(self):
        self.step("3. Администрирование -> Конструктор форм, the accounts form opened")
        menu(self.display, self.main, 5, 9)   # Администрирование: Конструктор форм
        dialog = self.display.wait_window("Конструктор форм", 20)
        self.shot("03-forms")
        # The forms are listed by table: the accounts' "main" is the first row, chosen; Enter opens it.
        self.display.key(dialog, "Return")
        wait_title(self.display, self.main, "(accounts)")
        self.shot("03-designer")

    def place_new_column(self):
        self.step("4. the field picker's new column placed on the first sheet with its caption")
        self.click(*self.fields_button())
        picker = self.display.wait_window("Элементы", 20)
        self.shot("04-field-picker")
        # The new columns only; the added one is the last line.
        self.display.key(picker, "ctrl+End")
        self.display.wait_row(lambda v: v["row"] == v["rows"] - 1, "the last field of the picker")
        self.display.key(picker, "Return")
        self.click(*DROP)
        self.shot("04-placed")

    def save_form(self):
        self.step("5. Сохранить stores the form")
        self.click(50, 69)   # Сохранить, the designer's first button
        self.answer_box("05-saved")
        forms = self.sql("select `forms` from `forme` where `file`='accounts' and `alias`='main'")
        if "Name=%s," % COLUMN not in forms or "Field=\"%s\"" % COLUMN not in forms:
            raise Failure("the saved form has no control of %s" % COLUMN)
        if "Caption=\"%s\"" % CAPTION not in forms:
            raise Failure("the saved form has no caption label of %s" % COLUMN)
        print("   forme.forms holds the control of %s and its caption" % COLUMN)

    def field_hint(self):
        self.step("5a. the dropped field's Properties: a hint typed, OK, Сохранить")
        self.click(*self.designer_field())   # selects the placed input alone
        self.click(*self.properties_button())
        dialog = self.display.wait_window("Свойства", 20)
        self.display.focus(dialog)
        self.display.fill(dialog, HINT, clear=None)   # the hint box has the focus
        self.shot("05a-properties")
        self.display.key(dialog, "ctrl+Return")   # OK
        self.display.wait_state(lambda st: not find_window(st, "Свойства"), 10, "the property dialog closed")
        self.click(50, 69)   # Сохранить
        self.answer_box("05a-saved")
        forms = self.sql("select `forms` from `forme` where `file`='accounts' and `alias`='main'")
        entry = [line for line in forms.split("\n") if "Name=%s," % COLUMN in line]
        if not entry or HINT not in entry[0]:
            raise Failure("the saved control of %s has no hint: %s" % (COLUMN, entry))
        print("   forme.forms holds the hint of %s" % COLUMN)

    def close_designer(self):
        self.key("Escape")   # the designer closes, nothing left to save
        title_without(self.display, self.main, "(accounts)", 10)

    def edit_account(self):
        self.step("6. an account shows the field; a value typed there is saved with its journal row")
        code, self.account = self.rows("select `code`, `id` from `accounts` where `close_is`=0 order by `id` "
                                       "limit 1")[0]
        self.key("ctrl+l")
        wait_title(self.display, self.main, "[Лицевые счета]")
        self.find_row(code.lstrip("0"), code_row(code), "the account " + code)
        self.key("F4")
        title_without(self.display, self.main, "[Лицевые счета]", 20)
        self.display.wait_state(lambda st: not st["busy"], 20, "the record editor")
        self.shot("06-record-editor")
        self.click(*self.editor_field())
        self.display.wait_focus(cls="LineEdit")
        self.fill(VALUE)
        self.shot("06-typed")
        self.key("ctrl+Return")
        wait_title(self.display, self.main, "[Лицевые счета]")
        value = self.sql("select `%s` from `accounts` where `id`=%s" % (COLUMN, self.account)).strip()
        if value != VALUE:
            raise Failure("the account's %s is %r, not %r" % (COLUMN, value, VALUE))
        journal = self.rows("select `info` from `jurop` where `func`=5 and `table`='accounts' and `idowner`=%s"
                            % self.account)
        if [COLUMN + "=" + VALUE] not in journal:
            raise Failure("the journal of the saved record: %s" % journal)
        print("   %s=%s with its journal row" % (COLUMN, VALUE))

    def listview_column(self):
        self.step("7. Вид: the list-view designer adds a column for space_living to the accounts list")
        view = "`forml` where `file`='accounts' and `alias`='main'"
        before = self.rows("select md5(`buttons`), md5(`sort`), md5(`properties`) from " + view)
        # The designer's add panel lists the table's fields in the order of its structure text.
        structure = self.sql("select `structure` from `files` where `alias`='accounts'")
        fields = [f.lower() for f in re.findall(r'"name"\s*=\s*"([^"]*)"', structure, re.IGNORECASE)]
        if "space_living" not in fields:
            raise Failure("the accounts have no field space_living: %s" % fields)
        self.key("Menu")
        self.display.wait_state(lambda st: st.get("popup"), 10, "the list's pop-up menu open")
        self.key("Up", "Return")
        wait_title(self.display, self.main, "Форма просмотра")
        self.shot("07-listview-designer")
        self.key("Insert")
        self.display.wait_row(lambda v: v["row"] == 0, "the first field of the add panel")
        self.key(*(["Down"] * fields.index("space_living")))
        self.display.wait_row(lambda v: v["row"] == fields.index("space_living"), "the field space_living")
        self.key("Return")
        self.shot("07-column-added")
        self.key("ctrl+Return")
        wait_title(self.display, self.main, "[Лицевые счета]")
        self.shot("07-list-with-the-column")
        stored = self.sql("select `list` from " + view)
        if 'Name="space_living"' not in stored:
            raise Failure("the view's list has no column space_living:\n" + stored)
        after = self.rows("select md5(`buttons`), md5(`sort`), md5(`properties`) from " + view)
        if after != before:
            raise Failure("buttons, sort or grid look changed: %s -> %s" % (before, after))
        print("   forml.list ends with: " + stored.strip().splitlines()[-1])

    def menuset_item(self):
        self.step("8. Администрирование -> Редактор наборов меню -> set 1: an item under Сервис runs the calculator")
        self.add_menu_item("Калькулятор", MENU_CAPTION, 0, "Калькулятор", "08-",
                           '"caption":"%s","parent":"mService","action":"command","IdObject":"system",'
                           '"object":"calculator","command":"execute"' % MENU_CAPTION, "mCalculator")

    def replace_icon(self):
        self.step("9. Администрирование -> Коллекции иконок: icon %d replaced from a PNG file, OK" % ICON)
        picture = os.path.join(self.work, "magenta.png")
        magick("-size", "%dx%d" % (ICON_SIZE, ICON_SIZE), "xc:" + MAGENTA, "PNG32:" + picture)
        menu(self.display, self.main, 5, 7)   # Администрирование: Коллекции иконок
        wait_title(self.display, self.main, "Коллекции иконок")
        self.shot("09-icon-editor")
        self.key(*(["Right"] * ICON))   # the icons have the focus, icon 0 selected
        self.key("Return")              # Enter on an icon replaces it
        dialog = self.display.wait_window("Рисунок иконки", 20)
        self.display.focus(dialog)
        self.display.fill(dialog, picture)
        self.display.key(dialog, "Return")
        self.display.wait_state(lambda st: not find_window(st, "Рисунок иконки"), 10, "the file dialog closed")
        self.shot("09-icon-replaced")
        self.key("ctrl+Return")         # OK
        wait_for(lambda: self.stored_icon_pixels() == ICON_SIZE * ICON_SIZE, 20,
                 "icon %d of the stored strip is not the picture" % ICON, self.display, "failed-icon-save")
        self.shot("09-saved")
        if magenta_pixels(self.strip, "%dx%d+0+0" % (ICON * ICON_SIZE, ICON_SIZE)):
            raise Failure("the icons before %d hold magenta pixels" % ICON)
        print("   the stored strip (%s) has the picture at position %d"
              % (magick(self.strip, "-format", "%wx%h", "info:"), ICON))

    def toolbar_icon(self):
        self.step("10. the program started again: the toolbar shows the picture")
        self.start_again(SETUP)
        # The menu bar and the toolbar of the maximised main window, pictured until they show the picture.
        shown = [0]

        def toolbar_shows():
            shown[0] = magenta_pixels(self.shot("10-toolbar"), "600x90+0+0")
            return shown[0] >= ICON_SIZE * ICON_SIZE
        try:
            wait_for(toolbar_shows, 20, "the toolbar showing the picture")
        except Failure:
            pass
        shown = shown[0]
        if shown < ICON_SIZE * ICON_SIZE:
            raise Failure("the toolbar shows %d magenta pixels, not the %d of the picture"
                          % (shown, ICON_SIZE * ICON_SIZE))
        print("   the toolbar shows the picture")

    def menuset_item_runs(self):
        self.step("11. Сервис shows the item; it opens the calculator")
        self.key("alt")
        self.key("Right", "Right", "Right", "Right", "Down")
        self.display.wait_state(lambda st: st.get("popup"), 10, "the menu Сервис open")
        self.shot("11-service-menu")
        self.key("Down", "Return")  # Настройки, then the item
        wait_title(self.display, self.main, "Формульный калькулятор")
        self.shot("11-calculator")

    def stored_icon_pixels(self):
        """The stored 16-pixel strip, decoded by ImageMagick: the magenta pixels at the replaced icon's place."""
        hexed = self.sql("select hex(`ico`) from `ico` where `alias`='Ico16'").split()
        if not hexed:
            return 0
        with open(self.strip, "wb") as f:
            f.write(bytes.fromhex(hexed[-1]))
        return magenta_pixels(self.strip, "%dx%d+%d+0" % (ICON_SIZE, ICON_SIZE, ICON * ICON_SIZE))

    # ---- places on the screen

    def fields_button(self):
        """The designer's "Поля БД", the last button of its toolbar."""
        return (826, 69)

    def properties_button(self):
        """The designer's "Свойства", right of Сохранить."""
        return (140, 69)

    def designer_field(self):
        """The placed input on the designer's sheet: right of its caption label, at the drop point."""
        return (DROP[0] + 200, DROP[1] + 8)

    def editor_field(self):
        """The placed input in the record editor: right of its caption label, at the drop point's height."""
        return (DROP[0] + 160, DROP[1] - 52)


STEPS = [
    DesignerWalk.add_column,
    DesignerWalk.login,
    DesignerWalk.open_accounts_form,
    DesignerWalk.place_new_column,
    DesignerWalk.save_form,
    DesignerWalk.field_hint,
    DesignerWalk.close_designer,
    DesignerWalk.edit_account,
    DesignerWalk.listview_column,
    DesignerWalk.menuset_item,
    DesignerWalk.replace_icon,
    DesignerWalk.toolbar_icon,
    DesignerWalk.menuset_item_runs,
]


def main():
    return run_walk(DesignerWalk(arguments()), STEPS)


if __name__ == "__main__":
    run(main)
