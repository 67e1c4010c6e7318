#!/usr/bin/env python3
"""Amounts past their column and payments of fiscal receipts are refused end to end, and nothing is written.

Starts the built program under a private X server on a scratch copy of the demo base and, with real key and mouse
events:
  1. opens an account's record editor from the accounts list (F4), types 99999999999 into its living area (a column
     of ten digits with two decimals) and saves with Ctrl+Enter: a box names the field and its limits, and the
     stored area, its change time and the journal stay as they were;
  2. marks the working month's payments as paid through a fiscal receipt (plain SQL, as a cash desk writes them),
     opens the payment journal, presses F4 on its current payment (every field disabled) and clicks Сохранить: it
     refuses (the receipts journal's refund is the way); then Удалить in the journal is refused the same way. The
     payments, their change times and the journal stay as they were.
After each step the rows are compared with plain SQL.

    capacity_e2e.py --program build/bin/talvex --source . --out build/e2e-capacity
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (arguments, code_row, Display, Failure, first_login, load_demo_base, menu,  # noqa: E402
                         quit_program, run, Session, start_program, title_without)


class Capacity(Session):
    def __init__(self, args):
        super().__init__(args, "capacity")

    def account_rows(self):
        return self.rows("select `space_living`, `date_upd` from `accounts` where `id`=%s" % self.account_id)

    def pay_rows(self):
        return self.rows("select `id`, `sum`, `date`, `date_upd`, `id_kkm` from `pay` where date_format(`date`, "
                         "'%%Y%%m')='%s' order by `id`" % self.month)

    def journal_rows(self):
        return self.rows("select count(*) from `jurop`")

    def check_same(self, what, before, now):
        if now != before:
            raise Failure("after %s the rows are %s, not %s" % (what, now, before))
        print("   after %s nothing was written" % what)

    def prepare(self):
        self.month = self.sql("select date_format(`date_calc`, '%Y%m') from `setup` where `id`=1").strip()
        found = self.rows("select `id`, `code` from `accounts` where `last_name`<>'' order by `code` limit 1")
        if not found:
            raise Failure("the demo base has no account")
        self.account_id, self.code = found[0]
        # The working month's payments were taken at a cash desk: each belongs to a fiscal receipt.
        self.sql("update `pay` set `id_kkm`=1 where date_format(`date`, '%%Y%%m')='%s'" % self.month)
        if not self.pay_rows():
            raise Failure("the demo base has no payment in the working month %s" % self.month)

    def area_past_its_column(self):
        self.step("99999999999 into the living area of account %s" % self.code)
        before, journal = self.account_rows(), self.journal_rows()
        self.key("ctrl+l")
        self.title("[Лицевые счета]")
        self.find_row(self.code.lstrip("0"), code_row(self.code), "the account " + self.code)
        self.key("F4")
        title_without(self.display, self.main, "[Лицевые счета]")   # the editor's title names the account
        self.shot("01-editor")
        # The second page: areas and residents; the total area takes the focus, the living area is next.
        self.click(160, 67)
        self.key("Tab")
        self.fill("99999999999")
        self.shot("02-living-area-typed")
        self.key("ctrl+Return")
        self.answer_box("03-living-area-refused")
        self.check_same("the living area past its column", before + journal, self.account_rows() + self.journal_rows())
        self.key("Escape")
        self.title("[Лицевые счета]")
        self.key("Escape")

    def fiscal_payment(self):
        self.step("a payment of a fiscal receipt in the payment journal")
        before, journal = self.pay_rows(), self.journal_rows()
        menu(self.display, self.main, 1, 1)   # Документы: Журнал оплаты
        self.title("Оплата ")   # the journal's title names its month
        self.shot("04-payment-journal")
        self.key("F4")
        title_without(self.display, self.main, "Оплата ")   # the editor is titled "Оплата"
        self.shot("05-fiscal-payment-editor")
        # Every field is disabled, so no control inside has the focus: Сохранить is pressed with the mouse.
        self.click(427, 353)
        self.answer_box("06-fiscal-payment-save-refused")
        self.check_same("Сохранить in the editor of a fiscal payment", before + journal,
                        self.pay_rows() + self.journal_rows())
        self.key("Escape")
        self.title("Оплата ")
        self.click(314, 71)   # Удалить on the journal's toolbar
        self.answer_box("07-fiscal-payment-delete-refused")
        self.check_same("Удалить of a fiscal payment", before + journal, self.pay_rows() + self.journal_rows())

    def run(self):
        self.prepare()
        self.display = Display(self.args.out, window_manager=True)
        self.program, _ = start_program(self.args.program, self.conn, self.database, self.work, self.display,
                                        self.args.out, setup=b'"Other.ClosePGM" : "n",\r\n')
        self.main = first_login(self.display)
        self.area_past_its_column()
        self.fiscal_payment()
        quit_program(self.display, self.main, self.program)
        return 0


def main():
    args = arguments()
    walk = Capacity(args)
    load_demo_base(walk.server, args.source, walk.database)
    try:
        result = walk.run()
        print("screenshots in", args.out)
        return result
    finally:
        walk.cleanup()


if __name__ == "__main__":
    run(main)
