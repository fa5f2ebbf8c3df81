#!/usr/bin/env python3
"""Draw the library-to-peer time ratios of the benchmarks as one SVG chart.

Usage:

    plot_ratios.py [-o chart.svg] [--title TEXT] [--linear] [--tables FILE.md]
                   FILE.json [FILE.json ...]

Each FILE is either the JSON output of one of the Google Benchmark programs in
bench/, written with

    ./build/default/bench/zeqkel_bench_string --benchmark_out=string.json \\
        --benchmark_out_format=json [--benchmark_repetitions=5]

(the programs print their own console table, so --benchmark_format=json on the
console does not apply; use --benchmark_out), or the phase ratios of the
application benchmarks, written with

    ./build/default/bench/zeqkel_bench_application --json application.json
    ./build/default/bench/zeqkel_bench_postprocessor --json postprocessor.json

Benchmarks are named "<pair>/<side>[/arguments]": the side "ZEQKel" is the
library, any other side a peer ("std", "qsort", ...). As in the programs' own
summary, the library's benchmark is compared with every peer of the same pair
and the same arguments; with repetitions the median stands for a benchmark
(the "median" aggregate when the output has one, else the median of the
repetitions). The chart has one horizontal bar per comparison, grouped by
program, drawn from the line at 1.0: to the left the library is faster, to the
right slower. The axis is logarithmic unless --linear is given.

docs/performance.svg is made this way, from a build of the default preset:

    for p in string files sort values vector tokenizer; do
        ./build/default/bench/zeqkel_bench_$p --benchmark_repetitions=5 \
            --benchmark_enable_random_interleaving=true \
            --benchmark_out=/tmp/$p.json --benchmark_out_format=json
    done
    for p in hash tree; do   # their benchmarks fill containers with the timer paused
        ./build/default/bench/zeqkel_bench_$p --benchmark_repetitions=3 \
            --benchmark_out=/tmp/$p.json --benchmark_out_format=json
    done
    ./build/default/bench/zeqkel_bench_application --runs 3 --json /tmp/application.json
    ./build/default/bench/zeqkel_bench_postprocessor --runs 3 --json /tmp/postprocessor.json
    python3 bench/plot_ratios.py -o docs/performance.svg --tables /tmp/tables.md \
        /tmp/string.json /tmp/files.json \
        /tmp/hash.json /tmp/sort.json /tmp/tree.json /tmp/values.json /tmp/vector.json \
        /tmp/tokenizer.json \
        /tmp/application.json /tmp/postprocessor.json

With --tables, every comparison is also written as Markdown with both times,
one table per program: the tables of docs/benchmark-results.md.

Only the Python 3 standard library is used.
"""

import argparse
import json
import math
import os
import statistics
import sys
from xml.sax.saxutils import escape

LIBRARY_SIDE = "ZEQKel"

# Name segments that Google Benchmark adds for options, not arguments.
OPTION_PREFIXES = ("min_time:", "min_warmup_time:", "iterations:", "repeats:", "threads:")
OPTION_SEGMENTS = ("real_time", "process_time", "manual_time")

SECONDS_PER_UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def split_name(run_name):
    """(pair, side, arguments) of "<pair>/<side>[/arguments]", or None.

    The side is the last segment before the arguments; arguments are the
    trailing segments that are numbers or Google Benchmark's option segments.
    """
    segments = run_name.split("/")
    end = len(segments)
    arguments = []
    while end > 2 and (is_argument(segments[end - 1]) or is_option(segments[end - 1])):
        end -= 1
        if is_argument(segments[end]):
            arguments.insert(0, segments[end])
    if end < 2:
        return None
    pair = "/".join(segments[: end - 1] + arguments)
    return pair, segments[end - 1], "/".join(arguments)


def is_argument(segment):
    try:
        float(segment)
        return True
    except ValueError:
        return False


def is_option(segment):
    return segment.startswith(OPTION_PREFIXES) or segment in OPTION_SEGMENTS


def benchmark_times(document):
    """{(pair, side): seconds per iteration} of one Google Benchmark output."""
    repetitions = {}
    medians = {}
    order = []
    for run in document.get("benchmarks", []):
        if run.get("error_occurred"):
            continue
        parts = split_name(run.get("run_name", run["name"]))
        if parts is None:
            continue
        pair, side, _ = parts
        key = (pair, side)
        seconds = run["real_time"] * SECONDS_PER_UNIT.get(run.get("time_unit", "ns"), 1e-9)
        if key not in repetitions and key not in medians:
            order.append(key)
        if run.get("run_type") == "aggregate":
            if run.get("aggregate_name") == "median":
                medians[key] = seconds
        else:
            repetitions.setdefault(key, []).append(seconds)
    times = {}
    for key in order:
        if key in medians:
            times[key] = medians[key]
        elif key in repetitions:
            times[key] = statistics.median(repetitions[key])
    return times


