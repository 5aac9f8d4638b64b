#!/usr/bin/python3
"""Start-up of two builds of the window program, side by side: each alarm_bench starts its
decode window as a child and leaves at the first paint; the runs alternate, so the load of a
shared machine falls on both alike. Prints the median time and peak memory of each mode and
the ratios to the first.
Usage: compare_start_up.py [--runs N] ALARM_BENCH[:MODE] ...   (MODE: start-up-child unless
given, e.g. start-up-controller-child)"""
import argparse
import os
import statistics
import time


def run_child(bench, mode):
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        # Qt's notes about the offscreen platform are no result.
        os.dup2(os.open(os.devnull, os.O_WRONLY), 2)
        os.execv(bench, [bench, "--" + mode])
    _, status, usage = os.wait4(pid, 0)
    took = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{bench} --{mode} failed")
    return took * 1000, usage.ru_maxrss / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=60)
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    os.environ.setdefault("DBUS_SESSION_BUS_ADDRESS", "disabled:")
    entries = []
    for build in args.builds:
        bench, _, mode = build.partition(":")
        entries.append((os.path.abspath(bench), mode or "start-up-child"))
    times = {entry: [] for entry in entries}
    peaks = {entry: [] for entry in entries}
    for entry in entries:  # warm the file cache
        run_child(*entry)
    for round_ in range(args.runs):
        order = entries if round_ % 2 == 0 else list(reversed(entries))
        for entry in order:
            took, peak = run_child(*entry)
            times[entry].append(took)
            peaks[entry].append(peak)
    first = entries[0]
    base_time = statistics.median(times[first])
    base_peak = statistics.median(peaks[first])
    for entry in entries:
        median_time = statistics.median(times[entry])
        median_peak = statistics.median(peaks[entry])
        print(f"{entry[0]} --{entry[1]}: {median_time:.1f} ms ({median_time / base_time:.3f} "
              f"times), peak {median_peak:.1f} MB ({median_peak - base_peak:+.1f} MB)")


if __name__ == "__main__":
    main()
