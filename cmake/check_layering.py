#!/usr/bin/env python3
"""Checks the includes of src/ against the declared layers.

usage: check_layering.py LAYERS SRC [PUBLIC_WIDGETS SQL_ARGS [WIDGET_SQL]]

LAYERS is the file CMake writes from the billing_library declarations (layers.txt in the build folder): one line a
folder, "name gui|core uses...". A folder may include its own headers and those of the folders it uses, directly or
through another. A core folder includes no widget header (Qt Widgets or PrintSupport), and neither does a model file
(X_model.h / X_model.cpp) of any folder, directly or through a header of src/: a model holds state, SQL and
decisions, its window holds the widgets. Only the shell and the program include the main window's header
(shell/main_window.h): a window reaches what it needs of the main window through the shell's services.
With the source text rules of sql_text_rules.py: no value put into SQL text by `.arg`, no public widget member in a
header, and no SQL text in a widget file (a file of a window library, not a model file, that includes a widget
header directly or through a header of src/), each but for the shrinking counts of an allow-list: SQL_ARGS counts
the values each file still puts into SQL text by .arg, PUBLIC_WIDGETS the public widget members each header still
has, WIDGET_SQL the literals of SQL text each widget file still holds.
Prints every offending line; exits 1 on any."""
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import sql_text_rules  # noqa: E402

WIDGET_MODULES = ("QtWidgets", "QtPrintSupport")
OTHER_MODULES = ("QtCore", "QtGui", "QtNetwork")
QT_BASES = ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/qt6", "/usr/include/aarch64-linux-gnu/qt6")

# The main window's header, and the folders that may include it.
MAIN_WINDOW = "shell/main_window.h"
MAIN_WINDOW_FOLDERS = ("shell", "app")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_layers(path):
    """{folder: (gui, [folders it names])} in the order of the file."""
    layers = {}
    for no, line in enumerate(pathlib.Path(path).read_text(encoding="utf-8").splitlines(), 1):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        if len(words) < 2 or words[1] not in ("gui", "core"):
            raise SystemExit(f"{path}:{no}: expected 'name gui|core uses...'")
        layers[words[0]] = (words[1] == "gui", words[2:])
    return layers


def closure(layers, name):
    """The folder and every folder it uses, directly or through another."""
    seen, todo = set(), [name]
    while todo:
        n = todo.pop()
        if n in seen:
            continue
        seen.add(n)
        todo.extend(layers.get(n, (False, []))[1])
    return seen


def module_headers(modules):
    names = set()
    for base in QT_BASES:
        for module in modules:
            folder = pathlib.Path(base) / module
            if folder.is_dir():
                names.update(p.name for p in folder.iterdir() if p.is_file())
    return names


def widget_headers():
    """Headers of the widget modules (QWidget, QPrinter, qwidget.h ...), read from the installed Qt, without those
    that another module also has."""
    return (module_headers(WIDGET_MODULES) - module_headers(OTHER_MODULES)) | set(WIDGET_MODULES)


def is_widget_header(target, widgets):
    parts = target.split("/")
    if len(parts) == 1:
        return parts[0] in widgets
    return parts[0] in WIDGET_MODULES


def is_model_file(path):
    return path.stem.endswith("_model") and path.suffix in (".h", ".cpp")


def project_folder(src, path, target, layers):
    """The src folder an include in quotes refers to, or None (a generated or outside header)."""
    for candidate in (path.parent / target, src / target):
        if candidate.is_file():
            try:
                rel = candidate.resolve().relative_to(src.resolve())
            except ValueError:
                return None
            return rel.parts[0] if len(rel.parts) > 1 else None
    top = target.split("/")[0]
    return top if top in layers else None


def resolve(src, path, target):
    """The file of src/ an include in quotes names, or None."""
    for candidate in (path.parent / target, src / target):
        if candidate.is_file():
            return candidate.resolve()
    return None


