#!/usr/bin/python3
"""Prints the table of bench/compare: the in-process benchmarks beside the plain-text tools.

    compare_table.py BENCH_JSONS TOOLS_DIR LINES [DATA_DIR [BIG_JSONS]]

BENCH_JSONS is a comma-separated list of Google Benchmark --benchmark_out files, one per round of
bench/compare; each benchmark's median is taken over the repetitions of every round (aggregate
rows are left out). TOOLS_DIR holds one `/usr/bin/time -v` report per run, named
<tool>.<run>.time. LINES is the ledger size the tools ran on, the one the ratios are taken at.
DATA_DIR holds the generated ledgers (lines-N-seed1/ and lines-N-seed1-nototals/), whose sizes
are printed; BIG_JSONS the rounds' runs on the largest ledger, for the growth table.
"""
import json
import os
import re
import sqlite3
import statistics
import sys

# operation, what the user waits for, target in seconds and peak MB at the compared size
OPERATIONS = [
    ("journal_open", "journal screen opening", 0.02, None),
    ("journal_post", "Save of a posting pair and its refresh", 0.02, None),
    ("journal_pair", "a posting pair alone (no refresh)", None, None),
    ("journal_filter", "date filter, one day", 0.1, None),
    ("journal_check", "unbalanced-date check", 0.02, None),
    ("ledger_year", "ledger account, busiest account, one year", 0.05, None),
    ("ledger_all", "ledger account, busiest account, all years", None, None),
    ("statements_open", "statement screen opening (default period)", 0.02, None),
    ("statements_default", "three statements, default period", 0.02, None),
    ("statements_year", "three statements Search, one year", 0.02, None),
    ("bank_search", "bank reconciliation Search, one month", 0.1, None),
    ("remove_open", "removal screen opening (every line)", 1.5, 300),
    ("remove_all", "removal of every line (Remove, Yes)", 1.5, None),
    ("remove_rowwise", "DELETE of every line by another program", None, None),
    ("export_grid", "export of the removal grid (every line)", 5.0, 300),
    ("ledger_open", "ledger screen opening", None, None),
    ("bank_open", "bank reconciliation screen opening", None, None),
    ("export_ledger", "Save to Excel of the busiest ledger, all years", None, None),
    ("daily_copy", "first login of the day, to the dashboard", None, None),
]
EMPTY_TARGET = 0.05
# A screen that reads only totals opens on a full ledger about as fast as on an empty one.
EMPTY_RATIO_TARGET = 1.3
KINDS = ["literal", "app", "screen", "nototals", "oldfile"]
TOOLS = [("ledger_bal", "ledger bal"), ("hledger_bal", "hledger bal"),
         ("hledger_bs", "hledger bs"), ("hledger_is", "hledger is")]
# The statement screen's opening beside the tools: at least this many times faster.
TOOL_RATIO_TARGETS = {"ledger_bal": 300, "hledger_bal": 1500}
# What a posting may cost more with the totals than without them.
POSTING_COST_TARGET = 0.0005
# The operations on the largest ledger, through the screen where there is one: those that must
# stay flat (at most GROWTH_LIMIT times their time on the ledger ten times smaller), and those that
# grew, with their own target in seconds at the largest ledger (and in MB where there is one).
# The export's target is per million rows written.
GROWTH = [("statements_open", "screen", "statement screen opening", None, None),
          ("statements_year", "screen", "statements Search, one year", None, None),
          ("journal_open", "screen", "journal screen opening", None, None),
          ("journal_post", "screen", "Save of a pair and its refresh", None, None),
          ("journal_check", "screen", "unbalanced-date check", None, None),
          ("journal_pair", "app", "a posting pair alone", None, None),
          ("remove_open", "screen", "removal list opening", 0.3, 300),
          ("ledger_all", "screen", "ledger, busiest account, all years", 0.2, None),
          ("ledger_year", "screen", "ledger, busiest account, one year", 0.05, None),
          ("bank_search", "screen", "bank Search, one month", 0.1, None),
          ("bank_search_first", "screen", "bank Search of a month not shown", 0.1, None),
          ("export_ledger", "screen", "Save to Excel of that ledger", 1.5, None),
          ("daily_copy", "screen", "first login of the day", 0.5, None),
          ("remove_all", "screen", "Remove, Yes", 1.5, None)]
GROWTH_LIMIT = 1.5
GROWTH_PEAK_MB = 300


