#!/usr/bin/env python3
"""Times Ivra and Kelto against their plain forms and prints wall time and peak memory.

Every case is a set of series with a shared component and noise, Daubechies order 8, Lmin 9:

  case        Ivra                          Kelto
  benchmark   6 x 4096, Lwin 512            8 x 16384, Lwin 512
  long        6 x 65536, Lwin 1024          8 x 65536, Lwin 1024
  many        24 x 4096, Lwin 512           24 x 4096, Lwin 256
  short-lwin  32 x 262144, Lwin 16          32 x 262144, Lwin 16 (no level works)
  memory      20 x 2000000, Lwin = Leng     10 x 2000000, Lwin = Leng

For each case and program the script prints the median wall time of its runs (a run under 5 s is
repeated --repeat times, one under 60 s three times, a longer one runs once), the peak memory (from
one run under GNU time), the ratio plain / fast of the times and the ratio fast /
plain of the peaks with the memory bound (1.25 times the plain peak plus
32 MiB), and whether the output files are identical byte for byte. With --baseline DIR (a folder
holding Ivra, Kelto and their _plain forms of an earlier build) the earlier fast programs run too,
and the script prints how many times faster the new ones are.

  python3 bench/run_benchmark.py [--build build] [--baseline DIR] [--repeat N] [--data DIR]
                                 [--cases benchmark,long,...] [--programs Ivra,Kelto]
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# case: {family: (series, samples, Lwin)}; Lwin None means Lwin = Leng.
CASES = {
    "benchmark": {"Ivra": (6, 4096, 512), "Kelto": (8, 16384, 512)},
    "long": {"Ivra": (6, 65536, 1024), "Kelto": (8, 65536, 1024)},
    "many": {"Ivra": (24, 4096, 512), "Kelto": (24, 4096, 256)},
    "short-lwin": {"Ivra": (32, 262144, 16), "Kelto": (32, 262144, 16)},
    "memory": {"Ivra": (20, 2000000, None), "Kelto": (10, 2000000, None)},
}
BINARIES = {"Ivra": "ivra/Ivra", "Ivra_plain": "ivra/Ivra_plain",
            "Kelto": "kelto/Kelto", "Kelto_plain": "kelto/Kelto_plain"}


def write_case(folder, series, samples):
    """The series files and their "list"; each file is the same whoever reads it."""
    names = []
    for i in range(1, series + 1):
        state = 12345 + i
        name = "s%02d.dat" % i
        names.append(name)
        scale, shift = 1.0 + 0.2 * i, 0.1 * i
        lines = []
        for k in range(samples):
            state = (1103515245 * state + 12345) % 2**31
            noise = state / 2**31 - 0.5
            common = math.sin(k / 40.0) + 0.3 * math.sin(k / 7.0)
            lines.append("%.7g\n" % (scale * common + 0.4 * noise + shift))
        with open(os.path.join(folder, name), "w") as out:
            out.write("".join(lines))
    with open(os.path.join(folder, "list"), "w") as out:
        out.write("".join(n + "\n" for n in names))


def run(binary, folder, answers, peak=False):
    """Runs binary once in folder; returns its wall time in seconds and, with `peak`, its peak
    memory in KiB from GNU time (the high-water mark wait4 reports for a child of this script
    would include the memory of the Python process it was forked from)."""
    gnu_time = shutil.which("time", path="/usr/bin:/bin") if peak else None
    with tempfile.TemporaryFile() as stdin, tempfile.NamedTemporaryFile("r") as peak_file:
        stdin.write(answers.encode())
        stdin.seek(0)
        command = [binary]
        if gnu_time:
            command = [gnu_time, "-f", "%M", "-o", peak_file.name, binary]
        start = time.perf_counter()
        proc = subprocess.Popen(command, cwd=folder, stdin=stdin,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        elapsed = time.perf_counter() - start
        high = usage.ru_maxrss
        if gnu_time:
            text = peak_file.read().split()
            high = int(text[-1]) if text and text[-1].isdigit() else high
    if status != 0:
        sys.exit("%s failed with wait status %d" % (binary, status))
    return elapsed, high


def measure(binary, folder, answers, repeat):
    """Median wall time and peak memory (KiB) of binary on the case in folder."""
    first, high = run(binary, folder, answers, peak=True)
    runs = repeat if first < 5.0 else 3 if first < 60.0 else 1
    # Short runs are timed again on their own, without the wrapper's start.
    times = [run(binary, folder, answers)[0] for _ in range(runs)] if runs > 1 else [first]
    return statistics.median(times), high


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--baseline", help="folder with the binaries of an earlier build")
    parser.add_argument("--repeat", type=int, default=5, help="runs of a program under 5 s")
    parser.add_argument("--cases", default=",".join(CASES))
    parser.add_argument("--programs", default="Ivra,Kelto")
    parser.add_argument("--data", help="folder that keeps the cases' series for later runs"
                        " (default: a scratch folder, removed at the end)")
    args = parser.parse_args()

    work = args.data or tempfile.mkdtemp(prefix="wa-bench-")
    print("series in %s" % work)
    try:
        for case in args.cases.split(","):
            for family in args.programs.split(","):
                series, samples, lwin = CASES[case][family]
                lwin = samples if lwin is None else lwin
                folder = os.path.join(work, "%s-%d-%d" % (case, series, samples))
                if not os.path.exists(os.path.join(folder, "list")):  # written last
                    os.makedirs(folder, exist_ok=True)
                    write_case(folder, series, samples)
                answers = "1\n%d\n0\n%d\n8\n9\n0\n1 1\n" % (samples, lwin)
                print("%s, %s: %d series x %d samples, Lwin %d, order 8, Lmin 9"
                      % (case, family, series, samples, lwin))
                programs = [(family, os.path.join(args.build, BINARIES[family])),
                            (family + "_plain", os.path.join(args.build, BINARIES[family + "_plain"]))]
                if args.baseline:
                    programs.append((family + " (baseline)", os.path.join(args.baseline, family)))
                out = os.path.join(folder, family + ".dat")
                results = {}
                for name, binary in programs:
                    elapsed, high = measure(os.path.abspath(binary), folder, answers, args.repeat)
                    with open(out, "rb") as f:
                        results[name] = (elapsed, high, f.read())
                    print("  %-18s %9.3f s   peak %8.1f MiB" % (name, elapsed, high / 1024.0))
                fast, plain = results[family], results[family + "_plain"]
                bound = 1.25 * plain[1] + 32 * 1024
                print("  time plain / fast %.2f; peak fast / plain %.2f (%s the bound of %.1f MiB);"
                      " output files %s"
                      % (plain[0] / fast[0], fast[1] / plain[1],
                         "within" if fast[1] <= bound else "ABOVE", bound / 1024.0,
                         "identical" if fast[2] == plain[2] else "DIFFER"))
                if args.baseline:
                    old = results[family + " (baseline)"]
                    print("  baseline / new %.2f; baseline output %s"
                          % (old[0] / fast[0], "identical" if old[2] == fast[2] else "DIFFERS"))
    finally:
        if not args.data:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