def benchmark_cases(document):
    """[(label, ratio)] for every library benchmark and each of its peers."""
    times = benchmark_times(document)
    cases = []
    for (pair, side), seconds in times.items():
        if side != LIBRARY_SIDE or seconds <= 0:
            continue
        for (peer_pair, peer), peer_seconds in times.items():
            if peer_pair == pair and peer != LIBRARY_SIDE and peer_seconds > 0:
                cases.append(("%s  vs %s" % (pair, peer), seconds / peer_seconds))
    return cases


def application_cases(document):
    peer = document.get("peer", "std")
    cases = [
        ("%s  vs %s" % (phase["name"], peer), phase["library_seconds"] / phase["peer_seconds"])
        for phase in document["phases"]
        if phase["peer_seconds"] > 0
    ]
    memory = document.get("peak_memory_kib")
    if memory and memory.get("peer"):
        cases.append(("peak memory (RSS)  vs %s" % peer, memory["library"] / memory["peer"]))
    return cases


def load(path):
    """(group title, cases) of one input file."""
    with open(path, encoding="utf-8") as stream:
        document = json.load(stream)
    if document.get("program") == "application":
        title = "application: %s nodes, %s elements" % (
            format(document.get("nodes", 0), ","),
            format(document.get("elements", 0), ","),
        )
        return title, application_cases(document)
    if document.get("program") == "postprocessor":
        title = "post-processor: %s entities, %s load cases of %s steps" % (
            format(document.get("entities", 0), ","),
            document.get("cases", 0),
            document.get("steps", 0),
        )
        return title, application_cases(document)
    executable = document.get("context", {}).get("executable", path)
    title = os.path.basename(executable)
    if title.startswith("zeqkel_bench_"):
        title = title[len("zeqkel_bench_"):]
    return title, benchmark_cases(document)


class Axis:
    """Maps a ratio to an x position, logarithmic or linear."""

    def __init__(self, ratios, left, right, linear):
        self.linear = linear
        self.left, self.right = left, right
        low = min(ratios + [1.0])
        high = max(ratios + [1.0])
        if linear:
            self.low, self.high = 0.0, max(1.25, high * 1.1)
        else:
            self.low = math.log10(min(0.8, low / 1.25))
            self.high = math.log10(max(1.25, high * 1.25))

    def value(self, ratio):
        return ratio if self.linear else math.log10(max(ratio, 1e-12))

    def x(self, ratio):
        value = min(max(self.value(ratio), self.low), self.high)
        return self.left + (value - self.low) / (self.high - self.low) * (self.right - self.left)

    def ticks(self):
        if self.linear:
            step = 0.25 if self.high <= 2.5 else 0.5 if self.high <= 5 else 1.0 if self.high <= 10 else 5.0
            return [i * step for i in range(int(self.high / step) + 1)]
        ticks = []
        for exponent in range(math.floor(self.low), math.ceil(self.high) + 1):
            for mantissa in (1, 2, 5):
                tick = mantissa * 10.0 ** exponent
                if self.low <= math.log10(tick) <= self.high:
                    ticks.append(tick)
        return ticks


def tick_label(tick):
    return ("%g" % tick) if tick == 0 or tick >= 0.01 else ("%.0e" % tick)


