#!/usr/bin/env python3
"""A cashier's day at the emulated cash register, end to end in the real program.

Starts the built program under a private X server on a scratch copy of the demo base and, with real key and mouse
events only, works a day at the cash desk: the administrator switches payments through the register on in the
settings window and arms a failure of the register's second sale line in the emulator's own dialog; opens the
shift in the fiscal payment window; takes a payment of two amounts that the register interrupts and then takes
again; takes a second payment with change and prints its paper receipt to PDF; refunds it in the receipts journal;
closes the shift with the Z-report; and quits. After each step the records are checked with plain SQL, the
register's tape file, its state file and the day log read as bytes, and a screenshot is taken.

    cashier_day_e2e.py --program build/bin/talvex --source . --out build/e2e-cash-atol --maker atol
"""

import datetime
import glob
import json
import os
import re
import subprocess
import sys
import time
from decimal import Decimal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (arguments, Display, Failure, find_window, first_login, load_demo_base, need,  # noqa: E402
                         quit_program, run, save_pdf, start_program, title_without, wait_for, wait_title, Session)

# What differs between the two registers: the producer's place in the settings' list, the driver's ProgID, the
# emulator's serial number and files, the member that fails the second sale line with a code of that maker.
MAKERS = {
    "atol": {"producer": 0, "progid": "AddIn.FprnM45", "serial": "00106100000001", "files": "atol",
             "fail": "Registration", "code": -6, "text": "Недопустимое значение"},
    "shtrih": {"producer": 1, "progid": "Addin.DrvFR", "serial": "0000000002", "files": "shtrih",
               "fail": "Sale", "code": 51, "text": "Некорректные параметры в команде"},
}

PAYMENT_1 = ("22", [("100", "1500,50"), ("101", "150")])   # housing services and flat insurance
PAYMENT_2 = ("1", [("100", "2000")], "2500")                 # housing services, cash received

# Points of the maximised windows on the fixed 1280x900 screen.
KKM_PAGE_TAB = (384, 76)
KKM_ON = (32, 111)
PRODUCER = (700, 218)
DRIVER_BUTTON = (1202, 246)
STATUS_BUTTON = (711, 386)
# Points of the main window's inside; a negative y counts from its bottom edge (the work window's foot, the tabs).
SETTINGS_OK = (1058, 830 - 900)
ACCOUNT_FIELD = (115, 99)
AMOUNT_FIELDS = {"100": (671, 141), "101": (301, 169)}
RECEIVED_FIELD = (1047, 831 - 900)
DETAILS_BUTTON = (1259, 99)
PAPER_RECEIPT = (258, 831 - 900)
PAYMENT_TAB = (380, 864 - 900)
JOURNAL_REFUND = (136, 74)
JOURNAL_FIRST_ROW = (200, 125)
Z_BUTTON = (1058, 830 - 900)


def money(text):
    return Decimal(text.replace(",", ".").replace(" ", ""))


def written(amount):
    """An amount as the journal and the day log write it: no trailing zeros."""
    return "{:f}".format(money(amount).normalize())


