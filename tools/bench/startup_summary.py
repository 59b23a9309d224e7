"""Sums up the start-up runs of measure_qt.sh: quastrum against its peer
bare_qt_form1, as means with their spread and as the ratio of the two.

Usage: startup_summary.py hyperfine JSON...   (hyperfine's --export-json files)
       startup_summary.py waiter FILE         (lines "NAME MAP_MS DRAWN_MS PEAK_KIB")
"""

import json
import statistics
import sys

PROGRAM = "quastrum"
PEER = "bare_qt_form1"


def hyperfine(paths):
    times = {}
    for path in paths:
        with open(path, encoding="utf-8") as file:
            for result in json.load(file)["results"]:
                times.setdefault(result["command"], []).extend(1000 * t for t in result["times"])
    for name, runs in times.items():
        print(f"{name:<15} {statistics.mean(runs):6.1f} ms ± {statistics.stdev(runs):4.1f}"
              f"   median {statistics.median(runs):6.1f} ms   {len(runs)} runs")
    mean = statistics.mean(times[PROGRAM]) / statistics.mean(times[PEER])
    median = statistics.median(times[PROGRAM]) / statistics.median(times[PEER])
    print(f"{PROGRAM} / {PEER}: {mean:.3f} of the means, {median:.3f} of the medians")


def waiter(path):
    runs = {}
    with open(path, encoding="utf-8") as file:
        for line in file:
            name, mapped, drawn, peak = line.split()
            runs.setdefault(name, []).append((float(mapped), float(drawn), int(peak)))

    def column(name, index):
        return [run[index] for run in runs[name]]

    for name in runs:
        mapped, drawn = column(name, 0), column(name, 1)
        text = "no text"
        if min(drawn) >= 0:
            text = f"text drawn {statistics.mean(drawn):5.1f} ms (sd {statistics.stdev(drawn):4.1f})"
        print(f"{name:<15} map {statistics.mean(mapped):5.1f} ms (sd {statistics.stdev(mapped):4.1f})   {text}"
              f"   peak RSS {statistics.mean(column(name, 2)):6.0f} KiB")
    ratio = statistics.mean(column(PROGRAM, 1)) / statistics.mean(column(PEER, 1))
    memory = statistics.mean(column(PROGRAM, 2)) - statistics.mean(column(PEER, 2))
    print(f"{PROGRAM} / {PEER}: text drawn after {ratio:.3f} times the time, peak RSS {memory:+.0f} KiB")


if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] not in ("hyperfine", "waiter"):
        sys.exit(__doc__)
    if sys.argv[1] == "hyperfine":
        hyperfine(sys.argv[2:])
    else:
        waiter(sys.argv[2])
