#!/usr/bin/env python3
"""Benchmark of keldrun over the shared instance set.

  bench.py run       every instance of INDEX.tsv with each starting-model option: rolls against the
                     known optimum, relaxation, verdict, passes, wall time and peak memory
  bench.py compare   two binaries side by side on the same runs: wall-time ratio and whether their
                     outputs (timings masked) are identical
  bench.py scaling   the random-fill starting model's steps alone (keldrun_fill_bench) on generated
                     instances of growing size
  bench.py stock     several roll widths ("/r:"): each instance with two or three extra widths of
                     70-130% of its roll, costs proportional to width, unlimited and with limited
                     counts, generated reproducibly from the instance's name; cost against the
                     relaxation's bound, every plan checked, time against the single-width run
  bench.py edges     writes --count instances at the roll's tolerance edge to --out, with an INDEX.tsv for
                     --instances: rolls of 60 to 1000, 2 to 6 types, 60% of the widths a whole fraction
                     of the roll (kerf included) plus 10^-9 to 2*10^-8 of the roll or less 10^-9 of
                     it, the rest whole numbers; every other instance with a kerf
  bench.py types     peak memory and wall time against the number of item types (10^3, 10^4, 10^5 by
                     default): generated instances, roll 10^6, widths drawn from 1..999,999, demands
                     0-3, each run with /o, /f and /c under "/b /t:10"
  bench.py setups    each instance under "/b" and "/b /s": rolls, patterns (used, and the set-ups
                     of "/s"), the lower bound on patterns at any roll count, wall times; the medians
                     of patterns and of time with "/s" over without
  bench.py orders    demand tolerances: writes each instance as an order file with every demand
                     +-5% and +-10% (minimum rounded up, maximum down) under --out, runs "/b" on the
                     exact text and on each order, and a default run on each order for the ranged
                     model's relaxation; rolls saved against the exact demands, every ranged "/b"
                     plan against its relaxation rounded up plus one, every plan's orders checked
                     against their ranges from its JSON
  bench.py profile   each chosen run once with its output timed line by line: how long the starting
                     model, the master solves, the pricing, the search's dives and its branch and
                     bound took (--from a run.tsv and --top N picks the N slowest runs of that table)

--set small or large picks ../shared/instances or ../shared/instances-large (--instances any folder).

Each writes a TSV table and a readable summary under --out. Wall time and peak memory come from
/usr/bin/time; every run has a time limit and runs in parallel with --jobs others.
"""

import argparse
import concurrent.futures
import math
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DEFAULT_INSTANCES = os.path.join(ROOT, "..", "shared", "instances")
SETS = {"small": DEFAULT_INSTANCES, "large": os.path.join(ROOT, "..", "shared", "instances-large")}
OPTIONS = {"default": [], "/1": ["/1"], "/c": ["/c"], "/f": ["/f"], "/p": ["/p"], "/b": ["/b"],
           "/p/b": ["/p", "/b"], "/f/b": ["/f", "/b"], "/c/1": ["/c", "/1"], "/f/1": ["/f", "/1"],
           "/p/1": ["/p", "/1"], "/b/s": ["/b", "/s"]}

SUMMARY = re.compile(r"^(optimal )?solution: (\S+) rolls, (\d+) patterns, (\d+) used, (\d+) passes(;.*)?$", re.M)
RELAXED = re.compile(r"relaxed solution = (\S+)\.")
TIMING = re.compile(r"time: [0-9]+")
SECONDS = re.compile(r"[0-9]+\.[0-9]+ seconds")


def mask(text):
    """Timings masked; trailing spaces dropped, since a status line's length depends on its timing."""
    text = SECONDS.sub("# seconds", TIMING.sub("time: #", text))
    return re.sub(r" +\n", "\n", text)


def read_index(folder):
    rows = []
    with open(os.path.join(folder, "INDEX.tsv")) as index:
        header = index.readline().rstrip("\n").split("\t")
        for line in index:
            if line.strip():
                rows.append(dict(zip(header, line.rstrip("\n").split("\t"))))
    return rows


def run_one(binary, path, options, limit):
    """Runs keldrun once under /usr/bin/time; returns (status, stdout, wall seconds, peak KiB, CPU
    seconds). The CPU time (user and system, to the microsecond from the run's own resource usage)
    is what a run costs where other work shares the machine and its wall time also counts the time
    it waited for a core."""
    command = ["/usr/bin/time", "-f", "%M", "timeout", str(limit), binary, path] + options
    with tempfile.TemporaryFile() as errors:
        start = time.monotonic()
        child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=errors, stdin=subprocess.DEVNULL)
        out = child.stdout.read()
        _, wait_status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
        child.stdout.close()
        child.returncode = os.waitstatus_to_exitcode(wait_status)
        errors.seek(0)
        err = errors.read().decode(errors="replace").strip().splitlines()
    try:
        peak = int(err[-1])
    except (IndexError, ValueError):
        peak = 0
    status = "timeout" if child.returncode == 124 else str(child.returncode)
    return status, out.decode(errors="replace"), wall, peak, usage.ru_utime + usage.ru_stime


TREE_NODES = re.compile(r"\n(?:Proof: the search tree(?: over the \d+ patterns a cheaper plan may cut)?, every node "
                        r"closed \(|Search tree: )(\d+) nodes")


