#!/usr/bin/env python3
"""Turns Google Benchmark JSON files into docs/benchmarks.md: every figure, then the ratios against goals."""
import datetime
import json
import pathlib
import sys

# (title, numerator, denominator, measure, goal): measure is "time" or a counter name.
RATIOS = [
    ("Open 100,000 NM_TIVAR rows vs plain forward-only query: time", "BM_OpenRemoteDataSet", "BM_PlainForwardOnlyQuery", "time", 1.5),
    ("Open 100,000 NM_TIVAR rows vs plain forward-only query: memory held", "BM_OpenRemoteDataSet", "BM_PlainForwardOnlyQuery", "bytes_held", 1.5),
    ("10,000 lookups through the read-only provider vs re-bound prepared query (SQLite)", "BM_ProviderLookup/postgres:0", "BM_PreparedLookup/postgres:0", "time", 2.0),
    ("10,000 lookups through the read-only provider vs the same texts run plainly, parsed each time (SQLite)", "BM_ProviderLookup/postgres:0", "BM_PlainLiteralLookup/postgres:0", "time", 2.0),
    ("10,000 lookups through the read-only provider vs re-bound prepared query (PostgreSQL)", "BM_ProviderLookup/postgres:1", "BM_PreparedLookup/postgres:1", "time", 2.0),
    ("Move master to a chain of 1,000 lines, 25 shown, vs one join (SQLite)", "sqlite/MoveMaster/25", "sqlite/JoinedQuery", "time", 2.0),
    ("Move master to a chain of 1,000 lines, 25 shown, vs one join (PostgreSQL)", "postgres/MoveMaster/25", "postgres/JoinedQuery", "time", 2.0),
    ("Open 100,000 NM_TIVAR rows as a clerk (row-level security) vs as the owner (PostgreSQL)", "BM_OpenChains/clerk:1", "BM_OpenChains/clerk:0", "time", 1.1),
    ("Value list query of 20,000 rows as a clerk (row-level security) vs as the owner (PostgreSQL)", "BM_ValueListQuery/clerk:1", "BM_ValueListQuery/clerk:0", "time", 1.1),
    ("Report preparation, 10x the data: time", "BM_PrepareChainReport/10000", "BM_PrepareChainReport/1000", "time", 11.0),
    ("PDF export vs straight QPdfWriter drawing (10,000 chains)", "BM_PdfExport/10000", "BM_PdfPlainQt/10000", "time", 1.5),
    ("PDF export, 10x the data: time", "BM_PdfExport/10000", "BM_PdfExport/1000", "time", 11.0),
    ("xlsx export vs plain libxlsxwriter loop (10,000 chains)", "BM_XlsxExport/10000", "BM_XlsxPlainLoop/10000", "time", 2.0),
    ("xlsx export, 10x the data: time", "BM_XlsxExport/10000", "BM_XlsxExport/1000", "time", 11.0),
    ("Window's first screen, 50,000 chains of 20 lines vs their headers alone (SQLite)", "sqlite/chains_with_lines/OpenWindow", "sqlite/headers_alone/OpenWindow", "time", 1.2),
    ("Window's first screen, 50,000 chains of 20 lines vs their headers alone (PostgreSQL)", "postgres/chains_with_lines/OpenWindow", "postgres/headers_alone/OpenWindow", "time", 1.2),
    ("List report of 1,000 rows to PDF, the module's engine vs KReport 3.2: time", "BM_ListReport/module/1000", "BM_ListReport/kreport/1000", "time", 0.7),
    ("List report of 1,000 rows to PDF, the module's engine vs plain QPdfWriter drawing: peak memory", "BM_ListReport/module/1000", "BM_ListReport/plain/1000", "peak_rss_MB", 1.5),
    ("List report of 10,000 rows to PDF, the module's engine vs KReport 3.2: time", "BM_ListReport/module/10000", "BM_ListReport/kreport/10000", "time", 0.7),
    ("List report of 10,000 rows to PDF, the module's engine vs plain QPdfWriter drawing: peak memory", "BM_ListReport/module/10000", "BM_ListReport/plain/10000", "peak_rss_MB", 1.5),
    ("List report of 100,000 rows to PDF, the module's engine vs KReport 3.2: time", "BM_ListReport/module/100000", "BM_ListReport/kreport/100000", "time", 0.7),
    ("List report of 100,000 rows to PDF, the module's engine vs plain QPdfWriter drawing: peak memory", "BM_ListReport/module/100000", "BM_ListReport/plain/100000", "peak_rss_MB", 1.5),
    ("`--report` PDF, 100,000 chains vs 10,000, taken in turns: median time", "BM_BatchReport/chains:100000/xlsx:0", "BM_BatchReport/chains:10000/xlsx:0", "time", 11.0),
    ("`--report` PDF, 100,000 chains vs 10,000, taken in turns: median processor time", "BM_BatchReport/chains:100000/xlsx:0", "BM_BatchReport/chains:10000/xlsx:0", "cpu_s", 11.0),
    ("`--report` PDF, 100,000 chains vs 10,000: peak memory", "BM_BatchReport/chains:100000/xlsx:0", "BM_BatchReport/chains:10000/xlsx:0", "peak_rss_MB", 1.2),
    ("`--report` xlsx, 100,000 chains vs 10,000, taken in turns: median time", "BM_BatchReport/chains:100000/xlsx:1", "BM_BatchReport/chains:10000/xlsx:1", "time", 11.0),
    ("`--report` xlsx, 100,000 chains vs 10,000, taken in turns: median processor time", "BM_BatchReport/chains:100000/xlsx:1", "BM_BatchReport/chains:10000/xlsx:1", "cpu_s", 11.0),
    ("`--report` xlsx, 100,000 chains vs 10,000: peak memory", "BM_BatchReport/chains:100000/xlsx:1", "BM_BatchReport/chains:10000/xlsx:1", "peak_rss_MB", 1.2),
]

