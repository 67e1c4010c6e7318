#!/usr/bin/env python3
"""Typing mistakes in the quick reading entry never change a stored reading, end to end.

Starts the built program under a private X server on a scratch copy of the demo base and, with real key events
only, opens the quick reading entry on an account whose meter has a reading of the working month, types "abc"
into that reading (refused with its box), presses Записать (refused again), then types 100 (below the previous
reading: a roll-over) and presses Записать, and answers No to the roll-over question. After each step the stored
reading is checked with plain SQL: value and volume as before, no row added or deleted. Then, on an account with
two meters, one new reading is typed while the other meter's reading of the month is left alone: Записать writes
the new reading only, the other keeps its date and gets no journal row.

    meter_typo_e2e.py --program build/bin/talvex --source . --out build/e2e-meter-typo
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (arguments, code_row, Display, Failure, first_login, load_demo_base, menu,  # noqa: E402
                         quit_program, run, Session, start_program, title_without, wait_title)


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

    def pick_pair(self):
        """An account with two working forward meters or more: the first row's meter gets a reading of the working
        month dated the 24th, the second row's none (the one the walk types); the account's readings and the
        journal of readings are kept to be compared after the store."""
        found = self.rows(
            "select a.`code`, group_concat(c.`id` order by c.`service`, c.`number`) from `accounts` a "
            "join `counters` c on c.`idowner`=a.`id` and (c.`date_end` is null or c.`date_end`='0000-00-00') "
            "where a.`code`<>'%s' group by a.`id` having count(*) between 2 and 6 and sum(c.`sc_dir`)=0 "
            "order by a.`code` limit 1" % self.code)
        if not found:
            raise Failure("the demo base has no account with two working forward meters")
        self.pair_code, meters = found[0][0], found[0][1].split(",")
        self.pair_meters = meters
        untouched, typed = meters[0], meters[1]

        def previous(meter):
            row = self.rows("select `value`+0 from `countersval` where `idowner`=%s and `date_month`<'%s' "
                            "order by `date_month` desc, `date_in` desc limit 1" % (meter, self.month))
            return float(row[0][0]) if row else 0.0
        day24 = "%s-%s-24" % (self.month[:4], self.month[4:])
        self.sql("delete from `countersval` where `idowner`=%s and `date_month`='%s'" % (typed, self.month))
        if self.rows("select `id` from `countersval` where `idowner`=%s and `date_month`='%s'" % (untouched, self.month)):
            self.sql("update `countersval` set `date_in`='%s', `date_upd`='%s 09:00:00' where `idowner`=%s and "
                     "`date_month`='%s'" % (day24, day24, untouched, self.month))
        else:
            self.sql("insert into `countersval` (`idowner`,`date_month`,`date_in`,`value`,`volume`,`date_upd`) "
                     "values (%s,'%s','%s',%s,3,'%s 09:00:00')" % (untouched, self.month, day24, previous(untouched) + 3,
                                                                   day24))
        self.pair_typed = "%g" % (previous(typed) + 7)
        self.pair_before = self.pair_readings()
        self.journal_before = self.journal()
        print("   account %s, meters %s: %s" % (self.pair_code, meters, self.pair_before))

    def pair_readings(self):
        return self.rows("select `id`, `idowner`, `date_month`, `date_in`, `value`, `volume`, `date_upd` "
                         "from `countersval` where `idowner` in (%s) order by `id`" % ",".join(self.pair_meters))

    def journal(self):
        return self.rows("select `id`, `func`, `info` from `jurop` where `table`='countersval' order by `id`")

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
        self.pick_pair()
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
        title_without(self.display, self.main, "Разноска показаний")
        self.one_new_reading()
        quit_program(self.display, self.main, self.program)
        return 0

    def one_new_reading(self):
        """One new reading typed on an account whose other meter has its reading of the month: Записать writes the
        new one only; the reading left alone keeps its date (the 24th, not the entry's date), is not rewritten and
        gets no journal row."""
        # The accounts list of the first account closed, a new one opened: its grid takes the typed code.
        wait_title(self.display, self.main, "[Лицевые счета]")
        self.key("Escape")
        title_without(self.display, self.main, "[Лицевые счета]")
        self.key("ctrl+l")
        wait_title(self.display, self.main, "[Лицевые счета]")
        self.find_row(self.pair_code.lstrip("0"), code_row(self.pair_code), "the account " + self.pair_code)
        menu(self.display, self.main, 1, 3)   # Документы: Ввод показаний счетчиков
        wait_title(self.display, self.main, "Разноска показаний")
        self.click(335, 236 + 25)   # the second row's value field, empty
        self.display.wait_focus(cls="LineEdit", window="Разноска показаний", text="")
        self.fill(self.pair_typed)
        self.key("Return")
        self.shot("07-one-new-reading")
        self.key("ctrl+Return")
        self.shot("08-one-new-reading-stored")
        after = self.pair_readings()
        new = [r for r in after if r not in self.pair_before]
        if [r for r in self.pair_before if r not in after]:
            raise Failure("readings left alone were changed: before %s, after %s" % (self.pair_before, after))
        if len(new) != 1 or new[0][1] != self.pair_meters[1] or float(new[0][4]) != float(self.pair_typed):
            raise Failure("one new reading %s of meter %s expected, the readings are %s"
                          % (self.pair_typed, self.pair_meters[1], after))
        journal = [r for r in self.journal() if r not in self.journal_before]
        if len(journal) != 1 or journal[0][1] != "4" or "meter=%s," % self.pair_meters[1] not in journal[0][2]:
            raise Failure("one journal row of the new reading expected, found %s" % journal)
        print("   the new reading %s written; the readings left alone and their journal unchanged" % self.pair_typed)
        self.key("Escape")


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