def parse(out):
    found = SUMMARY.search(out)
    relaxed = RELAXED.search(out)
    return {
        "rolls": found.group(2) if found else "",
        "patterns": found.group(3) if found else "",
        "used": found.group(4) if found else "",
        "passes": found.group(5) if found else "",
        "relaxation": relaxed.group(1) if relaxed else "",
        "verdict": ("proven" if "This should be the most optimal solution" in out
                    else "unproven" if "This may not be the most optimal solution" in out else ""),
        # A "/b" run's line after the verdict: what proves the plan, or how far its tree got.
        "proof": ("cuts" if "\nProof: the relaxation's bound with" in out
                  else "bound" if "\nProof: the relaxation's bound" in out
                  else "exact" if "\nProof: the exact search" in out
                  else "tree" if "\nProof: the search tree" in out
                  else "least_cost" if "\nProof: the least cost" in out
                  else "climb" if "\nProof: the searches for an exact cut" in out
                  else "packing" if "\nProof: the complete packing searches" in out else ""),
        "tree_nodes": (TREE_NODES.search(out).group(1) if TREE_NODES.search(out) else ""),
    }


def parallel(jobs, tasks):
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(*task) for task in tasks]
        for i, future in enumerate(futures):
            yield i, future.result()


def write_table(path, header, rows):
    with open(path, "w") as table:
        table.write("\t".join(header) + "\n")
        for row in rows:
            table.write("\t".join(str(row.get(h, "")) for h in header) + "\n")


def command_run(args):
    index = read_index(args.instances)
    if args.only:
        index = [r for r in index if re.search(args.only, r["name"])]
    runs = [(r, name) for r in index for name in args.options.split(",")]
    tasks = [(run_one, args.binary, os.path.join(args.instances, r["name"] + ".txt"), OPTIONS[name], args.limit)
             for r, name in runs]
    rows = []
    for i, (status, out, wall, peak, _) in parallel(args.jobs, tasks):
        r, name = runs[i]
        row = {"instance": r["name"], "types": r["item_types_n"], "pieces": r["total_pieces"], "option": name,
               "optimum": r["known_optimum_rolls"], "status": status, "wall_s": "%.2f" % wall, "peak_kib": peak}
        row.update(parse(out) if status == "0" else {})
        if row.get("rolls"):
            row["over"] = int(float(row["rolls"])) - int(r["known_optimum_rolls"])
        rows.append(row)
        print("%-40s %-8s %-8s rolls %-6s opt %-5s %7.2f s" % (r["name"], name, status, row.get("rolls", ""),
                                                              r["known_optimum_rolls"], wall), flush=True)
    header = ["instance", "types", "pieces", "option", "status", "rolls", "optimum", "over", "relaxation",
              "verdict", "proof", "tree_nodes", "patterns", "used", "passes", "wall_s", "peak_kib"]
    os.makedirs(args.out, exist_ok=True)
    write_table(os.path.join(args.out, "run.tsv"), header, rows)

    # A plan proven above the known optimum is a false proof: counted on its own, never to be above 0.
    lines = ["%-8s %8s %8s %8s %8s %8s %8s %8s %10s %10s %10s %10s %12s" % (
        "option", "runs", "finished", "at_opt", "within_1", "proven", "by_tree", "by_cuts", "mean_over%", "max_over",
        "median_s", "peak_MiB", "false_proofs")]
    for name in args.options.split(","):
        mine = [r for r in rows if r["option"] == name]
        done = [r for r in mine if r.get("rolls")]
        over = [100.0 * r["over"] / int(r["optimum"]) for r in done]
        lines.append("%-8s %8d %8d %8d %8d %8d %8d %8d %10.1f %10s %10.2f %10.1f %12d" % (
            name, len(mine), len(done), sum(1 for r in done if r["over"] == 0), sum(1 for r in done if r["over"] <= 1),
            sum(1 for r in done if r.get("verdict") == "proven"), sum(1 for r in done if r.get("proof") == "tree"),
            sum(1 for r in done if r.get("proof") == "cuts"),
            statistics.mean(over) if over else 0.0, max((r["over"] for r in done), default="-"),
            statistics.median(float(r["wall_s"]) for r in mine) if mine else 0.0,
            max((r["peak_kib"] for r in mine), default=0) / 1024.0,
            sum(1 for r in done if r.get("verdict") == "proven" and r["over"] != 0)))
    summary = "\n".join(lines) + "\n"
    with open(os.path.join(args.out, "run-summary.txt"), "w") as f:
        f.write(summary)
    print("\n" + summary)


