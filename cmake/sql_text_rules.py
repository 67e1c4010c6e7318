"""The house rules a compiler does not see, read from the source text of src/.

- SQL text takes no value by `.arg`: a string literal that reads as SQL (a back-quoted name, or one of the words
  SELECT, INSERT INTO, UPDATE ... SET, DELETE FROM, WHERE) may be filled by `.arg` only with a name through the one name helper
  (`sql::QuoteName`, `sql::NameList`) or with a fixed literal of the program. A value is bound as a parameter
  (":name"); a piece of SQL that code puts together is joined with `+`.
  The files that still do it are listed with their count in an allow-list that only shrinks.
- A header keeps its widgets private: no pointer member to a Qt widget class in the public part of a class or
  struct in any header of src/. The headers that still have them are counted in an allow-list that only shrinks.
- SQL text belongs to models and the data layer: a widget file (check_layering.py says which files are) holds no
  string literal that reads as a statement or a piece of one (`sql_literals`). The files that still hold some are
  counted in an allow-list that only shrinks.

The scanner reads C++ as text: comments are dropped, string literals kept whole. It sees the `.arg` that follows the
literal it fills (through `QStringLiteral(...)`, `QString(...)`, parentheses, a `?:` between literals and a chain of
`.arg` calls), not a literal first stored in a variable."""
import pathlib
import re

# Arguments that may fill SQL text: a call of the name helper, a literal, or a choice between literals.
NAME_HELPERS = ("sql::QuoteName(", "sql::NameList(")
SQL_WORDS = re.compile(r"\b(select|insert\s+into|delete\s+from|where)\b|\bupdate\b.*\bset\b", re.I)
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
ACCESS = re.compile(r"\b(public|protected|private)\b(\s+(slots|Q_SLOTS))?\s*:(?!:)|\b(signals|Q_SIGNALS)\s*:")
QT_MACRO = re.compile(r"\bQ_[A-Z_]+\b(\s*\([^()]*\))?")
# A literal that reads as SQL text: a back-quoted name, a statement's start, or a clause with something after it.
SQL_TEXT = re.compile(r"`\w+`|\bselect\b.*\bfrom\b|\binsert\s+into\b|\bdelete\s+from\b|\bupdate\b.*\bset\b|"
                      r"^\s*(where|order\s+by|group\s+by|left\s+join)\s+\S|\bshow\s+(tables|columns|index)\b",
                      re.I | re.S)
WIDGET_MEMBER = re.compile(r"^(?:static\s+|inline\s+|mutable\s+)*(?:const\s+)?(Q[A-Z]\w*)\s*\*\s*(?:const\s+)?(\w+)")