def widget_chain(src, path, widgets, memo):
    """The includes that lead from a file of src/ to a widget header (the last is the widget header), or []."""
    key = path.resolve()
    if key in memo:
        return memo[key]
    memo[key] = []  # an include cycle leads nowhere new
    chain = []
    for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
        m = INCLUDE.match(line)
        if not m:
            continue
        if is_widget_header(m.group(2), widgets):
            chain = [m.group(2)]
            break
        if m.group(1) == '"':
            inner = resolve(src, path, m.group(2))
            if inner is not None:
                sub = widget_chain(src, inner, widgets, memo)
                if sub:
                    chain = [m.group(2)] + sub
                    break
    memo[key] = chain
    return chain


def check(layers, src, widgets, public_widget_counts=None, sql_arg_counts=None, widget_sql_counts=None):
    """The problems of the tree: its includes against the layers, and past the counts of their allow-lists ({file
    under src: count}) values put into SQL text by .arg, public widget members of headers and SQL text in widget
    files."""
    src = pathlib.Path(src)
    problems = include_problems(layers, src, widgets)
    problems.extend(sql_text_rules.sql_problems(src, sql_arg_counts or {}))
    problems.extend(sql_text_rules.widget_problems(src, public_widget_counts or {}, widgets))
    problems.extend(sql_text_rules.widget_sql_problems(src, widget_files(layers, src, widgets),
                                                       widget_sql_counts or {}))
    return problems


def widget_files(layers, src, widgets):
    """The files (paths under src/) of the window libraries, model files aside, that include a widget header
    directly or through a header of src/."""
    files, memo = [], {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file() or is_model_file(path):
            continue
        rel = path.relative_to(src)
        if len(rel.parts) < 2 or not layers.get(rel.parts[0], (False, []))[0]:
            continue
        if widget_chain(src, path, widgets, memo):
            files.append(rel.as_posix())
    return files


def include_problems(layers, src, widgets):
    problems = []
    memo = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(src)
        if len(rel.parts) < 2:
            continue
        folder = rel.parts[0]
        if folder not in layers:
            problems.append(f"{path}: folder {folder} is not declared by a billing_library call")
            continue
        gui = layers[folder][0]
        allowed = closure(layers, folder)
        model = is_model_file(path)
        for no, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(2)
            if m.group(1) == '"':
                top = project_folder(src, path, target, layers)
                if top is not None and top not in allowed:
                    problems.append(f"{path}:{no}: {folder} includes {target}, but does not use {top} "
                                    f"(uses: {' '.join(sorted(allowed - {folder})) or 'nothing'})")
                    continue
                inner = resolve(src, path, target)
                if (folder not in MAIN_WINDOW_FOLDERS and inner is not None
                        and inner == (src / MAIN_WINDOW).resolve()):
                    problems.append(f"{path}:{no}: {rel} includes the main window's header {MAIN_WINDOW}: reach the "
                                    f"main window through the shell's services (common/shell_services.h)")
                    continue
            if not is_widget_header(target, widgets):
                if model and m.group(1) == '"':
                    inner = resolve(src, path, target)
                    # another model file answers for its own includes
                    chain = widget_chain(src, inner, widgets, memo) if inner and not is_model_file(inner) else []
                    if chain:
                        problems.append(f"{path}:{no}: the model file {rel} includes {target}, which leads to the "
                                        f"widget header {chain[-1]} ({' -> '.join([target] + chain)})")
                continue
            if not gui:
                problems.append(f"{path}:{no}: {folder} is not a window library but includes the widget header "
                                f"{target}")
            elif model:
                problems.append(f"{path}:{no}: the model file {rel} includes the widget header {target} "
                                f"(widgets go into the window file)")
    return problems


def main(argv):
    if len(argv) not in (3, 5, 6):
        print(__doc__)
        return 2
    layers = read_layers(argv[1])
    public_widgets = sql_text_rules.read_counts(argv[3]) if len(argv) >= 5 else {}
    counts = sql_text_rules.read_counts(argv[4]) if len(argv) >= 5 else {}
    widget_sql = sql_text_rules.read_counts(argv[5]) if len(argv) == 6 else {}
    widgets = widget_headers()
    if "QWidget" not in widgets:
        print("no Qt Widgets headers found under " + ", ".join(QT_BASES))
        return 2
    problems = check(layers, argv[2], widgets, public_widgets, counts, widget_sql)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