def command_compare(args):
    index = read_index(args.instances)
    if args.only:
        index = [r for r in index if re.search(args.only, r["name"])]
    runs = [(r, name) for r in index for name in args.options.split(",")]
    tasks = []
    for r, name in runs:
        path = os.path.join(args.instances, r["name"] + ".txt")
        tasks.append((lambda p=path, o=OPTIONS[name]: (run_one(args.reference, p, o, args.limit),
                                                       run_one(args.binary, p, o, args.limit)),))
    rows = []
    for i, (reference, candidate) in parallel(args.jobs, tasks):
        r, name = runs[i]
        both = reference[0] == "0" and candidate[0] == "0"
        row = {"instance": r["name"], "option": name, "reference_status": reference[0],
               "binary_status": candidate[0], "reference_s": "%.2f" % reference[2], "binary_s": "%.2f" % candidate[2],
               "ratio": "%.2f" % (reference[2] / max(candidate[2], 1e-3)) if both else "",
               "identical": ("yes" if mask(reference[1]) == mask(candidate[1]) else "NO") if both else ""}
        if row["identical"] == "NO" and args.keep:
            # Both reports of every run that differs, to tell why: e.g. whether the reference's
            # integer phase was cut short ("lp_solve optimization was stopped by the user.").
            os.makedirs(args.keep, exist_ok=True)
            stem = os.path.join(args.keep, r["name"] + name.replace("/", "_"))
            for side, result in (("reference", reference), ("binary", candidate)):
                with open("%s.%s.out" % (stem, side), "w") as f:
                    f.write(result[1])
        rows.append(row)
        print("%-40s %-8s %7s s %7s s  ratio %6s  identical %s" % (r["name"], name, row["reference_s"],
                                                                  row["binary_s"], row["ratio"], row["identical"]),
              flush=True)
    header = ["instance", "option", "reference_status", "binary_status", "reference_s", "binary_s", "ratio",
              "identical"]
    os.makedirs(args.out, exist_ok=True)
    write_table(os.path.join(args.out, "compare.tsv"), header, rows)
    both = [r for r in rows if r["ratio"]]
    ratios = [float(r["ratio"]) for r in both]
    lines = ["runs %d, finished on both sides %d, identical %d, different %d" % (
        len(rows), len(both), sum(1 for r in both if r["identical"] == "yes"),
        sum(1 for r in both if r["identical"] == "NO"))]
    if ratios:
        lines.append("wall-time ratio reference/binary: median %.2f, min %.2f, max %.2f" % (
            statistics.median(ratios), min(ratios), max(ratios)))
    only_binary = [r for r in rows if r["binary_status"] == "0" and r["reference_status"] != "0"]
    lines.append("finished by the binary only (reference hit the limit): %d" % len(only_binary))
    summary = "\n".join(lines) + "\n"
    with open(os.path.join(args.out, "compare-summary.txt"), "w") as f:
        f.write(summary)
    print("\n" + summary)


SETUPS = re.compile(r"; (\d+) set-ups")


def pattern_bound(roll, kerf, items):
    """No plan cuts the instance in fewer distinct patterns than the widths of its types (kerf added)
    over the roll's: a pattern cut m times holds c pieces of a type of which the plan cuts D only if
    m c <= D, so each roll carries at least sum c w / (W D) of its pattern, and over every roll that
    sums to sum w / W, whatever the rolls or the over-production."""
    total = sum(w + kerf for w, d in items if d > 0)
    return math.ceil(total / (roll + kerf) - 1e-9)


def command_setups(args):
    index = read_index(args.instances)
    if args.only:
        index = [r for r in index if re.search(args.only, r["name"])]
    runs = [(r, name) for r in index for name in ("/b", "/b/s")]
    tasks = [(run_one, args.binary, os.path.join(args.instances, r["name"] + ".txt"), OPTIONS[name], args.limit)
             for r, name in runs]
    results = {}
    for i, (status, out, wall, peak, _) in parallel(args.jobs, tasks):
        r, name = runs[i]
        found = parse(out) if status == "0" else {}
        setups = SETUPS.search(out) if status == "0" else None
        results[(r["name"], name)] = {"status": status, "rolls": found.get("rolls", ""), "wall": wall,
                                      "patterns": setups.group(1) if setups else found.get("used", "")}
        print("%-40s %-6s %-8s rolls %-6s patterns %-5s %7.2f s" % (
            r["name"], name, status, found.get("rolls", ""), results[(r["name"], name)]["patterns"], wall), flush=True)
    rows = []
    for r in index:
        plain, fewer = results[(r["name"], "/b")], results[(r["name"], "/b/s")]
        roll, kerf, items = read_instance(os.path.join(args.instances, r["name"] + ".txt"))
        row = {"instance": r["name"], "bound": pattern_bound(roll, kerf, items), "status": plain["status"],
               "status_s": fewer["status"], "rolls": plain["rolls"], "rolls_s": fewer["rolls"],
               "patterns": plain["patterns"], "patterns_s": fewer["patterns"],
               "wall_s": "%.2f" % plain["wall"], "wall_s_s": "%.2f" % fewer["wall"]}
        rows.append(row)
    header = ["instance", "status", "status_s", "rolls", "rolls_s", "patterns", "patterns_s", "bound", "wall_s",
              "wall_s_s"]
    os.makedirs(args.out, exist_ok=True)
    write_table(os.path.join(args.out, "setups.tsv"), header, rows)
    both = [r for r in rows if r["patterns"] and r["patterns_s"]]
    lines = ["%-40s %6s %6s %5s %5s %5s %7s %7s" % ("instance", "rolls", "rolls/s", "pat", "pat/s", "bound", "s",
                                                     "s /s")]
    for r in rows:
        lines.append("%-40s %6s %6s %5s %5s %5s %7s %7s" % (r["instance"], r["rolls"], r["rolls_s"], r["patterns"],
                                                             r["patterns_s"], r["bound"], r["wall_s"], r["wall_s_s"]))
    more = sum(1 for r in both if float(r["rolls_s"]) > float(r["rolls"]) + 1e-9)
    ratio = [int(r["patterns_s"]) / int(r["patterns"]) for r in both]
    floor = [r["bound"] / int(r["patterns"]) for r in both]
    times = [float(r["wall_s_s"]) / max(float(r["wall_s"]), 1e-3) for r in both]
    lines.append("instances %d, finished under both %d; more rolls with /s: %d" % (len(rows), len(both), more))
    if both:
        lines.append("median patterns /s over /b %.3f (the bound over /b: %.3f); median time /b /s over /b %.2f" % (
            statistics.median(ratio), statistics.median(floor), statistics.median(times)))
        lines.append("patterns in all %d -> %d (bound %d); instances at 0.7 or below %d (bound at 0.7 or below %d)" % (
            sum(int(r["patterns"]) for r in both), sum(int(r["patterns_s"]) for r in both),
            sum(r["bound"] for r in both), sum(1 for x in ratio if x <= 0.7), sum(1 for x in floor if x <= 0.7)))
    summary = "\n".join(lines) + "\n"
    with open(os.path.join(args.out, "setups-summary.txt"), "w") as f:
        f.write(summary)
    print("\n" + summary)


