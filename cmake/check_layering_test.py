#!/usr/bin/env python3
"""Tests of the layering check on small source trees of its own: a tree that keeps the rules passes, and each kind
of offending include, value put into SQL text by .arg, public widget member of a header and SQL text in a widget file
fails with a line that names the file. With BILLING_LAYERS and BILLING_SRC set (ctest sets them), the real tree passes too."""
import os
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layering  # noqa: E402

# The shape of the real declarations: two core folders, a window library, two libraries above it side by side.
LAYERS = """# comment
base core
data core base
shell gui data
billing gui shell
designers gui shell
app gui base data shell billing designers
"""

GOOD = {
    "base/money.h": '#pragma once\n#include <QString>\n',
    "data/store.h": '#pragma once\n#include "base/money.h"\n#include <QSqlQuery>\n',
    "data/store.cpp": '#include "data/store.h"\n#include "store.h"\n',
    "shell/frame.h": '#pragma once\n#include "data/store.h"\n#include <QWidget>\n',
    # a model that reaches a core header through another project header
    "billing/pay_model.h": '#pragma once\n#include "data/store.h"\n#include <QStringList>\n',
    "billing/pay_model.cpp": '#include "billing/pay_model.h"\n#include "base/money.h"\n#include "pay_model.moc"\n',
    "billing/pay_window.cpp":
        '#include "billing/pay_model.h"\n#include "shell/frame.h"\n#include <QtWidgets/QLineEdit>\n',
    "designers/form_window.cpp": '#include "shell/frame.h"\n#include <QPrinter>\n',
    "app/main.cpp": '#include "billing/pay_model.h"\n#include "designers/form_window.h"\n#include <QApplication>\n',
    # SQL text filled by .arg with names through the name helper, fixed words, and a message that is no SQL
    "data/pay_read.cpp": """#include "data/store.h"
QStringList Lines(const QString& table, bool next, int id) {
    return {QStringLiteral("select * from %1 as `p`").arg(sql::QuoteName(table)),
            QStringLiteral("where `p`.`id`=:id order by `p`.`code` %1").arg(next ? QString() : QStringLiteral("desc")),
            QStringLiteral("select %1, %2").arg(sql::QuoteName(a), sql::NameList(b)),
            QStringLiteral("Нет в справочнике (%1)").arg(id)};  // a message: QStringLiteral("where %1").arg(id)
}
""",
    # a window whose widgets are private, a struct of plain data, and public functions returning widgets
    "billing/pay_window.h": """#pragma once
#include <QWidget>
class QLineEdit;
struct TPayRow { QString* text = nullptr; int id = 0; };
class TPayWindow : public QWidget {
    Q_OBJECT
public:
    explicit TPayWindow(QWidget* parent = nullptr);
    QLineEdit* SumEdit() const { return sum_; }
    static QWidget* Make(QWidget* parent);
signals:
    void Saved(QWidget* by);
protected:
    QLineEdit* shown_ = nullptr;
private:
    QLineEdit* sum_ = nullptr;
    struct Page { int n; };
};
""",
}