def render(groups, title, linear):
    bar_height, gap, group_gap = 16, 4, 26
    label_width, value_width, plot_width = 330, 58, 520
    top, bottom_margin = 80, 46
    left = label_width + 20
    right = left + plot_width
    width = right + value_width + 20
    rows = sum(len(cases) for _, cases in groups)
    height = top + rows * (bar_height + gap) + len(groups) * group_gap + bottom_margin
    ratios = [ratio for _, cases in groups for _, ratio in cases]
    axis = Axis(ratios, left, right, linear)

    out = []
    add = out.append
    add('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
        'font-family="DejaVu Sans, Verdana, sans-serif" font-size="12">' % (width, height, width, height))
    add('<rect width="100%" height="100%" fill="#ffffff"/>')
    add('<text x="%d" y="24" font-size="16" font-weight="bold">%s</text>' % (20, escape(title)))
    add('<text x="%d" y="44" fill="#555555">library time / peer time, %s scale; below 1 (green) '
        'the library is faster, above 1 (red) slower</text>' % (20, "linear" if linear else "logarithmic"))

    plot_top = top - 6
    plot_bottom = height - bottom_margin + 6
    for tick in axis.ticks():
        x = axis.x(tick)
        add('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#e4e4e4"/>' % (x, plot_top, x, plot_bottom))
        for label_y in (plot_top - 4, plot_bottom + 16):
            add('<text x="%.1f" y="%d" text-anchor="middle" fill="#555555">%s</text>'
                % (x, label_y, tick_label(tick)))

    y = top
    one = axis.x(1.0)
    for group_title, cases in groups:
        add('<text x="%d" y="%d" font-weight="bold">%s</text>' % (20, y + 10, escape(group_title)))
        y += group_gap
        for label, ratio in cases:
            x = axis.x(ratio)
            colour = "#3a923a" if ratio < 1.0 else "#c8453a"
            add('<text x="%d" y="%d" text-anchor="end">%s</text>'
                % (left - 8, y + bar_height - 4, escape(label)))
            add('<rect x="%.1f" y="%d" width="%.1f" height="%d" fill="%s"/>'
                % (min(x, one), y, max(abs(x - one), 1.0), bar_height, colour))
            clipped = axis.value(ratio) > axis.high or axis.value(ratio) < axis.low
            add('<text x="%d" y="%d" fill="#333333">%s%.2f</text>'
                % (right + 6, y + bar_height - 4, "&gt; " if clipped else "", ratio))
            y += bar_height + gap
    add('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#000000" stroke-width="1.5"/>'
        % (one, plot_top, one, plot_bottom))
    add("</svg>")
    return "\n".join(out) + "\n"


def format_time(seconds):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if seconds >= scale:
            return "%.3g %s" % (seconds / scale, unit)
    return "%.3g ns" % (seconds / 1e-9)


def tables(path):
    """The Markdown table of one input file: every comparison with both times."""
    with open(path, encoding="utf-8") as stream:
        document = json.load(stream)
    title, _ = load(path)
    lines = ["### " + title, ""]
    if "phases" in document:
        lines += ["| phase | ZEQKel | std | ratio |", "|---|---:|---:|---:|"]
        for phase in document["phases"]:
            lines.append("| %s | %s | %s | %.2f |" % (
                phase["name"], format_time(phase["library_seconds"]),
                format_time(phase["peer_seconds"]), phase["ratio"]))
        memory = document.get("peak_memory_kib")
        if memory:
            lines.append("| peak memory | %.1f MiB | %.1f MiB | %.2f |" % (
                memory["library"] / 1024.0, memory["peer"] / 1024.0, memory["ratio"]))
    else:
        lines += ["| pair | peer | ZEQKel | peer | ratio |", "|---|---|---:|---:|---:|"]
        times = benchmark_times(document)
        for (pair, side), seconds in times.items():
            if side != LIBRARY_SIDE or seconds <= 0:
                continue
            for (peer_pair, peer), peer_seconds in times.items():
                if peer_pair == pair and peer != LIBRARY_SIDE and peer_seconds > 0:
                    lines.append("| %s | %s | %s | %s | %.2f |" % (
                        pair, peer, format_time(seconds), format_time(peer_seconds),
                        seconds / peer_seconds))
    return "\n".join(lines) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description="Chart the benchmarks' library / peer ratios as SVG.")
    parser.add_argument("inputs", nargs="+", help="Google Benchmark JSON or application JSON files")
    parser.add_argument("-o", "--output", default="-", help="the SVG file (default: standard output)")
    parser.add_argument("--title", default="ZEQKel against its peers")
    parser.add_argument("--linear", action="store_true", help="a linear axis instead of a logarithmic one")
    parser.add_argument("--tables", help="also write every comparison with both times as Markdown here")
    options = parser.parse_args(argv)

    groups = []
    for path in options.inputs:
        group_title, cases = load(path)
        if cases:
            groups.append((group_title, cases))
        else:
            print("%s: no library benchmark with a peer" % path, file=sys.stderr)
    if not groups:
        print("nothing to draw", file=sys.stderr)
        return 1
    if options.tables:
        with open(options.tables, "w", encoding="utf-8") as stream:
            stream.write("\n".join(tables(path) for path in options.inputs))
    svg = render(groups, options.title, options.linear)
    if options.output == "-":
        sys.stdout.write(svg)
    else:
        with open(options.output, "w", encoding="utf-8") as stream:
            stream.write(svg)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