# The families of `scaling`, each (roll, width generator, type counts for a number of pieces):
# "spread" 20 and 50 whole widths of 5-30% of a roll of 10,000; "few" 5 whole widths of 30-50% of a
# roll of 1,000, the rolls of a packing alike (the improvement's worst before it kept which classes
# of roll had no partner); "distinct" every piece its own width of 30-50% of a roll of 1,000, to a
# thousandth, the rolls of a packing all different (its worst now).
SCALING_FAMILIES = {
    "spread": (10000, lambda rng, k: rng.sample(range(500, 3001), k), lambda pieces: (20, 50)),
    "few": (1000, lambda rng, k: rng.sample(range(300, 501), k), lambda pieces: (5,)),
    "distinct": (1000, lambda rng, k: ["%.3f" % (w / 1000) for w in rng.sample(range(300000, 500001), k)],
                 lambda pieces: (pieces,)),
}


def scaling_instance(family, pieces, types, seed):
    """The family's roll and `types` of its widths, whose demands add up to `pieces`."""
    roll, widths_of, _ = SCALING_FAMILIES[family]
    rng = random.Random(seed)
    widths = widths_of(rng, types)
    cuts = sorted(rng.sample(range(1, pieces), types - 1))
    demands = [b - a for a, b in zip([0] + cuts, cuts + [pieces])]
    return "%d\n0\n" % roll + "".join("%s\n%d\n" % (w, d) for w, d in zip(widths, demands))


def command_scaling(args):
    """Runs keldrun_fill_bench (cmake --build build --target keldrun_fill_bench) on each size."""
    os.makedirs(args.out, exist_ok=True)
    rows = []
    fields = ["pieces", "types", "best_rolls", "pack_s", "improve_s", "merge_s", "total_s", "peak_kib"]
    for pieces in [int(p) for p in args.pieces.split(",")]:
        for types in SCALING_FAMILIES[args.family][2](pieces):
            path = os.path.join(args.out, "scaling_%s_%d_%d.txt" % (args.family, pieces, types))
            with open(path, "w") as f:
                f.write(scaling_instance(args.family, pieces, types, pieces + types))
            samples = []
            for _ in range(args.repeat):
                done = subprocess.run(["timeout", str(args.limit), args.fill_bench, path], stdout=subprocess.PIPE)
                words = done.stdout.decode().split()
                if done.returncode != 0 or len(words) < 2 * len(fields):
                    samples = []
                    break
                samples.append(dict(zip(words[0::2], words[1::2])))
            if not samples:
                rows.append({"pieces": pieces, "types": types, "total_s": "timeout"})
                print("%8d pieces %3d types  timeout" % (pieces, types), flush=True)
                continue
            row = {f: samples[0][f] for f in ("pieces", "types", "best_rolls")}
            for f in ("pack_s", "improve_s", "merge_s", "total_s", "peak_kib"):
                row[f] = statistics.median(float(s[f]) for s in samples)
            rows.append(row)
            print("%8s pieces %3s types  rolls %6s  pack %8.3f s  improve %8.3f s  merge %8.3f s  total %8.3f s"
                  "  peak %7.1f MiB" % (row["pieces"], row["types"], row["best_rolls"], row["pack_s"],
                                        row["improve_s"], row["merge_s"], row["total_s"], row["peak_kib"] / 1024),
                  flush=True)
    write_table(os.path.join(args.out, "scaling.tsv"), fields, rows)


