#!/usr/bin/env python3
"""Benchmark of keldrun over the shared instance set.

  bench.py run       every instance of INDEX.tsv with each starting-model option: rolls against the
                     known optimum, relaxation, verdict, passes, wall time and peak memory
  bench.py compare   two binaries side by side on the same runs: wall-time ratio and whether their
                     outputs (timings masked) are identical
  bench.py scaling   the random-fill starting model's steps alone (keldrun_fill_bench) on generated
                     instances of growing size

Each writes a TSV table and a readable summary under --out. Wall time and peak memory come from
/usr/bin/time; every run has a time limit and runs in parallel with --jobs others.
"""

import argparse
import concurrent.futures
import os
import random
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DEFAULT_INSTANCES = os.path.join(ROOT, "..", "shared", "instances")
OPTIONS = {"default": [], "/1": ["/1"], "/c": ["/c"], "/f": ["/f"], "/p": ["/p"], "/b": ["/b"],
           "/p/b": ["/p", "/b"], "/f/b": ["/f", "/b"]}

SUMMARY = re.compile(r"^(optimal )?solution: (\S+) rolls, (\d+) patterns, (\d+) used, (\d+) passes$", re.M)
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
    """Runs keldrun once under /usr/bin/time; returns (status, stdout, wall seconds, peak KiB)."""
    command = ["/usr/bin/time", "-f", "%M", "timeout", str(limit), binary, path] + options
    start = time.monotonic()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    wall = time.monotonic() - start
    err = done.stderr.decode(errors="replace").strip().splitlines()
    try:
        peak = int(err[-1])
    except (IndexError, ValueError):
        peak = 0
    status = "timeout" if done.returncode == 124 else str(done.returncode)
    return status, done.stdout.decode(errors="replace"), wall, peak


def parse(out):
    found = SUMMARY.search(out)
    relaxed = RELAXED.search(out)
    return {
        "rolls": found.group(2) if found else "",
        "patterns": found.group(3) if found else "",
        "passes": found.group(5) if found else "",
        "relaxation": relaxed.group(1) if relaxed else "",
        "verdict": ("proven" if "This should be the most optimal solution" in out
                    else "unproven" if "This may not be the most optimal solution" in out else ""),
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
    for i, (status, out, wall, peak) in parallel(args.jobs, tasks):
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
              "verdict", "patterns", "passes", "wall_s", "peak_kib"]
    os.makedirs(args.out, exist_ok=True)
    write_table(os.path.join(args.out, "run.tsv"), header, rows)

    lines = ["%-8s %8s %8s %8s %10s %10s %10s %10s" % ("option", "runs", "finished", "at_opt", "mean_over%",
                                                      "max_over", "median_s", "peak_MiB")]
    for name in args.options.split(","):
        mine = [r for r in rows if r["option"] == name]
        done = [r for r in mine if r.get("rolls")]
        over = [100.0 * r["over"] / int(r["optimum"]) for r in done]
        lines.append("%-8s %8d %8d %8d %10.1f %10s %10.2f %10.1f" % (
            name, len(mine), len(done), sum(1 for r in done if r["over"] == 0),
            statistics.mean(over) if over else 0.0, max((r["over"] for r in done), default="-"),
            statistics.median(float(r["wall_s"]) for r in mine) if mine else 0.0,
            max((r["peak_kib"] for r in mine), default=0) / 1024.0))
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


def scaling_instance(pieces, types, seed):
    """A roll of 10,000 and `types` widths between 500 and 3,000 whose demands add up to `pieces`."""
    rng = random.Random(seed)
    widths = rng.sample(range(500, 3001), types)
    cuts = sorted(rng.sample(range(1, pieces), types - 1))
    demands = [b - a for a, b in zip([0] + cuts, cuts + [pieces])]
    return "10000\n0\n" + "".join("%d\n%d\n" % (w, d) for w, d in zip(widths, demands))


def command_scaling(args):
    """Runs keldrun_fill_bench (cmake --build build --target keldrun_fill_bench) on each size."""
    os.makedirs(args.out, exist_ok=True)
    rows = []
    fields = ["pieces", "types", "best_rolls", "pack_s", "improve_s", "merge_s", "total_s", "peak_kib"]
    for pieces in [int(p) for p in args.pieces.split(",")]:
        for types in (20, 50):
            path = os.path.join(args.out, "scaling_%d_%d.txt" % (pieces, types))
            with open(path, "w") as f:
                f.write(scaling_instance(pieces, types, pieces + types))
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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    for name in ("run", "compare", "scaling"):
        p = sub.add_parser(name)
        p.add_argument("--binary", default=os.path.join(ROOT, "build", "keldrun"))
        p.add_argument("--limit", type=int, default=120, help="seconds per run")
        p.add_argument("--jobs", type=int, default=2)
        p.add_argument("--out", default=os.path.join(HERE, "results"))
        if name != "scaling":
            p.add_argument("--instances", default=DEFAULT_INSTANCES)
            p.add_argument("--options", default="default,/1,/c,/f,/p")
            p.add_argument("--only", help="regular expression over instance names")
    sub.choices["compare"].add_argument("--reference", default=os.path.join(ROOT, "build", "keldrun-plain"))
    sub.choices["scaling"].add_argument("--pieces", default="1000,10000,100000")
    sub.choices["scaling"].add_argument("--repeat", type=int, default=3)
    sub.choices["scaling"].add_argument("--fill-bench", default=os.path.join(ROOT, "build", "keldrun_fill_bench"))
    args = parser.parse_args()
    if not os.path.exists("/usr/bin/time"):
        sys.exit("bench: /usr/bin/time is missing: run bench/run, which installs it")
    {"run": command_run, "compare": command_compare, "scaling": command_scaling}[args.command](args)


if __name__ == "__main__":
    main()
