#!/usr/bin/env python3
"""End-to-end test of administration: a rights set and a user made in the program govern what that user can do.

Starts the built program under a private X server on a scratch copy of the demo base. The administrator logs in,
opens Администрирование → Права доступа (the object browser), copies the view-only set through the pop-up menu
under a new name, then Пользователи → New: a user of level 2 on that set and menu set 1, with a password typed
twice, whose stored password is a PBKDF2 hash. The program is restarted and the new user logs in with that
password: the list of sectors shows the administrator's new sector (added before the restart in the record editor,
with the administrator as its author), Insert, F4 and Delete change nothing, and Администрирование → Пользователи is
refused with a message.

    admin_rights_e2e.py --program build/bin/talvex --source . --out build/e2e-admin
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (MAIN_TITLE, LOGIN_TITLE, Display, Failure, Session, arguments, first_login,  # noqa: E402
                         load_demo_base, menu, quit_program, run, start_program, wait_for, wait_title)

SET_NAME = "View e2e"
USER_NAME = "e2euser"
PASSWORD = "Pw-e2e-77"
SECTOR = "Sector e2e"
ADMIN_MENU = 5  # the sixth menu: Администрирование


def main():
    args = arguments()
    s = Session(args, "admin")
    load_demo_base(s.server, args.source, s.database)
    try:
        s.display = display = Display(args.out)
        setup = b'"Other.ClosePGM" : "n",\r\n'
        s.program, _ = start_program(args.program, s.conn, s.database, s.work, display, args.out, setup=setup)
        s.main = main_window = first_login(display)

        # Права доступа: the browser lists the rights sets; the view-only set (id 2) is copied under a new name.
        s.step("rights sets")
        menu(display, main_window, ADMIN_MENU, 5)
        wait_title(display, main_window, "Права доступа")
        s.shot("1-rights-sets")
        s.key("Down")  # set 2
        s.key("Menu")
        time.sleep(0.5)
        s.shot("2-popup")
        s.key("Down", "Down", "Down", "Down", "Return")  # Новая папка, Переместить, Новый, Копия
        time.sleep(1.0)
        s.shot("3-copy")
        s.key("ctrl+a")
        s.type(SET_NAME)
        s.shot("4-named")
        s.key("ctrl+Return")
        rows = wait_for(lambda: s.rows("select `id`, `info` = (select `info` from `access` where `id`=2) "
                                       "from `access` where `name`='%s'" % SET_NAME), 15,
                        "the copied rights set was not saved", display, "failed-set")
        set_id, same = rows[0]
        if same != "1":
            raise Failure("the copy's rights differ from the view-only set's")
        s.shot("5-set-saved")

        # Пользователи → New: level 2 (the editor's default for a new user), menu set 1, the new rights set.
        s.step("new user")
        menu(display, main_window, ADMIN_MENU, 4)
        wait_title(display, main_window, "Пользователи")
        s.shot("6-users")
        s.key("Insert")
        time.sleep(1.0)
        s.type(USER_NAME)
        s.shot("7-user-new")
        # Tab to the menu-set box, take menu set 1, then choose the new rights set by its first letters.
        for _ in range(5):
            s.key("Tab")
        s.key("End")  # the sets are listed by name: "Основное меню" (1) comes last
        s.key("Tab")
        s.type(SET_NAME[:4])  # a blank would open the list
        s.shot("8-user-set")
        s.click(157, 76)  # the Password page's tab
        s.click(700, 108)  # the new password's box
        s.type(PASSWORD)
        s.key("Tab")
        s.type(PASSWORD)
        s.shot("9-user-password")
        s.key("ctrl+Return")
        user = wait_for(lambda: s.rows("select `id`, `stat`, `SetRight`, `interface`, `password` from `users` "
                                       "where `UserName`='%s'" % USER_NAME), 15,
                        "the new user was not saved", display, "failed-user")[0]
        s.shot("10-user-saved")
        if user[1] != "2" or user[2] != set_id or user[3] != "1":
            raise Failure("the new user has level %s, rights set %s, menu set %s" % (user[1], user[2], user[3]))
        if not user[4].startswith("pbkdf2-sha256"):
            raise Failure("the stored password is not a PBKDF2 hash: %s" % user[4][:20])
        # The administrator adds a record to a reference book in the record editor.
        s.step("the administrator adds a sector")
        menu(display, main_window, 0, 3)  # Справочники: Участки
        wait_title(display, main_window, "Участки")
        s.shot("10a-sectors")
        s.key("Insert")
        time.sleep(1.0)
        s.shot("10b-sector-new")
        s.click(350, 105)  # Наименование (the code is proposed)
        s.type(SECTOR)
        s.shot("10c-sector-typed")
        s.click(427, 353)  # Сохранить
        sector = wait_for(lambda: s.rows("select `id`, `author` from `sector` where `name` like '%%%s%%'" % SECTOR), 15,
                          "the new sector was not saved", display, "failed-sector")[0]
        s.shot("10d-sector-saved")
        admin_id = s.sql("select `id` from `users` where `UserName`='admin'").strip()
        if sector[1] != admin_id:
            raise Failure("the new sector's author is %s, not the administrator %s" % (sector[1], admin_id))
        quit_program(display, main_window, s.program)

        # The new user logs in with the password.
        s.step("the new user")
        setup += b'"Prg.LastUser" : "%s",\r\n' % user[0].encode()
        os.rename(os.path.join(s.work, "settings"), os.path.join(s.work, "settings-admin"))
        s.program, _ = start_program(args.program, s.conn, s.database, s.work, display, args.out, setup=setup)
        login = display.wait_window(LOGIN_TITLE)
        display.focus(login)
        display.type(login, PASSWORD)
        display.screenshot("11-login")
        display.key(login, "Return")
        s.main = main_window = display.wait_window(MAIN_TITLE, 90)
        display.focus(main_window)
        time.sleep(1.0)
        menu(display, main_window, 0, 3)  # Справочники: Участки, with the administrator's new sector
        wait_title(display, main_window, "Участки")
        time.sleep(0.5)
        s.shot("12-sectors")
        state = "select count(*), md5(group_concat(concat_ws(',', `id`, `code`, `name`, `author`) order by `id`)) " \
                "from `sector`"
        before = s.sql(state)
        s.key("End")  # the new sector, listed last by code
        for k in ("Insert", "F4", "Delete"):
            s.key(k)
            time.sleep(0.8)
            s.shot("13-after-%s" % k)
            others = [w for w in display.windows_of(s.program.pid) if w != main_window]
            for w in others:
                display.key(w, "Escape")
        if s.sql(state) != before:
            raise Failure("the sectors changed under a view-only user")
        if "Участки" not in display.title(main_window):
            raise Failure("a key opened another window: %s" % display.title(main_window))

        # Администрирование → Пользователи is refused.
        menu(display, main_window, ADMIN_MENU, 4)
        box = wait_for(lambda: [w for w in display.windows_of(s.program.pid) if w != main_window], 20,
                       "no refusal for the users' browser", display, "failed-refusal")
        s.shot("14-refused")
        if "Пользователи" in display.title(main_window):
            raise Failure("the users' browser opened for a level-2 user")
        display.key(box[0], "Return")
        time.sleep(0.5)
        quit_program(display, main_window, s.program)
        print("the set %s and the user %s (id %s) were made in the program; the user reads and changes nothing"
              % (set_id, USER_NAME, user[0]))
        print("screenshots in", args.out)
        return 0
    finally:
        s.cleanup()


if __name__ == "__main__":
    run(main)
