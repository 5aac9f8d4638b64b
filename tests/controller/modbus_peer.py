"""What the controller tests share: the Modbus server of modbus_server.py as a child process,
controller files, a program's output read line by line as it comes, and a program's run under
Wine."""
import fcntl
import os
import queue
import struct
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "modbus_server.py")
# Bounds only: nothing here waits this long unless something is wrong.
LIMIT = 30


class Server:
    """modbus_server.py, taking requests once constructed."""

    def __init__(self, *args):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", SERVER, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            text=True, bufsize=1)
        first = self.process.stdout.readline().split()
        if first[:1] != ["listening"]:
            raise RuntimeError(f"the Modbus server did not start: {first}")
        self.where = first[1]
        self.port = int(self.where.rsplit(":", 1)[1]) if "--tcp" in args else None

    def command(self, text):
        """Sends a command and waits until the server has carried it out; returns its lines."""
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError(f"the Modbus server ended during {text!r}")
            if line.strip() == "ok":
                return lines
            lines.append(line.strip())

    def set(self, unit, kind, address, *values):
        self.command(f"set {unit} {kind} {address} " + " ".join(str(v) for v in values))

    def requests(self):
        """Every request seen so far: (function, unit, address, count), the last two for
        register reads only."""
        line = self.command("requests")[0].split()[1:]
        return [tuple(int(part) for part in entry.split(":")) for entry in line
                if entry not in ("raw", "connect")]

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=LIMIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()


def words(alarm, alarm_e, order="high_first"):
    """The four registers that hold both words, in the controller's word order."""
    def pair(value):
        high, low = value >> 16, value & 0xFFFF
        return [high, low] if order == "high_first" else [low, high]
    return pair(alarm) + pair(alarm_e)


def controller_file(folder, name="Controller.ini", **keys):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as file:
        file.write("[Controller]\n")
        for key, value in keys.items():
            file.write(f"{key}={value}\n")
    return path


class Lines:
    """A running program's standard output, line by line, as it writes it."""

    def __init__(self, process):
        self.process = process
        self.seen = []
        self.queue = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.queue.put(line)
        self.queue.put(None)

    def until(self, predicate, what):
        """Lines up to and including the first that satisfies predicate."""
        deadline = time.monotonic() + LIMIT
        taken = []
        while True:
            try:
                line = self.queue.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError(f"no line {what} within {LIMIT} s; saw {self.seen}")
            if line is None:
                raise AssertionError(f"output ended before a line {what}; saw {self.seen}")
            self.seen.append(line)
            taken.append(line.rstrip("\n"))
            if predicate(line.rstrip("\n")):
                return taken

    def rest(self):
        """Every line left once the program has ended."""
        rest = []
        while True:
            line = self.queue.get(timeout=LIMIT)
            if line is None:
                return rest
            self.seen.append(line)
            rest.append(line)


def log(text):
    print(text, file=sys.stderr, flush=True)


def wine_server():
    """The process id of the wineserver running for WINEPREFIX, or None: the one holding its
    lock, found where Debian's Wine keeps its server folder (/run/user/UID/wine, else a folder
    under TMPDIR that the prefix's file "wineserver" names) or upstream's (/tmp/.wine-UID)."""
    prefix = os.environ.get("WINEPREFIX", "")
    try:
        key = os.stat(prefix)
        if os.path.isdir(f"/run/user/{os.getuid()}"):
            base = f"/run/user/{os.getuid()}/wine"
        elif os.path.exists(os.path.join(prefix, "wineserver")):
            with open(os.path.join(prefix, "wineserver"), encoding="utf-8") as file:
                base = os.path.join(os.environ.get("TMPDIR", "/tmp"), file.readline().strip())
        else:
            base = f"/tmp/.wine-{os.getuid()}"
        lock = os.open(f"{base}/server-{key.st_dev:x}-{key.st_ino:x}/lock", os.O_WRONLY)
    except OSError:
        return None
    try:
        asked = struct.pack("hhqqi", fcntl.F_WRLCK, os.SEEK_SET, 0, 1, 0)
        kind, _, _, _, pid = struct.unpack("hhqqi", fcntl.fcntl(lock, fcntl.F_GETLK, asked))
    finally:
        os.close(lock)
    return None if kind == fcntl.F_UNLCK else pid


def run_captured(command, under_wine, **options):
    """subprocess.run(command, capture_output=True, **options), except that under Wine a run
    that ends with exit 1 and not a word, which the program never does (each refusal is told),
    is run once more, and a line on standard error says so. Seen in CI under Wine, cause not
    found: ntdll ends a program so, silently, when the wineserver it starts fails; the line
    tells how long the run took and which wineserver ran before and after it."""
    server = wine_server() if under_wine else None
    started = time.monotonic()
    result = subprocess.run(command, capture_output=True, **options)
    silent = (result.returncode, result.stdout, result.stderr) in ((1, "", ""), (1, b"", b""))
    if not under_wine or not silent:
        return result
    took = time.monotonic() - started
    after = wine_server()
    result = subprocess.run(command, capture_output=True, **options)
    log(f"modbus_peer: exit 1 and not a word under Wine after {took:.2f} s (wineserver "
        f"{server or 'none'} before, {after or 'none'} after), run once more, exit "
        f"{result.returncode} then: {subprocess.list2cmdline(command)}")
    return result