class LayeringCheck(unittest.TestCase):
    def run_check(self, changes, public_widgets=None, sql_counts=None, widget_sql=None):
        """Writes the good tree with the changes (path: text, None deletes) and the layers; the check's lines."""
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            (root / "layers.txt").write_text(LAYERS)
            files = dict(GOOD)
            files.update(changes)
            for rel, text in files.items():
                if text is None:
                    continue
                path = root / "src" / rel
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
            layers = check_layering.read_layers(root / "layers.txt")
            problems = check_layering.check(layers, root / "src", check_layering.widget_headers(), public_widgets,
                                            sql_counts, widget_sql)
            return [p.replace(str(root / "src") + "/", "") for p in problems]

    def test_widget_headers_come_from_the_installed_qt(self):
        widgets = check_layering.widget_headers()
        for name in ("QWidget", "QLineEdit", "QPrinter", "QtWidgets", "qwidget.h"):
            self.assertIn(name, widgets)
        for name in ("QString", "QImage", "QPainter", "QFont"):
            self.assertNotIn(name, widgets)

    def test_a_tree_that_keeps_the_rules_passes(self):
        self.assertEqual(self.run_check({}), [])

    def test_offending_includes(self):
        cases = [
            # (what, changed files, expected start of the one problem line)
            ("a model includes a widget class header",
             {"billing/pay_model.cpp": '#include "billing/pay_model.h"\n#include <QLineEdit>\n'},
             "billing/pay_model.cpp:2: the model file billing/pay_model.cpp includes the widget header QLineEdit"),
            ("a model header includes a print-support header by its module path",
             {"billing/pay_model.h": '#pragma once\n#include <QtPrintSupport/QPrinter>\n'},
             "billing/pay_model.h:2: the model file billing/pay_model.h includes the widget header"),
            ("a model reaches a widget header through a project header",
             {"billing/pay_model.h": '#pragma once\n#include "shell/frame.h"\n'},
             "billing/pay_model.h:2: the model file billing/pay_model.h includes shell/frame.h, which leads to the "
             "widget header QWidget"),
            ("a folder includes a folder it does not use",
             {"data/store.cpp": '#include "data/store.h"\n#include "shell/frame.h"\n'},
             "data/store.cpp:2: data includes shell/frame.h, but does not use shell"),
            ("two libraries side by side may not include each other",
             {"designers/form_window.cpp": '#include "billing/pay_model.h"\n'},
             "designers/form_window.cpp:1: designers includes billing/pay_model.h, but does not use billing"),
            ("a relative include counts as the folder it reaches",
             {"designers/form_window.cpp": '#include "../billing/pay_model.h"\n'},
             "designers/form_window.cpp:1: designers includes ../billing/pay_model.h, but does not use billing"),
            ("a core folder includes a widget header",
             {"data/store.cpp": '#include "data/store.h"\n#include <QtWidgets>\n'},
             "data/store.cpp:2: data is not a window library but includes the widget header QtWidgets"),
            ("a window includes the main window's header",
             {"shell/main_window.h": '#pragma once\n#include <QMainWindow>\n',
              "billing/pay_window.cpp": '#include "billing/pay_model.h"\n#include "shell/main_window.h"\n'},
             "billing/pay_window.cpp:2: billing/pay_window.cpp includes the main window's header"),
            ("a folder that no billing_library call declares",
             {"extra/thing.cpp": '#include "base/money.h"\n'},
             "extra/thing.cpp: folder extra is not declared"),
        ]
        for what, changes, expected in cases:
            with self.subTest(what):
                problems = self.run_check(changes)
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith(expected), problems[0])

    def test_values_put_into_sql_text(self):
        cases = [
            ("an integer key by .arg",
             'QString s = QStringLiteral("delete from `pay` where `id`=%1").arg(id);\n',
             "billing/bad.cpp:1: .arg(id) puts a value into SQL text"),
            ("a date between hand-typed quotes, after a name through the helper",
             'auto l = QStringLiteral("select * from %1\\nwhere `date`=\\"%2\\"")\n'
             '             .arg(sql::QuoteName(t)).arg(month);\n',
             "billing/bad.cpp:2: .arg(month) puts a value into SQL text"),
            ("a value as the second of two arguments",
             'c.Execute(QString("update `t` set `v`=%1 where `id`=%2").arg(sql::QuoteName(v), Number(x)));\n',
             "billing/bad.cpp:1: .arg(Number(x)) puts a value into SQL text"),
            ("either of two statements",
             'const QString s = (update ? QStringLiteral("update t set n=%1") : QStringLiteral("insert into t values (%1)")).arg(n);\n',
             "billing/bad.cpp:1: .arg(n) puts a value into SQL text"),
            ("a piece of SQL by .arg",
             'lines << QStringLiteral("WHERE %1").arg(condition);\n',
             "billing/bad.cpp:1: .arg(condition) puts a value into SQL text"),
        ]
        for what, text, expected in cases:
            with self.subTest(what):
                problems = self.run_check({"billing/bad.cpp": text})
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith(expected), problems[0])

    def test_public_widgets_of_a_header(self):
        public = ('#pragma once\n#include <QWidget>\nclass TPayWindow : public QWidget {\n    Q_OBJECT\npublic:\n'
                  '    TPayWindow();\n    QLineEdit *SumEdit = nullptr;\nprivate:\n    QLabel* label_;\n};\n')
        problems = self.run_check({"billing/pay_window.h": public})
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("billing/pay_window.h:7: the header billing/pay_window.h has the public widget member "
                      "QLineEdit* SumEdit", problems[0])
        # a struct's members are public, in a header of any name
        as_struct = '#pragma once\nstruct TPayForm {\n    QComboBox* Kind;\n    QLabel* Title;\n};\n'
        frame = self.run_check({"billing/pay_frame.h": as_struct})
        self.assertEqual(len(frame), 2, frame)
        self.assertIn("billing/pay_frame.h:3: the header billing/pay_frame.h has the public widget member QComboBox*",
                      frame[0])
        # the allow-list counts what a header still has: one more fails, and so does a count past what is left
        self.assertEqual(self.run_check({"billing/pay_frame.h": as_struct}, {"billing/pay_frame.h": 2}), [])
        more = self.run_check({"billing/pay_frame.h": as_struct}, {"billing/pay_frame.h": 1})
        self.assertEqual(len(more), 3, more)
        self.assertIn("the allow-list of them counts 1", more[2])
        stale = self.run_check({}, {"billing/pay_frame.h": 2})
        self.assertEqual(len(stale), 1, stale)
        self.assertIn("lower the count to 0 (remove the line)", stale[0])

    def test_sql_text_in_a_widget_file(self):
        sql = ('#include "shell/frame.h"\nQStringList Rows() {\n    return {QStringLiteral("select `id` from `pay`"),\n'
               '            QStringLiteral("where `id`=:id")};\n}\n')
        problems = self.run_check({"billing/pay_list.cpp": sql})
        self.assertEqual(len(problems), 2, problems)
        self.assertTrue(problems[0].startswith('billing/pay_list.cpp:3: the widget file billing/pay_list.cpp holds SQL '
                                               'text "select `id` from `pay`"'), problems[0])
        # the same text in a model, in a file of a core library, or in a window file without widgets is no widget
        # file's; captions that only share a word with SQL are no SQL text
        self.assertEqual(self.run_check({"billing/pay_model.cpp": sql.replace("shell/frame.h", "data/store.h"),
                                         "data/rows.cpp": sql.replace("shell/frame.h", "data/store.h"),
                                         "billing/pay_rows.cpp": sql.replace("shell/frame.h", "billing/pay_model.h")}),
                         [])
        captions = '#include "shell/frame.h"\nQStringList Words() { return {"Where", "Select a file", "Update"}; }\n'
        self.assertEqual(self.run_check({"billing/pay_list.cpp": captions}), [])
        # the allow-list counts what a widget file still holds
        self.assertEqual(self.run_check({"billing/pay_list.cpp": sql}, widget_sql={"billing/pay_list.cpp": 2}), [])
        stale = self.run_check({"billing/pay_list.cpp": sql}, widget_sql={"billing/pay_list.cpp": 3})
        self.assertEqual(len(stale), 1, stale)
        self.assertIn("lower the count to 2", stale[0])

    def test_counts_of_values_still_put_into_sql_text(self):
        text = ('QString a = QStringLiteral("where `id`=%1").arg(id);\n'
                'QString b = QStringLiteral("where `id`=%1").arg(other);\n')
        self.assertEqual(self.run_check({"billing/bad.cpp": text}, sql_counts={"billing/bad.cpp": 2}), [])
        more = self.run_check({"billing/bad.cpp": text}, sql_counts={"billing/bad.cpp": 1})
        self.assertEqual(len(more), 3, more)
        self.assertIn("the allow-list of them counts 1", more[2])
        fewer = self.run_check({"billing/bad.cpp": text}, sql_counts={"billing/bad.cpp": 3})
        self.assertEqual(len(fewer), 1, fewer)
        self.assertIn("lower the count to 2", fewer[0])

    @unittest.skipUnless(os.environ.get("BILLING_LAYERS") and os.environ.get("BILLING_SRC"), "no real tree given")
    def test_the_real_tree_passes(self):
        cmake = pathlib.Path(__file__).resolve().parent
        argv = ["check_layering.py", os.environ["BILLING_LAYERS"], os.environ["BILLING_SRC"],
                str(cmake / "public_widget_headers.txt"), str(cmake / "sql_arg_files.txt"),
                str(cmake / "widget_sql_files.txt")]
        self.assertEqual(check_layering.main(argv), 0)

    def test_uses_are_transitive(self):
        # billing uses shell, which uses data, which uses base
        self.assertEqual(self.run_check({"billing/pay_window.cpp": '#include "base/money.h"\n'}), [])

    def test_main_fails_on_a_problem_and_passes_a_good_tree(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            (root / "layers.txt").write_text(LAYERS)
            for rel, text in GOOD.items():
                path = root / "src" / rel
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
            argv = ["check_layering.py", str(root / "layers.txt"), str(root / "src")]
            self.assertEqual(check_layering.main(argv), 0)
            (root / "src/base/money.h").write_text('#pragma once\n#include "data/store.h"\n')
            self.assertEqual(check_layering.main(argv), 1)


if __name__ == "__main__":
    unittest.main()
