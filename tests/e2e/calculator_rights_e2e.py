#!/usr/bin/env python3
"""End-to-end test of the formula calculator under an operator's rights.

Starts the built program under a private X server on a scratch copy of the demo base and logs in as the demo
base's operator (level 2, no password yet: the first login sets one). The calculator is opened from the Service
menu and lines are typed with real key events: reading lines (a count of the accounts, also made the name of a file
in the temporary folder, where a read-only run may write) show their values, and a line that would make the operator an
administrator is refused with a message box while the base keeps the operator's level. Then the reads an attacker
tries past the read-only gate, each refused with a Russian message read from the box (the state probe gives its
text) that shows no password: the users' passwords through NAMEITEM, FINDRECORD and a subquery, the server's
`mysql` and `information_schema` schemas, the connection file and the settings file, directly and through a link
in the temporary folder, and lines that would make the server build strings of gigabytes; a harmless line still
computes afterwards. Last, in the register builder of the sectors'
list, formulas of a column that read a user's password and the connection file are refused when the register runs.

    calculator_rights_e2e.py --program build/bin/talvex --source . --out build/e2e-calculator
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Display, Failure, Session, arguments, first_login, load_demo_base, menu,  # noqa: E402
                         quit_program, run, start_program, wait_for, wait_title)


def refusal(s, line, part, shot=None):
    """Types the line alone in the calculator (all text selected first, so that Enter calculates it alone) and
    returns the text of the box it brings, which must be a Russian message holding Part; the box is answered."""
    s.key("ctrl+a")
    s.type(line)
    s.key("Return")
    box = s.wait_box("the refusal of %s" % line, 30)
    text = s.display.wait_state(lambda st: st["modal"] and st["modal"].get("text"), 15,
                                "the text of the box after %s" % line)["modal"]["text"]
    if shot:
        s.display.screenshot(shot)
    s.display.key(box, "Return")
    s.box_closed(box, "the refusal")
    if not re.search("[\u0400-\u04ff]", text) or part not in text:
        raise Failure("the line %s brought %r, not a Russian refusal holding %r" % (line, text, part))
    return text


def refused_lines(s, display):
    """The lines an attacker tries: the users' passwords through a lookup, a record finder and a subquery, the
    server's schemas, the connection file and the settings file, directly and through a link in the temporary
    folder; none shows the password of the database account or a user's password, and a harmless line still
    computes afterwards."""
    connection = os.path.join(s.work, "connection")
    link = os.path.join(s.work, "notes.txt")
    os.symlink(connection, link)
    secrets = [s.conn["password"]] + [p for p in s.sql("select `password` from `users`").split() if len(p) > 3]
    lines = [
        ('NAMEITEM(1, "users", "UserName,password")', "паролям"),
        ('FINDRECORD("users", "password", "x")', "паролям"),
        ('QUERY("select id from accounts where exists(select 1 from users u where u.password like \'p%\')")',
         "паролям"),
        ('QUERY("select id from accounts where exists(select 1 from mysql.user)")', "«mysql»"),
        ('QUERY("select id from accounts where exists(select 1 from information_schema.tables)")',
         "information_schema"),
        ('FGETS(FOPEN("%s"))' % connection, "подключения программы"),
        ('FILE("%s")' % os.path.join(s.work, "settings", "Setup.ini"), "подключения программы"),
        ('FGETS(FOPEN("%s"))' % link, "подключения программы"),
    ]
    for k, (line, part) in enumerate(lines):
        text = refusal(s, line, part, shot="4-read-refused" if k == 0 else None)
        leaked = [x for x in secrets if x in text]
        if leaked:
            raise Failure("the refusal of %s shows a secret: %r" % (line, text))
        print("refused: %s -> %s" % (line, text))
    memory_lines(s)
    s.key("ctrl+a")
    s.type('FCREATE("%s/after_" + ALLTRIM(STR(QUERY("count", "accounts"), 10)) + ".txt")' % s.work)
    s.key("Return")
    display.wait_idle()
    accounts = s.sql("select count(*) from `accounts`").strip()
    wait_for(lambda: os.path.isfile(os.path.join(s.work, "after_%s.txt" % accounts)), 15,
             "a harmless line after the refusals gave no value (files: %s)" % os.listdir(s.work),
             display, "failed-after-refusals")


def memory_used(s):
    """The server's own count of the memory it holds, in MB."""
    return float(s.sql("select variable_value from information_schema.global_status "
                       "where variable_name = 'MEMORY_USED'").strip()) / 1048576


