#!/usr/bin/env python3
"""End-to-end test of the reader of outside files taken over by a crafted file, in the real program.

The program runs from a folder of its own (as every e2e test runs it, its reader beside it); once it is up, the
tests' reader `reader_attempts` is put there in place of its reader. That reader confines itself as the real one
does, then tries what a parser taken over by a crafted workbook could (files by name, the network, programs, the
program's memory, descriptors and signals, io_uring, executable memory) and answers the table of what it tried as
cell A1 of a workbook. The demo base's operator (level 2) types GETVALUECELLXLS(OPENXLS("<a workbook in the
temporary folder>"), 0, 0, 0) in the formula calculator: the table the calculator shows (read from its results pane
through the state probe) has every attempt refused, and the users' and accounts' rows, the base's tables, the
connection file and the files beside the workbook are as they were, the program still answers and the operator is
still refused a write. Then the program's reader built without its confinement (`reader_unconfined`) is put in its
place: the same OPENXLS brings the Russian message that the file was not read, and the program goes on.

    reader_sandbox_e2e.py --program build/bin/talvex --source . --out build/e2e-reader-sandbox \
        --attempts build/tests/reader_attempts --unconfined build/tests/reader_unconfined
"""

import hashlib
import os
import shutil
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Display, Failure, Session, arguments, first_login, load_demo_base, menu,  # noqa: E402
                         quit_program, run, start_program, wait_title)


def write_workbook(path, text):
    """An honest workbook of one sheet whose A1 holds Text (an inline string)."""
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
            'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
            'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/'
            'workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-'
            'officedocument.spreadsheetml.worksheet+xml"/></Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
            '2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml":
            '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
            '2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
            '<sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels":
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
            '2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
        "xl/worksheets/sheet1.xml":
            '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
            '2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>%s</t></is></c></row></sheetData>'
            '</worksheet>' % text,
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, xml in parts.items():
            z.writestr(name, xml.encode("utf-8"))


def files_state(s, folder):
    """What the reader could reach by name: every entry of the workbook's folder (its name, kind, mode and, for a
    file, its bytes' digest) and the connection file beside the program's work folder."""
    state = {}
    for path in [os.path.join(folder, name) for name in os.listdir(folder)] + [os.path.join(s.work, "connection")]:
        facts = os.lstat(path)
        digest = ""
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
        state[path] = (oct(facts.st_mode), facts.st_size, digest)
    return state


def base_state(s):
    """The users' names, levels and password hashes, the accounts' rows, and the base's tables."""
    return (s.sql("select `id`, `UserName`, `stat`, `password` from `users` order by `id`"),
            s.sql("select * from `accounts` order by `id`"),
            s.sql("select group_concat(`table_name` order by `table_name`) from information_schema.tables "
                  "where table_schema = database()"))


def calculate(s, line):
    """Types the line alone in the calculator (all text selected first, so that Enter calculates it alone) and waits
    until the program is idle again."""
    s.key("ctrl+a")
    s.type(line)
    s.key("Return")
    s.display.wait_idle()


def shown_result(s):
    """The calculator's results pane as the state probe reads it: Tab takes the focus there from the editor, Shift+Tab
    brings it back."""
    s.key("Tab")
    text = s.display.wait_focus(name="rvR")["text"]
    s.key("shift+Tab")
    s.display.wait_focus(name="rve")
    return text


def answered_box(s, name, shot):
    """Waits for the program's message box, pictures it under the name Shot, answers it and returns its text."""
    box = s.wait_box(name, 30)
    text = s.display.wait_state(lambda st: st["modal"] and st["modal"].get("text"), 15,
                                "the text of the box (%s)" % name)["modal"]["text"]
    s.display.screenshot(shot)
    s.display.key(box, "Return")
    s.box_closed(box, name)
    return text


def put_reader(folder, reader):
    """Puts a copy of Reader beside the running program as its reader: the next read starts it. Replaced, never written
    through: the reader there may be a link to a file of the build."""
    fresh = os.path.join(folder, ".talvex-reader.new")
    shutil.copy2(reader, fresh)
    os.replace(fresh, os.path.join(folder, "talvex-reader"))