def edge_instance(seed, with_kerf):
    """Widths a hair off a whole fraction of the roll, as a CAD export in millimetres gives them."""
    rng = random.Random(seed)
    roll = rng.randint(60, 1000)
    kerf = rng.choice([0.5, 1, 2, 3]) if with_kerf else 0
    types = rng.randint(2, 6)
    widths = []
    while len(widths) < types:
        if rng.random() < 0.6:
            k = rng.randint(2, 8)
            hair = rng.uniform(1e-9, 2e-8) * roll if rng.random() < 0.8 else -1e-9 * roll
            width = float("%.12g" % ((roll + kerf) / k - kerf + hair))
        else:
            width = rng.randint(max(1, roll // 12), roll * 2 // 3)
        if 0 < width <= roll and width not in widths:
            widths.append(width)
    text = "%d\n%s\n" % (roll, ("%g" % kerf))
    for w in widths:
        text += "%s\n%d\n" % (("%.12g" % w), rng.randint(1, 40))
    return text, roll, len(widths), kerf


def command_edges(args):
    os.makedirs(args.out, exist_ok=True)
    rows = []
    for i in range(args.count):
        text, roll, types, kerf = edge_instance(args.seed * 100003 + i, i % 2 == 1)
        name = "edge_%03d" % i
        with open(os.path.join(args.out, name + ".txt"), "w") as f:
            f.write(text)
        rows.append({"name": name, "roll": roll, "types": types, "kerf": kerf})
    write_table(os.path.join(args.out, "INDEX.tsv"), ["name", "roll", "types", "kerf"], rows)
    print("%d instances in %s" % (len(rows), args.out))


def types_instance(types, seed):
    """Roll 10^6 and `types` widths drawn from 1..999,999, each demanded 0 to 3 times."""
    rng = random.Random(seed)
    return "1000000\n0\n" + "".join("%d\n%d\n" % (rng.randint(1, 999999), rng.randint(0, 3))
                                      for _ in range(types))


def command_types(args):
    """Peak memory and wall time of whole runs as the item types grow; the time limit bounds each."""
    os.makedirs(args.out, exist_ok=True)
    rows = []
    for types in [int(t) for t in args.types.split(",")]:
        path = os.path.join(args.out, "types_%d.txt" % types)
        with open(path, "w") as f:
            f.write(types_instance(types, types))
        for name in args.options.split(","):
            options = OPTIONS.get(name, [name]) + ["/b", "/t:%g" % args.seconds]
            status, _, wall, peak, _ = run_one(args.binary, path, options, args.limit)
            row = {"types": types, "option": name, "status": status, "wall_s": "%.2f" % wall,
                   "peak_mib": "%.1f" % (peak / 1024)}
            rows.append(row)
            print("%7d types  %-12s status %-7s  wall %7.2f s  peak %8.1f MiB" % (
                types, " ".join(options), status, wall, peak / 1024), flush=True)
    write_table(os.path.join(args.out, "types.tsv"), ["types", "option", "status", "wall_s", "peak_mib"], rows)


STOCK_SUMMARY = re.compile(r"^(?:optimal )?solution: (\S+) rolls, (\d+) patterns, (\d+) used, (\d+) passes; "
                           r"cost (\S+); rolls by width (.*)$", re.M)


def read_instance(path):
    """The input file as numbers: roll, kerf, [(width, demand)]."""
    with open(path) as f:
        lines = [line.strip() for line in f]
    numbers = [float(line.split()[0]) if line else 0.0 for line in lines]
    items = [(numbers[i], int(numbers[i + 1])) for i in range(2, len(numbers) - 1, 2)]
    return numbers[0], numbers[1], items


def stock_variants(name, roll, optimum):
    """Two or three extra widths of 70-130% of the roll, from a generator seeded by the name; the
    limited variant gives each extra width a count of 10-30% of the single-width optimum."""
    rng = random.Random(zlib.crc32(name.encode()))
    widths = set()
    while len(widths) < rng.choice((2, 3)):
        w = round(roll * rng.uniform(0.7, 1.3))
        if w != round(roll):
            widths.add(w)
    widths = sorted(widths)
    unlimited = ["/r:%g" % w for w in widths]
    limited = ["/r:%g::%d" % (w, max(1, round(optimum * rng.uniform(0.1, 0.3)))) for w in widths]
    return {"unlimited": unlimited, "limited": limited}


def check_stock_plan(path, args, out):
    """'' when the printed plan is sound: patterns fit their roll width, rolls whole, demand covered,
    counts respected, summary's cost and rolls by width those of the rolls listed."""
    roll, kerf, items = read_instance(path)
    demand = {}
    for w, d in items:
        demand[w] = demand.get(w, 0) + d

    def item_width(text):
        """The item width a printed width stands for (printed to as many digits as tell it apart)."""
        x = float(text)
        near = min(demand, key=lambda w: abs(w - x))
        # Printed without the kerf, taken off a width that carries it: compared with the kerf on.
        return near if abs(near - x) <= 1e-9 * (abs(near) + kerf) else None
    stock = {"%g" % roll: (roll, 1.0, -1)}
    for a in args:
        if a.startswith("/r:"):
            f = a[3:].split(":")
            w = float(f[0])
            cost = float(f[1]) if len(f) > 1 and f[1] else w / roll
            stock["%g" % w] = (w, cost, int(f[2]) if len(f) > 2 else -1)
    summary = STOCK_SUMMARY.search(out)
    if not summary:
        return "no summary"
    patterns, rolls, in_rolls = {}, {}, False
    for line in out.replace("\r", "\n").split("\n"):
        if line == "Rolls per used pattern:":
            in_rolls = True
            continue
        m = re.match(r"^pat_(\d+)(?: \[(\S+)\])?:(.*)$", line)
        if not m:
            continue
        if in_rolls:
            rolls[int(m.group(1))] = float(m.group(3))
            continue
        if m.group(2) is None or m.group(2) not in stock:
            return "pattern without a roll width in stock: " + line
        pieces = [(item_width(e.rsplit(":", 1)[0]), int(e.rsplit(":", 1)[1])) for e in m.group(3).split()]
        if any(w is None for w, _ in pieces):
            return "pattern cuts a width not in the input: " + line
        patterns[int(m.group(1))] = (m.group(2), pieces)
    cut, by_width, cost = {}, {}, 0.0
    for number, x in rolls.items():
        if number not in patterns or x != math.floor(x) or x < 0:
            return "bad roll count for pattern %d" % number
        key, pieces = patterns[number]
        used = sum(c * (w + kerf) for w, c in pieces)
        if used > (stock[key][0] + kerf) * (1 + 1e-9):
            return "pattern %d does not fit its roll" % number
        for k, c in pieces:
            cut[k] = cut.get(k, 0) + x * c
        by_width[key] = by_width.get(key, 0) + x
        cost += x * stock[key][1]
    for k, d in demand.items():
        if cut.get(k, 0) < d:
            return "demand of %s not covered" % k
    for key, (w, c, count) in stock.items():
        if count >= 0 and by_width.get(key, 0) > count:
            return "more rolls of %s than in stock" % key
    if abs(float(summary.group(5)) - cost) > 1e-6 * max(1.0, cost):
        return "cost differs"
    return ""


def command_stock(args):
    index = read_index(args.instances)
    if args.only:
        index = [r for r in index if re.search(args.only, r["name"])]
    runs = []
    for r in index:
        path = os.path.join(args.instances, r["name"] + ".txt")
        roll, _, _ = read_instance(path)
        variants = stock_variants(r["name"], roll, int(r["known_optimum_rolls"]))
        for option in args.options.split(","):
            opts = OPTIONS[option]
            runs.append((r, path, option, "single", [] + opts))
            for variant, stock in variants.items():
                runs.append((r, path, option, variant, stock + opts))
    tasks = [(run_one, args.binary, path, opts, args.limit) for _, path, _, _, opts in runs]
    rows = []
    for i, (status, out, wall, peak, cpu) in parallel(args.jobs, tasks):
        r, path, option, variant, opts = runs[i]
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            with open(os.path.join(args.keep, "%s%s_%s.out" % (r["name"], option.replace("/", "_"), variant)), "w") as f:
                f.write(out)
        row = {"instance": r["name"], "option": option, "variant": variant, "args": " ".join(opts),
               "status": status, "wall_s": "%.2f" % wall, "cpu_s": "%.2f" % cpu, "peak_kib": peak}
        relaxed = RELAXED.search(out)
        if status == "0" and variant != "single":
            found = STOCK_SUMMARY.search(out)
            row["valid"] = "yes" if check_stock_plan(path, opts, out) == "" else "NO: " + check_stock_plan(path, opts, out)
            if found and relaxed:
                row.update({"rolls": found.group(1), "cost": found.group(5), "bound": relaxed.group(1),
                            "by_width": found.group(6)})
                row["gap%"] = "%.2f" % (100.0 * (float(found.group(5)) - float(relaxed.group(1))) /
                                        float(relaxed.group(1)))
            row["verdict"] = parse(out)["verdict"]
            row["proof"] = parse(out)["proof"]
        elif status == "0":
            found = SUMMARY.search(out)
            if found and relaxed:
                row.update({"rolls": found.group(2), "cost": found.group(2), "bound": relaxed.group(1)})
        rows.append(row)
        print("%-40s %-6s %-9s %-8s cost %-10s bound %-10s gap %6s%% %7.2f s %s" % (
            r["name"], option, variant, status, row.get("cost", ""), row.get("bound", ""), row.get("gap%", ""),
            wall, row.get("valid", "")), flush=True)
    header = ["instance", "option", "variant", "args", "status", "rolls", "cost", "bound", "gap%", "verdict",
              "proof", "by_width", "valid", "wall_s", "cpu_s", "peak_kib"]
    os.makedirs(args.out, exist_ok=True)
    write_table(os.path.join(args.out, "stock.tsv"), header, rows)

    lines = ["%-6s %-9s %5s %8s %6s %8s %10s %9s %10s %12s %10s" % (
        "option", "variant", "runs", "finished", "valid", "proven", "median_gap%", "max_gap%", "median_s",
        "median_ratio", "cpu_ratio")]
    single = {(r["instance"], r["option"]): float(r["wall_s"]) for r in rows
              if r["variant"] == "single" and r["status"] == "0"}
    single_cpu = {(r["instance"], r["option"]): float(r["cpu_s"]) for r in rows
                  if r["variant"] == "single" and r["status"] == "0"}
    for option in args.options.split(","):
        for variant in ("unlimited", "limited"):
            mine = [r for r in rows if r["option"] == option and r["variant"] == variant]
            done = [r for r in mine if r["status"] == "0" and "gap%" in r]
            gaps = [float(r["gap%"]) for r in done]
            ratios = [float(r["wall_s"]) / max(single[(r["instance"], option)], 0.01) for r in done
                      if (r["instance"], option) in single]
            cpu_ratios = [float(r["cpu_s"]) / max(single_cpu[(r["instance"], option)], 0.01) for r in done
                          if (r["instance"], option) in single_cpu]
            lines.append("%-6s %-9s %5d %8d %6d %8d %10.2f %9.2f %10.2f %12.2f %10.2f" % (
                option, variant, len(mine), len(done), sum(1 for r in done if r.get("valid") == "yes"),
                sum(1 for r in done if r.get("verdict") == "proven"),
                statistics.median(gaps) if gaps else 0.0, max(gaps, default=0.0),
                statistics.median(float(r["wall_s"]) for r in mine) if mine else 0.0,
                statistics.median(ratios) if ratios else 0.0, statistics.median(cpu_ratios) if cpu_ratios else 0.0))
    summary = "\n".join(lines) + "\n"
    with open(os.path.join(args.out, "stock-summary.txt"), "w") as f:
        f.write(summary)
    print("\n" + summary)


def timed_lines(command, limit):
    """Runs command with its standard output line-buffered; returns (seconds, line) per line."""
    start = time.monotonic()
    lines = []
    with subprocess.Popen(["timeout", str(limit), "stdbuf", "-oL"] + command, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL) as proc:
        # Binary reads: a priced pattern starts with a carriage return that must not end a line.
        for raw in proc.stdout:
            lines.append((time.monotonic() - start, raw.decode(errors="replace").replace("\r", "")))
    return time.monotonic() - start, lines


def read_instance_items(path):
    """The roll, the kerf and the (width, demand) items of a text instance, as written."""
    with open(path) as f:
        lines = [line.split()[0] for line in f if line.strip()]
    return lines[0], lines[1], [(lines[k], lines[k + 1]) for k in range(2, len(lines) - 1, 2)]


def order_json(roll, kerf, items, share):
    """The order file of an instance with a tolerance of the share over and under on every demand."""
    entries = ",\n".join('    {"width": %s, "demand": %s, "tolerance": {"under": %s, "over": %s}}' % (w, d, share, share)
                          for w, d in items)
    return '{\n  "roll_width": %s,\n  "kerf": %s,\n  "items": [\n%s\n  ]\n}\n' % (roll, kerf, entries)


def orders_within_ranges(plan_path):
    """"" when every order of the JSON plan got a count within its range and every pattern fits."""
    import json
    try:
        with open(plan_path) as f:
            plan = json.load(f)
    except (OSError, ValueError) as e:
        return "no plan: %s" % e
    for o in plan["totals"]["orders"]:
        if not (o["min"] <= o["cut"] <= o["max"]):
            return "item %d cut %d outside %d..%d" % (o["item"], o["cut"], o["min"], o["max"])
    kerf = plan["instance"]["kerf"]
    for p in plan["patterns"]:
        if p["width_used"] + kerf > (p["roll_width"] + kerf) * (1 + 1e-9):
            return "pattern %d wider than its roll" % p["pattern"]
    return ""


def command_orders(args):
    index = read_index(args.instances)
    if args.only:
        index = [r for r in index if re.search(args.only, r["name"])]
    shares = [float(x) for x in args.shares.split(",")]
    runs = []
    for r in index:
        path = os.path.join(args.instances, r["name"] + ".txt")
        runs.append((r, "exact", path, ["/b"], None))
        roll, kerf, items = read_instance_items(path)
        for share in shares:
            folder = os.path.join(args.out, "orders-%g" % (100 * share))
            os.makedirs(folder, exist_ok=True)
            order = os.path.join(folder, r["name"] + ".json")
            with open(order, "w") as f:
                f.write(order_json(roll, kerf, items, share))
            plan = os.path.join(folder, r["name"] + ".plan.json")
            runs.append((r, "%g%%" % (100 * share), order, ["/b", "/j:" + plan], plan))
            runs.append((r, "%g%% relaxation" % (100 * share), order, [], None))
    tasks = [(run_one, args.binary, path, opts, args.limit) for _, _, path, opts, _ in runs]
    results = {}
    for i, (status, out, wall, peak, _) in parallel(args.jobs, tasks):
        r, variant, path, opts, plan = runs[i]
        found = parse(out)
        relaxed = re.search(r"optimal relaxed solution = (\S+)\.", out)
        results[(r["name"], variant)] = {"status": status, "rolls": found["rolls"], "wall_s": "%.2f" % wall,
                                         "relaxation": relaxed.group(1) if relaxed else "",
                                         "check": orders_within_ranges(plan) if plan and status == "0" else ""}
    header = ["instance", "optimum", "exact_b", "variant", "status", "rolls_b", "saved", "relaxation",
              "bound_plus_one", "within", "plan_check", "wall_s"]
    rows = []
    for r in index:
        exact = results[(r["name"], "exact")]
        for share in shares:
            v = "%g%%" % (100 * share)
            ranged, relax = results[(r["name"], v)], results[(r["name"], v + " relaxation")]
            row = {"instance": r["name"], "optimum": r["known_optimum_rolls"], "exact_b": exact["rolls"],
                   "variant": v, "status": ranged["status"], "rolls_b": ranged["rolls"], "wall_s": ranged["wall_s"],
                   "relaxation": relax["relaxation"], "plan_check": ranged["check"] or ("ok" if ranged["status"] == "0" else "")}
            if ranged["rolls"] and exact["rolls"]:
                row["saved"] = int(float(exact["rolls"])) - int(float(ranged["rolls"]))
            if relax["relaxation"] and ranged["rolls"]:
                row["bound_plus_one"] = math.ceil(float(relax["relaxation"]) - 1e-6) + 1
                row["within"] = "yes" if float(ranged["rolls"]) <= row["bound_plus_one"] else "NO"
            rows.append(row)
    os.makedirs(args.out, exist_ok=True)
    write_table(os.path.join(args.out, "orders.tsv"), header, rows)
    for share in shares:
        v = "%g%%" % (100 * share)
        mine = [row for row in rows if row["variant"] == v]
        saved = [row["saved"] for row in mine if "saved" in row]
        print("%s: %d instances, %d with a plan, %d within the relaxation rounded up plus one (%d not), "
              "%d plans outside their ranges; rolls saved against exact demands: total %d, on %d instances, most %d"
              % (v, len(mine), sum(1 for row in mine if row["rolls_b"]), sum(1 for row in mine if row.get("within") == "yes"),
                 sum(1 for row in mine if row.get("within") == "NO"),
                 sum(1 for row in mine if row["plan_check"] not in ("", "ok")),
                 sum(saved), sum(1 for x in saved if x > 0), max(saved) if saved else 0))


def phases(lines, wall):
    """Seconds per phase, from when the lines that open and close it were printed."""
    status = re.compile(r"^(sub)?optimal solution: ")
    out = {"start": 0.0, "master": 0.0, "pricing": 0.0, "dives": 0.0, "branch": 0.0, "report": 0.0}
    phase, last, passes = "start", 0.0, 0
    for t, line in lines:
        if phase in ("start", "master") and status.match(line):
            out[phase] += t - last
            phase, last = "pricing", t
        elif phase == "pricing" and line.startswith("knapsack solving time"):
            out["pricing"] += t - last
            phase, last = "master", t
            passes += 1
        elif phase in ("master", "pricing") and "relaxed solution = " in line:
            out[phase] += t - last
            phase, last = "dives", t
        elif phase == "dives" and line.startswith("Solving for integer"):
            out["dives"] += t - last
            phase, last = "branch", t
        elif phase == "branch" and re.match(r"^(optimal )?solution: ", line):
            out["branch"] += t - last
            phase, last = "report", t
    out[phase] += wall - last
    out["passes"] = passes
    return out


def command_profile(args):
    if args.source:
        with open(args.source) as table:
            header = table.readline().rstrip("\n").split("\t")
            rows = [dict(zip(header, line.rstrip("\n").split("\t"))) for line in table if line.strip()]
        rows.sort(key=lambda r: -float(r["wall_s"]))
        picked = [(r["instance"], r["option"]) for r in rows[:args.top]]
    else:
        index = [r for r in read_index(args.instances) if not args.only or re.search(args.only, r["name"])]
        picked = [(r["name"], name) for r in index for name in args.options.split(",")]
    optima = {r["name"]: int(r["known_optimum_rolls"]) for r in read_index(args.instances)}

    def stock_of(name):
        """The roll types "bench/run stock" adds to the instance under --variant, none for single."""
        if args.variant == "single":
            return []
        path = os.path.join(args.instances, name + ".txt")
        return stock_variants(name, read_instance(path)[0], optima[name])[args.variant]
    fields = ["start", "master", "pricing", "dives", "branch", "report"]
    print("%-32s %-6s %8s %7s" % ("instance", "option", "wall_s", "passes") + "".join(" %8s" % f for f in fields))
    tasks = [(timed_lines, [args.binary, os.path.join(args.instances, name + ".txt")] + stock_of(name) +
              OPTIONS[option], args.limit) for name, option in picked]
    for i, (wall, lines) in parallel(args.jobs, tasks):
        p = phases(lines, wall)
        print("%-32s %-6s %8.2f %7d" % (picked[i][0], picked[i][1], wall, p["passes"]) +
              "".join(" %8.2f" % p[f] for f in fields), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    for name in ("run", "compare", "scaling", "stock", "profile", "edges", "types", "orders", "setups"):
        p = sub.add_parser(name)
        p.add_argument("--binary", default=os.path.join(ROOT, "build", "keldrun"))
        p.add_argument("--limit", type=int, default=120, help="seconds per run")
        p.add_argument("--jobs", type=int, default=2)
        p.add_argument("--out", default=os.path.join(HERE, "results"))
        if name not in ("scaling", "types"):
            p.add_argument("--instances", default=DEFAULT_INSTANCES)
            p.add_argument("--set", choices=sorted(SETS), help="a shared instance set, in place of --instances")
            p.add_argument("--options", default="default,/1,/c,/f,/p")
            p.add_argument("--only", help="regular expression over instance names")
    sub.choices["compare"].add_argument("--reference", default=os.path.join(ROOT, "build", "keldrun-plain"))
    sub.choices["compare"].add_argument("--keep", help="a folder for both outputs of every run that differs")
    sub.choices["stock"].set_defaults(options="/b")
    sub.choices["stock"].add_argument("--keep", help="a folder for the output of every run")
    sub.choices["orders"].add_argument("--shares", default="0.05,0.1", help="tolerances over and under, as shares")
    sub.choices["profile"].add_argument("--from", dest="source", help="a run.tsv whose slowest runs to profile")
    sub.choices["profile"].add_argument("--top", type=int, default=3)
    sub.choices["profile"].add_argument("--variant", choices=("single", "unlimited", "limited"), default="single",
                                        help='the roll types "stock" adds to each run: none, or its variant\'s')
    sub.choices["edges"].add_argument("--count", type=int, default=120)
    sub.choices["edges"].add_argument("--seed", type=int, default=1)
    sub.choices["scaling"].add_argument("--pieces", default="1000,10000,100000")
    sub.choices["scaling"].add_argument("--repeat", type=int, default=3)
    sub.choices["scaling"].add_argument("--family", choices=sorted(SCALING_FAMILIES), default="spread")
    sub.choices["types"].add_argument("--types", default="1000,10000,100000")
    sub.choices["types"].add_argument("--options", default="/o,/f,/c")
    sub.choices["types"].add_argument("--seconds", type=float, default=10, help='the runs\' "/t:"')
    sub.choices["scaling"].add_argument("--fill-bench", default=os.path.join(ROOT, "build", "keldrun_fill_bench"))
    args = parser.parse_args()
    if not os.path.exists("/usr/bin/time"):
        sys.exit("bench: /usr/bin/time is missing: run bench/run, which installs it")
    if getattr(args, "set", None):
        args.instances = SETS[args.set]
    {"run": command_run, "compare": command_compare, "scaling": command_scaling,
     "stock": command_stock, "profile": command_profile, "edges": command_edges,
     "types": command_types, "orders": command_orders, "setups": command_setups}[args.command](args)


if __name__ == "__main__":
    main()
