#!/usr/bin/env python3
"""Every help topic the program can open is a page of the help folder, and every link of a page leads to one.

Topics are the "<name>.htm" and "<name>.htm#<section>" literals of the sources (the windows' own topics, the help links of the getting-started
window, the kinds of the object browser); pages are the files of help/. A window whose topic has no page would
answer F1 with "Раздел справки не найден".

    check_help_topics.py <source tree>

Prints the missing topics and broken links and fails when there are any.
"""

import glob
import os
import re
import sys

TOPIC = re.compile(r'"([A-Za-z0-9_]+\.htm)(?:#([A-Za-z0-9_-]+))?"')
ANCHOR = re.compile(r'<a name="([^"]+)"|\sid="([^"]+)"')
LINK = re.compile(r'href="([^"#:]+\.htm)(?:#[^"]*)?"')


def main(root):
    help_dir = os.path.join(root, "help")
    pages = {f for f in os.listdir(help_dir) if f.endswith(".htm")}
    anchors = {}
    for page in pages:
        with open(os.path.join(help_dir, page), encoding="utf-8") as f:
            anchors[page] = {a or b for a, b in ANCHOR.findall(f.read())}
    missing = {}
    for path in sorted(glob.glob(os.path.join(root, "src", "**", "*.*"), recursive=True)):
        if not path.endswith((".cpp", ".h")):
            continue
        with open(path, encoding="utf-8") as f:
            for topic, section in TOPIC.findall(f.read()):
                if topic not in pages or (section and section not in anchors[topic]):
                    missing.setdefault(topic + ("#" + section if section else ""), os.path.relpath(path, root))
    broken = []
    for page in sorted(pages):
        with open(os.path.join(help_dir, page), encoding="utf-8") as f:
            broken += [(page, link) for link in LINK.findall(f.read()) if link not in pages]
    for topic, where in sorted(missing.items()):
        print(f"help topic {topic} (named in {where}) has no page (or no such section) in help/")
    for page, link in broken:
        print(f"help/{page} links to {link}, which is no page")
    if not pages:
        print("help/ holds no pages")
    return 1 if missing or broken or not pages else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