# (title, benchmark, counter, limit): the counter must stay at or under the limit.
COUNTER_LIMITS = [
    ("Value list of 200,000 employees opened vs the plain read of its query, taken in turns: ratio of the medians",
     "BM_OpenAgainstPlainRead", "ratio", 1.3),
    ("`--report` PDF of 100,000 chains of 10 lines: peak resident memory (MB)", "BM_BatchReport/chains:100000/xlsx:0", "peak_rss_MB", 150),
    ("`--report` xlsx of 100,000 chains of 10 lines: peak resident memory (MB)", "BM_BatchReport/chains:100000/xlsx:1", "peak_rss_MB", 150),
]

# (title, benchmark, base benchmark or None, factor, seconds): the benchmark's time must stay under
# factor x the base's time + seconds (just the seconds without a base).
LIMITS = [
    ("Window's first screen, 50,000 chains of 20 lines, over the 20 ms link, its login included",
     "postgres_20ms_link/chains_with_lines/OpenWindow", None, 0.0, 0.15),
    ("Move to a chain of 1,000 lines over the 20 ms link", "BM_MoveToChainOf1000Lines/slow:1", None, 0.0, 0.1),
    ("A new line started over the 20 ms link (its number from the loaded lines)", "BM_InsertLine/slow:1", None,
     0.0, 0.02),
    ("Report of 1,000 chains of 10 lines over the 20 ms link, against 2 x loopback + 1 s",
     "BM_ReportOf1000Chains/slow:1", "BM_ReportOf1000Chains/slow:0", 2.0, 1.0),
    ("Save of a chain with 50 new lines over the 20 ms link (one round trip on PostgreSQL)",
     "BM_SaveChainOf50Lines/slow:1", None, 0.0, 0.05),
    ("Save of a new chain of 10,000 lines (SQLite)", "BM_SaveChainOf10000Lines/postgres:0", None, 0.0, 2.0),
    ("Save of a new chain of 10,000 lines (PostgreSQL)", "BM_SaveChainOf10000Lines/postgres:1", None, 0.0, 2.0),
    ("Window's first screen, 50,000 chains of 20 lines (SQLite)", "sqlite/chains_with_lines/OpenWindow", None, 0.0, 0.3),
    ("Window's first screen, 50,000 chains of 20 lines (PostgreSQL)", "postgres/chains_with_lines/OpenWindow", None, 0.0, 0.3),
    ("Window opened and its 50,000 headers scrolled to the end (SQLite)", "sqlite/chains_with_lines/OpenAndScrollToEnd", None, 0.0, 1.0),
    ("Window opened and its 50,000 headers scrolled to the end (PostgreSQL)", "postgres/chains_with_lines/OpenAndScrollToEnd", None, 0.0, 1.0),
    ("Value list of 200,000 rows: three keys of a search that finds nothing (5 ms a key)", "BM_SearchNothingFound", None, 0.0, 0.015),
    ("Value list of 200,000 rows: three keys of a search that finds its row early (5 ms a key)", "BM_SearchFoundEarly", None, 0.0, 0.015),
]