class Walk(Session):
    def __init__(self, args):
        super().__init__(args, "cash_" + args.maker)
        self.maker = MAKERS[args.maker]
        self.shots = 0

    # ---- helpers

    def shot(self, name):
        self.shots += 1
        return super().shot("%02d-%s" % (self.shots, name))

    def box(self, name, keys=("Return",), seconds=30):
        """Waits for a message box or question, pictures it and answers it with the keys (Enter: OK or Yes)."""
        self.answer_box(name, keys, seconds)

    def no_box(self):
        if self.boxes():
            self.shot("unexpected-box")
            raise Failure("an unexpected message box is open")

    def fiscal_menu(self, entry):
        """Документы -> Фискальный регистратор -> the entry (0 payment, 1 journal, 2 end of shift)."""
        self.key("alt")
        self.key("Right", "Down", "Down", "Down", "Right", *(["Down"] * entry), "Return")

    def fr_folder(self):
        found = glob.glob(os.path.join(self.work, "data", "**", self.database, "FR"), recursive=True)
        if len(found) != 1:
            raise Failure("the base's FR folder: %s" % found)
        return found[0]

    def tape(self):
        path = os.path.join(self.fr_folder(), "emulator-%s-tape.txt" % self.maker["files"])
        if not os.path.exists(path):
            return []
        with open(path, "rb") as f:
            return f.read().decode("utf-8").split("\n")[:-1]

    def emulator_state(self):
        path = os.path.join(self.fr_folder(), "emulator-%s.json" % self.maker["files"])
        with open(path, encoding="utf-8") as f:
            return json.load(f)["state"]

    def day_log(self):
        """The day logs' lines, read as bytes: cp1251, each ended by CR LF; every day's file of the walk in order."""
        lines = []
        for path in sorted(glob.glob(os.path.join(self.fr_folder(), "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9].txt"))):
            with open(path, "rb") as f:
                data = f.read()
            if data and not data.endswith(b"\r\n"):
                raise Failure("%s does not end with CR LF" % path)
            for raw in data.split(b"\r\n")[:-1]:
                if b"\n" in raw or b"\r" in raw:
                    raise Failure("a line of %s is not ended by CR LF: %r" % (path, raw))
                lines.append(raw.decode("cp1251"))
        return lines

    def owner(self, account):
        """The account's id and its owner's full name."""
        return self.rows("select `id`, concat_ws(' ', `last_name`, `first_name`, `middle_name`) from `accounts` "
                         "where `code`=lpad('%s', 10, '0')" % account)[0]

    def counts(self):
        return tuple(int(self.sql("select count(*) from `%s`" % t)) for t in ("kkm_pay", "pay", "jurop"))

    def maximum(self, table):
        return int(self.sql("select ifnull(max(`id`), 0) from `%s`" % table))

    # ---- the steps

    def login_and_settings(self):
        self.step("1. log in; the payment window refuses; the register switched on in the settings")
        self.display = Display(self.args.out, window_manager=True)
        self.program, self.settings = start_program(self.args.program, self.conn, self.database, self.work,
                                                    self.display, self.args.out,
                                                    setup=b'"Other.ClosePGM" : "n",\r\n')
        self.main = first_login(self.display)
        self.shot("main-window")
        self.fiscal_menu(0)
        self.box("payments-through-register-off")
        self.no_box()

        self.key("alt")
        self.key(*(["Right"] * 4), "Down", "Return")   # Сервис: Настройки
        wait_title(self.display, self.main, "[Параметры]")
        self.click(*KKM_PAGE_TAB)
        self.shot("settings-register-page")
        self.click(*KKM_ON)
        self.click(*PRODUCER)
        self.display.choose(self.main, self.maker["producer"], "the register's maker")
        self.click(*STATUS_BUTTON)
        self.box("register-status")
        self.shot("settings-register-answered")

        # The emulator's dialog: the second sale line fails once.
        self.click(*DRIVER_BUTTON)
        dialog = self.display.wait_window("Эмулятор ККМ", 20)
        self.arm_failure(dialog)
        self.click(*DRIVER_BUTTON)
        dialog = self.display.wait_window("Эмулятор ККМ", 20)
        self.shot("emulator-failure-armed")
        self.display.key(dialog, "Escape")
        self.display.wait_state(lambda st: not find_window(st, "Эмулятор ККМ"), 10, "the emulator's dialog closed")
        self.click(*SETTINGS_OK)
        title_without(self.display, self.main, "[Параметры]", 20)
        self.no_box()
        print("   register on: %s, %s" % (self.maker["progid"], self.maker["serial"]))

    def arm_failure(self, dialog):
        # The row "Сбой следующего вызова": method, code, calls that pass; its method field stands 245 pixels above
        # the dialog's bottom edge.
        self.click_in(dialog, 174, -245)
        d = self.display
        d.wait_focus(window="Эмулятор ККМ", cls="LineEdit")
        d.fill(dialog, self.maker["fail"])
        d.key(dialog, "Tab", "ctrl+a")
        if self.maker["code"] < 0:
            d.key(dialog, "minus")   # xdotool would take a leading minus for an option
        d.type(dialog, str(abs(self.maker["code"])))
        d.wait_text(str(self.maker["code"]))
        d.key(dialog, "Tab")
        d.fill(dialog, "1")
        self.shot("emulator-dialog")
        d.key(dialog, "Return")
        d.wait_state(lambda st: not find_window(st, "Эмулятор ККМ"), 10, "the emulator's dialog closed")

    def open_shift(self):
        self.step("2. the shift opened in the payment window")
        self.today = datetime.date.today()
        self.fiscal_menu(0)
        wait_title(self.display, self.main, "[Прием платежей за %s (компьютер №1)]" % self.today.strftime("%d.%m.%Y"))
        wait_for(lambda: self.sql("select count(*) from `kkm_inkass`").strip() == "1", 30, "no shift row",
                 self.display)
        self.no_box()
        self.shot("payment-window")
        shift = self.rows("select `date`, `n_sh`, `FilialNumber`, `IdComputer`, `sn_kkm`, `kkm_DateStart` is not "
                          "null and `kkm_DateStart`>'2000-01-01', ifnull(`kkm_DateEnd`, 0)+0 from `kkm_inkass`")
        if shift != [[self.today.isoformat(), "1", "1", "1", self.maker["serial"], "1", "0"]]:
            raise Failure("the shift's start row: %s" % shift)
        state = self.emulator_state() if os.path.exists(
            os.path.join(self.fr_folder(), "emulator-%s.json" % self.maker["files"])) else {"lastreceipt": 0}
        self.receipt = int(state["lastreceipt"]) + 1
        print("   kkm_inkass: shift 1 of %s on %s; the next receipt is %d" % (self.maker["serial"], self.today,
                                                                             self.receipt))

    def enter_payment(self, account, amounts, received=None):
        self.click(*ACCOUNT_FIELD)
        self.fill(account)
        self.key("Return")
        self.display.wait_idle()
        for service, amount in amounts:
            self.click(*AMOUNT_FIELDS[service])
            self.fill(amount)
        if received:
            self.click(*RECEIVED_FIELD)
            self.fill(received)
            self.key("Tab")

    def wait_receipt(self, receipt, lines):
        """Waits until the receipt's rows and its day-log lines are written (a loaded machine takes its time), then
        for the window to settle; no box may have come."""
        wait_for(lambda: int(self.sql("select count(*) from `kkm_pay` where `slip`=%d and `cod_o`=1" % receipt))
                 == lines and sum(line.startswith("Продажа;Чек=%d;" % receipt) for line in self.day_log()) == lines,
                 60, "receipt %d was not written" % receipt, self.display)
        self.no_box()

    def check_sale(self, receipt, account, amounts, before_pay, before_jurop):
        """The receipt's kkm_pay, pay and jurop rows and its day-log lines; returns the kkm_pay ids."""
        owner = self.owner(account)
        place = self.sql("select `place` from `kkm_pay` where `slip`=%d limit 1" % receipt).strip()
        lines = self.rows("select `id`, `cod_o`, `slip`, `sn_kkm`, `n_sh`, `id_comp`, `service`, `sum`, `fio`, "
                          "`address`<>'', date_format(`date`, '%%Y-%%m-%%d %%H:%%i:%%s'), `idowner` from `kkm_pay` "
                          "where `slip`=%d and `cod_o`=1 order by `id`" % receipt)
        # Paid today, or tomorrow when the walk crosses midnight.
        days = {self.today.isoformat(): True, (self.today + datetime.timedelta(days=1)).isoformat(): True}
        got = [(r[1], r[2], r[3], r[4], r[5], r[6], money(r[7]), r[8], r[9], days.get(r[10][:10]), r[11])
               for r in lines]
        want = [("1", str(receipt), self.maker["serial"], "1", "1", s, money(a), owner[1], "1", True, owner[0])
                for s, a in amounts]
        if got != want:
            raise Failure("kkm_pay of receipt %d: %s, not %s" % (receipt, got, want))
        ids = [r[0] for r in lines]
        columns = self.sql("select group_concat(concat('`', `column_name`, '`') separator '+') from "
                           "information_schema.columns where table_schema=database() and table_name='pay' and "
                           "`column_name` regexp '^sum[0-9]+$'").strip()
        pays = self.rows("select `id_kkm`, `service`, `sum`, %s, `idowner` from `pay` where `id`>%d order by `id`"
                         % (columns, before_pay))
        if [(p[0], p[1], money(p[2]), p[4]) for p in pays] != [(i, s, money(a), owner[0])
                                                               for i, (s, a) in zip(ids, amounts)]:
            raise Failure("the pay rows of receipt %d: %s" % (receipt, pays))
        for p in pays:
            # Housing services are split over the charged services exactly; the insurance stays unsplit.
            expected = Decimal(0) if p[1] == "101" else money(p[2])
            if money(p[3]) != expected:
                raise Failure("pay of service %s splits into %s, not %s" % (p[1], p[3], expected))
        journal = self.rows("select `func`, `table`, `idowner`, `info` from `jurop` where `id`>%d order by `id`"
                            % before_jurop)
        want_journal = [["4", "kkm_pay", i, "code=%s,sum=%s,service=%s" % (account, written(a), s)]
                        for i, (s, a) in zip(ids, amounts)]
        if journal != want_journal:
            raise Failure("the journal of receipt %d: %s, not %s" % (receipt, journal, want_journal))
        log = self.day_log()
        for (s, a), r in zip(amounts, lines):
            line = "Продажа;Чек=%d;ЛицСчет=%s;Дата=%s;Сумма=%s;Услуга=%s;%s;" % (receipt, account, r[10], written(a),
                                                                              s, place)
            if log.count(line) != 1:
                raise Failure("the day log lacks \"%s\":\n%s" % (line, "\n".join(log)))
        return ids

    def tape_receipt(self, tape, receipt):
        """The lines of the receipt numbered so on the tape, from its header to its total."""
        starts = [i for i, line in enumerate(tape) if re.search(r"ЧЕК %d$" % receipt, line)]
        if not starts:
            raise Failure("the tape has no receipt %d:\n%s" % (receipt, "\n".join(tape)))
        start = starts[-1]
        end = next((i for i in range(start, len(tape)) if tape[i].startswith("НАЛИЧНЫМИ")), None)
        if end is None:
            raise Failure("receipt %d is not closed on the tape:\n%s" % (receipt, "\n".join(tape)))
        return tape[starts[0]:end + 1], tape[start:end + 1]

    def payment_failed_then_taken(self):
        self.step("3. payment 1 of two amounts: the register fails at the second line, then the receipt is taken")
        account, amounts = PAYMENT_1
        counts = self.counts()
        before_pay, before_jurop = self.maximum("pay"), self.maximum("jurop")
        log_before = self.day_log()
        self.enter_payment(account, amounts)
        self.shot("payment-1-typed")
        self.key("ctrl+Return")
        self.box("payment-1-register-failed")
        if self.counts() != counts or self.day_log() != log_before:
            raise Failure("the failed receipt left rows or day-log lines: %s -> %s" % (counts, self.counts()))
        self.shot("payment-1-still-typed")
        self.key("ctrl+Return")
        self.wait_receipt(self.receipt, len(amounts))
        self.shot("payment-1-taken")
        self.sale1 = self.check_sale(self.receipt, account, amounts, before_pay, before_jurop)
        owner = self.owner(account)[1]
        whole, receipt = self.tape_receipt(self.tape(), self.receipt)
        cancelled = whole[:len(whole) - len(receipt)]
        if not cancelled or cancelled[-1].strip() != "ЧЕК АННУЛИРОВАН":
            raise Failure("the interrupted receipt is not cancelled on the tape:\n%s" % "\n".join(whole))
        text = "\n".join(receipt)
        for expected in ("ЗН " + self.maker["serial"], "ПРОДАЖА", "Лицевой счет " + account, owner,
                         "Оплата жилищно-коммунальных услуг", "=1500.50", "Страхование квартиры", "=150.00"):
            if expected not in text:
                raise Failure("receipt %d lacks \"%s\" on the tape:\n%s" % (self.receipt, expected, text))
        if not re.search(r"^ИТОГ +=1650\.50$", text, re.M):
            raise Failure("receipt %d's total on the tape:\n%s" % (self.receipt, text))
        print("   (%d) failed once; receipt %d: kkm_pay %s with pay, split and journal rows; tape and day log"
              % (self.maker["code"], self.receipt, ", ".join(self.sale1)))

    def payment_with_change(self):
        self.step("4. payment 2 with change: the detailed summary, the paper receipt to PDF, the fiscal receipt")
        account, amounts, received = PAYMENT_2
        before_pay, before_jurop = self.maximum("pay"), self.maximum("jurop")
        self.enter_payment(account, amounts, received)
        self.shot("payment-2-change")
        self.click(*DETAILS_BUTTON)
        self.shot("payment-2-detailed-summary")
        self.click(*PAPER_RECEIPT)
        wait_title(self.display, self.main, "[Квитанция на подпись]")
        self.shot("paper-receipt")
        pdf = save_pdf(self.display, self.args.out, "paper-receipt-%s.pdf" % account, self.shot)
        text = subprocess.run([need("pdftotext"), "-layout", pdf, "-"], capture_output=True,
                              check=True).stdout.decode("utf-8")
        owner = self.owner(account)[1]
        for expected in (account.rjust(10, "0"), owner, "ОПЛАТА ЖИЛИЩНО-КОММУНАЛЬНЫХ УСЛУГ", "2 000.00",
                         "Две тысячи рублей"):
            if expected not in text:
                raise Failure("the paper receipt's PDF lacks \"%s\":\n%s" % (expected, text))
        self.click(*PAYMENT_TAB)
        wait_title(self.display, self.main, "[Прием платежей за")
        self.key("ctrl+Return")
        self.wait_receipt(self.receipt + 1, len(amounts))
        self.shot("payment-2-taken")
        self.sale2 = self.check_sale(self.receipt + 1, account, amounts, before_pay, before_jurop)
        _, receipt = self.tape_receipt(self.tape(), self.receipt + 1)
        text = "\n".join(receipt)
        # The register is told the receipt's total in cash; the change is the window's own.
        if not re.search(r"^ИТОГ +=2000\.00$", text, re.M) or "Лицевой счет " + account not in text:
            raise Failure("receipt %d on the tape:\n%s" % (self.receipt + 1, text))
        print("   paper receipt PDF read back; receipt %d" % (self.receipt + 1))

    def refund(self):
        self.step("5. payment 2 refunded in the receipts journal")
        jurop = self.maximum("jurop")
        refunded = self.receipt + 1
        self.fiscal_menu(1)
        wait_title(self.display, self.main, "[Список платежей за %s" % self.today.strftime("%d.%m.%Y"))
        self.shot("journal")
        order = [r[0] for r in self.rows("select `id` from `kkm_pay` where `date`>='%s' order by `slip`, `id`"
                                         % self.today.isoformat())]
        if order != self.sale1 + self.sale2:
            raise Failure("the day's rows: %s" % order)
        self.click(*JOURNAL_FIRST_ROW)
        self.display.wait_row(lambda v: v["row"] == 0, "the journal's first row")
        self.key(*(["Down"] * order.index(self.sale2[0])))
        self.display.wait_row(lambda v: v["row"] == order.index(self.sale2[0]), "the first row of payment 2")
        self.click(*JOURNAL_REFUND)
        self.box("refund-question")
        self.box("refund-done")
        self.shot("journal-refunded")
        sale = self.rows("select `cod_o` from `kkm_pay` where `id`=%s" % self.sale2[0])
        if sale != [["2"]]:
            raise Failure("the refunded row's cod_o: %s" % sale)
        back = self.rows("select `id`, `slip`, `slip_storno`, `time_storno`<>'00:00:00', `place`, `sum`, `service`, "
                         "date_format(`date`, '%Y-%m-%d %H:%i:%s') from `kkm_pay` where `cod_o`=3")
        if [(r[1], r[2], r[3], r[4], money(r[5]), r[6]) for r in back] != \
                [(str(refunded + 1), str(refunded), "1", "0", Decimal(2000), "100")]:
            raise Failure("the refund row: %s" % back)
        if self.rows("select `id` from `pay` where `id_kkm`=%s" % self.sale2[0]):
            raise Failure("the refunded payment's pay row is still there")
        if len(self.rows("select `id` from `pay` where `id_kkm` in (%s)" % ",".join(self.sale1))) != 2:
            raise Failure("payment 1's pay rows were touched")
        if self.maximum("jurop") != jurop:
            raise Failure("the refund wrote journal rows")
        # The refund writes the account in the sale's form: the code without leading zeros.
        line = "Возврат продажи;Чек=%d;Чек сторно=%d;ЛицСчет=%s;Дата=%s;Сумма=2000;Услуга=100;0;" % (
            refunded + 1, refunded, str(int(PAYMENT_2[0])), back[0][7])
        if self.day_log().count(line) != 1:
            raise Failure("the day log lacks \"%s\":\n%s" % (line, "\n".join(self.day_log())))
        tape = self.tape()
        if not any("ВОЗВРАТ ПРОДАЖИ" in t for t in tape[tape.index(next(t for t in tape
                                                                          if t.endswith("ЧЕК %d" % (refunded + 1)))):]):
            raise Failure("the tape shows no return of sale:\n%s" % "\n".join(tape))
        print("   receipt %d refunds %d; the sale's pay row gone, payment 1 kept" % (refunded + 1, refunded))

    def close_shift(self):
        self.step("6. the shift closed with the Z-report")
        self.fiscal_menu(2)
        wait_title(self.display, self.main, "Закрытие смены")
        self.shot("end-of-shift")
        self.click(*Z_BUTTON)
        self.box("z-report-question")
        self.box("z-report-done")
        self.shot("end-of-shift-done")
        shift = self.rows("select `money`, `moneyr`, `kkm_DateEnd`>'2000-01-01', `pc_DateEnd`>'2000-01-01' "
                          "from `kkm_inkass`")
        if [(money(r[0]), money(r[1]), r[2], r[3]) for r in shift] != [(Decimal("1650.50"), Decimal(2000), "1", "1")]:
            raise Failure("the shift's row after the Z-report: %s" % shift)
        tape = self.tape()
        if "СУТОЧНЫЙ ОТЧЕТ С ГАШЕНИЕМ" not in [t.strip() for t in tape]:
            raise Failure("no Z-report on the tape:\n%s" % "\n".join(tape))
        state = self.emulator_state()
        if state["shiftopen"] or state["zreports"] != 1:
            raise Failure("the emulator's state after the Z-report: %s" % state)
        print("   money 1650.50, moneyr 2000.00; the register's shift closed, one Z-report")

    def finish(self):
        self.step("7. quit; the workstation's register settings")
        quit_program(self.display, self.main, self.program)
        with open(os.path.join(self.settings, "Setup.ini"), "rb") as f:
            text = f.read().decode("cp1251")
        values = dict(re.findall(r'^"([^"]+)" : "([^"]*)",?\r?$', text, re.M))
        lowered = {k.lower(): v for k, v in values.items()}
        expected = {"kkm.on": "1", "kkm.modedriver": "1", "kkm.driver": self.maker["progid"], "kkm.lastn": "0"}
        for k, v in expected.items():
            if lowered.get(k) != v:
                raise Failure("Setup.ini: %s is %r, not %r\n%s" % (k, lowered.get(k), v, text))
        if not lowered.get("kkm.dtend") or lowered.get("kkm.dtend") != lowered.get("kkm.dtwork"):
            raise Failure("Setup.ini: kkm.DtEnd %r and kkm.DtWork %r" % (lowered.get("kkm.dtend"),
                                                                        lowered.get("kkm.dtwork")))
        print("   Setup.ini: kkm.On 1, kkm.ModeDriver 1, kkm.Driver %s, kkm.DtEnd = kkm.DtWork, kkm.LastN 0"
              % self.maker["progid"])


def main():
    args = arguments(lambda ap: ap.add_argument("--maker", required=True, choices=sorted(MAKERS)))
    for old in glob.glob(os.path.join(args.out, "*.png")):
        os.remove(old)
    walk = Walk(args)
    load_demo_base(walk.server, args.source, walk.database)
    try:
        walk.login_and_settings()
        walk.open_shift()
        walk.payment_failed_then_taken()
        walk.payment_with_change()
        walk.refund()
        walk.close_shift()
        walk.finish()
        print("the cashier's day on the %s register walked through in %.0f s; screenshots in %s"
              % (args.maker, time.time() - walk.started, args.out))
        return 0
    finally:
        walk.cleanup()


if __name__ == "__main__":
    run(main)
