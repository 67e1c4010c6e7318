#!/usr/bin/env python3
"""End-to-end test of the payment-document export to the state housing system.

Starts the built program under a private X server on a scratch copy of the demo base, with an output folder for the
exchange set in Setup.ini, and logs in as the administrator. Отчеты -> "Обмен с ГИС ЖКХ" opens the exchange window;
"Принять шаблон ПД" accepts a 13.1.0.3 template written by the fixture program, one demo service left off its
"Услуги исполнителя"; the new last item of the list is exported with Ok. The protocol names that service, the
closing message names the file; the workbook is read back with xlsxdump and LibreOffice and checked against the
base, and CHECKSUM TABLE finds every table unchanged but `services` and `setup`.

    gis_payment_documents_e2e.py --program build/bin/talvex --source . --out build/e2e-gis \\
        --fixture build/bin/pd_template_fixture --xlsxdump build/bin/xlsxdump
"""

import csv
import glob
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Display, Failure, Session, arguments, first_login, load_demo_base, need,  # noqa: E402
                         quit_program, run, save_pdf, start_program, wait_title)

ITEM = "Шаблон ПД-13.1.0.3.xlsx"
PERIOD = "202611"
LEFT_OFF = 8  # "Обращение с ТКО" is missing from the template's services


class GisWalk(Session):
    def __init__(self, args):
        super().__init__(args, "gis_pd")
        self.shots = 0

    def shot(self, name):
        self.shots += 1
        return super().shot("%02d-%s" % (self.shots, name))

    def box(self, name, keys=("Return",), seconds=30):
        """Waits for a dialog or message box of the program, pictures it and answers it with the keys."""
        window = self.wait_box(name, seconds)
        self.display.focus(window)
        self.shot(name)
        if keys:
            self.display.key(window, *keys)
            self.box_closed(window, name)
        return window

    def checksums(self):
        tables = [r[0] for r in self.rows("show tables")]
        sums = {}
        for row in self.rows("checksum table " + ",".join("`%s`" % t for t in tables)):
            sums[row[0].split(".", 1)[1]] = row[1]
        return sums


def xlsx_cells(xlsxdump, path):
    """Sheet -> reference -> (kind, value) as xlsxdump prints them."""
    out = subprocess.run([xlsxdump, path], capture_output=True, check=True).stdout.decode("utf-8")
    cells = {}
    for line in out.split("\n"):
        parts = line.split("\t")
        if len(parts) >= 4:
            cells.setdefault(parts[0], {})[parts[1]] = (parts[2], parts[3])
    return cells


