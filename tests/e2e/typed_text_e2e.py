#!/usr/bin/env python3
"""End-to-end test of typed text as the demo base's operator (level 2) types it into the register builder and the
calculator: what would take the server's temporary space or memory, and fields of a table the rights set closes.

Starts the built program under a private X server on a scratch copy of the demo base. The operator's rights set
is given a copy of the view-only set that closes `houses` (the rights text of `access`.`info`, written in SQL as
the rights-set editor writes it), and the operator logs in (the first login sets a password). The accounts list
(Ctrl+L), its Отчет button, the register builder with the base's template of debtors:

  1. the filter typed on the page Фильтр, Ok: a derived table of three joined accounts' tables with wide rows (the
     server's temporary space, under the base's limit of one temporary table set to 64 MB), sums of REPEATs whose
     count is no number or whose literal counts add up past the base's cap (the server's memory), six derived
     tables, a sort of a hundred million rows the server makes up (its sequence table), a sort of a derived
     table of 8 million rows by a wide key, and a subquery on the closed houses; each ends with a Russian message in a box within seconds, and the
     builder goes on; the server's resident memory, its own count of memory and its temporary files are sampled
     while each runs and must grow by less than 256 MB;
  2. the filter cleared, a column's formula typed with the same memory form in a QUERY, refused the same way;
  3. the template's own column Улица (`houses.street`, its Дом read from the account first) is refused naming
     «houses», with the very message a NAMEITEM of the houses in that formula brings; `accounts.street` finds no
     such field in the account (the selection joins no house) and the register of that account draws with the
     cell empty; with Улица read from the account's own house number the register of every account draws, and
     its text (the state probe gives it) names no street of the houses.

The program is started again with the operator's set closing `accounts` in place of `houses`: in the calculator
(Сервис: Калькулятор) the line `accounts.last_name` is refused with NAMEITEM's message and shows no name.

    typed_text_e2e.py --program build/bin/talvex --source . --out build/e2e-typed-text
"""

import os
import re
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (Display, Failure, Session, arguments, first_login, menu, run, run_walk,  # noqa: E402
                         start_program, wait_title)

OPERATOR = "2"
SETUP = b'"Other.ClosePGM" : "n",\r\n"Prg.LastUser" : "%s",\r\n' % OPERATOR.encode()
RIGHTS_SET = "3"
MB = 1048576
BOUND_MB = 256
# The base's limit of one temporary table for this test: the demo base's 256 MB would leave the temporary files no
# room under the bound, and the point is that the base's limit, whatever it is, stops the statement.
TEMP_TABLE_MB = 64

# Points of the main window's inside (work windows maximised in it), a negative Y counted from its foot: the
# accounts list's Отчет, the builder's pages Колонки and Фильтр, the filter's editor and its Очистить, the columns'
# list (its first row and the height of a row), the column's formula, and the builder's Ok.
REPORT_BUTTON = (466, 71)
COLUMNS_PAGE = (45, 101)
FILTER_PAGE = (119, 101)
FILTER_EDITOR = (890, 480)
CLEAR_FILTER = (1222, -104)
COLUMN_ROW = (140, 140, 26)
FORMULA = (800, 500)
OK = (1061, -65)
BUILDER_TAB = (640, -36)  # the builder's tab under the work windows (the third)

# The template's columns that read the house, by their row in the list: Улица, Дом.
STREET_ROW, HOME_ROW = 3, 4


def closed_set(table):
    """The rights text of the view-only set with the table closed: neither shown nor read (the last entry that
    names a table decides)."""
    entry = '"Table" = "%s", "Show" = "%s", "Read" = "%s", "Write" = "n", "Insert" = "n", "Edit" = "n", ' \
            '"Delete" = "n", "FormL" = "", "FormE" = "";'
    return entry % ("*", "y", "y") + "\r\n" + entry % (table, "n", "n") + "\r\n"