# (title, benchmark, limit in ms): another workstation's COMMIT to the row in the open window.
LIVE = [
    ("PostgreSQL (notification), demo company", "postgres/demo/CommitToScreen/manual_time", 1000.0),
    ("PostgreSQL (notification), 50,000 chains", "postgres/chains_50000/CommitToScreen/manual_time", 1000.0),
    ("SQLite (change counter read every 500 ms while idle), demo company", "sqlite/demo/CommitToScreen/manual_time", 2000.0),
    ("SQLite (change counter read every 500 ms while idle), 50,000 chains", "sqlite/chains_50000/CommitToScreen/manual_time",
     2000.0),
]


# (title, benchmark): many workstations saving new chains of 3 lines at once, a process each.
WORKSTATIONS = [
    ("16 of one company, 20 ms link", "workstations/20ms_link/one_company/manual_time"),
    ("16 of a company each, 20 ms link", "workstations/20ms_link/separate_companies/manual_time"),
    ("32 of one company, loopback", "workstations/loopback/one_company/manual_time"),
    ("Through PgBouncer (transaction pooling), server max_connections 50, one company",
     "workstations/pgbouncer/one_company/manual_time"),
]
# (title, numerator, denominator or None, counter, goal, at least): the counter (or the ratio of the two)
# against its goal.
WORKSTATION_GOALS = [
    ("20 ms link: saves/s of 16 on one company vs 16 on a company each", "workstations/20ms_link/one_company/manual_time",
     "workstations/20ms_link/separate_companies/manual_time", "saves_per_s", 0.8, True),
    ("20 ms link: median save, 16 on one company (ms)", "workstations/20ms_link/one_company/manual_time", None,
     "median_save_ms", 200.0, False),
    ("Loopback: saves/s of 32 on one company (2 x 154)", "workstations/loopback/one_company/manual_time", None,
     "saves_per_s", 308.0, True),
]


