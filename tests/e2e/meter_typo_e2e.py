#!/usr/bin/env python3
"""Typing mistakes in the quick reading entry never change a stored reading, end to end.

Starts the built program under a private X server on a scratch copy of the demo base and, with real key events
only, opens the quick reading entry on an account whose meter has a reading of the working month, types "abc"
into that reading (refused with its box), presses Записать (refused again), then types 100 (below the previous
reading: a roll-over) and presses Записать, and answers No to the roll-over question. After each step the stored
reading is checked with plain SQL: value and volume as before, no row added or deleted.

    meter_typo_e2e.py --program build/bin/talvex --source . --out build/e2e-meter-typo
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (arguments, code_row, Display, Failure, first_login, load_demo_base, menu,  # noqa: E402
                         quit_program, run, Session, start_program, wait_title)


class Typo(Session):
    def __init__(self, args):
        super().__init__(args, "meter_typo")

    def pick_account(self):
        """An account with one working flat meter whose reading of the working month follows a previous one above
        100, so that 100 is a roll-over."""
        self.month = self.sql("select date_format(`date_calc`, '%Y%m') from `setup` where `id`=1").strip()
        found = self.rows(
            "select a.`code`, c.`id`, v.`id` from `accounts` a "
            "join `counters` c on c.`idowner`=a.`id` "
            "join `countersval` v on v.`idowner`=c.`id` and v.`date_month`='%s' "
            "where c.`sc_dir`=0 and (c.`date_end` is null or c.`date_end`='0000-00-00') "
            "and (select count(*) from `counters` o where o.`idowner`=a.`id`) = 1 "
            "and (select p.`value` from `countersval` p where p.`idowner`=c.`id` and p.`date_month`<'%s' "
            "     order by p.`date_month` desc limit 1) > 1000 "
            "order by a.`code` limit 1" % (self.month, self.month))
        if not found:
            raise Failure("the demo base has no account with a reading of %s after an earlier one" % self.month)
        self.code, self.meter, self.reading = found[0]
        self.before = self.stored()
        print("   account %s, meter %s: %s" % (self.code, self.meter, self.before))

    def stored(self):
        return self.rows("select `id`, `value`, `volume` from `countersval` where `idowner`=%s order by `id`"
                         % self.meter)

    def check_unchanged(self, after):
        now = self.stored()
        if now != self.before:
            raise Failure("after %s the meter's readings are %s, not %s" % (after, now, self.before))
        print("   after %s the stored readings are unchanged" % after)

    def run(self):
        self.pick_account()
        self.display = Display(self.args.out, window_manager=True)
        self.program, _ = start_program(self.args.program, self.conn, self.database, self.work, self.display,
                                        self.args.out, setup=b'"Other.ClosePGM" : "n",\r\n')
        self.main = first_login(self.display)

        # The account becomes current in the accounts list; the quick entry takes it.
        self.key("ctrl+l")
        wait_title(self.display, self.main, "[Лицевые счета]")
        self.find_row(self.code.lstrip("0"), code_row(self.code), "the account " + self.code)
        menu(self.display, self.main, 1, 3)   # Документы: Ввод показаний счетчиков
        wait_title(self.display, self.main, "Разноска показаний")
        self.shot("01-entry")

        # "abc" into the month's reading: refused when the field is left, the stored reading untouched.
        self.click(335, 236)
        self.display.wait_focus(cls="LineEdit", window="Разноска показаний")
        self.fill("abc")
        self.key("Return")
        self.answer_box("02-abc-refused")
        self.check_unchanged("\"abc\" was typed")
        # Записать with "abc" still in the field: refused again, nothing written.
        self.key("ctrl+Return")
        self.answer_box("03-abc-not-stored")
        self.check_unchanged("Записать with \"abc\"")

        # 100 after a larger previous reading: the roll-over question on Записать, answered No (Enter's answer).
        self.fill("100")
        self.key("Return")
        self.shot("04-roll-over-warned")
        self.key("ctrl+Return")
        self.answer_box("05-roll-over-question")
        self.shot("06-roll-over-declined")
        self.check_unchanged("the roll-over was declined")

        self.key("Escape")
        quit_program(self.display, self.main, self.program)
        return 0


def main():
    args = arguments()
    typo = Typo(args)
    load_demo_base(typo.server, args.source, typo.database)
    try:
        result = typo.run()
        print("screenshots in", args.out)
        return result
    finally:
        typo.cleanup()


if __name__ == "__main__":
    run(main)
