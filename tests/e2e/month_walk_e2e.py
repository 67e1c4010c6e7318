#!/usr/bin/env python3
"""A month in the program, end to end, as its users work it.

Starts the built program under a private X server on a scratch copy of the demo base and, with real key and mouse
events only, does what the staff of a housing organisation do in a month: the administrator logs in; finds an
account in the accounts list by typing its code and changes its number of residents in the record editor; enters
the month's meter readings; posts a payment of three amounts and saves the receipt the posting prints as PDF;
prints the receipts of one house to PDF; closes the month through the wizard with its archive; and opens the
account's card in the payment window in the new month. After each step the database is checked with plain SQL
and the files with independent readers (pdftotext, zbarimg), and a screenshot is taken (the README's pictures).

    month_walk_e2e.py --program build/bin/talvex --source . --out build/e2e-month
"""

import glob
import os
import re
import subprocess
import sys
import time
import zipfile
from decimal import Decimal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (arguments, control_figures_shown, Display, Failure, first_login, load_demo_base,  # noqa
                         menu, month_caption, need, next_month, quit_program, run, save_pdf, start_program, wait_for,
                         wait_title, Session)

ACCOUNT = "22"                 # typed without its leading zeros
ACCOUNT_CODE = "0000000022"
RESIDENTS = "5"
READINGS = {7: "30390", 9: "322,5"}   # the account's meters by service: electricity, hot water
AMOUNTS = [("99", "100"), ("100", "5000,5"), ("101", "150")]   # penalty, housing services, flat insurance


def money(text):
    return Decimal(text.replace(",", ".").replace(" ", ""))