def main():
    args = arguments(lambda ap: (ap.add_argument("--fixture", required=True), ap.add_argument("--xlsxdump", required=True)))
    walk = GisWalk(args)
    load_demo_base(walk.server, args.source, walk.database)
    try:
        services = walk.rows("select `id`, `spr_gisjkh`, `cod_gisjkh`, `name` from `services` "
                             "where `flag_nac`=1 and `nogis`=0 order by `id`")
        left_off = [s[3] for s in services if int(s[0]) == LEFT_OFF][0]
        downloads = os.path.join(walk.work, "downloads")
        os.makedirs(downloads)
        template = os.path.join(downloads, ITEM)
        triples = []
        for s in services:
            if int(s[0]) != LEFT_OFF:
                triples += [s[1], s[2], "ГИС: " + s[3]]
        subprocess.run([args.fixture, "13.1.0.3", template] + triples, check=True)
        out_folder = os.path.join(walk.work, "gisout") + "/"
        os.makedirs(out_folder)

        walk.step("1. the administrator logs in; the output folder comes from Setup.ini")
        walk.display = Display(args.out, window_manager=True)
        setup = ('"Other.ClosePGM" : "n",\r\n"Gis.GisOut" : "%s",\r\n' % out_folder).encode("utf-8")
        walk.program, settings = start_program(args.program, walk.conn, walk.database, walk.work, walk.display,
                                               args.out, setup=setup)
        walk.main = first_login(walk.display)
        before = walk.checksums()

        walk.step("2. Отчеты -> \"Обмен с ГИС ЖКХ\"")
        walk.key("alt")
        walk.key("Right", "Right", "Right", "Down", "Up", "Return")
        wait_title(walk.display, walk.main, "Передача/прием данных")
        walk.shot("exchange-window")

        walk.step("3. \"Принять шаблон ПД\" with the downloaded template")
        walk.click(*BUTTON_ACCEPT)
        dialog = walk.box("open-dialog", keys=())
        walk.display.fill(dialog, template)
        walk.display.key(dialog, "Return")
        walk.box_closed(dialog, "the file dialog")
        walk.box("template-accepted")
        if not os.path.exists(glob.glob(os.path.join(walk.work, "**", "Gis", ITEM), recursive=True)[0]):
            raise Failure("the template was not copied into Gis/")

        walk.step("4. the new last item exported with Ok")
        walk.click(*TEMPLATE_LIST)
        walk.display.seek_row(walk.main, lambda v: ITEM in v["cells"], "the new item " + ITEM)
        walk.shot("last-item-selected")
        walk.click(*BUTTON_OK)
        walk.box("closing-message", seconds=120)
        wait_title(walk.display, walk.main, "Протокол ошибок импорта данных в ГИС ЖКХ")
        walk.shot("protocol")
        pdf = save_pdf(walk.display, walk.work, "protocol.pdf", walk.shot)
        text = subprocess.run([need("pdftotext"), "-layout", pdf, "-"], capture_output=True,
                              check=True).stdout.decode("utf-8")
        if left_off not in text or "Услуги исполнителя" not in text:
            raise Failure("the protocol does not name the missing service \"%s\":\n%s" % (left_off, text))

        walk.click(*EXCHANGE_TAB)
        wait_title(walk.display, walk.main, "Передача/прием данных")
        walk.shot("exchange-after-run")

        walk.step("5. the workbook read back")
        output = os.path.join(out_folder, ITEM)
        if not os.path.exists(output):
            raise Failure("no output %s (folder holds %s)" % (output, os.listdir(out_folder)))
        cells = xlsx_cells(args.xlsxdump, output)
        docs = cells["Раздел 1"]
        rows = sorted({int(ref.lstrip("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) for ref, (kind, value) in docs.items()
                       if ref.startswith("A") and kind == "text" and value and ref[1:].isdigit() and int(ref[1:]) >= 4})
        expected = int(walk.sql("select count(*) from `accounts` where `accgisjku`<>'' and `close_is`=0 "
                                "and `nogis`=0").strip())
        if len(rows) != expected:
            raise Failure("%d document rows, the base has %d accounts with an identifier" % (len(rows), expected))
        # One account's amounts against its register row.
        number = docs["C4"][1]
        code = number.split("-")[0]
        account = walk.rows("select `id`, `services` from `accounts` where `code`*1=%s" % code)[0]
        items = [int(i.split(",")[0]) for i in account[1].split(";") if i.strip()]
        exported = {int(s[0]) for s in services}
        sums = ",".join("`sum%d`" % n for n in items if n in exported)
        register = walk.rows("select %s from `reg_accounts` where `idowner`=%s and `date`='%s'" % (sums, account[0], PERIOD))[0]
        recalc = walk.sql("select coalesce(sum(`sum`),0) from `recalc` where `idowner`=%s and `date`='%s' and `service` in (%s)"
                          % (account[0], PERIOD, ",".join(str(n) for n in items if n in exported))).strip()
        total = sum(round(float(v) * 100) for v in register) + round(float(recalc) * 100)
        if round(float(docs["I4"][1]) * 100) != total:
            raise Failure("the document of %s shows %s, its register figures give %.2f" % (number, docs["I4"][1], total / 100))
        lines = cells["Разделы 3-6"]
        names = [v for ref, (kind, v) in lines.items() if ref.startswith("B") and lines.get("A" + ref[1:], ("", ""))[1] == number]
        wanted = [n for n in items if n in exported]
        if len(names) != len(wanted):
            raise Failure("%s has %d service lines, its account %d exported services" % (number, len(names), len(wanted)))
        # LibreOffice reads the same documents.
        with tempfile.TemporaryDirectory() as csv_dir, tempfile.TemporaryDirectory() as profile:
            subprocess.run([need("soffice"), "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                            "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                            "--outdir", csv_dir, output], capture_output=True, check=True, timeout=180,
                           # Its CSV writes numbers in the locale's form; the reader must not depend on the machine's.
                           env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8"))
            with open(os.path.join(csv_dir, ITEM[:-5] + "-Раздел 1.csv"), encoding="utf-8") as f:
                table = list(csv.reader(f))
            office_rows = [r for r in table[3:] if r and r[0]]
            if len(office_rows) != expected or office_rows[0][2] != number or office_rows[0][8] != docs["I4"][1]:
                raise Failure("LibreOffice reads %d documents, the first %s" % (len(office_rows), office_rows[:1]))

        walk.step("6. every table unchanged but services and setup")
        after = walk.checksums()
        changed = sorted(t for t in before if before[t] != after.get(t) and t != "setup")
        if changed != ["services"]:
            raise Failure("changed tables: %s" % changed)
        quit_program(walk.display, walk.main, walk.program)
        print("screenshots in", args.out)
        return 0
    finally:
        walk.cleanup()


# Points of the main window's inside (the exchange window maximised in it); a negative y counts from its bottom
# edge: the buttons under the stretching template list, the window tabs.
BUTTON_ACCEPT = (218, 762 - 900)
TEMPLATE_LIST = (300, 400)
BUTTON_OK = (1144, 801 - 900)
EXCHANGE_TAB = (370, 864 - 900)

if __name__ == "__main__":
    run(main)