def strip_comments(text):
    """The text with comments blanked (line breaks kept), string and character literals untouched."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):  # 1'000 is a number
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def skip_literal(text, i, step):
    """From the quote at i, the index past the other quote of the literal (walking forward or back)."""
    q = text[i]
    j = i + step
    while 0 <= j < len(text):
        if step > 0 and text[j] == "\\":
            j += 2
            continue
        if text[j] == q and (step > 0 or escapes_before(text, j) % 2 == 0):
            break
        j += step
    return j + step


def escapes_before(text, j):
    """How many backslashes stand right before position j."""
    n = 0
    while j - n - 1 >= 0 and text[j - n - 1] == "\\":
        n += 1
    return n


def opening(text, close):
    """The index of the bracket that opens the one at close."""
    depth, i = 0, close
    while i >= 0:
        c = text[i]
        if c in "\"'":
            i = skip_literal(text, i, -1)
            continue
        if c in ")]}":
            depth += 1
        elif c in "([{":
            depth -= 1
            if depth == 0:
                return i
        i -= 1
    return 0


def closing(text, open_):
    """The index of the bracket that closes the one at open_."""
    depth, i = 0, open_
    while i < len(text):
        c = text[i]
        if c in "\"'":
            i = skip_literal(text, i, 1)
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                return i
        i += 1
    return len(text)


def receiver(text, dot):
    """The expression `.arg` is called on (ending before dot): calls and literals chained by dots."""
    end = i = dot - 1
    while i >= 0 and text[i].isspace():
        i -= 1
    while i >= 0:
        if text[i] == ")":
            i = opening(text, i) - 1
            while i >= 0 and (text[i].isalnum() or text[i] in "_:"):
                i -= 1
        elif text[i] == '"':
            i = skip_literal(text, i, -1)
            while i >= 0 and (text[i].isalnum() or text[i] == "_"):  # u"..." and the like
                i -= 1
        else:
            while i >= 0 and (text[i].isalnum() or text[i] in "_:"):
                i -= 1
        if i >= 0 and text[i] == ".":
            i -= 1
            while i >= 0 and text[i].isspace():
                i -= 1
            continue
        break
    return text[i + 1:end + 1]


def split_args(text):
    """The top-level arguments of an argument list."""
    args, depth, start, i = [], 0, 0, 0
    while i < len(text):
        c = text[i]
        if c in "\"'":
            i = skip_literal(text, i, 1)
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            args.append(text[start:i].strip())
            start = i + 1
        i += 1
    args.append(text[start:].strip())
    return [a for a in args if a]


def reads_as_sql(literal_text):
    return "`" in literal_text or SQL_WORDS.search(literal_text) is not None


def is_fixed_text(arg):
    """A literal of the program, or a choice between such literals."""
    rest = LITERAL.sub("", arg)
    rest = re.sub(r"'(?:[^'\\]|\\.)'", "", rest)
    rest = re.sub(r"\b(QStringLiteral|QLatin1String|QLatin1Char|QLatin1StringView|QString|QChar|u8|u)\b", "", rest)
    # what is left: brackets, a condition on a plain name, ? and :
    return re.fullmatch(r"[\s()?:!]*(?:[\w.]+(?:\(\))?[\s()?:!]*)?", rest) is not None and ("?" in arg or rest.strip("() ") == "")


def is_name_helper(arg):
    return arg.startswith(NAME_HELPERS) and closing(arg, arg.index("(")) == len(arg) - 1


def sql_arg_problems(path):
    """The `.arg` calls that put something other than a name or a fixed text into SQL text."""
    text = strip_comments(path.read_text(encoding="utf-8", errors="replace"))
    problems = []
    for m in re.finditer(r"\.arg\s*\(", text):
        literals = LITERAL.findall(receiver(text, m.start()))
        if not literals or not reads_as_sql(" ".join(literals)):
            continue
        close = closing(text, m.end() - 1)
        for arg in split_args(text[m.end():close]):
            if is_name_helper(arg) or is_fixed_text(arg):
                continue
            line = text.count("\n", 0, m.start()) + 1
            problems.append(f"{path}:{line}: .arg({arg}) puts a value into SQL text: bind it as a parameter "
                            f"(\":name\"), pass a name through sql::QuoteName, or join a piece of SQL with +")
    return problems


def public_widget_members(path, widgets):
    """(line, type, name) of each pointer member to a widget class (a name of widgets) in the public part of a
    class or struct."""
    text = strip_comments(path.read_text(encoding="utf-8", errors="replace"))
    text = LITERAL.sub('""', text)
    found = []
    # A stack of scopes: ("class", access) for a class body, ("other", None) for any other braces.
    stack, start, i = [], 0, 0
    while i < len(text):
        c = text[i]
        if c in "{};":
            statement = text[start:i]
            in_class = bool(stack) and stack[-1][0] == "class"
            if in_class:
                for a in ACCESS.finditer(statement):
                    stack[-1] = ("class", a.group(1) or "public")
                last = list(ACCESS.finditer(statement))
                body = statement[last[-1].end():] if last else statement
                body = QT_MACRO.sub(" ", body).strip()
                if c == ";" and stack[-1][1] == "public" and "(" not in body.split("=")[0]:
                    w = WIDGET_MEMBER.match(body)
                    if w and w.group(1) in widgets:
                        found.append((text.count("\n", 0, start + statement.find(w.group(1))) + 1, w.group(1),
                                      w.group(2)))
            if c == "{":
                head = QT_MACRO.sub(" ", statement)
                head = head[ACCESS_END(head):]
                k = re.search(r"\b(class|struct)\s+(?:\w+\s+)*?(\w+)\s*(final\s*)?(:[^{]*)?$", head.strip())
                if k and not re.search(r"\benum\s+(class|struct)\b", head):
                    stack.append(("class", "private" if k.group(1) == "class" else "public"))
                else:
                    stack.append(("other", None))
            elif c == "}" and stack:
                stack.pop()
            start = i + 1
        i += 1
    return found


def ACCESS_END(text):
    last = list(ACCESS.finditer(text))
    return last[-1].end() if last else 0


def sql_literals(path):
    """(line, text) of each string literal of a file that reads as SQL text."""
    text = strip_comments(path.read_text(encoding="utf-8", errors="replace"))
    return [(text.count("\n", 0, m.start()) + 1, m.group(1)) for m in LITERAL.finditer(text)
            if SQL_TEXT.search(m.group(1))]


def read_allow_list(path):
    """The headers (paths under src/) named by the allow-list, one a line, # starting a comment."""
    if path is None or not pathlib.Path(path).is_file():
        return []
    names = []
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            names.append(line)
    return names


