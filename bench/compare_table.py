#!/usr/bin/python3
"""Prints the table of bench/compare: the in-process benchmarks beside the plain-text tools.

    compare_table.py BENCH_JSON TOOLS_DIR LINES

BENCH_JSON is Google Benchmark's --benchmark_out file (with repetitions, so that it holds
medians); TOOLS_DIR holds one `/usr/bin/time -v` report per run, named <tool>.<run>.time.
LINES is the ledger size the tools ran on, the one the ratios are taken at.
"""
import json
import os
import re
import statistics
import sys

# operation, what the user waits for, target in seconds and peak MB at the compared size
OPERATIONS = [
    ("journal_open", "journal screen opening", 0.1, None),
    ("journal_post", "Save of a posting pair and its refresh", 0.1, None),
    ("journal_filter", "date filter, one day", 0.1, None),
    ("journal_check", "unbalanced-date check", None, None),
    ("ledger_year", "ledger account, busiest account, one year", 0.05, None),
    ("ledger_all", "ledger account, busiest account, all years", None, None),
    ("statements_open", "statement screen opening (default period)", 0.12, None),
    ("statements_default", "three statements, default period", 0.12, None),
    ("statements_year", "three statements Search, one year", 0.05, None),
    ("bank_search", "bank reconciliation Search, one month", 0.1, None),
    ("remove_open", "removal screen opening (every line)", 1.5, 300),
    ("export_grid", "export of the removal grid (every line)", 5.0, 300),
    ("ledger_open", "ledger screen opening", None, None),
    ("bank_open", "bank reconciliation screen opening", None, None),
]
EMPTY_TARGET = 0.05
KINDS = ["literal", "app", "screen", "oldfile"]
TOOLS = [("ledger_bal", "ledger bal"), ("hledger_bal", "hledger bal"),
         ("hledger_bs", "hledger bs"), ("hledger_is", "hledger is")]


def load_bench(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "aggregate" or b.get("aggregate_name") != "median":
            continue
        m = re.match(r"([a-z_]+)/([a-z]+)/(\d+)", b["name"])
        if not m:
            continue
        op, kind, lines = m.group(1), m.group(2), int(m.group(3))
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        out[(op, kind, lines)] = {"seconds": b["real_time"] * scale,
                                  "peak_MB": b.get("peak_MB"), "reps": b.get("repetitions")}
    return out, data.get("context", {})


def load_tools(folder):
    runs = {}
    for name in sorted(os.listdir(folder)):
        m = re.match(r"(.+)\.(\d+)\.time$", name)
        if not m:
            continue
        text = open(os.path.join(folder, name)).read()
        wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (.+)", text).group(1)
        parts = [float(p) for p in wall.strip().split(":")]
        seconds = sum(p * 60 ** i for i, p in enumerate(reversed(parts)))
        rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
        status = int(re.search(r"Exit status: (\d+)", text).group(1))
        if status != 0:
            raise SystemExit(f"{name}: the tool failed with status {status}")
        runs.setdefault(m.group(1), []).append((seconds, rss / 1024))
    return {tool: {"seconds": statistics.median(s for s, _ in r),
                   "peak_MB": statistics.median(m for _, m in r), "runs": len(r)}
            for tool, r in runs.items()}


def fmt_s(v):
    if v is None:
        return "-"
    return f"{v:.4f}" if v < 1 else f"{v:.2f}"


def fmt_x(a, b):
    return "-" if a is None or b is None or b == 0 else f"{a / b:.1f}x"


def main():
    bench, context = load_bench(sys.argv[1])
    tools = load_tools(sys.argv[2])
    at = int(sys.argv[3])
    sizes = sorted({lines for (_, _, lines) in bench})

    print(f"machine: {context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz,"
          f" load average {context.get('load_avg', '?')}")
    print("medians of the repetitions, wall seconds; peak = resident high-water mark in MB")
    print("literal: the queries as first written, on a file without the gl_tran indexes;")
    print("app: the program's data functions; screen: the real screen class, offscreen;")
    print("old file: the data functions on a file made before the indexes\n")
    head = (f"{'operation':<46} {'lines':>8} {'literal':>9} {'app':>9} {'screen':>9}"
            f" {'literal/app':>11} {'old file':>9} {'peak MB':>8} {'target':>10}")
    print(head)
    print("-" * len(head))
    for op, title, target, mem_target in OPERATIONS:
        for lines in sizes:
            cells = {k: bench.get((op, k, lines)) for k in KINDS}
            if not any(cells.values()):
                continue
            secs = {k: (c["seconds"] if c else None) for k, c in cells.items()}
            best = cells["screen"] or cells["app"] or cells["literal"]
            peak = best.get("peak_MB") if best else None
            tgt = "-"
            limit = EMPTY_TARGET if lines == 0 else target if lines == at else None
            if limit is not None:
                measured = secs["screen"] if secs["screen"] is not None else secs["app"]
                verdict = "n/a" if measured is None else "ok" if measured < limit else "MISS"
                tgt = f"{limit:g} {verdict}"
            mem = f"{peak:.0f}" if peak else "-"
            if mem_target is not None and lines == at and peak:
                mem += " ok" if peak < mem_target else " MISS"
            print(f"{title:<46} {lines:>8} {fmt_s(secs['literal']):>9} {fmt_s(secs['app']):>9}"
                  f" {fmt_s(secs['screen']):>9} {fmt_x(secs['literal'], secs['app']):>11}"
                  f" {fmt_s(secs['oldfile']):>9} {mem:>8} {tgt:>10}")

    print(f"\nplain-text tools on the same ledger ({at} lines), median of the runs")
    for key, title in TOOLS:
        t = tools.get(key)
        if t:
            print(f"  {title:<12} {fmt_s(t['seconds']):>8} s  {t['peak_MB']:>7.0f} MB"
                  f"  ({t['runs']} runs)")

    print(f"\nratios at {at} lines, measured in this run (tool time / our time)")
    ours = [("statements_open", "screen", "statement screen opening"),
            ("statements_default", "app", "three statements, default period (app)"),
            ("statements_default", "literal", "three statements, default period (literal)"),
            ("statements_year", "app", "three statements, one year (app)")]
    for op, kind, title in ours:
        mine = bench.get((op, kind, at))
        if not mine:
            continue
        parts = []
        for key, tname in TOOLS[:2]:
            if key in tools:
                parts.append(f"{fmt_x(tools[key]['seconds'], mine['seconds'])} vs {tname}")
        print(f"  {title:<46} {fmt_s(mine['seconds']):>8} s  " + ", ".join(parts))


if __name__ == "__main__":
    main()
