#!/usr/bin/env python3
"""Plants small faults in the library's sources, one at a time, and tells how
many the test suite catches.

A fault is one small change on one line: a comparison turned, a boundary moved
by one, a logical operator swapped, a constant flipped, a statement removed.
The sites are drawn at random (seeded) from every source and header of the
library, so files weigh by their size. Each fault is built in a copy of the
tree of its own; one that does not compile is drawn again, and one that the
suite does not fail on survives. The report gives the share caught, per file
and in all, and lists the survivors so that a developer can see which
behaviour no test observes.

    tools/mutation_sample.py [--sample N] [--seed S] [--jobs J] [--files GLOB ...]
                             [--preset-flags "..."] [--keep DIR]

Copies go under a scratch directory (removed at the end unless --keep names
one); the tree itself is never changed. Only the suite that the default
workflow runs counts, less the packaging, header, interface and benchmark
tests, which only run tools.
"""
import argparse
import filecmp
import fnmatch
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_GLOBS = ["ZEQKel/Source/local/code/*.cpp", "ZEQKel/Source/local/code/*.h", "ZEQKel/include/*.h"]
EXCLUDED_TESTS = r"^(packaging|headers|abi|bench|vocabulary|docs|viewer)\."

# (pattern, replacement) pairs; each match on a line is one candidate site.
MUTATIONS = [
    (r"(?<![<>=!])==(?!=)", "!="),
    (r"!=", "=="),
    (r"(?<![<>=-])<=(?!=)", "<"),
    (r"(?<![<>=-])>=(?!=)", ">"),
    (r"(?<![<>\-=])<(?![<=])", "<="),
    (r"(?<![<>\-=])>(?![>=])", ">="),
    (r"&&", "||"),
    (r"\|\|", "&&"),
    (r"\btrue\b", "false"),
    (r"\bfalse\b", "true"),
    (r"\+ 1\b", "- 1"),
    (r"- 1\b", "+ 1"),
    (r"\+\+", "--"),
    (r"\b0u?\b", "1"),
    (r"\breturn ([^;]+);", r"return !(\1);"),
]
STATEMENT_REMOVAL = re.compile(r"^\s+[A-Za-z_][\w:.\->\[\]]*(\(.*\)|\s*[-+*/|&]?=\s*.+);\s*$")


def tracked_sources(globs):
    files = subprocess.run(["git", "ls-files"], cwd=ROOT, capture_output=True, text=True,
                           check=True).stdout.split()
    return sorted(f for f in files if any(fnmatch.fnmatch(f, g) for g in globs))


def code_lines(text):
    """(line number, line) of the lines that are code: no comments, no
    preprocessor lines, no static assertions, no templates' angle brackets
    of includes."""
    in_block = False
    for number, line in enumerate(text.split("\n")):
        stripped = line.strip()
        if in_block:
            if "*/" in stripped:
                in_block = False
            continue
        if stripped.startswith("/*"):
            in_block = "*/" not in stripped
            continue
        if (not stripped or stripped.startswith("//") or stripped.startswith("#")
                or "static_assert" in stripped or "template <" in stripped
                or stripped.startswith("///")):
            continue
        yield number, line


def candidate_sites(path):
    text = open(os.path.join(ROOT, path)).read()
    sites = []
    for number, line in code_lines(text):
        code = line.split("//")[0]
        # Angle brackets of casts and templates are no comparisons.
        if "_cast<" in code or "std::" in code and "<" in code and ">" in code and "<<" not in code:
            comparisons_ok = False
        else:
            comparisons_ok = True
        for index, (pattern, replacement) in enumerate(MUTATIONS):
            if not comparisons_ok and index in (2, 3, 4, 5):
                continue
            for match in re.finditer(pattern, code):
                sites.append((path, number, index, match.start()))
        if STATEMENT_REMOVAL.match(code) and not code.strip().startswith("return"):
            sites.append((path, number, -1, 0))
    return sites


def mutate(line, index, start):
    if index == -1:
        return re.sub(r"\S.*$", ";", line)
    pattern, replacement = MUTATIONS[index]
    match = re.compile(pattern).search(line, start)
    if not match or match.start() != start:
        return None
    return line[:match.start()] + match.expand(replacement) + line[match.end():]


def run(command, cwd, timeout):
    try:
        return subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        return -1


