"""What the broker's and the Sparkplug edge node's suites share: a program's output read line
by line as it writes it, a free loopback port, and Debian's mosquitto started on its config and
stopped again."""

import os
import queue
import socket
import subprocess
import threading
import time

# Every mosquitto started, for the suite's last cleanup.
BROKERS = []


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Stream:
    """A program's output stream, line by line, as it writes it."""

    def __init__(self, stream, limit):
        self.seen = []
        self.limit = limit
        self.queue = queue.Queue()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            self.queue.put(line.rstrip("\n"))
        self.queue.put(None)

    def until(self, predicate, what, limit=None):
        """Lines up to and including the first that satisfies predicate."""
        limit = self.limit if limit is None else limit
        deadline = time.monotonic() + limit
        taken = []
        while True:
            try:
                line = self.queue.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError(f"nothing {what} within {limit} s; saw {self.seen}")
            if line is None:
                raise AssertionError(f"output ended before {what}; saw {self.seen}")
            self.seen.append(line)
            taken.append(line)
            if predicate(line):
                return taken

    def rest(self):
        """Every line seen, once the program has ended."""
        while True:
            line = self.queue.get(timeout=self.limit)
            if line is None:
                return self.seen
            self.seen.append(line)


class Mosquitto:
    """mosquitto on the config written in folder, listening on every port of ports."""

    def __init__(self, folder, limit):
        self.folder = folder
        self.limit = limit
        self.process = None
        self.config = os.path.join(folder, "mosquitto.conf")

    def start_listening(self, ports):
        log = open(os.path.join(self.folder, "mosquitto.log"), "a")
        self.process = subprocess.Popen(["mosquitto", "-c", self.config], stdout=log, stderr=log)
        log.close()
        BROKERS.append(self.process)
        deadline = time.monotonic() + self.limit
        for port in ports:
            while True:
                if self.process.poll() is not None:
                    raise RuntimeError(f"mosquitto ended: {self.read_log()}")
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    break
                except OSError:
                    if time.monotonic() > deadline:
                        raise RuntimeError(f"mosquitto does not listen: {self.read_log()}")
                    time.sleep(0.05)  # polling a bounded wait, not a pause

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=self.limit)
        self.process = None

    def read_log(self):
        with open(os.path.join(self.folder, "mosquitto.log")) as file:
            return file.read()