def counted_problems(found, allowed, what, hint):
    """The findings ({file under src/: [problem line]}) past the allow-list's count of their file, and each count of
    the list that is more than its file has (the list only shrinks)."""
    problems = []
    for rel, lines in found.items():
        allowance = allowed.get(rel, 0)
        if len(lines) > allowance:
            problems.extend(lines if allowance == 0 else
                            lines + [f"{rel}: {len(lines)} {what}, the allow-list of them counts {allowance} ({hint})"])
    for rel, allowance in allowed.items():
        have = len(found.get(rel, []))
        if have < allowance:
            problems.append(f"{rel}: the allow-list of {what} counts {allowance}, the file has {have} now: lower the "
                            f"count to {have}" + (" (remove the line)" if have == 0 else ""))
    return problems


def widget_problems(src, allowed, widgets):
    """Public widget members of the headers of src/ past the counts of the allow-list ({header: count}), and counts
    of the list that are more than their header has."""
    src = pathlib.Path(src)
    found = {}
    for path in sorted(src.rglob("*.h")):
        rel = path.relative_to(src).as_posix()
        found[rel] = [f"{path}:{line}: the header {rel} has the public widget member {kind}* {name} (widgets are "
                      f"private; tests use the model or a test interface)"
                      for line, kind, name in public_widget_members(path, widgets)]
    return counted_problems(found, allowed, "public widget members", "make the new ones private")


def widget_sql_problems(src, widget_files, allowed):
    """SQL text in the widget files (paths under src/) past the counts of the allow-list ({file: count}), and
    counts of the list that are more than their file has."""
    src = pathlib.Path(src)
    found = {}
    for rel in widget_files:
        path = src / rel
        found[rel] = [f"{path}:{line}: the widget file {rel} holds SQL text \"{text[:60]}\" (SQL goes into the "
                      f"window's model or the data layer)" for line, text in sql_literals(path)]
    return counted_problems(found, allowed, "literals of SQL text in a widget file", "move the new ones to a model")


def read_counts(path):
    """{path under src/: count} of the allow-list of values put into SQL text by .arg ("path count" a line)."""
    counts = {}
    for line in read_allow_list(path):
        name, _, count = line.rpartition(" ")
        counts[name.strip()] = int(count)
    return counts


def sql_problems(src, allowed):
    """The .arg calls that put a value into SQL text, but for those of a file the allow-list still counts; and each
    count of the list that is more than its file has (the list only shrinks)."""
    src = pathlib.Path(src)
    found = {}
    for path in sorted(src.rglob("*")):
        if path.suffix in (".h", ".cpp") and path.is_file():
            rel = path.relative_to(src).as_posix()
            found[rel] = sql_arg_problems(path)
    return counted_problems(found, allowed, "values put into SQL text by .arg", "bind them as parameters")
