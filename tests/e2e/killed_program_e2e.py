#!/usr/bin/env python3
"""The program killed (SIGKILL) in the middle of a change, under a private X server on a scratch copy of the demo
base on the load tests' own server: a payment posting, a record save, a bulk service change over a house and stage
3 of month closing.

For each change a session of the test's own holds a lock the change needs late in its transaction (the journal
table, an account row, the settings row), so the program stops inside the transaction with part of the change
written: the payment's first row, the account's row, the registers (read by the test with a dirty read), or the
bulk change's new lists in its temporary table. The test kills the program, releases the lock and checks with
plain SQL that the base holds none of the change. The program then starts again on the same base, logs in and
makes the same change whole. Month closing is run again to its end, and its registers, accounts, journal and
working month are what the killed closing had written just before its last statement: the result of a closing
never interrupted.

    killed_program_e2e.py --program build/bin/talvex --source . --out build/e2e-killed
"""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (arguments, control_figures_shown, Display, Failure, first_login,  # noqa
                         load_demo_base, menu, month_caption, need, next_month, quit_program, run, start_program,
                         wait_for, wait_title, Session)

SETUP = b'"Other.ClosePGM" : "n",\r\n'
PAYMENT_TITLE = "Разноска платежей"
ACCOUNT = "22"                 # the account whose record is saved, typed without its leading zeros
NAME = "Романов Сергей Андреевич"
RESIDENTS = "5"
HOUSE_STREET = "ул. Лесная"    # the house of the bulk change: its only house
BULK_SERVICE = "36"            # the service the bulk change deletes from the house's accounts
BULK_SERVICE_NAME = "Взнос"
# Columns every write stamps with its own time and author: left out when two writes are compared.
STAMPS = ("date_ins", "date_upd", "author")