def prepare_slot(slot_dir, flags):
    files = subprocess.run(["git", "ls-files"], cwd=ROOT, capture_output=True, text=True,
                           check=True).stdout.split()
    for f in files:
        source, target = os.path.join(ROOT, f), os.path.join(slot_dir, f)
        # A kept copy is brought up to date with fresh times only where it
        # differs, so that the build remakes just what changed.
        if os.path.exists(target) and filecmp.cmp(source, target, shallow=False):
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy(source, target)
    configure = ["cmake", "-S", ".", "-B", "build", "-G", "Ninja",
                 "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DZEQKEL_BUILD_BENCHMARKS=OFF"]
    if flags:
        configure.append("-DCMAKE_CXX_FLAGS=" + flags)
    if run(configure, slot_dir, 600) != 0 or run(["ninja", "-C", "build", "-j2"], slot_dir, 1800) != 0:
        raise RuntimeError("cannot build the copy in " + slot_dir)


def try_mutant(slot_dir, site):
    """True when caught, False when it survives, None when it does not build."""
    path, number, index, start = site
    full = os.path.join(slot_dir, path)
    original = open(full).read()
    lines = original.split("\n")
    changed = mutate(lines[number], index, start)
    if changed is None or changed == lines[number]:
        return None, None
    lines[number] = changed
    open(full, "w").write("\n".join(lines))
    try:
        if run(["ninja", "-C", "build", "-j2"], slot_dir, 900) != 0:
            return None, changed
        code = run(["ctest", "--test-dir", "build", "-j2", "-E", EXCLUDED_TESTS, "--timeout", "60",
                    "--stop-on-failure", "--no-tests=error"], slot_dir, 1800)
        return code != 0, changed
    finally:
        open(full, "w").write(original)
        # The restored file must be older than nothing the build made from it.
        os.utime(full, None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sample", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument("--files", action="append", default=None,
                        help="only sources matching this glob (may be given again)")
    parser.add_argument("--preset-flags", default="", help="extra CMAKE_CXX_FLAGS (e.g. sanitizers)")
    parser.add_argument("--keep", default=None)
    options = parser.parse_args()

    sources = tracked_sources(options.files or SOURCE_GLOBS)
    sites = [site for path in sources for site in candidate_sites(path)]
    draw = random.Random(options.seed)
    draw.shuffle(sites)

    scratch = options.keep or tempfile.mkdtemp(prefix="zeqkel-mutation-")
    slots = [os.path.join(scratch, "slot%d" % k) for k in range(options.jobs)]
    started = time.time()
    threads = [threading.Thread(target=prepare_slot, args=(slot, options.preset_flags)) for slot in slots]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    print("prepared %d copies in %.0f s" % (len(slots), time.time() - started), flush=True)

    lock = threading.Lock()
    results = []  # (site, caught, changed line)
    next_site = [0]

    def worker(slot):
        while True:
            with lock:
                if len([r for r in results if r[1] is not None]) >= options.sample or next_site[0] >= len(sites):
                    return
                site = sites[next_site[0]]
                next_site[0] += 1
            caught, changed = try_mutant(slot, site)
            with lock:
                if caught is not None and len([r for r in results if r[1] is not None]) < options.sample:
                    results.append((site, caught, changed))
                    done = len(results)
                    if done % 10 == 0:
                        print("  %d faults tried, %d caught" % (done, sum(1 for r in results if r[1])),
                              flush=True)

    threads = [threading.Thread(target=worker, args=(slot,)) for slot in slots]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()

    per_file = {}
    for (path, _, _, _), caught, _ in results:
        total, hit = per_file.get(path, (0, 0))
        per_file[path] = (total + 1, hit + (1 if caught else 0))
    print("\n%-52s %6s %6s %7s" % ("file", "faults", "caught", "share"))
    for path in sorted(per_file):
        total, hit = per_file[path]
        print("%-52s %6d %6d %6.1f%%" % (path, total, hit, 100.0 * hit / total))
    total = len(results)
    hit = sum(1 for r in results if r[1])
    print("%-52s %6d %6d %6.1f%%" % ("all", total, hit, 100.0 * hit / max(1, total)))
    print("\nsurvivors (file:line: the changed line):")
    for (path, number, _, _), caught, changed in results:
        if not caught:
            print("  %s:%d: %s" % (path, number + 1, changed.strip()))
    if not options.keep:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