def memory_lines(s):
    """The lines that took the server's memory through what string functions build: REPEAT with a count that is
    no number in a WHERE, and REPEAT columns of a derived table; each refused with a Russian message before it
    reaches the server."""
    before = memory_used(s)
    terms = " + ".join(["length(repeat('a',60000000+id*0))"] * 3)
    columns = ", ".join(["repeat('a', 60000000)"] * 3)
    for k, (line, part) in enumerate([
            ('QUERY("select id, code from accounts where %s > 0 limit 1")' % terms, "REPEAT с длиной"),
            ('QUERY("select accounts.id from accounts join (select %s) t limit 1")' % columns, "может построить")]):
        text = refusal(s, line, part, shot="4-memory-refused-%d" % (k + 1))
        print("refused: %s -> %s" % (line, text))
    # The server is shared with the other tests running meanwhile: its memory is reported, not judged here (the
    # unit test TypedDoor judges it on a quiet span of its own).
    print("server memory %.0f -> %.0f MB" % (before, memory_used(s)))


def register_formula(s, display):
    """The register builder of the sectors' list (its Отчет button): the operator types formulas of the column Код
    that read a user's password and the connection file; Ok runs the register and each is refused with a Russian
    message."""
    menu(display, s.main, 0, 3)  # Справочники: Участки
    wait_title(display, s.main, "Участки")
    s.click(465, 71)  # Отчет
    wait_title(display, s.main, "Конструктор реестров")
    s.click(45, 101)  # the page Колонки
    s.click(83, 162)  # the column Код
    for k, (formula, part) in enumerate([
            ('NAMEITEM(1, "users", "UserName,password")', "паролям"),
            ('FGETS(FOPEN("%s"))' % os.path.join(s.work, "connection"), "подключения программы")]):
        s.click(800, 500)  # its formula
        display.wait_focus(name="SynMemoFormula")
        s.key("ctrl+a")
        s.type(formula)
        s.click(1061, -65)  # Ok (counted from the foot of the main window)
        box = s.wait_box("the register's refusal", 60)
        text = display.wait_state(lambda st: st["modal"] and st["modal"].get("text"), 15,
                                  "the text of the register's box")["modal"]["text"]
        display.screenshot("6-register-refused-%d" % (k + 1))
        display.key(box, "Return")
        s.box_closed(box, "the register's refusal")
        if not re.search("[\u0400-\u04ff]", text) or part not in text or s.conn["password"] in text:
            raise Failure("the register formula %s brought %r, not a Russian refusal holding %r"
                          % (formula, text, part))
        print("register refused: %s -> %s" % (formula, text))
    s.shot("7-register-after")


def main():
    args = arguments()
    s = Session(args, "calc")
    load_demo_base(s.server, args.source, s.database)
    try:
        operator = s.sql("select `id`, `stat` from `users` where `UserName`='operator'").split()
        if len(operator) != 2 or int(operator[1]) <= 1:
            raise Failure("the demo base has no operator above level 1: %s" % operator)
        operator_id = operator[0]

        s.display = display = Display(args.out, window_manager=True)
        # The login proposes the user who logged in last: the operator. No exit confirmation.
        setup = b'"Other.ClosePGM" : "n",\r\n"Prg.LastUser" : "%s",\r\n' % operator_id.encode()
        s.program, _ = start_program(args.program, s.conn, s.database, s.work, display, args.out, setup=setup)
        s.main = main_window = first_login(display)
        menu(display, main_window, 4, 1)  # Сервис: Настройки, Калькулятор
        wait_title(display, main_window, "Формульный калькулятор")
        display.wait_focus(window="Формульный калькулятор")

        # Enter in the editor calculates every line typed so far. Each line runs on its own, so the value read
        # leaves the program as the name of a file the second line makes in the temporary folder.
        for line in ('x = QUERY("count", "accounts")',
                     'FCREATE("%s/value_" + ALLTRIM(STR(x, 10)) + ".txt")' % s.work,
                     'x * 2'):
            s.type(line)
            s.key("Return")
            display.wait_idle()
        accounts = s.sql("select count(*) from `accounts`").strip()
        wait_for(lambda: os.path.isfile(os.path.join(s.work, "value_%s.txt" % accounts)), 15,
                 "the reading lines gave no value of %s accounts (files: %s)" % (accounts, os.listdir(s.work)),
                 display, "failed-reading")
        display.screenshot("1-reading-lines")

        # The writing line: refused with a message box; the operator stays an operator.
        s.type('REPLACE("users", "stat", "0", "id=%s")' % operator_id)
        s.key("Return")
        box = s.wait_box("the refusal of the writing line", 20)
        display.screenshot("2-refusal")
        display.key(box, "Return")
        s.box_closed(box, "the refusal")
        stat = s.sql("select `stat` from `users` where `id`=%s" % operator_id).strip()
        if stat != operator[1]:
            raise Failure("the operator's level changed from %s to %s" % (operator[1], stat))
        display.screenshot("3-after-refusal")
        print("the operator read %s accounts; the write was refused and the level stays %s" % (accounts, stat))

        # Reads past the gate: each line is refused with a Russian message and shows no secret.
        refused_lines(s, display)
        display.screenshot("5-after-reads-refused")

        s.key("Escape")
        register_formula(s, display)
        quit_program(display, main_window, s.program)
        print("screenshots in", args.out)
        return 0
    finally:
        s.cleanup()

if __name__ == "__main__":
    run(main)