def load_bench(paths):
    """The median of each benchmark over every repetition in the comma-separated files, with the
    median of its counters, and the context (machine, load) of each file."""
    samples = {}
    contexts = []
    for path in paths.split(","):
        with open(path) as f:
            data = json.load(f)
        contexts.append(data.get("context", {}))
        for b in data["benchmarks"]:
            if b.get("run_type") != "iteration" or b.get("error_occurred"):
                continue
            m = re.match(r"([a-z_]+)/([a-z]+)/(\d+)", b["name"])
            if not m:
                continue
            key = (m.group(1), m.group(2), int(m.group(3)))
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
            samples.setdefault(key, []).append(dict(b, seconds=b["real_time"] * scale))
    out = {}
    for key, runs in samples.items():
        def median_of(field):
            values = [r[field] for r in runs if r.get(field) is not None]
            return statistics.median(values) if values else None
        out[key] = {"seconds": median_of("seconds"), "peak_MB": median_of("peak_MB"),
                    "reps": len(runs), "added_MB": median_of("added_MB"),
                    "rows": median_of("rows"), "copy_s": median_of("copy_s")}
    return out, contexts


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
    return f"{v:.5f}" if v < 0.01 else f"{v:.4f}" if v < 1 else f"{v:.2f}"


def fmt_x(a, b):
    return "-" if a is None or b is None or b == 0 else f"{a / b:.1f}x"


def used_mb(path):
    """Bytes the file's pages hold, free pages left out, in MB; None when there is no file."""
    if not os.path.exists(path):
        return None
    con = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        pages = con.execute("PRAGMA page_count").fetchone()[0]
        free = con.execute("PRAGMA freelist_count").fetchone()[0]
        size = con.execute("PRAGMA page_size").fetchone()[0]
        return (pages - free) * size / 1e6
    finally:
        con.close()


def print_table(bench, at, sizes):
    head = (f"{'operation':<46} {'lines':>8} {'literal':>9} {'app':>9} {'screen':>9}"
            f" {'no totals':>9} {'old file':>9} {'peak MB':>8} {'target':>10}")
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
                  f" {fmt_s(secs['screen']):>9} {fmt_s(secs['nototals']):>9}"
                  f" {fmt_s(secs['oldfile']):>9} {mem:>8} {tgt:>10}")


def print_growth(bench, big):
    """Every operation from the smallest ledger to the largest, the largest against the one ten
    times smaller, its peak there and its verdict."""
    merged = dict(bench)
    merged.update(big)
    sizes = sorted({lines for (_, _, lines) in merged if lines > 0})
    top = sizes[-1]
    below = top // 10
    print(f"\ngrowth, seconds (medians); {top} against {below} lines; flat: at most"
          f" {GROWTH_LIMIT}x and peak under {GROWTH_PEAK_MB} MB; the others: their target at"
          f" {top} (the export's per million rows)")
    head = (f"{'operation':<36}" + "".join(f" {n:>10}" for n in sizes)
            + f" {'ratio':>7} {'peak MB':>8} {'target':>13} {'verdict':>8}")
    print(head)
    print("-" * len(head))
    for op, kind, title, target, mem_target in GROWTH:
        row = [merged.get((op, kind, n)) for n in sizes]
        if not any(row):
            continue
        last, prev = merged.get((op, kind, top)), merged.get((op, kind, below))
        ratio = last["seconds"] / prev["seconds"] if last and prev else None
        peak = last.get("peak_MB") if last else None
        if target is None:
            ok = ratio is not None and ratio <= GROWTH_LIMIT and peak is not None \
                and peak < GROWTH_PEAK_MB
            tgt = f"{GROWTH_LIMIT}x"
        else:
            measured = last["seconds"] if last else None
            if measured is not None and op == "export_ledger":
                measured = measured / (last["rows"] / 1e6) if last.get("rows") else None
            ok = measured is not None and measured < target and \
                (mem_target is None or (peak is not None and peak < mem_target))
            tgt = f"{target:g} s" + (f" {mem_target} MB" if mem_target else "")
        print(f"{title:<36}" + "".join(f" {fmt_s(c['seconds'] if c else None):>10}" for c in row)
              + f" {('%.2fx' % ratio) if ratio else '-':>7} {('%.0f' % peak) if peak else '-':>8}"
              f" {tgt:>13} {'ok' if ok else 'MISS':>8}")
    extra = [(op, merged.get((op, "screen", top))) for op in ("export_ledger", "daily_copy")]
    for op, cell in extra:
        if cell and op == "export_ledger" and cell.get("rows"):
            print(f"  Save to Excel at {top} lines: {cell['rows']:.0f} rows")
        if cell and op == "daily_copy" and cell.get("copy_s") is not None:
            print(f"  first login of the day at {top} lines: the day's copy done after"
                  f" {fmt_s(cell['copy_s'])} s")