def workstation_rows(runs):
    rows = ["", "## Many workstations", "",
            "Each workstation a process of its own, logged in as a clerk with a connection of its own (over the "
            "20 ms link, a relay of its own), types new chains of 3 lines through the chain data module and saves "
            "each with one press through the window's saver; the saves a second count the typing too, the "
            "save's time does not. Lock waiting and idle in transaction: the database's sessions in "
            "that state, sampled every 100 ms (the second is a lock held while the server waits for a client). "
            "A refused press (the busy message) is pressed again and counted; the save's time runs from the first "
            "press. Check: every chain told saved is stored once, whole, under the number told; through the "
            "pooler, none refused.", "",
            "| Run | Workstations x chains | Saves/s | Median save | p90 save | Round trips a save | "
            "Lock waiting | Idle in transaction | Refused presses | Load (1 min) | Check |",
            "|---|---|---|---|---|---|---|---|---|---|---|"]
    for title, name in WORKSTATIONS:
        b = runs.get(name)
        if b is None:
            rows.append(f"| {title} | not run | – | – | – | – | – | – | – | – | – |")
            continue
        if b.get("error_occurred"):
            rows.append(f"| {title} | – | – | – | – | – | – | – | – | – | FAILED: {b.get('error_message', '').replace('|', '/')} |")
            continue
        n = b.get("workstations", 0)
        chains = b.get("saves", 0) / n if n else 0
        rows.append(f"| {title} | {n:g} x {chains:g} | {b.get('saves_per_s', 0):.1f} | "
                    f"{b.get('median_save_ms', 0):.1f} ms | {b.get('p90_save_ms', 0):.1f} ms | "
                    f"{b.get('round_trips_per_save', 0):.2f} | {b.get('lock_waiting_avg', 0):.1f} | "
                    f"{b.get('idle_in_transaction_avg', 0):.1f} | {b.get('refused', 0):g} | "
                    f"{b.get('load_1min', 0):.1f} | "
                    f"{'passed' if b.get('faults', 1) == 0 else 'FAILED'} |")
    rows += ["", "| Goal | Figure | Goal | Met |", "|---|---|---|---|"]
    for title, num, den, counter, goal, at_least in WORKSTATION_GOALS:
        if num not in runs or (den is not None and den not in runs) or counter not in runs[num]:
            rows.append(f"| {title} | not run | {'≥' if at_least else '<'} {goal:g} | – |")
            continue
        figure = float(runs[num][counter])
        if den is not None:
            base = float(runs[den].get(counter, 0))
            figure = figure / base if base > 0 else 0.0
        met = figure >= goal if at_least else figure < goal
        rows.append(f"| {title} | {figure:.2f} | {'≥' if at_least else '<'} {goal:g} | {'yes' if met else 'no'} |")
    return rows


def count(run, counter):
    value = run.get(counter)
    return f"{value:g}" if isinstance(value, (int, float)) else "–"


def live_rows(runs):
    rows = ["", "## Other workstations' saves", "",
            "Another workstation saves a new chain of the open company 100 times; the time from its COMMIT to "
            "the row in the open window's list, and what the open window sends in 3 s while nothing changes "
            "(statements counted by the connection; on PostgreSQL also the server's sessions of the database "
            "that ran anything meanwhile).", "",
            "| Engine | Median | Worst | Limit | Met | Idle: statements | Idle: sessions active | Idle: counter reads "
            "(shown / hidden / typing) |",
            "|---|---|---|---|---|---|---|---|"]
    for title, name, limit in LIVE:
        idle = runs.get(name.replace("CommitToScreen/manual_time", "IdleFor3s"), {}) if "/demo/" in name else {}
        if name not in runs:
            rows.append(f"| {title} | not run | – | {limit:.0f} ms | – | – | – | – |")
            continue
        b = runs[name]
        median, worst = b.get("median_ms", 0.0), b.get("worst_ms", 0.0)
        rows.append(f"| {title} | {median:.1f} ms | {worst:.1f} ms | {limit:.0f} ms | "
                    f"{'yes' if worst < limit else 'no'} | {count(idle, 'statements')} | "
                    f"{count(idle, 'server_sessions_active')} | {count(idle, 'counter_reads')} / "
                    f"{count(idle, 'counter_reads_hidden')} / {count(idle, 'counter_reads_typing')} |")
    return rows


def counter_rows(runs):
    rows = ["", "## Counter limits", "", "| What | Figure | Limit | Met |", "|---|---|---|---|"]
    for title, name, counter, limit in COUNTER_LIMITS:
        if name not in runs or counter not in runs[name]:
            rows.append(f"| {title} | not run | {limit:g} | – |")
            continue
        figure = float(runs[name][counter])
        shown = f"{figure:.2f}" if figure < 10 else f"{figure:.1f}"
        rows.append(f"| {title} | {shown} | {limit:g} | {'yes' if figure <= limit else 'no'} |")
    return rows


