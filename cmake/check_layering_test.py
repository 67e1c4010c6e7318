#!/usr/bin/env python3
"""Tests of the layering check on small source trees of its own: a tree that keeps the rules passes, and each kind
of offending include fails with a line that names the file and the include."""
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
}


class LayeringCheck(unittest.TestCase):
    def run_check(self, changes):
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
            problems = check_layering.check(layers, root / "src", check_layering.widget_headers())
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
            ("a folder that no billing_library call declares",
             {"extra/thing.cpp": '#include "base/money.h"\n'},
             "extra/thing.cpp: folder extra is not declared"),
        ]
        for what, changes, expected in cases:
            with self.subTest(what):
                problems = self.run_check(changes)
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith(expected), problems[0])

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
