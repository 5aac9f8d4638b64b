#!/usr/bin/python3
"""Debian's mosquitto for a shell suite, as the broker and Sparkplug suites start theirs
(tests/broker/mqtt_peers.py): anonymous, on a free loopback port, its config and log in FOLDER.
Prints "listening 127.0.0.1:PORT" once it listens; stops it on SIGTERM or SIGINT, and when the
suite that started it ends, however it ends.
Usage: loopback_broker.py FOLDER"""
import ctypes
import os
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "broker"))
from mqtt_peers import Mosquitto, free_port  # noqa: E402

# Bounds only: mosquitto listens within a second.
LIMIT = 30
PR_SET_PDEATHSIG = 1


class Stopped(Exception):
    pass


def stop(signal_number, frame):
    raise Stopped


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    # The suite's end, even killed, ends the broker too.
    for each in (signal.SIGTERM, signal.SIGINT):
        signal.signal(each, stop)
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    if os.getppid() == 1:
        return 1  # the suite ended before the signal was asked for
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    broker = Mosquitto(folder, LIMIT)
    port = free_port()
    with open(broker.config, "w") as file:
        file.write(f"listener {port} 127.0.0.1\nallow_anonymous true\nlog_dest stderr\n")
        if os.geteuid() == 0:
            file.write("user root\n")
    try:
        broker.start_listening((port,))
        print(f"listening 127.0.0.1:{port}", flush=True)
        while True:
            signal.pause()
    except Stopped:
        return 0
    finally:
        # A second signal (the suite's end after its kill) must not cut the stop short.
        for each in (signal.SIGTERM, signal.SIGINT):
            signal.signal(each, signal.SIG_IGN)
        broker.stop()


if __name__ == "__main__":
    sys.exit(main())