class Walk(Session):
    def __init__(self, args):
        super().__init__(args, "month")

    def save_pdf(self, name):
        return save_pdf(self.display, self.args.out, name)

    def pdf_text(self, path):
        return subprocess.run([need("pdftotext"), "-layout", path, "-"], capture_output=True,
                              check=True).stdout.decode("utf-8")

    def pdf_codes(self, path):
        """The bar and QR codes of every page, read by zbarimg from the pages drawn at 150 dpi (an office
        printer's page as a phone's camera takes it in: the codes are drawn, not smeared pictures)."""
        images = subprocess.run([need("pdfimages"), "-list", path], capture_output=True, check=True).stdout.decode()
        if "jpeg" in images:
            raise Failure("%s holds JPEG pictures:\n%s" % (path, images))
        prefix = os.path.join(self.work, os.path.basename(path) + "-page")
        subprocess.run([need("pdftoppm"), "-r", "150", "-gray", "-png", path, prefix], check=True)
        codes = []
        for page in sorted(glob.glob(prefix + "*.png")):
            out = subprocess.run([need("zbarimg"), "-q", page], capture_output=True)
            codes += [line for line in out.stdout.decode("utf-8", errors="replace").splitlines() if line]
            os.remove(page)
        return codes

    # ---- the steps

    def login(self):
        self.step("1. the administrator logs in")
        self.display = Display(self.args.out, window_manager=True)
        # The workstation prints a receipt after each posting with the demo base's payment document; no exit
        # confirmation.
        self.program, _ = start_program(self.args.program, self.conn, self.database, self.work, self.display,
                                        self.args.out,
                                        setup=b'"Other.ClosePGM" : "n",\r\n"Pay.Ticket" : "1",\r\n'
                                              b'"Pay.Report" : "receipt",\r\n')
        self.main = first_login(self.display)
        self.shot("01-main-window")

    def record_editor(self):
        self.step("2. accounts list, search by code, record editor, residents changed and saved")
        self.type_residents(ACCOUNT, "Романов Сергей Андреевич", RESIDENTS,
                            ("02-accounts-list", "03-record-editor"))
        self.key("ctrl+Return")
        # Saved, the editor closes and its list comes back.
        wait_title(self.display, self.main, "[Лицевые счета]")
        account = self.rows("select `id`, `num_act` from `accounts` where `code`='%s'" % ACCOUNT_CODE)
        self.account_id = account[0][0]
        if account[0][1] != RESIDENTS:
            raise Failure("the number of residents is %s, not %s" % (account[0][1], RESIDENTS))
        journal = self.rows("select `info` from `jurop` where `func`=5 and `table`='accounts' and `idowner`=%s"
                            % self.account_id)
        if journal != [["num_act=" + RESIDENTS]]:
            raise Failure("the journal of the saved record: %s" % journal)
        print("   num_act=%s with its journal row" % RESIDENTS)

    def readings(self):
        self.step("3. the month's meter readings")
        self.month = self.sql("select date_format(`date_calc`, '%Y%m') from `setup` where `id`=1").strip()
        meters = self.rows("select c.`service`, c.`id`, v.`value` from `counters` c join `countersval` v on "
                           "v.`idowner`=c.`id` where c.`idowner`=%s and v.`date_month`='%s' order by c.`service`"
                           % (self.account_id, previous_month(self.month)))
        previous = {int(service): (meter, Decimal(value)) for service, meter, value in meters}
        if sorted(previous) != sorted(READINGS):
            raise Failure("the account's meters are of services %s" % sorted(previous))
        menu(self.display, self.main, 1, 3)   # Документы: Ввод показаний счетчиков
        wait_title(self.display, self.main, "Разноска показаний")
        # The meters stand one under the other in the order of their services; a click into the first value,
        # Enter moves to the next.
        self.click(335, 236)
        for service in sorted(READINGS):
            self.display.wait_focus(cls="LineEdit", window="Разноска показаний")
            self.fill(READINGS[service])
            self.key("Return")
        self.shot("04-meter-readings")
        self.key("ctrl+Return")
        for service, typed in READINGS.items():
            meter, before = previous[service]
            row = self.rows("select `value`, `volume` from `countersval` where `idowner`=%s and `date_month`='%s'"
                            % (meter, self.month))
            if len(row) != 1:
                raise Failure("%d readings of meter %s in %s" % (len(row), meter, self.month))
            value, volume = Decimal(row[0][0]), Decimal(row[0][1])
            if value != money(typed) or volume != money(typed) - before:
                raise Failure("meter %s: value %s, volume %s after %s" % (meter, value, volume, before))
            print("   meter %s: %s - %s = %s" % (meter, value, before, volume))
        self.key("Escape")

    def payment(self):
        self.step("4. a payment of three amounts and its receipt to PDF")
        before = int(self.sql("select ifnull(max(`id`), 0) from `pay`"))
        pay_date = "10.%s.%s" % (self.month[4:6], self.month[0:4])
        self.key("ctrl+p")
        wait_title(self.display, self.main, "[Разноска платежей]")
        # The code, Enter to the date, over the place to the penalty, the housing services and the insurance.
        self.display.wait_focus(cls="LineEdit", window="Разноска платежей")
        self.fill(ACCOUNT)
        self.key("Return")
        self.fill(pay_date.replace(".", ""), shown=pay_date)
        self.key("Return", "Return")
        for i, (_, amount) in enumerate(AMOUNTS):
            self.fill(amount)
            if i + 1 < len(AMOUNTS):
                self.key("Return")
        self.shot("05-payment")
        self.key("ctrl+Return")
        # The posting prints the account's payment document into a document window.
        wait_title(self.display, self.main, "Платежный документ: Романов Сергей Андреевич")
        self.shot("06-receipt")
        posted = self.rows("select `id`, `service`, `sum`, date_format(`date`, '%%d.%%m.%%Y'), `idowner` from `pay` "
                           "where `id`>%d order by `id`" % before)
        if [(r[1], money(r[2]), r[3], r[4]) for r in posted] != \
                [(s, money(a), pay_date, self.account_id) for s, a in AMOUNTS]:
            raise Failure("the payment's rows: %s" % posted)
        columns = self.sql("select group_concat(concat('`', `column_name`, '`') separator '+') from "
                           "information_schema.columns where table_schema=database() and table_name='pay' and "
                           "`column_name` regexp '^sum[0-9]+$'").strip()
        for pay_id, service, amount, _, _ in posted:
            split = money(self.sql("select %s from `pay` where `id`=%s" % (columns, pay_id)).strip())
            # Housing services and penalty are split over the charged services; the insurance stays outside.
            expected = Decimal(0) if service == "101" else money(amount)
            if split != expected:
                raise Failure("payment %s of service %s splits into %s, not %s" % (pay_id, service, split, expected))
            journal = self.rows("select `info` from `jurop` where `func`=4 and `table`='pay' and `idowner`=%s" % pay_id)
            written = "{:f}".format(money(amount).normalize())
            if journal != [["code=%s,sum=%s,service=%s" % (ACCOUNT, written, service)]]:
                raise Failure("the journal of payment %s: %s" % (pay_id, journal))
        print("   three pay rows with their split and journal rows")
        pdf = self.save_pdf("receipt-%s.pdf" % ACCOUNT_CODE)
        text = self.pdf_text(pdf)
        for expected in (ACCOUNT_CODE, "Романов Сергей Андреевич", "5 000.50", "ПЛАТЕЖНЫЙ ДОКУМЕНТ"):
            if expected not in text:
                raise Failure("the receipt's PDF lacks \"%s\":\n%s" % (expected, text))
        codes = self.pdf_codes(pdf)
        if "CODE-128:" + ACCOUNT_CODE not in codes or \
                not any(c.startswith("QR-Code:ST00012|") and "|persAcc=%s|" % ACCOUNT_CODE in c for c in codes):
            raise Failure("the receipt's codes: %s" % codes)
        print("   receipt PDF: text and codes read back (%d codes)" % len(codes))

    def house_receipts(self):
        self.step("5. the receipts of one house to PDF")
        menu(self.display, self.main, 0, 1)   # Справочники: Дома
        wait_title(self.display, self.main, "[Дома]")
        self.shot("07-houses")
        house = self.rows("select `id`, `street`, `home` from `houses` order by `street`, `home`, `home_alpha` "
                          "limit 1")[0]
        codes = [r[0] for r in self.rows("select `code` from `accounts` where `addres`=%s and `close_is`=0 and "
                                         "`isfolder`<>1 order by `flat`" % house[0])]
        menu(self.display, self.main, 3, 0)   # Отчеты: Платежные документы по дому
        period = self.display.wait_window("Установить интервал дат", 20)
        self.display.key(period, "ctrl+Return")
        wait_title(self.display, self.main, "[Платежные документы по дому", 60)
        self.shot("08-house-receipts")
        pdf = self.save_pdf("receipts-house-%s.pdf" % house[0])
        text = self.pdf_text(pdf)
        found = re.findall(r"Лицевой счет: (\d{10})", text)
        if found != codes:
            raise Failure("the house's receipts are of accounts %s, not %s" % (found, codes))
        read = self.pdf_codes(pdf)
        qr = [c for c in read if c.startswith("QR-Code:ST00012|")]
        # zbarimg reports the codes of a page in no particular order.
        if sorted(re.search(r"\|persAcc=(\d+)\|", q).group(1) for q in qr) != codes:
            raise Failure("the QR codes of the house's receipts: %s" % qr)
        print("   %d receipts of %s %s, each with its QR code" % (len(codes), house[1], house[2]))

    def close_month(self):
        self.step("6. the month closed by the wizard, with its archive")
        # The expected next balances, from the rows as they stand before closing.
        services = [int(n) for n in self.sql(
            "select substring(`column_name`, 8) from information_schema.columns where table_schema=database() and "
            "table_name='reg_accounts' and `column_name` regexp '^balance[0-9]+$'").split()]
        nxt = next_month(self.month)
        first, after = "%s-%s-01" % (self.month[:4], self.month[4:]), "%s-%s-01" % (nxt[:4], nxt[4:])
        expected = {}

        def add(select, sign):
            for owner, service, value in self.rows(select):
                key = (owner, int(service))
                expected[key] = expected.get(key, Decimal(0)) + sign * Decimal(value)

        for n in services:
            add("select `idowner`, %d, `balance%d` from `reg_accounts` where `date`='%s'" % (n, n, self.month), 1)
            add("select `idowner`, `service`, `sum` from `recalc` where `date`='%s' and `service`=%d"
                % (self.month, n), -1)
            add("select p.`idowner`, %d, p.`sum%d` from `pay` p join `services` s on s.`id`=p.`service` where "
                "p.`date`>='%s' and p.`date`<'%s' and s.`flag_all`=1 and s.`flag_pen`=0" % (n, n, first, after), 1)

        menu(self.display, self.main, 2, 1)   # Расчеты: Завершение месяца
        wait_title(self.display, self.main, month_caption(self.month) + "]")
        self.key("ctrl+Return")   # stage 1: the control figures
        wait_for(lambda: control_figures_shown(self.work, self.month), 120,
                 "the control figures did not come", self.display)
        self.display.wait_idle()
        self.shot("09-month-closing")
        self.key("ctrl+Return")   # the archive, then the registers
        wait_for(lambda: self.sql("select date_format(`date_calc`, '%Y%m') from `setup` where `id`=1").strip() == nxt,
                 180, "the working month did not move on", self.display)
        wait_title(self.display, self.main, month_caption(nxt), 30)
        self.shot("10-month-closed")

        for n in services:
            add("select `idowner`, %d, `sum%d` from `reg_accounts` where `date`='%s'" % (n, n, self.month), -1)
        written = self.rows("select `idowner`, `balance`, %s from `reg_accounts` where `date`='%s'"
                            % (", ".join("`balance%d`" % n for n in services), nxt))
        accounts = int(self.sql("select count(*) from `accounts`"))
        if len(written) != accounts:
            raise Failure("%d register rows of %s for %d accounts" % (len(written), nxt, accounts))
        for row in written:
            total = Decimal(0)
            for n, value in zip(services, row[2:]):
                want = expected.get((row[0], n), Decimal(0))
                if Decimal(value) != want:
                    raise Failure("account %s service %d: next balance %s, expected %s" % (row[0], n, value, want))
                total += Decimal(value)
            if Decimal(row[1]) != total:
                raise Failure("account %s: balance %s is not the sum %s of its services" % (row[0], row[1], total))
        print("   next balance = balance - charges - recalculations + payments for %d accounts x %d services"
              % (len(written), len(services)))
        dumps = glob.glob(os.path.join(self.work, "data", "**", "Backup", "End_*%s*.zip" % self.month),
                          recursive=True)
        if len(dumps) != 1:
            raise Failure("the month's archive: %s" % dumps)
        with zipfile.ZipFile(dumps[0]) as z:
            script = b"".join(z.read(n) for n in z.namelist())
        if b"INSERT INTO `pay`" not in script.replace(b"insert into", b"INSERT INTO"):
            raise Failure("the archive %s holds no payments" % dumps[0])
        print("   archive %s (%d bytes of SQL)" % (os.path.basename(dumps[0]), len(script)))

    def new_month_card(self):
        self.step("7. the account's card in the payment window in the new month")
        # The wizard stays open behind, maximised as the work windows are.
        self.key("ctrl+p")
        wait_title(self.display, self.main, "[Разноска платежей]")
        self.display.wait_focus(cls="LineEdit", window="Разноска платежей")
        self.fill(ACCOUNT)
        self.key("Return")
        self.display.wait_idle()
        self.shot("11-card-new-month")
        if month_caption(next_month(self.month)) not in self.display.title(self.main):
            raise Failure("the main window does not show the new month: %s" % self.display.title(self.main))
        opening = self.sql("select `balance` from `reg_accounts` where `idowner`=%s and `date`='%s'"
                           % (self.account_id, next_month(self.month))).strip()
        print("   opening balance of the new month: %s" % opening)

    def finish(self):
        quit_program(self.display, self.main, self.program)


def previous_month(period):
    y, m = int(period[:4]), int(period[4:])
    return "%04d%02d" % (y - (m == 1), 12 if m == 1 else m - 1)


def main():
    args = arguments()
    walk = Walk(args)
    load_demo_base(walk.server, args.source, walk.database)
    try:
        walk.login()
        walk.record_editor()
        walk.readings()
        walk.payment()
        walk.house_receipts()
        walk.close_month()
        walk.new_month_card()
        walk.finish()
        print("the month walked through in %.0f s; screenshots in %s" % (time.time() - walk.started, args.out))
        return 0
    finally:
        walk.cleanup()


if __name__ == "__main__":
    run(main)
