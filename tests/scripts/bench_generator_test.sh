#!/usr/bin/env bash
# The benchmark ledger generator: same seed, same file; the layout bookinit makes; lines in the
# journal screen's own forms; every account type, master-account pairs, ticks and a few
# unbalanced dates; and a plain-text journal whose balances ledger and hledger agree with.
#   $1 build directory, $2 source directory. Exit 77 means skipped (benchmarks not built).
set -euo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
gen="$build/bin/brenvik_generate"
[ -x "$gen" ] || { echo "skipped: $gen is not built (BRENVIK_BENCH=OFF)"; exit 77; }
[ -x "$build/bin/bookinit" ] || { echo "bookinit is not built"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

summary_a="$("$gen" --lines 20000 --seed 7 --db "$work/a.db" --journal "$work/a.journal")"
"$gen" --lines 20000 --seed 7 --db "$work/b.db" --journal "$work/b.journal" >/dev/null
"$gen" --lines 20000 --seed 8 --db "$work/c.db" >/dev/null
echo "$summary_a"

# A second run over an existing file is refused: a real ledger must never be overwritten.
if "$gen" --lines 10 --db "$work/a.db" 2>/dev/null; then
  echo "the generator overwrote an existing database"; exit 1
fi

mkdir "$work/init"
(cd "$work/init" && env -u BOOKINIT_PASSWORD "$build/bin/bookinit")

cmp -s "$work/a.journal" "$work/b.journal" || { echo "same seed, different journals"; exit 1; }

/usr/bin/python3 - "$work" "$summary_a" <<'EOF'
import re
import sqlite3
import sys

work, summary = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def rows(db, sql, *args):
    con = sqlite3.connect(f"{work}/{db}")
    try:
        return con.execute(sql, args).fetchall()
    finally:
        con.close()


lines_of = "SELECT * FROM gl_tran ORDER BY id"
check(rows("a.db", lines_of) == rows("b.db", lines_of), "same seed gives different lines")
check(rows("a.db", lines_of) != rows("c.db", lines_of), "another seed gives the same lines")

layout = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name"
check(rows("a.db", layout) == rows("init/brenvik.db", layout),
      "the layout differs from the one bookinit makes")
seed_chart = "SELECT * FROM chartac WHERE id <= 24 ORDER BY id"
check(rows("a.db", seed_chart) == rows("init/brenvik.db", seed_chart),
      "the seeded chart differs from bookinit's")

check(rows("a.db", "SELECT count(*) FROM gl_tran")[0][0] == 20000, "not 20000 lines")

amount_form = re.compile(r"^-?(0|[1-9][0-9]*)\.([0-9]|[0-9][1-9])$")
bad = [a for (a,) in rows("a.db", "SELECT amount FROM gl_tran") if not amount_form.match(a)
       or a == "-0.0"]
check(not bad, f"amounts not in the amount form: {bad[:5]}")

bad_dates = rows("a.db", "SELECT id FROM gl_tran WHERE date IS NOT year || month || day"
                 " OR length(year) != 4 OR month NOT BETWEEN '01' AND '12'"
                 " OR length(month) != 2 OR day NOT BETWEEN '01' AND '28' OR length(day) != 2")
check(not bad_dates, f"lines with a bad date: {bad_dates[:5]}")
years = rows("a.db", "SELECT count(DISTINCT year) FROM gl_tran")[0][0]
check(years == 10, f"lines over {years} years, not ten")

types = {t for (t,) in rows("a.db", "SELECT DISTINCT chartac.ac_type FROM gl_tran"
                            " JOIN chartac ON gl_tran.ac_id = chartac.ac_id")}
check(len(types) == 12, f"lines on {len(types)} account types, not all twelve: {sorted(types)}")
orphans = rows("a.db", "SELECT count(*) FROM gl_tran WHERE ac_id NOT IN"
               " (SELECT ac_id FROM chartac) OR ac_name IS NOT"
               " (SELECT ac_name FROM chartac WHERE chartac.ac_id = gl_tran.ac_id)")[0][0]
check(orphans == 0, f"{orphans} lines whose code or name is not the chart's")

# A master-account pair: the master line's description ends with the account's name and the
# account line's with the master's; the debit line comes first.
for master, name in [("1100", "Cash on Hand"), ("1200", "Cash at Bank"),
                     ("4000", "Sales Income"), ("5000", "Cost of Sales")]:
    pairs = rows("a.db",
                 "SELECT count(*) FROM gl_tran m JOIN gl_tran o ON o.id = m.id + 1"
                 " OR o.id = m.id - 1 WHERE m.ac_id = ? AND o.jr_no IS m.jr_no"
                 " AND o.description LIKE '% ' || ? AND m.description LIKE '% ' || o.ac_name"
                 " AND CAST(m.amount AS REAL) = -CAST(o.amount AS REAL)", master, name)[0][0]
    check(pairs > 0, f"no posting pairs against the master account {master}")
credit_first = rows("a.db", "SELECT count(*) FROM gl_tran a JOIN gl_tran b ON b.id = a.id + 1"
                    " WHERE a.id % 2 = 1 AND CAST(a.amount AS REAL) < 0"
                    " AND CAST(b.amount AS REAL) > 0")[0][0]
check(credit_first == 0, f"{credit_first} pairs write the credit line first")

jr = dict(rows("a.db", "SELECT jr_no = '', count(*) FROM gl_tran GROUP BY jr_no = ''"))
check(jr.get(0, 0) > 0 and jr.get(1, 0) > 0, "journal numbers are all empty or none is")

ticks = dict(rows("a.db", "SELECT coalesce(txt1, 'NULL'), count(*) FROM gl_tran"
                  " WHERE ac_id = '1200' GROUP BY txt1"))
check(ticks.get("x", 0) > 0 and ticks.get("NULL", 0) > 0,
      f"bank lines are all ticked or none is: {ticks}")
elsewhere = rows("a.db", "SELECT count(*) FROM gl_tran WHERE ac_id != '1200'"
                 " AND txt1 IS NOT NULL")[0][0]
check(elsewhere == 0, f"{elsewhere} ticks on lines of other accounts")

claimed = int(re.search(r"unbalanced_dates (\d+)", summary).group(1))
found = rows("a.db", "SELECT count(*) FROM (SELECT date FROM gl_tran GROUP BY date"
             " HAVING round(sum(amount)) != 0)")[0][0]
check(claimed >= 1 and found == claimed, f"{found} unbalanced dates, the generator said {claimed}")
nearly = rows("a.db", "SELECT count(*) FROM (SELECT date FROM gl_tran GROUP BY date"
              " HAVING round(sum(amount), 2) != 0 AND round(sum(amount)) = 0)")[0][0]
check(nearly >= 1, "no date off by less than 0.50")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
EOF

status=0
"$src/bench/check_journal" "$work/a.db" "$work/a.journal" || status=$?
if [ "$status" = 77 ]; then
  echo "journal balances not checked: ledger or hledger is not installed (scripts/deps --bench)"
elif [ "$status" != 0 ]; then
  exit "$status"
fi

# The check must see a difference: one changed amount in the database.
cp "$work/a.db" "$work/changed.db"
/usr/bin/python3 -c 'import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
con.execute("UPDATE gl_tran SET amount = ? WHERE id = 3", ("12345.67",))
con.commit()' "$work/changed.db"
if [ "$status" = 0 ] && "$src/bench/check_journal" "$work/changed.db" "$work/a.journal" >/dev/null; then
  echo "the journal check missed a changed amount"; exit 1
fi
echo "generator checks passed"
