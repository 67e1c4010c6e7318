#!/usr/bin/env python3
"""End-to-end walk of the report definition editor.

Starts the built program under a private X server on a scratch copy of the demo base; the administrator logs in,
opens Администрирование -> Редактор отчетов, chooses "Ведомость начислений и оплат" in the open dialog (Открыть),
goes to the Columns tab (Tab to the tab bar, Right to Колонки: the column list takes the focus), adds a column after
the last one (End, Ins: a copy named "New-1") and presses OK (Ctrl+Enter). Plain SQL finds the column in the report's
`reports`.`items`; then Отчеты -> the same report runs from its dialog and its result, saved as PDF, shows the new
column's title (screenshots of each step).

    designer_reports_e2e.py --program build/bin/talvex --source . --out build/e2e-designer-reports
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Display, Failure, Session, arguments, first_login, load_demo_base, menu,  # noqa: E402
                         need, quit_program, run, save_pdf, start_program, title_without, wait_for,
                         wait_title)

REPORT = "Ведомость начислений и оплат"
RESULT_TITLE = "Отчет: " + REPORT
ROW = "`reports` where `alias`='accruals'"
# Администрирование is the sixth menu; "Редактор отчетов" its twelfth entry (separators are skipped).
ADMIN_MENU, REPORT_DEFS = 5, 11
# Отчеты is the fourth menu; the list of charges and payments its fifth entry.
REPORTS_MENU, ACCRUALS = 3, 4


def main():
    args = arguments()
    s = Session(args, "rpdesigner")
    load_demo_base(s.server, args.source, s.database)
    try:
        before = s.sql("select `items` from " + ROW)
        names = [r[0] for r in s.rows("select `name` from `reports` where `isfolder`<>1 and `is_template`=0 "
                                      "order by `name`")]
        if REPORT not in names:
            raise Failure("the demo base has no report %r: %s" % (REPORT, names))

        s.step("1. the administrator logs in and opens Администрирование -> Редактор отчетов")
        s.display = display = Display(args.out, window_manager=True)
        s.program, _ = start_program(args.program, s.conn, s.database, s.work, display, args.out,
                                     setup=b'"Other.ClosePGM" : "n",\r\n')
        s.main = first_login(display)
        menu(display, s.main, ADMIN_MENU, REPORT_DEFS)
        dialog = display.wait_window("Редактор отчетов", 20)
        s.shot("1-open-dialog")

        s.step("2. the list of charges and payments chosen, Открыть")
        display.focus(dialog)
        display.key(dialog, *(["Down"] * names.index(REPORT)))
        display.wait_row(lambda v: REPORT in v["cells"], "the report " + REPORT)
        s.shot("2-report-chosen")
        display.key(dialog, "Return")
        wait_title(display, s.main, "Описание отчета")
        s.shot("3-report-designer")

        s.step("3. Columns: a column added after the last one, then OK")
        s.key("Tab", "Tab")
        s.key(*(["Right"] * 6))
        # The last column's row (End in a grid goes to the last cell of the row, Ctrl+End to the last row).
        s.key("ctrl+End")
        display.wait_row(lambda v: v["row"] == v["rows"] - 1, "the last column of the report")
        rows = display.state()["focus"]["view"]["rows"]
        s.key("Insert")
        display.wait_row(lambda v: v["rows"] == rows + 1, "a new column in the grid")
        s.shot("4-column-added")
        s.key("ctrl+Return")
        title_without(display, s.main, "Описание отчета")
        try:
            wait_for(lambda: 'Name="New-1"' in s.sql("select `items` from " + ROW), 15, "the column New-1 saved")
        except Failure:
            pass
        stored = s.sql("select `items` from " + ROW)
        if 'Name="New-1"' not in stored:
            s.shot("4-not-saved")
            raise Failure("the report's items have no column New-1:\n" + stored)
        if not stored.startswith(before.rstrip()[:200]):
            raise Failure("the report's other columns changed:\n" + stored)
        print("   reports.items ends with: " + [l for l in stored.strip().splitlines() if "Name=" in l][-1])

        s.step("4. Отчеты -> the same report runs from its dialog")
        menu(display, s.main, REPORTS_MENU, ACCRUALS)
        wait_title(display, s.main, REPORT)
        s.shot("5-report-dialog")
        s.key("ctrl+Return")
        wait_title(display, s.main, RESULT_TITLE, seconds=240)
        s.shot("6-report-result")
        pdf = save_pdf(display, args.out, "accruals-with-column.pdf", s.shot)
        text = subprocess.run([need("pdftotext"), "-layout", pdf, "-"], capture_output=True, text=True,
                              check=True).stdout
        if "New-1" not in text:
            raise Failure("the report's result has no column New-1:\n" + text[:2000])
        print("   the result's heading: " + [l for l in text.splitlines() if "New-1" in l][0].strip())

        quit_program(display, s.main, s.program)
        print("screenshots in", args.out)
        return 0
    finally:
        s.cleanup()


if __name__ == "__main__":
    run(main)
