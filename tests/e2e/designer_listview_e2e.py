#!/usr/bin/env python3
"""End-to-end walk of the list-view designer.

Starts the built program under a private X server on a scratch copy of the demo base; the administrator logs in,
opens the accounts list (Ctrl+L), opens its view in the designer from the list's context menu ("Вид"), adds the
field "space_living" as a column (Ins in the column list, the field chosen with the arrow keys, Enter) and presses OK
(Ctrl+Enter). The list shows the new column's title (screenshot) and plain SQL finds the column in the view's
`forml`.`list`, while the view's buttons, sort orders and grid look stay as they were.

    designer_listview_e2e.py --program build/bin/talvex --source . --out build/e2e-designer-listview
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Display, Failure, Session, arguments, first_login, load_demo_base,  # noqa: E402
                         quit_program, run, start_program, wait_for, wait_title)

VIEW = "`forml` where `file`='accounts' and `alias`='main'"


def main():
    args = arguments()
    s = Session(args, "lvdesigner")
    load_demo_base(s.server, args.source, s.database)
    try:
        before = s.rows("select md5(`buttons`), md5(`sort`), md5(`properties`) from " + VIEW)
        # The add panel lists the table's fields in the order of its structure text.
        structure = s.sql("select `structure` from `files` where `alias`='accounts'")
        fields = [f.lower() for f in re.findall(r'"name"\s*=\s*"([^"]*)"', structure, re.IGNORECASE)]
        if "space_living" not in fields:
            raise Failure("the demo base's accounts have no field space_living: %s" % fields)

        s.step("1. the administrator logs in and opens the accounts list")
        s.display = display = Display(args.out)
        s.program, _ = start_program(args.program, s.conn, s.database, s.work, display, args.out,
                                     setup=b'"Other.ClosePGM" : "n",\r\n')
        s.main = first_login(display)
        s.key("ctrl+l")
        wait_title(display, s.main, "[Лицевые счета]")
        time.sleep(0.8)
        s.shot("1-accounts-list")

        s.step("2. the list's context menu: Вид opens the designer on the list's view")
        s.key("Menu")
        time.sleep(0.5)
        s.key("Up", "Return")
        wait_title(display, s.main, "Форма просмотра")
        time.sleep(0.8)
        s.shot("2-designer")

        s.step("3. a column for the field space_living, then OK")
        s.key("Insert")
        time.sleep(0.5)
        s.key(*(["Down"] * fields.index("space_living")))
        time.sleep(0.3)
        s.shot("3-add-panel")
        s.key("Return")
        time.sleep(0.5)
        s.shot("4-column-added")
        s.key("ctrl+Return")
        wait_title(display, s.main, "[Лицевые счета]")
        time.sleep(1.0)
        s.shot("5-list-with-the-column")

        stored = s.sql("select `list` from " + VIEW)
        if 'Name="space_living"' not in stored:
            raise Failure("the view's list has no column space_living:\n" + stored)
        after = s.rows("select md5(`buttons`), md5(`sort`), md5(`properties`) from " + VIEW)
        if after != before:
            raise Failure("buttons, sort or grid look changed: %s -> %s" % (before, after))
        print("   forml.list ends with: " + stored.strip().splitlines()[-1])

        quit_program(display, s.main, s.program)
        print("screenshots in", args.out)
        return 0
    finally:
        s.cleanup()


if __name__ == "__main__":
    run(main)