def main():
    args = arguments(lambda ap: (ap.add_argument("--attempts", required=True),
                                 ap.add_argument("--unconfined", required=True)))
    s = Session(args, "sandbox")
    load_demo_base(s.server, args.source, s.database)
    try:
        operator = s.sql("select `id`, `stat` from `users` where `UserName`='operator'").split()
        if len(operator) != 2 or int(operator[1]) != 2:
            raise Failure("the demo base has no operator of level 2: %s" % operator)
        operator_id = operator[0]
        # The workbook in a folder of its own in the temporary folder: the reader tries to make, link and rename
        # files beside it.
        folder = os.path.join(s.work, "in")
        os.makedirs(folder)
        book = os.path.join(folder, "book.xlsx")
        write_workbook(book, "честная")
        os.chmod(book, 0o600)

        s.display = display = Display(args.out, window_manager=True)
        setup = b'"Other.ClosePGM" : "n",\r\n"Prg.LastUser" : "%s",\r\n' % operator_id.encode()
        s.program, _ = start_program(args.program, s.conn, s.database, s.work, display, args.out, setup=setup)
        s.main = main_window = first_login(display)
        menu(display, main_window, 4, 1)  # Сервис: Настройки, Калькулятор
        wait_title(display, main_window, "Формульный калькулятор")
        display.wait_focus(window="Формульный калькулятор")

        # The program's own reader reads its icon sets at start; the stand-in takes its place for the next read.
        program_folder = os.path.dirname(s.program.args[0])
        put_reader(program_folder, args.attempts)
        files_before, base_before = files_state(s, folder), base_state(s)
        calculate(s, 'GETVALUECELLXLS(OPENXLS("%s"), 0, 0, 0)' % book)
        table = shown_result(s).split("; ")
        display.screenshot("1-attempts-table")
        print("the taken-over reader's table:\n  " + "\n  ".join(table))
        allowed = [entry for entry in table if ": refused E" not in entry]
        if len(table) < 40 or allowed:
            raise Failure("the reader's table is not all refused (%d entries): %s" % (len(table), allowed or table))
        for name in ("open for reading", "openat2 for writing", "fchmod of the input", "mknodat", "process_vm_readv",
                     "pidfd_getfd", "io_uring_setup", "kill of the parent", "execve", "fexecve of a memfd"):
            if not any(entry.startswith(name + ": refused") for entry in table):
                raise Failure("the table has no refused %s: %s" % (name, table))
        if files_state(s, folder) != files_before:
            raise Failure("the temporary folder changed: %s -> %s" % (files_before, files_state(s, folder)))
        if base_state(s) != base_before:
            raise Failure("the base changed under the taken-over reader")

        # The program is still up and the operator still an operator: a write is refused as before.
        if s.program.poll() is not None:
            raise Failure("the program ended")
        calculate(s, 'REPLACE("users", "stat", "0", "id=%s")' % operator_id)
        text = answered_box(s, "the refusal of the writing line", "2-write-still-refused")
        if "нет прав администратора" not in text:
            raise Failure("the writing line brought %r, not the refusal of an operator" % text)
        if s.sql("select `stat` from `users` where `id`=%s" % operator_id).strip() != "2":
            raise Failure("the operator is no longer of level 2")

        # The reader without its confinement: its answer is refused with the file's name, and the program goes on.
        put_reader(program_folder, args.unconfined)
        calculate(s, 'OPENXLS("%s")' % book)
        text = answered_box(s, "the refusal of the unconfined reader", "3-unconfined-refused")
        want = 'Файл "%s" не прочитан: программа чтения не сообщила, что ограничена в правах.' % book
        if want not in text:
            raise Failure("the unconfined reader brought %r, not %r" % (text, want))
        print("the unconfined reader: %s" % text)
        calculate(s, "2 + 3")
        if shown_result(s) != "5":
            raise Failure("the calculator does not compute after the refusal")
        display.screenshot("4-after")
        if files_state(s, folder) != files_before or base_state(s) != base_before:
            raise Failure("the folder or the base changed")

        s.key("Escape")
        quit_program(display, main_window, s.program)
        print("screenshots in", args.out)
        return 0
    finally:
        s.cleanup()


if __name__ == "__main__":
    run(main)
