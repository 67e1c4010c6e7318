#!/usr/bin/env python3
"""End-to-end test of administration: a table, a menu item, a rights set and a user made in the program govern what
that user can do.

Starts the built program under a private X server on a scratch copy of the demo base. Each step is a method of
AdminWalk; STEPS lists them in the order they run. The administrator logs in and, in one session:

  1. Администрирование данных → New on Справочники: the table designer makes the reference book e2eref with two
     fields from the field dialog (C 40 and N 10.2, the lengths typed key by key); plain SQL finds the table
     (DESCRIBE), its `files` row with the fields in its structure text, and its default edit form and list view;
  2. Редактор наборов меню → menu set 1 (the new user's): an item under Справочники, before Организации, that
     lists the new table, made in the item property dialog; `interface`.`menu` holds it;
  3. Права доступа: the view-only set is copied under a new name through the pop-up menu, and in the rights-set
     editor the new table gets an entry of its own: shown, read, written and added to, neither edited nor deleted;
     `access`.`info` is the view-only text with that entry;
  4. Пользователи → New: a user of level 2 on that set and menu set 1, with a password typed twice, stored as a
     PBKDF2 hash;
  5. a sector added in the record editor, with the administrator as its author.

The program is restarted and the new user logs in with that password:

  6. Справочники shows the new item; it opens the new table's list without a complaint; New adds a record (the
     user as its author), while Изменить and Удалить are off: F4 and Delete change nothing in SQL;
  7. the list of sectors shows the administrator's sector; Insert, F4 and Delete change nothing;
  8. Администрирование → Пользователи is refused with a message.

    admin_rights_e2e.py --program build/bin/talvex --source . --out build/e2e-admin
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Display, Failure, Session, arguments, first_login, log_in, menu,  # noqa: E402
                         quit_program, run, run_walk, start_program, wait_for, wait_title)

SETUP = b'"Other.ClosePGM" : "n",\r\n'
SET_NAME = "View e2e"
USER_NAME = "e2euser"
PASSWORD = "Pw-e2e-77"
SECTOR = "Sector e2e"
ADMIN_MENU = 5  # the sixth menu: Администрирование
TABLE = "e2eref"
TABLE_NAME = "Виды работ e2e"
# The two fields made in the field dialog: name, caption, the type's place in the dialog's type box (0 number,
# 1 text), length and decimals typed, and the column the server then describes.
FIELDS = [("title", "Название работы", 1, "40", "", "char(40)"),
          ("amount", "Сумма работы", 0, "10", "2", "decimal(10,2)")]
MENU_CAPTION = "Виды работ"
# Справочники of menu set 1 with the new item before Организации: its tenth entry.
MENU_ENTRY = 9
# The new table's own entry in the copied set.
TABLE_RIGHTS = ('"Table" = "%s", "Show" = "y", "Read" = "y", "Write" = "y", "Insert" = "y", "Edit" = "n", '
                '"Delete" = "n"' % TABLE)

# Points of the main window's inside (the program's windows are maximised in it): the table designer's first field
# row and the height of a row, its OK, the field dialog's OK (in the dialog); the rights-set editor's Добавить, its
# table box and its first right's check box (Показ; the others below it, Удалить the sixth); the OK of a new
# table's default edit form.
FIELD_ROW = (60, 218, 14)
DESIGNER_OK = (1144, 830 - 900)   # at the designer's foot: from the main window's bottom edge
FIELD_DIALOG_OK = (332, 337)
RIGHTS_ADD = (947, 333)
RIGHTS_TABLE_BOX = (1012, 149)
RIGHTS_BOX = (849, 176, 26)
RECORD_OK = (76, 316)


class AdminWalk(Session):
    def __init__(self, args):
        super().__init__(args, "admin")
        self.set_id = None
        self.user = None

    # ---- the administrator

    def login(self):
        self.step("the administrator logs in")
        self.display = Display(self.args.out, window_manager=True)
        self.program, _ = start_program(self.args.program, self.conn, self.database, self.work, self.display,
                                        self.args.out, setup=SETUP)
        self.main = first_login(self.display)

    def new_table(self):
        self.step("1. Администрирование данных -> New: the table designer makes %s with two fields" % TABLE)
        menu(self.display, self.main, ADMIN_MENU, 0)
        wait_title(self.display, self.main, "Администрирование данных")
        self.display.wait_focus(cls="View")  # the grid of Справочники
        self.key("Insert")
        wait_title(self.display, self.main, "Новый ")
        self.display.wait_focus(cls="LineEdit", text="")  # the table's name
        self.fill(TABLE, clear=None)
        self.key("Tab")
        self.fill(TABLE_NAME)
        for name, caption, kind, length, decimals, _ in FIELDS:
            # A new field takes the selected field's settings: "name", a text of 100.
            self.click(FIELD_ROW[0], FIELD_ROW[1] + 3 * FIELD_ROW[2])
            self.key("Insert")
            dialog = self.wait_box("field dialog", 15)
            d = self.display
            d.focus(dialog)
            d.wait_focus(cls="LineEdit")
            d.fill(dialog, name)
            d.key(dialog, "Tab")
            d.fill(dialog, caption)
            d.key(dialog, "Tab", "Tab")
            d.choose(dialog, kind, "the type %d" % kind)
            d.key(dialog, "Tab")
            d.fill(dialog, length)
            if decimals:
                d.key(dialog, "Tab")
                d.fill(dialog, decimals)
            self.shot("01-field-%s" % name)
            self.click_in(dialog, *FIELD_DIALOG_OK)
            self.box_closed(dialog, "field dialog", 10)
        self.shot("01-designer")
        self.click(*DESIGNER_OK)
        wait_title(self.display, self.main, "Администрирование данных")
        self.shot("01-table-saved")

        columns = {row[0]: row[1] for row in self.rows("describe `%s`" % TABLE)}
        for name, _, _, _, _, column in FIELDS:
            if columns.get(name) != column:
                raise Failure("the table's %s is %s, not %s: %s" % (name, columns.get(name), column, columns))
        registry = self.rows("select `type`, `name` from `files` where `alias`='%s'" % TABLE)
        if registry != [["ref", TABLE_NAME]]:
            raise Failure("the table's registry row: %s" % registry)
        structure = self.sql("select `structure` from `files` where `alias`='%s'" % TABLE)
        for line in ('"Name"="title","Caption"="Название работы","Type"="C","Len"="40";',
                     '"Name"="amount","Caption"="Сумма работы","Type"="N","Len"="10","Dec"="2";'):
            if line not in structure:
                raise Failure("the structure text has no %s:\n%s" % (line, structure))
        forms = self.rows("select 'forme', `alias` from `forme` where `file`='%s' union all "
                          "select 'forml', `alias` from `forml` where `file`='%s'" % (TABLE, TABLE))
        if sorted(forms) != [["forme", "main"], ["forml", "main"]]:
            raise Failure("the table's edit form and list view: %s" % forms)
        print("   %s: %s; files row, structure lines and the forms \"main\" are there"
              % (TABLE, ", ".join("%s %s" % (f[0], f[5]) for f in FIELDS)))

    def menu_item(self):
        self.step("2. Редактор наборов меню -> set 1: an item under Справочники lists %s" % TABLE)
        self.add_menu_item("Организации", MENU_CAPTION, 1, "Справочник -> " + TABLE_NAME[:4], "02-",
                           '"caption":"%s","parent":"mRefs","action":"command","IdObject":"file","object":"%s",'
                           '"command":"list"' % (MENU_CAPTION, TABLE), "mOrg")

    def rights_set(self):
        self.step("3. Права доступа: the view-only set copied; the new table gets its own rights")
        menu(self.display, self.main, ADMIN_MENU, 5)
        wait_title(self.display, self.main, "Права доступа")
        self.shot("03-rights-sets")
        d = self.display
        first = d.wait_row(lambda v: v["row"] >= 0, "a rights set")["row"]
        self.key("Down")  # set 2
        d.wait_row(lambda v: v["row"] == first + 1, "the second rights set")
        self.key("Menu")
        d.wait_state(lambda st: st.get("popup"), 10, "the pop-up menu of the rights sets")
        self.shot("03-popup")
        self.key("Down", "Down", "Down", "Down")  # Новая папка, Переместить, Новый, Копия
        d.wait_state(lambda st: (st.get("popup") or {}).get("action", "").startswith("Копи"), 10,
                     "\"Копия\" chosen in the pop-up menu")
        self.key("Return")
        wait_title(d, self.main, "", 20)
        d.wait_focus(cls="LineEdit")   # the copy's name
        self.fill(SET_NAME)
        # Добавить: a row "accounts" with every right; the table box points it at the new table, whose Edit and
        # Delete are then taken away. The box is chosen by arrow keys: typed letters go to whichever entry the
        # box's search has reached when a pause between two keys restarts it.
        self.click(*RIGHTS_ADD)
        self.click(*RIGHTS_TABLE_BOX)
        d.choose(self.main, lambda text: text.startswith("Справочник -> " + TABLE_NAME[:4]),
                 "the entry of the table %s" % TABLE)
        self.click(RIGHTS_BOX[0], RIGHTS_BOX[1] + 4 * RIGHTS_BOX[2])  # Изменить
        self.click(RIGHTS_BOX[0], RIGHTS_BOX[1] + 5 * RIGHTS_BOX[2])  # Удалить
        self.shot("03-set-edited")
        self.key("ctrl+Return")
        self.set_id = wait_for(lambda: self.sql("select `id` from `access` where `name`='%s'" % SET_NAME).strip(),
                               15, "the copied rights set was not saved", self.display, "failed-set")
        info = self.sql("select `info` from `access` where `id`=%s" % self.set_id)
        view_only = self.sql("select `info` from `access` where `id`=2").rstrip("\n")
        if not info.startswith(view_only) or TABLE_RIGHTS not in info[len(view_only):]:
            raise Failure("the copied set is not the view-only set with the table's entry:\n%s" % info)
        self.shot("03-set-saved")
        print("   set %s: the view-only entry and %s" % (self.set_id, TABLE_RIGHTS))

    def new_user(self):
        # Пользователи → New: level 2 (the editor's default for a new user), menu set 1, the new rights set.
        self.step("4. Пользователи -> New: a level-2 user on the new set")
        menu(self.display, self.main, ADMIN_MENU, 4)
        wait_title(self.display, self.main, "Пользователи")
        self.shot("04-users")
        self.key("Insert")
        d = self.display
        d.wait_focus(cls="LineEdit", text="")   # the new user's name
        self.fill(USER_NAME, clear=None)
        # Tab to the menu-set box, take menu set 1, then the new rights set.
        for _ in range(5):
            self.key("Tab")
        d.wait_state(lambda st: (st["focus"] or {}).get("combo"), 10, "the menu-set box with the focus")
        count = d.state()["focus"]["combo"]["count"]
        d.choose(self.main, count - 1, "the last menu set")  # listed by name: "Основное меню" (1) comes last
        self.key("Tab")
        d.choose(self.main, SET_NAME)
        self.shot("04-user-set")
        self.click(157, 76)  # the Password page's tab
        self.click(700, 108)  # the new password's box
        self.fill(PASSWORD, "*" * len(PASSWORD), clear=None)
        self.key("Tab")
        self.fill(PASSWORD, "*" * len(PASSWORD), clear=None)
        self.shot("04-user-password")
        self.key("ctrl+Return")
        self.user = wait_for(lambda: self.rows("select `id`, `stat`, `SetRight`, `interface`, `password` from "
                                               "`users` where `UserName`='%s'" % USER_NAME), 15,
                             "the new user was not saved", self.display, "failed-user")[0]
        self.shot("04-user-saved")
        if self.user[1] != "2" or self.user[2] != self.set_id or self.user[3] != "1":
            raise Failure("the new user has level %s, rights set %s, menu set %s" % tuple(self.user[1:4]))
        if not self.user[4].startswith("pbkdf2-sha256"):
            raise Failure("the stored password is not a PBKDF2 hash: %s" % self.user[4][:20])

    def admin_sector(self):
        self.step("5. the administrator adds a sector in the record editor")
        menu(self.display, self.main, 0, 3)  # Справочники: Участки
        wait_title(self.display, self.main, "Участки")
        self.key("Insert")
        wait_title(self.display, self.main, "Участки")
        self.display.wait_state(lambda st: not st["busy"], 20, "the new sector's record")
        self.click(350, 105)  # Наименование (the code is proposed)
        self.display.wait_focus(cls="LineEdit")
        self.fill(SECTOR, clear=None)
        self.shot("05-sector-typed")
        self.click(427, 353)  # Сохранить
        sector = wait_for(lambda: self.rows("select `id`, `author` from `sector` where `name` like '%%%s%%'"
                                            % SECTOR), 15, "the new sector was not saved", self.display,
                          "failed-sector")[0]
        self.shot("05-sector-saved")
        admin_id = self.sql("select `id` from `users` where `UserName`='admin'").strip()
        if sector[1] != admin_id:
            raise Failure("the new sector's author is %s, not the administrator %s" % (sector[1], admin_id))

    # ---- the new user

    def user_login(self):
        self.step("the program started again: the new user logs in with the password")
        quit_program(self.display, self.main, self.program)
        os.rename(os.path.join(self.work, "settings"), os.path.join(self.work, "settings-admin"))
        self.program, _ = start_program(self.args.program, self.conn, self.database, self.work, self.display,
                                        self.args.out, setup=SETUP + b'"Prg.LastUser" : "%s",\r\n'
                                        % self.user[0].encode())
        self.main = log_in(self.display, PASSWORD, "06-login")

    def user_table(self):
        self.step("6. the menu item opens the new list; New adds, Изменить and Удалить are off")
        self.key("alt", "Down")
        self.display.wait_state(lambda st: st.get("popup"), 10, "the menu Справочники open")
        self.shot("06-references-menu")
        self.key("Escape", "Escape")
        self.display.wait_state(lambda st: not st.get("popup"), 10, "the menu Справочники closed")
        menu(self.display, self.main, 0, MENU_ENTRY)
        wait_title(self.display, self.main, TABLE_NAME)
        if self.boxes():
            self.shot("failed-list-box")
            raise Failure("the new list opened with a message")
        self.shot("06-list")
        self.key("Insert")
        wait_title(self.display, self.main, "Новый", 20)
        self.shot("06-record-new")
        self.click(*RECORD_OK)
        record = wait_for(lambda: self.rows("select `id`, `author` from `%s`" % TABLE), 15,
                          "the user's new record was not saved", self.display, "failed-record")
        if len(record) != 1 or record[0][1] != self.user[0]:
            raise Failure("the new table's rows (id, author): %s; the user is %s" % (record, self.user[0]))
        wait_title(self.display, self.main, TABLE_NAME)
        self.shot("06-list-with-the-record")
        state = "select count(*), md5(group_concat(concat_ws(',', `id`, `name`, `author`, `date_upd`) " \
                "order by `id`)) from `%s`" % TABLE
        before = self.sql(state)
        self.refused_keys(("F4", "Delete"), "06-after-")
        if self.sql(state) != before:
            raise Failure("F4 or Delete changed the new table without the rights to edit or delete")
        if TABLE_NAME not in self.display.title(self.main):
            raise Failure("a key opened another window: %s" % self.display.title(self.main))
        print("   record %s added by the user; F4 and Delete changed nothing" % record[0][0])

    def user_sectors(self):
        self.step("7. the list of sectors: the administrator's sector, and nothing changes")
        menu(self.display, self.main, 0, 3)  # Справочники: Участки, with the administrator's new sector
        wait_title(self.display, self.main, "Участки")
        self.shot("07-sectors")
        state = "select count(*), md5(group_concat(concat_ws(',', `id`, `code`, `name`, `author`) order by `id`)) " \
                "from `sector`"
        before = self.sql(state)
        self.key("ctrl+End")  # the new sector, listed last by code (End in a grid goes to the last column)
        self.display.wait_row(lambda v: v["row"] == v["rows"] - 1 and any(SECTOR in c for c in v["cells"]),
                              "the administrator's sector, the last row")
        self.refused_keys(("Insert", "F4", "Delete"), "07-after-")
        if self.sql(state) != before:
            raise Failure("the sectors changed under a view-only user")
        if "Участки" not in self.display.title(self.main):
            raise Failure("a key opened another window: %s" % self.display.title(self.main))

    def users_refused(self):
        self.step("8. Администрирование -> Пользователи is refused")
        menu(self.display, self.main, ADMIN_MENU, 4)
        box = self.wait_box("the refusal of the users' browser", 20)
        self.shot("08-refused")
        if "Пользователи" in self.display.title(self.main):
            raise Failure("the users' browser opened for a level-2 user")
        self.display.key(box, "Return")
        self.box_closed(box, "the refusal")
        print("   the set %s and the user %s (id %s) were made in the program and govern the user"
              % (self.set_id, USER_NAME, self.user[0]))

    def refused_keys(self, keys, shot):
        """Presses each key on the list; whatever window one opens is pictured and closed with Escape."""
        for k in keys:
            self.key(k)
            self.display.wait_idle()
            self.shot(shot + k)
            for w in self.boxes():
                self.display.key(w, "Escape")
                self.box_closed(w, "what %s opened" % k)

STEPS = [
    AdminWalk.login,
    AdminWalk.new_table,
    AdminWalk.menu_item,
    AdminWalk.rights_set,
    AdminWalk.new_user,
    AdminWalk.admin_sector,
    AdminWalk.user_login,
    AdminWalk.user_table,
    AdminWalk.user_sectors,
    AdminWalk.users_refused,
]


def main():
    return run_walk(AdminWalk(arguments()), STEPS)


if __name__ == "__main__":
    run(main)