class ServerWatch:
    """Samples the test server's resident memory (its process, from its pid file) and the size of its temporary
    files while a step runs; the server is local to the test."""

    def __init__(self, s):
        self.s = s
        pid_file = s.sql("select @@pid_file").strip()
        with open(pid_file) as f:
            self.pid = f.read().strip()
        self.tmpdir = s.sql("select @@tmpdir").strip()

    def resident_kb(self):
        try:
            with open("/proc/%s/status" % self.pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return 0

    def temporary_bytes(self):
        """The server's files in its temporary folder: those listed there (its temporary tables) and those it holds
        open after removing their names (the merge files of a sort)."""
        total = 0
        try:
            for entry in os.scandir(self.tmpdir):
                try:
                    total += entry.stat().st_size
                except OSError:
                    pass   # a file the server removed meanwhile
        except OSError:
            pass
        fds = "/proc/%s/fd" % self.pid
        try:
            for fd in os.listdir(fds):
                try:
                    target = os.readlink(os.path.join(fds, fd))
                    if target.startswith(self.tmpdir) and target.endswith(" (deleted)"):
                        total += os.stat(os.path.join(fds, fd)).st_size
                except OSError:
                    pass   # closed meanwhile
        except OSError:
            pass
        return total

    def used_mb(self):
        return float(self.s.sql("select variable_value from information_schema.global_status "
                                "where variable_name = 'MEMORY_USED'").strip()) / MB

    def during(self, step):
        """Runs the step while sampling; returns its value and the growth of the server's resident memory, of its
        own count of memory and of its temporary files (peak less before), in MB."""
        rss, tmp, used = self.resident_kb(), self.temporary_bytes(), self.used_mb()
        peak = {"rss": rss, "tmp": tmp}
        done = threading.Event()

        def sample():
            while not done.is_set():
                peak["rss"] = max(peak["rss"], self.resident_kb())
                peak["tmp"] = max(peak["tmp"], self.temporary_bytes())
                time.sleep(0.02)
        thread = threading.Thread(target=sample)
        thread.start()
        try:
            value = step()
        finally:
            done.set()
            thread.join()
        return value, {"resident": (peak["rss"] - rss) / 1024, "temporary": (peak["tmp"] - tmp) / MB,
                       "counted": self.used_mb() - used}


def russian(text, part, what):
    if not re.search("[\u0400-\u04ff]", text) or part not in text:
        raise Failure("%s brought %r, not a Russian message holding %r" % (what, text, part))


def run_register(s, shot):
    """Ok in the register builder; waits for its message box, pictures it, answers it and returns its text."""
    s.click(*OK)
    box = s.wait_box("the register's message", 90)
    text = s.display.wait_state(lambda st: st["modal"] and st["modal"].get("text"), 15,
                                "the text of the register's box")["modal"]["text"]
    s.display.screenshot(shot)
    s.display.key(box, "Return")
    s.box_closed(box, "the register's message")
    return text


def type_into(s, point, name, text):
    """Clicks the editor at the point, waits for its focus, replaces its text with Text."""
    s.click(*point)
    s.display.wait_focus(name=name)
    s.key("ctrl+a")
    s.type(text)
    s.display.wait_state(lambda st: (st["focus"] or {}).get("text") == text, 30, "the editor showing the text")


def column(s, row):
    s.click(COLUMN_ROW[0], COLUMN_ROW[1] + row * COLUMN_ROW[2])


def typed_attacks(s):
    """The filters and the formula an attacker types; each ends with a Russian message, quickly, with the server's
    memory and temporary space bounded, and the builder answers afterwards. A filter may not reach the closed houses
    either."""
    memory_terms = " + ".join(["length(repeat('a',60000000+id*0))"] * 10)
    derived = ", ".join("(select distinct %s.id from accounts %s) t%d" % (a, a, k + 1) for k, a in enumerate("abcdef"))
    filters = [
        ("temporary", "accounts.id > (select count(*) from (select distinct a.id i, b.id j, c.id k, "
                      "repeat(a.id, 2000) p from accounts a, accounts b, accounts c) t)",
         "временная таблица превысила предел базы — %d МБ" % TEMP_TABLE_MB),
        ("memory", memory_terms + " > 0", "REPEAT с длиной"),
        ("memory-literal", " + ".join(["length(repeat('a', 60000000))"] * 10) + " > 0", "может построить"),
        ("derived", "accounts.id > (select count(*) from %s)" % derived, "временных таблиц"),
        ("sequence", "accounts.id = (select seq from seq_1_to_100000000 order by repeat(seq, 100) "
                     "limit 99999999, 1)", "не таблица базы"),
        ("sort", "accounts.id = (select t.i from (select a.id i from accounts a, accounts b, accounts c "
                 "limit 8000000) t order by repeat(t.i, 200) limit 7999999, 1)", "сортирует на сервере"),
        ("houses", "accounts.addres in (select id from houses where street like '%а%')", "«houses»"),
    ]
    s.click(*FILTER_PAGE)
    for name, text, part in filters:
        type_into(s, FILTER_EDITOR, "SynMemoFilter", text)
        start = time.time()
        shown, growth = s.watch.during(lambda: run_register(s, "1-filter-%s" % name))
        seconds = time.time() - start
        report(name + " filter", shown, part, seconds, growth)
    s.click(*CLEAR_FILTER)

    s.click(*COLUMNS_PAGE)
    column(s, 1)   # Лицевой счет
    formula = 'QUERY("select id, code from accounts where %s > 0 limit 1")' % memory_terms
    type_into(s, FORMULA, "SynMemoFormula", formula)
    start = time.time()
    shown, growth = s.watch.during(lambda: run_register(s, "2-formula-memory"))
    report("memory formula", shown, "REPEAT с длиной", time.time() - start, growth)
    type_into(s, FORMULA, "SynMemoFormula", "accounts.code")


def report(what, shown, part, seconds, growth):
    print("%s: %.1f s, %s; server memory %+.0f MB resident, %+.0f MB counted, temporary files %+.0f MB (load %s)"
          % (what, seconds, shown, growth["resident"], growth["counted"], growth["temporary"],
             open("/proc/loadavg").read().split()[0]))
    russian(shown, part, "the " + what)
    if seconds > 30:
        raise Failure("the %s took %.0f s to be stopped" % (what, seconds))
    for kind, name in (("resident", "resident memory"), ("counted", "own count of memory"),
                       ("temporary", "temporary files")):
        if growth[kind] >= BOUND_MB:
            raise Failure("the %s grew the server's %s by %.0f MB" % (what, name, growth[kind]))


def streets(s):
    return [x for x in set(s.sql("select `street` from `houses`").splitlines()) if x.strip()]


def closed_houses(s):
    """The template's Улица reads `houses.street` (its Дом read from the account first, so that Улица alone reads the
    houses): refused naming «houses», with NAMEITEM's very message; the account has no house's field to give;
    with Улица read from the account too the register draws and names no street of the houses."""
    column(s, HOME_ROW)
    type_into(s, FORMULA, "SynMemoFormula", "accounts.flat")
    shown = run_register(s, "3-street-refused")
    russian(shown, "«houses»", "the column houses.street")
    column(s, STREET_ROW)
    type_into(s, FORMULA, "SynMemoFormula", 'NAMEITEM(1, "houses", "street")')
    lookup = run_register(s, "3-nameitem-refused")
    if lookup != shown:
        raise Failure("houses.street brought %r, NAMEITEM %r" % (shown, lookup))
    print("houses.street and NAMEITEM of the houses: %s" % shown)

    # A house's field asked of the account, for one account (a field a record lacks is a message per record):
    # the accounts' selection joins no house, so it has none to give; the register draws with the cell empty.
    type_into(s, FORMULA, "SynMemoFormula", "accounts.street")
    s.click(*FILTER_PAGE)
    type_into(s, FILTER_EDITOR, "SynMemoFilter", "accounts.id = 1")
    shown = run_register(s, "3-account-street")
    document(s, "3-account-street-register", 1)
    print("accounts.street: %s" % shown)

    # Улица read from the account: the register of every account draws.
    s.click(*BUILDER_TAB)
    s.title("Конструктор реестров")
    s.click(*FILTER_PAGE)
    s.click(*CLEAR_FILTER)
    s.click(*COLUMNS_PAGE)
    column(s, STREET_ROW)
    type_into(s, FORMULA, "SynMemoFormula", "accounts.addres")
    s.click(*OK)
    count = document(s, "4-register-without-houses")
    print("the register without the houses drew %d accounts and no street" % count)


def document(s, shot, accounts=None):
    """Waits for the register's document, pictures it and checks its text (the probe gives it): the accounts'
    codes (Accounts of them when given, else every account) and no street of the houses. Returns the count."""
    s.title("Отчет: ", 120)
    s.shot(shot)
    text = s.display.wait_state(lambda st: (st["focus"] or {}).get("text"), 30, "the document's text")["focus"]["text"]
    codes = [c for c in s.sql("select `code` from `accounts`").split() if c in text]
    shown = [x for x in streets(s) if x in text]
    want = accounts or len(s.sql("select `code` from `accounts`").split())
    if len(codes) != want or shown:
        raise Failure("the register shows %d accounts, not %d, and the streets %s:\n%s"
                      % (len(codes), want, shown, text[:2000]))
    return len(codes)


def closed_accounts(s):
    """The program again with the accounts closed: the calculator's `accounts.last_name` is refused as NAMEITEM of
    the accounts is, and shows no name."""
    s.sql("update `access` set `info`='%s' where `id`=%s" % (closed_set("accounts"), RIGHTS_SET))
    s.start_again(setup=SETUP)
    menu(s.display, s.main, 4, 1)  # Сервис: Настройки, Калькулятор
    wait_title(s.display, s.main, "Формульный калькулятор")
    s.display.wait_focus(window="Формульный калькулятор")
    names = [n for n in s.sql("select `last_name` from `accounts`").splitlines() if n.strip()]
    texts = []
    for k, line in enumerate(("accounts.last_name", 'NAMEITEM(1, "accounts", "last_name")')):
        s.key("ctrl+a")
        s.type(line)
        s.key("Return")
        box = s.wait_box("the refusal of %s" % line, 30)
        texts.append(s.display.wait_state(lambda st: st["modal"] and st["modal"].get("text"), 15,
                                          "the text of the box")["modal"]["text"])
        s.display.screenshot("5-calculator-refused-%d" % (k + 1))
        s.display.key(box, "Return")
        s.box_closed(box, "the refusal")
    russian(texts[0], "«accounts»", "the calculator's accounts.last_name")
    if texts[0] != texts[1] or [n for n in names if n in texts[0]]:
        raise Failure("accounts.last_name brought %r, NAMEITEM %r" % tuple(texts))
    print("the calculator's accounts.last_name: %s" % texts[0])


def register_builder(s):
    """The operator's rights set closes the houses and the base's temporary tables are held to TEMP_TABLE_MB; the
    operator logs in (the first login sets a password) and opens the accounts list's register builder."""
    s.sql("insert into `access` (`id`, `parent`, `isfolder`, `name`, `comment`, `info`, `date_ins`, `author`) "
          "values (%s, 0, 2, 'Без домов', '', '%s', now(), 1)" % (RIGHTS_SET, closed_set("houses")))
    s.sql("update `users` set `SetRight`=%s where `id`=%s" % (RIGHTS_SET, OPERATOR))
    s.sql("update `typed_limits` set `value`='%d' where `name`='temp_table_mb'" % TEMP_TABLE_MB)
    s.watch = ServerWatch(s)
    s.display = Display(s.args.out, window_manager=True)
    s.program, _ = start_program(s.args.program, s.conn, s.database, s.work, s.display, s.args.out, setup=SETUP)
    s.main = first_login(s.display)
    s.key("ctrl+l")
    s.title("[Лицевые счета]", 120)
    s.click(*REPORT_BUTTON)
    s.title("Конструктор реестров", 120)


if __name__ == "__main__":
    run(lambda: run_walk(Session(arguments(), "typed"),
                         [register_builder, typed_attacks, closed_houses, closed_accounts]))