def limit_rows(runs):
    rows = ["", "## Limits", "",
            "Over a slow link: PostgreSQL through a relay that holds each direction 10 ms (20 ms a round trip), "
            "and straight on the loopback, in the same run; the round trips of the first screen are those after "
            "the login (which costs its own: the TLS probe and three for the password). The window: opened on a company of 50,000 chains "
            "(its heap after the first screen is the heap_MB counter below, goal under 100 MB).", "",
            "| What | Time | Limit | Round trips | Met |", "|---|---|---|---|---|"]
    for title, name, base, factor, plus in LIMITS:
        if name not in runs or (base is not None and base not in runs):
            rows.append(f"| {title} | not run | – | – | – |")
            continue
        limit = plus + (factor * seconds(runs[base]) if base is not None else 0.0)
        took = seconds(runs[name])
        trips = runs[name].get("round_trips")
        trips = f"{trips:g}" if isinstance(trips, (int, float)) else "–"
        rows.append(f"| {title} | {took * 1000:.1f} ms | {limit * 1000:.0f} ms | {trips} | "
                    f"{'yes' if took < limit else 'no'} |")
    return rows


def load(folder):
    runs = {}
    for path in sorted(pathlib.Path(folder).glob("*.json")):
        data = json.loads(path.read_text())
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate":
                continue
            name = b["name"].replace("/iterations:" + str(b.get("iterations")), "") if "/iterations:" in b["name"] else b["name"]
            name = name.split("/iterations:")[0].split("/min_time:")[0]
            runs[name] = dict(b, binary=path.stem, short=name)
            # Benchmarks timed by hand carry "/manual_time" after their iterations: found by either name.
            bare = name.replace("/manual_time", "")
            if bare != name:
                runs.setdefault(bare, runs[name])
    return runs


def seconds(b):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


def measure(b, what):
    return seconds(b) if what == "time" else float(b.get(what, 0))


def human(b):
    return f'{b["real_time"]:.3g} {b.get("time_unit", "ns")}'


def main(folder, target):
    runs = load(folder)
    lines = ["# Benchmarks", "",
             f"Made by `bash scripts/bench.sh` on {datetime.date.today().isoformat()} (release build; "
             "SQLite in a temporary file, PostgreSQL on a throwaway loopback cluster). Figures from a shared "
             "machine are noisy; the ratios come from the same run.", "",
             "## Ratios against their goals", "", "| What | Ratio | Goal | Met |", "|---|---|---|---|"]
    for title, num, den, what, goal in RATIOS:
        if num in runs and den in runs and measure(runs[den], what) > 0:
            r = measure(runs[num], what) / measure(runs[den], what)
            lines.append(f"| {title} | {r:.2f} | ≤ {goal:g} | {'yes' if r <= goal else 'no'} |")
        else:
            lines.append(f"| {title} | not run | ≤ {goal:g} | – |")
    lines += limit_rows(runs)
    lines += counter_rows(runs)
    lines += live_rows(runs)
    lines += workstation_rows(runs)
    lines += ["", "## Every figure", "", "| Binary | Benchmark | Time | Counters |", "|---|---|---|---|"]
    skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
            "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index", "binary", "short",
            "aggregate_name", "error_occurred", "error_message"}
    for name, b in runs.items():
        if name != b["short"]:
            continue  # the bare name of a benchmark timed by hand: listed once, under its own
        counters = ", ".join(f"{k}={v:.4g}" if isinstance(v, float) else f"{k}={v}"
                             for k, v in b.items() if k not in skip)
        lines.append(f"| {b['binary']} | {name} | {human(b)} | {counters} |")
    pathlib.Path(target).write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
