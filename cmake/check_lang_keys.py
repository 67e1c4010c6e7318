#!/usr/bin/env python3
"""Every language key the program asks for has an English and a Russian caption in the creation script.

Keys are collected from the sources (the caption lookups written with a literal key, the caption globals, the system
commands of the command catalogue, the captions of the fixed menus) and from the menu sets the creation script
ships; the captions are the `language` rows of db/work_db.sql. A key is compared as the lookup compares it: "&"
removed, the trailing run of " !.:?" cut off, without case.

    check_lang_keys.py <source tree>

Prints the keys without a caption and fails when there are any. It also fails when one key is shipped twice for
one language with different texts: the table keeps one caption per language and key, so the later text would be
dropped without a word. A new key needs a row for "eng" and for "rus" in
the language rows of db/work_db.sql (and tools/gen_demo_db.py writes db/demo_db.sql again).
"""

import glob
import os
import re
import sys

LITERAL = r'(?:QStringLiteral|QLatin1String|QString::fromLatin1)?\(?\s*"((?:[^"\\]|\\.)+)"'
SOURCE_PATTERNS = [
    r'GetLangItem\(\s*' + LITERAL,               # shell.GetLangItem("Key")
    r'ShowLangError\(\s*[^,]+,\s*' + LITERAL,    # ShowLangError(control, "Key", suffix)
    r'\bLang\(\s*' + LITERAL,                    # the dispatcher's own lookups
    r'X\(\w+,\s*"([^"]+)"\)',                    # the caption globals
    r'\{"(\w+)",\s*"\w+",\s*(?:true|false)\}',   # the system commands of the command catalogue
    r'talvexLangKey",\s*' + LITERAL,             # the fixed menus
    r'keyed\([^;]*?,\s*"([^"]+)"\)',             # the Window menu's entries
    r'add\("Action\w+",\s*"([^"]+)"',            # the Help menu's entries
    r'addCommand\("([^"]+)"',                    # the administrators' popup menu
    # the captions the settings file keeps for the database choice
    r'\{"select\.\w+",\s*T::Text,\s*QStringLiteral\("[^"]*"\),\s*"[^"]+",\s*"([^"]+)"\}',
]
# Literal texts that reach a lookup but are no keys of the language table.
NOT_KEYS = {""}
# Keys looked up through a variable the patterns above do not see.
EXTRA_KEYS = ["SitePGM", "NotMoveFolderYourself", "NotMoveFolderIntoSubfolder"]


def stem(key):
    key = key.replace("&", "")
    return key.rstrip(" !.:?").lower()


def source_keys(tree):
    keys = {}
    for path in glob.glob(os.path.join(tree, "src", "**", "*.*"), recursive=True):
        if not path.endswith((".cpp", ".h")):
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        patterns = list(SOURCE_PATTERNS)
        # A file's own one-line caption helper, e.g. QString Cap(const char* key) { return ...GetLangItem(key); }
        for helper in re.findall(r'QString (\w+)\(const (?:char\s*\*|QString\s*&)\s*\w+\)\s*\{\s*return[^;]*GetLangItem', text):
            patterns.append(r'\b' + helper + r'\(\s*' + LITERAL)
        for pattern in patterns:
            for key in re.findall(pattern, text):
                if key not in NOT_KEYS and stem(key):
                    keys.setdefault(stem(key), os.path.relpath(path, tree))
    return keys


def script_keys_and_captions(script):
    with open(script, encoding="utf-8") as f:
        text = f.read()
    keys = {}
    # Menu and toolbar items of the shipped menu sets: their caption keys and button hints.
    start = text.find("INSERT INTO `interface`")
    if start >= 0:
        end = text.find(";\n", text.find("now(), 1)", start))
        for k in re.findall(r'"(?:item|hint)":"([^"]+)"', text[start:end]):
            keys.setdefault(stem(k), "interface row")
    captions = {}
    texts = {}
    conflicts = []
    quoted = r"'((?:[^'\\]|\\.|'')*)'"
    for block in re.findall(r"INSERT (?:IGNORE )?INTO `language` \([^)]*\) VALUES\s*(.*?);\n", text, re.S):
        for lang, item, name in re.findall(r"\('(\w+)',\s*" + quoted + r",\s*" + quoted, block):
            captions.setdefault(stem(item.replace("''", "'")), set()).add(lang.lower())
            first = texts.setdefault((lang.lower(), item), name)
            if first != name:
                conflicts.append("%s caption of \"%s\" shipped twice: \"%s\" and \"%s\"" % (lang, item, first, name))
    return keys, captions, conflicts


def main():
    tree = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), os.pardir)
    keys = source_keys(tree)
    shipped, captions, conflicts = script_keys_and_captions(os.path.join(tree, "db", "work_db.sql"))
    for k, where in shipped.items():
        keys.setdefault(k, where)
    for k in EXTRA_KEYS:
        keys.setdefault(stem(k), "check_lang_keys.py")
    missing = []
    for key, where in sorted(keys.items()):
        langs = captions.get(key, set())
        for lang in ("eng", "rus"):
            if lang not in langs:
                missing.append("%s: no %s caption of \"%s\"" % (where, lang, key))
    for line in missing + conflicts:
        print(line)
    print("%d keys, %d captions missing, %d shipped twice" % (len(keys), len(missing), len(conflicts)))
    return 1 if missing or conflicts else 0


if __name__ == "__main__":
    sys.exit(main())