class Holder:
    """A session of the test's own that holds locks while the program's change runs into them. Its statements
    name the base and it has no current database, so month closing's count of the sessions on the base does not
    see it."""

    def __init__(self, conn, statements):
        self.process = subprocess.Popen([need("mariadb"), "-h", conn["host"], "-P", conn["port"], "-u", conn["user"],
                                         "-N", "-B", "--unbuffered"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env=dict(os.environ, MYSQL_PWD=conn["password"]))
        self.process.stdin.write((statements + "\nselect 'held';\n").encode())
        self.process.stdin.flush()
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise Failure("the lock was not taken: " + statements)
            if line.strip() == b"held":
                break

    def release(self):
        self.process.stdin.write(b"rollback;\nunlock tables;\n")
        self.process.stdin.close()
        self.process.wait(10)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()


class Killed(Session):
    def __init__(self, args):
        super().__init__(args, "kill")
        self.holder = None

    def value(self, text):
        return self.sql(text).strip()

    def dirty(self, text):
        """Rows as they stand with the uncommitted writes of the program's transaction."""
        return self.server.run("set session transaction isolation level read uncommitted; " + text, self.database)

    def table(self, name, key, read=None):
        """A table's rows in the order of Key, without the id of a register row (a rolled back insert uses up
        its number) and the stamps."""
        left_out = STAMPS + (("id",) if name.startswith("reg_") else ())
        columns = [c for c in self.sql("select `column_name` from information_schema.columns where "
                                       "table_schema=database() and table_name='%s' order by ordinal_position"
                                       % name).split() if c.lower() not in left_out]
        return (read or self.sql)("select %s from `%s` order by %s"
                                  % (", ".join("`%s`" % c for c in columns), name, key)).splitlines()

    def hold(self, statements):
        self.holder = Holder(self.conn, statements.replace("@base", "`%s`" % self.database))

    def wait_statement(self, statement, name):
        """Waits until a statement of the program (a LIKE pattern) runs on the server: it waits for the held
        lock."""
        wait_for(lambda: self.server.run("select count(*) from information_schema.processlist where `db`='%s' and "
                                         "`info` like '%s'" % (self.database, statement)).strip() != "0",
                 30, "the change did not reach \"%s\"" % statement, self.display, "failed-" + name)

    def kill_when_waiting(self, statement, shot):
        """Waits until the program's statement waits for the held lock and pictures it; kills the program and
        releases the lock; waits until the server has ended the killed program's sessions (the one that waited
        finishes its statement first, then finds its client gone and rolls back)."""
        self.wait_statement(statement, shot)
        self.shot(shot, sync=False)   # the program waits for the lock: it handles no key now
        self.program.send_signal(signal.SIGKILL)
        self.program.wait(10)
        self.holder.release()
        self.holder = None
        wait_for(lambda: self.server.run("select count(*) from information_schema.processlist where `db`='%s'"
                                         % self.database).strip() == "0",
                 30, "the killed program's sessions stayed on the server")

    def restart(self):
        self.start_again(SETUP)

    # ---- the cases

    def start(self):
        self.step("the program starts on the demo base")
        self.display = Display(self.args.out, window_manager=True)
        self.program, _ = start_program(self.args.program, self.conn, self.database, self.work, self.display,
                                        self.args.out, setup=SETUP)
        self.main = first_login(self.display)
        self.month = self.value("select date_format(`date_calc`, '%Y%m') from `setup` where `id`=1")

    def open_payment(self):
        """Документы -> Ввод оплаты, then the account without its zeros, the date and an amount typed."""
        menu(self.display, self.main, 1, 0)
        wait_title(self.display, self.main, PAYMENT_TITLE, 20)
        self.display.wait_focus(cls="LineEdit", window=PAYMENT_TITLE)
        self.fill("1", clear=None)
        self.key("Return")
        self.fill("10%s%s" % (self.month[4:6], self.month[0:4]), "10.%s.%s" % (self.month[4:6], self.month[0:4]))
        self.key("Return", "Return", "Return")
        self.fill("1234,56")

    def payments(self):
        return (int(self.value("select count(*) from `pay`")),
                int(self.value("select count(*) from `jurop` where `table`='pay'")))

    def payment(self):
        self.step("a payment posting killed while it waits for the journal")
        before = self.payments()
        self.open_payment()
        self.hold("lock tables @base.`jurop` write;")
        self.key("ctrl+Return", sync=False)   # the posting waits for the held lock
        self.wait_statement("insert%jurop%", "posting")
        if int(self.dirty("select count(*) from `pay`")) != before[0] + 1:
            raise Failure("the waiting posting had not written its first row")
        self.kill_when_waiting("insert%jurop%", "1-posting-waits")
        if self.payments() != before:
            raise Failure("rows of the killed posting stayed: %s, before %s" % (self.payments(), before))
        print("   after the kill: (pay, journal) %s as before" % (before,))

        self.restart()
        self.open_payment()
        self.key("ctrl+Return")
        wait_for(lambda: self.payments() == (before[0] + 1, before[1] + 1), 20,
                 "the payment after the restart was not posted whole", self.display, "failed-again")
        self.shot("2-posted-after-restart")
        self.key("Escape")
        print("   posted whole after the restart:", self.payments())

    def record(self):
        self.step("a record save killed while it waits for the journal")
        account = "select `id`, `num_act` from `accounts` where `code`='%010d'" % int(ACCOUNT)
        account_id, residents = self.rows(account)[0]
        if residents == RESIDENTS:
            raise Failure("the account has %s residents already" % RESIDENTS)
        journal = ("select count(*) from `jurop` where `func`=5 and `table`='accounts' and `idowner`=%s"
                   % account_id)
        self.type_residents(ACCOUNT, NAME, RESIDENTS)
        self.hold("lock tables @base.`jurop` write;")
        self.key("ctrl+Return", sync=False)   # the save waits for the held lock
        self.wait_statement("insert%jurop%", "record-save")
        if self.dirty(account).split()[1] != RESIDENTS:
            raise Failure("the waiting save had not written the account: %s" % self.dirty(account))
        self.kill_when_waiting("insert%jurop%", "3-record-save-waits")
        if self.rows(account)[0][1] != residents or self.value(journal) != "0":
            raise Failure("the killed save stayed: %s, journal rows %s" % (self.rows(account), self.value(journal)))
        print("   after the kill: %s residents as before, no journal row" % residents)

        self.restart()
        self.type_residents(ACCOUNT, NAME, RESIDENTS)
        self.key("ctrl+Return")
        wait_title(self.display, self.main, "[Лицевые счета]")
        if self.rows(account)[0][1] != RESIDENTS or self.value(journal) != "1":
            raise Failure("the save after the restart: %s, journal rows %s" % (self.rows(account),
                                                                              self.value(journal)))
        self.shot("4-saved-after-restart")
        print("   saved whole after the restart: %s residents with its journal row" % RESIDENTS)

    def bulk_change(self):
        """Расчеты -> Групповая обработка услуг over the house picked in the streets window: the service deleted."""
        menu(self.display, self.main, 2, 3)
        wait_title(self.display, self.main, "[Групповая обработка услуг]")
        d = self.display
        self.click(78, 94)               # the kind of selection: the list of houses, two entries down
        combo = d.wait_state(lambda st: (st["focus"] or {}).get("combo"), 10, "the kind of selection's list")
        combo = combo["focus"]["combo"]
        d.choose(self.main, (combo["row"] if combo["open"] else combo["index"]) + 2, "the list of houses")
        self.click(156, 94)              # the streets window picks the houses
        wait_title(d, self.main, "[Выбор адреса]")
        self.type(HOUSE_STREET)         # into the window's find field
        d.wait_text(HOUSE_STREET)
        self.key("Return")
        self.click(652, 148)             # the street's house checked
        self.click(150, 69)              # Выбрать
        wait_title(d, self.main, "[Групповая обработка услуг]")
        self.click(850, 73)              # the function
        d.choose(self.main, lambda text: text.startswith("Удал"), "the function Удалить")
        self.click(830, 117)             # its service
        d.choose(self.main, lambda text: BULK_SERVICE_NAME in text, "the service " + BULK_SERVICE_NAME)

    def bulk(self):
        self.step("a bulk service change over a house killed while it waits for the house's last account")
        house = self.value("select `id` from `houses` where `street`='%s'" % HOUSE_STREET)
        lists = "select `id`, `services` from `accounts` where `addres`=%s order by `id`" % house
        before = self.rows(lists)
        with_service = [i for i, s in before if (";%s," % BULK_SERVICE) in ";" + s]
        if len(with_service) < 2:
            raise Failure("the house's accounts with service %s: %s" % (BULK_SERVICE, with_service))
        self.bulk_change()
        self.shot("5-bulk-change")
        self.hold("begin; select `id` from @base.`accounts` where `id`=%s for update;" % with_service[-1])
        self.click(1058, 796 - 900, sync=False)   # OK at the window's foot: the change waits for the held lock
        # The new lists are in the change's temporary table; its one update of the accounts waits.
        self.kill_when_waiting("update `accounts` join%", "6-bulk-change-waits")
        if self.rows(lists) != before:
            raise Failure("the killed bulk change stayed: %s" % self.rows(lists))
        print("   after the kill: the house's %d service lists as before" % len(before))

        self.restart()
        self.bulk_change()
        self.click(1058, 796 - 900)
        self.answer_box("7-bulk-done-after-restart")
        after = self.rows(lists)
        gone = [i for (i, s), (_, b) in zip(after, before) if s != b]
        if gone != with_service or any((";%s," % BULK_SERVICE) in ";" + s for _, s in after):
            raise Failure("the bulk change after the restart changed %s: %s" % (gone, after))
        print("   changed whole after the restart: service %s deleted from %d accounts" % (BULK_SERVICE, len(gone)))

    def figures(self, read=None):
        """What month closing's stage 3 writes: the registers, the accounts, its journal rows, the working
        month."""
        return {"reg_accounts": self.table("reg_accounts", "`idowner`, `date`", read),
                "reg_houses": self.table("reg_houses", "`idowner`, `date`", read),
                "accounts": self.table("accounts", "`id`", read),
                "journal": (read or self.sql)("select count(*) from `jurop` where `func`=3").strip(),
                "month": (read or self.sql)("select date_format(`date_calc`, '%Y%m') from `setup` where `id`=1")
                .strip()}

    def run_control_stage(self):
        """Расчеты -> Завершение месяца, stage 1, and the archive left out."""
        menu(self.display, self.main, 2, 1)
        wait_title(self.display, self.main, month_caption(self.month) + "]")
        self.key("ctrl+Return")
        wait_for(lambda: control_figures_shown(self.home, self.month), 60, "the control figures did not come",
                 self.display)
        self.display.wait_idle()
        self.click(16, 797 - 900)        # Создать архив, at the window's foot: off

    def closing(self):
        self.step("month closing killed in stage 3 while it waits for the working month")
        before = self.figures()
        nxt = next_month(self.month)
        self.run_control_stage()
        self.hold("begin; select `id` from @base.`setup` where `id`=1 for update;")
        self.key("ctrl+Return", sync=False)   # stage 3 waits for the held lock
        self.wait_statement("update `setup` set `date_calc`%", "closing")
        # Everything but the working month and the commit is written: what a closing never interrupted writes.
        whole = self.figures(self.dirty)
        changed = [k for k in before if before[k] != whole[k]]
        if not {"reg_accounts", "reg_houses", "journal"} <= set(changed):
            raise Failure("the waiting stage 3 had written only %s" % changed)
        print("   waiting: stage 3 had written %s" % ", ".join(sorted(changed)))
        whole["month"] = nxt
        self.kill_when_waiting("update `setup` set `date_calc`%", "8-closing-waits")
        after = self.figures()
        if after != before:
            raise Failure("the killed closing stayed in %s" % [k for k in before if before[k] != after[k]])
        print("   after the kill: registers, accounts, journal and working month %s as before" % self.month)

        self.restart()
        self.run_control_stage()
        self.key("ctrl+Return")
        wait_for(lambda: self.value("select date_format(`date_calc`, '%Y%m') from `setup` where `id`=1") == nxt,
                 60, "the working month did not move on", self.display, "failed-closing-again")
        wait_title(self.display, self.main, month_caption(nxt), 30)
        self.shot("9-closed-after-restart")
        again = self.figures()
        if again != whole:
            raise Failure("the closing run again differs in %s" % [k for k in whole if whole[k] != again[k]])
        print("   closed again to its end: %d register rows, the same as the closing not interrupted"
              % len(again["reg_accounts"]))

    def finish(self):
        quit_program(self.display, self.main, self.program)
        marks = self.value("select concat(`fclose`, `ExclMode`) from `setup` where `id`=1")
        if marks != "00":
            raise Failure("the exclusive-work marks stayed %s after the closing's window closed" % marks)

    def cleanup(self):
        if self.holder:
            self.holder.close()
        super().cleanup()


def main():
    args = arguments()
    test = Killed(args)
    load_demo_base(test.server, args.source, test.database)
    try:
        test.start()
        test.payment()
        test.record()
        test.bulk()
        test.closing()
        test.finish()
        print("the killed program's changes checked in %.0f s; screenshots in %s"
              % (time.time() - test.started, args.out))
        return 0
    finally:
        test.cleanup()


if __name__ == "__main__":
    run(main)
