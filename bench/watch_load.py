#!/usr/bin/python3
"""What alarm_decode --watch costs over a long run: processor time and resident memory while it
reads a pymodbus server on loopback every 100 ms, a flag changing every few seconds, keeping
its alarm history (in a folder of its own, not the user's).
Usage: watch_load.py ALARM_DECODE [SECONDS]   (default 600)"""
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "controller"))
from modbus_peer import Lines, Server, controller_file, words  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    program = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 600
    folder = tempfile.mkdtemp(prefix="watch_load_")
    server = Server("--tcp", "0")
    path = controller_file(folder, Host="127.0.0.1", Port=server.port, Alarm_Register=100,
                           Alarm_E_Register=102, Poll_Ms=100)
    server.set(1, "holding", 100, *words(1, 0))
    watch = subprocess.Popen([program, "--controller", path, "--watch"], cwd=folder,
                             stdout=subprocess.PIPE, text=True,
                             env=dict(os.environ, XDG_DATA_HOME=folder))
    lines = Lines(watch)
    lines.until(lambda line: "E001 raised" in line, "raising E001")
    # Settled: the first reads, the help file looked for, the loop's own allocations.
    time.sleep(5)
    start_cpu, start_kb, start = cpu_seconds(watch.pid), resident_kb(watch.pid), time.monotonic()
    samples = [start_kb]
    value = 1
    while time.monotonic() - start < seconds:
        time.sleep(5)
        value ^= 2
        server.set(1, "holding", 100, *words(value, 0))
        samples.append(resident_kb(watch.pid))
    took = time.monotonic() - start
    used = cpu_seconds(watch.pid) - start_cpu
    reads = sum(1 for request in server.requests() if request[0] == 3)  # warm-up included
    watch.send_signal(signal.SIGINT)
    code = watch.wait(timeout=30)
    lines.rest()
    server.close()
    print(f"watched {took:.0f} s at Poll_Ms=100: {reads} reads, {len(lines.seen)} lines, "
          f"exit {code}")
    print(f"processor: {used:.2f} s, {100 * used / took:.2f} % of one core")
    print(f"resident memory: {samples[0]} kB after settling, {max(samples)} kB at most, "
          f"{samples[-1]} kB at the end ({samples[-1] - samples[0]:+d} kB)")


if __name__ == "__main__":
    main()