def print_sizes(bench, big, data):
    """What the totals add to the file and to a re-run of bookinit on a file without them."""
    merged = dict(bench)
    merged.update(big)
    sizes = sorted({lines for (op, _, lines) in merged if op == "totals_fill"})
    print("\nthe totals in the file: used MB with and without them, and bookinit's fill of them"
          " on a file made before them")
    print(f"{'lines':>10} {'with':>10} {'without':>10} {'added':>8} {'added %':>8} {'fill s':>8}")
    for n in sizes:
        fill = merged.get(("totals_fill", "app", n))
        with_t = used_mb(os.path.join(data, f"lines-{n}-seed1", "brenvik.db")) if data else None
        without = used_mb(os.path.join(data, f"lines-{n}-seed1-nototals", "brenvik.db")) \
            if data else None
        added = with_t - without if with_t is not None and without is not None else None
        pct = 100 * added / without if added is not None and without else None
        print(f"{n:>10} {('%.1f' % with_t) if with_t is not None else '-':>10}"
              f" {('%.1f' % without) if without is not None else '-':>10}"
              f" {('%.2f' % added) if added is not None else '-':>8}"
              f" {('%.1f' % pct) if pct is not None else '-':>8}"
              f" {fmt_s(fill['seconds'] if fill else None):>8}")


def main():
    bench, contexts = load_bench(sys.argv[1])
    context = contexts[0] if contexts else {}
    tools = load_tools(sys.argv[2])
    at = int(sys.argv[3])
    data = sys.argv[4] if len(sys.argv) > 4 else None
    big = load_bench(sys.argv[5])[0] if len(sys.argv) > 5 else {}
    sizes = sorted({lines for (_, _, lines) in bench})

    loads = ", ".join(str([round(x, 2) for x in c.get("load_avg", [])]) for c in contexts)
    print(f"machine: {context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz;"
          f" {len(contexts)} rounds, load average at the start of each: {loads}")
    print("medians of the repetitions, wall seconds; peak = resident high-water mark in MB")
    print("literal: the queries as first written, on a file without the gl_tran indexes;")
    print("app: the program's data functions; screen: the real screen class, offscreen;")
    print("no totals: the data functions (the screen for the removal) on a file made before the")
    print("totals; old file: the data functions on a file made before the indexes\n")
    print_table(bench, at, sizes)

    mine, before = bench.get(("journal_pair", "app", at)), bench.get(("journal_pair", "nototals", at))
    if mine and before:
        more = mine["seconds"] - before["seconds"]
        print(f"\na posting pair at {at} lines costs {more * 1e3:.3f} ms more with the totals"
              f" ({mine['seconds'] * 1e3:.3f} against {before['seconds'] * 1e3:.3f} ms):"
              f" {'ok' if more <= POSTING_COST_TARGET else 'MISS'} (at most"
              f" {POSTING_COST_TARGET * 1e3:g} ms)")

    print(f"\nscreen openings at {at} lines against the same opening on an empty ledger, this run"
          f" (at most {EMPTY_RATIO_TARGET}x)")
    for op, title in (("journal_open", "journal screen"), ("statements_open", "statement screen")):
        full, empty = bench.get((op, "screen", at)), bench.get((op, "screen", 0))
        if full and empty:
            ratio = full["seconds"] / empty["seconds"]
            print(f"  {title:<18} {full['seconds'] * 1e3:7.2f} ms against {empty['seconds'] * 1e3:6.2f}"
                  f" ms: {ratio:.2f}x {'ok' if ratio <= EMPTY_RATIO_TARGET else 'MISS'}")

    print(f"\nplain-text tools on the same ledger ({at} lines), median of the runs")
    for key, title in TOOLS:
        t = tools.get(key)
        if t:
            print(f"  {title:<12} {fmt_s(t['seconds']):>8} s  {t['peak_MB']:>7.0f} MB"
                  f"  ({t['runs']} runs)")

    print(f"\nratios at {at} lines, measured in this run (tool time / our time)")
    ours = [("statements_open", "screen", "statement screen opening"),
            ("statements_year", "screen", "statements Search, one year (screen)"),
            ("statements_default", "app", "three statements, default period (app)"),
            ("statements_default", "nototals", "three statements, default period (no totals)"),
            ("statements_default", "literal", "three statements, default period (literal)")]
    for op, kind, title in ours:
        mine = bench.get((op, kind, at))
        if not mine:
            continue
        parts = []
        for key, tname in TOOLS[:2]:
            if key in tools:
                ratio = tools[key]["seconds"] / mine["seconds"]
                part = f"{ratio:.0f}x vs {tname}"
                if op == "statements_open" and key in TOOL_RATIO_TARGETS:
                    need = TOOL_RATIO_TARGETS[key]
                    part += f" ({'ok' if ratio >= need else 'MISS'}, at least {need}x)"
                parts.append(part)
        print(f"  {title:<46} {fmt_s(mine['seconds']):>8} s  " + ", ".join(parts))

    if big:
        print_growth(bench, big)
    print_sizes(bench, big, data)


if __name__ == "__main__":
    main()
