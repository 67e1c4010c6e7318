#!/usr/bin/env python3
"""Reads mutated documents and pictures with the program's reader, confined, and with the same reader built
without its confinement (the tests' reader_unconfined), and compares the two answers: a call the confinement
refuses that an honest read needs shows as an answer that differs (a read that fails confined and succeeds
unconfined, or other frames). The seeds: an RTF document and a document container of 50 pages with pictures
(bench_document_read make), an HTML document with a table and a picture, and a picture in each format ImageMagick
writes and Qt reads; each mutant (bytes changed, cut, inserted, repeated; the seeds themselves first) is read as
the program asks for it (document; picture, photo, icon corner, sheet picture), under the reader's limits. An
answer that differs from itself when the confined reader reads the same file again (a picture cut short whose
rows Qt leaves as they were in memory) is counted apart. Prints how the reads ended and each difference; exits 1
when one differs (the mutant is kept in the temporary folder). Not part of the test command.
    bench/reader_confinement_check.py [build folder] [reads] [seed]
"""

import base64
import collections
import hashlib
import os
import random
import resource
import subprocess
import sys
import tempfile

os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
build = sys.argv[1] if len(sys.argv) > 1 else "build"
reads = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
chance = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
subprocess.run(["cmake", "--build", build, "--target", "talvex-reader", "reader_unconfined", "bench_document_read"],
               check=True, stdout=subprocess.DEVNULL)
confined = os.path.join(build, "bin", "talvex-reader")
unconfined = os.path.join(build, "tests", "reader_unconfined")
# The allocator's settings the program gives its reader (readchild::Run).
environment = dict(os.environ, GLIBC_TUNABLES="glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432")


def limits():
    """The reader's limits (readchild::ReaderLimits), but for the written files: its answer goes to a pipe."""
    resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
    resource.setrlimit(resource.RLIMIT_CPU, (15, 16))
    resource.setrlimit(resource.RLIMIT_NOFILE, (64, 64))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def ending(out):
    """How an answer ended, by its last frame: a document read or not, a picture, no picture, a refusal."""
    at, last = 0, None
    while at + 5 <= len(out):
        last = (out[at:at + 1], out[at + 5:at + 6])
        at += 5 + int.from_bytes(out[at + 1:at + 5], "little")
    if at != len(out) or last is None:
        return "cut short"
    kind, first = last
    if kind == b"L":
        return "document read" if first == b"\x01" else "document refused"
    return {b"I": "picture", b"N": "no picture", b"R": "refused", b"B": "sheet picture", b"G": "sheet picture"}.get(
        kind, "ended by frame " + kind.decode("latin-1"))


def answer(reader, kind, path):
    """The reader's exit code, its answer's digest and how it ended, the confined reader's first frame taken
    off."""
    with open(path, "rb") as f:
        done = subprocess.run([reader, kind, path, str(256 << 20)], stdin=f, capture_output=True,
                              env=environment, preexec_fn=limits, timeout=300, check=False)
    out = done.stdout
    if out[:1] == b"K":
        out = out[5 + int.from_bytes(out[1:5], "little"):]
    return done.returncode, hashlib.sha256(out).hexdigest(), ending(out)


def mutate(data):
    data = bytearray(data)
    for _ in range(chance.randint(1, 4)):
        if not data:
            break
        at = chance.randrange(len(data))
        way = chance.randrange(5)
        if way == 0:
            data[at] = chance.randrange(256)
        elif way == 1:
            del data[at:at + chance.randint(1, 64)]
        elif way == 2:
            data[at:at] = bytes(chance.randrange(256) for _ in range(chance.randint(1, 16)))
        elif way == 3:
            data[at:at] = data[at:at + chance.randint(1, 256)] * chance.randint(2, 20)
        else:
            del data[at:]
    return bytes(data)


def seeds(folder):
    subprocess.run(["convert", "-size", "64x48", "gradient:red-blue", "-fill", "white", "-draw",
                    "circle 20,20 30,30", os.path.join(folder, "picture.png")], check=True)
    for ext in ("jpg", "gif", "bmp", "ico", "ppm", "pgm", "xpm", "tga"):
        subprocess.run(["convert", os.path.join(folder, "picture.png"), os.path.join(folder, "picture." + ext)],
                       check=True)
    for ext in ("rtf", "rvf"):
        subprocess.run([os.path.join(build, "bin", "bench_document_read"), "make",
                        os.path.join(folder, "pages." + ext)], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    with open(os.path.join(folder, "picture.png"), "rb") as f:
        picture = base64.b64encode(f.read()).decode()
    with open(os.path.join(folder, "page.html"), "w", encoding="utf-8") as f:
        f.write('<html><body><h1>Акт</h1><p style="font-family:Arial;color:red">Текст <b>жирный</b> <i>курсив</i></p>'
                '<table border=1><tr><td>1</td><td>2</td></tr><tr><td colspan=2>итог</td></tr></table>'
                '<ul><li>пункт</li></ul><img src="data:image/png;base64,%s"></body></html>' % picture)
    return sorted(os.path.join(folder, name) for name in os.listdir(folder))


with tempfile.TemporaryDirectory() as work:
    os.makedirs(os.path.join(work, "seeds"))
    files = seeds(os.path.join(work, "seeds"))
    ends = collections.Counter()
    differing = []
    for k in range(reads):
        source = files[k % len(files)]
        ext = os.path.splitext(source)[1]
        kinds = ["document"] if ext in (".rtf", ".rvf", ".html") else \
            ["picture", "photo", "corner16" if ext == ".png" else "corner24", "sheetpicture"]
        kind = kinds[chance.randrange(len(kinds))]
        with open(source, "rb") as f:
            data = f.read()
        path = os.path.join(work, "mutant%d%s" % (k, ext))
        with open(path, "wb") as f:
            f.write(data if k < len(files) else mutate(data))
        first, other = answer(confined, kind, path), answer(unconfined, kind, path)
        if first[:2] != other[:2]:
            if answer(confined, kind, path)[1] != first[1] and first[0] == other[0] and first[2] == other[2]:
                ends["%s %s: the answer differs from itself" % (ext, kind)] += 1
                os.remove(path)
                continue
            kept = os.path.join(tempfile.gettempdir(), "reader-differs-%d%s" % (k, ext))
            os.replace(path, kept)
            differing.append("%s as %s (kept as %s): confined %s, unconfined %s" % (os.path.basename(source), kind,
                                                                                 kept, first, other))
            continue
        ends["%s %s: %s" % (ext, kind, first[2] if first[0] == 0 else "exit %d" % first[0])] += 1
        os.remove(path)
    for end, count in sorted(ends.items()):
        print("%6d  %s" % (count, end))
    print("reads: %d, answers differing between the confined and the unconfined reader: %d" % (reads, len(differing)))
    for line in differing:
        print("  " + line)
    sys.exit(1 if differing else 0)
