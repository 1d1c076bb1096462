#!/usr/bin/env python3
"""What a build tree's compile cost: the total compile time and the slowest objects, read from
ninja's own log of what it ran (.ninja_log: each step's start and end, in milliseconds).

    scripts/build_report.py [BUILD_DIR ...] [--top N]

Each BUILD_DIR (default build/) is reported on its own: the objects compiled, their summed
compile time, the links and other steps, the wall time of the last ninja run, and the N (20)
slowest objects. A step that ran in several builds counts once, at its latest run, so the
figures of a tree built in several goes are those of its newest objects.

The figures that matter for CI are those of a cold run on a small machine; to measure one,
from a fresh clone (so that no tree and no object is reused), with the compiler cache off:

    d=$(mktemp -d) && git clone . "$d" && cd "$d"
    CCACHE_DISABLE=1 taskset -c 0,1 /usr/bin/time -v ./scripts/test.sh
    scripts/build_report.py build build-asan build-tsan

ORVESSA_CHECKS= in front of test.sh times the plain tree and its tests alone.
"""
import argparse
import os
import sys


def read_log(path):
    """The latest entry of each output, and the wall time of the last ninja run."""
    with open(path) as f:
        header = f.readline()
        if not header.startswith("# ninja log v"):
            raise SystemExit(f"{path}: not a ninja log")
        rows = []
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 5:
                rows.append((int(parts[0]), int(parts[1]), parts[3]))
    latest = {}
    for start, end, output in rows:
        latest[output] = (start, end)
    # Within one run ninja writes each step as it ends, so end times only grow; a run that
    # starts again from zero begins a new one.
    last_run_start = 0
    for i in range(1, len(rows)):
        if rows[i][1] < rows[i - 1][1]:
            last_run_start = i
    last_run = rows[last_run_start:]
    wall = (max(e for _, e, _ in last_run) - min(s for s, _, _ in last_run)) / 1000 if last_run else 0
    return latest, wall


def report(build, top):
    log = os.path.join(build, ".ninja_log")
    if not os.path.exists(log):
        print(f"{build}: no .ninja_log (not built yet?)", file=sys.stderr)
        return 1
    latest, wall = read_log(log)
    objects = {o: (e - s) / 1000 for o, (s, e) in latest.items() if o.endswith((".o", ".gch"))}
    others = sum((e - s) / 1000 for o, (s, e) in latest.items() if o not in objects)
    tests = sum(t for o, t in objects.items() if "_tests.dir/" in o or "/testing" in o)
    total = sum(objects.values())
    print(f"{build}")
    print(f"  objects compiled: {len(objects)}, compile time {total:,.0f} s "
          f"({tests:,.0f} s of it test code), links and other steps {others:,.0f} s")
    print(f"  last ninja run: {wall:,.0f} s of wall time")
    print(f"  the {min(top, len(objects))} slowest objects:")
    for output, seconds in sorted(objects.items(), key=lambda item: -item[1])[:top]:
        print(f"    {seconds:6.1f} s  {output}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("builds", nargs="*", default=["build"])
    parser.add_argument("--top", type=int, default=20)
    args = parser.parse_args()
    return max(report(build, args.top) for build in args.builds)


if __name__ == "__main__":
    sys.exit(main())
