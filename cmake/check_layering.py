#!/usr/bin/env python3
"""Checks the layering of src/: a folder includes only headers of the folders below it, and nothing below the
window layer includes a Qt Widgets or PrintSupport header. Prints every offending include; exits 1 on any."""
import pathlib
import re
import sys

# Lowest first. A folder may include its own headers and those of the folders before it in this list.
ORDER = ["platform", "common", "database", "script", "fiscalemu",
         "shell", "windows", "reports", "billing", "fiscal", "designers", "admin", "exchange", "app"]
# Folders that must stay free of widgets.
NO_WIDGETS = {"platform", "common", "database", "script"}
WIDGET_MODULES = ("QtWidgets", "QtPrintSupport")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def widget_headers():
    """Class headers of the widget modules (QWidget, QPrinter ...), read from the installed Qt."""
    names = set()
    for base in ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/qt6", "/usr/include/aarch64-linux-gnu/qt6"):
        for module in WIDGET_MODULES:
            folder = pathlib.Path(base) / module
            if folder.is_dir():
                names.update(p.name for p in folder.iterdir() if p.is_file() and not p.suffix)
    names.update(WIDGET_MODULES)
    return names


def main(src):
    src = pathlib.Path(src)
    rank = {name: i for i, name in enumerate(ORDER)}
    widgets = widget_headers()
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in rank:
            problems.append(f"{path}: folder {folder} has no place in the layering")
            continue
        for no, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(2)
            if m.group(1) == '"':
                top = target.split("/")[0]
                if top in rank and rank[top] > rank[folder]:
                    problems.append(f"{path}:{no}: {folder} includes {target} of the higher folder {top}")
            elif folder in NO_WIDGETS:
                head = target.split("/")[0]
                if head in widgets or target.split("/")[-1] in widgets and head in WIDGET_MODULES:
                    problems.append(f"{path}:{no}: {folder} includes the widget header {target}")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "src"))
