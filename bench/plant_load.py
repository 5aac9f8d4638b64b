#!/usr/bin/python3
"""One watch over a plant: alarm_decode --watch reading 100 Modbus TCP controllers at
Poll_Ms=1000 (pymodbus servers in one process, bench/modbus_plant.py), keeping its alarm
history (in a folder of its own, not the user's) and publishing to Debian's mosquitto broker,
started here on a free loopback port; mosquitto_sub, subscribed to PREFIX/+/event, stamps each
message as it arrives. Each controller's flags change every 6 s, the controllers staggered.

Usage: plant_load.py ALARM_DECODE [SECONDS]            (default 600)
         processor time and resident memory of the watch, and each event's latency from its
         read to its arrival at the subscriber
       plant_load.py ALARM_DECODE --outage [SECONDS]   (default 600)
         the broker stopped for SECONDS while the flags change (10,000 events held in 10
         minutes), then started again on its port: how long until every held event has
         reached a subscriber with a persistent session, and whether each came, in order
       plant_load.py ALARM_DECODE --serial [SECONDS] [POLL_MS]   (default 60, 1000)
         8 units behind one serial line (a socat pseudo-terminal pair, one pymodbus RTU
         server): how often each unit is read
Options, before the others (TCP runs only):
  --controllers N   N controllers rather than 100
  --sparkplug       a [Sparkplug] section beside the JSON topics: the same subscriber takes
                    spBv1.0/plant/# too and decodes each payload with Python's protobuf (the
                    classes protoc makes from alarm_decoder/sparkplug/sparkplug_b.proto in a
                    folder of its own), each flag a DDATA carries matched with its event
  --cpu CORES       the watch run under taskset -c CORES

The latency: an event's "time" is the moment its read's answer came (milliseconds, the
system's clock), and mosquitto_sub's %U the moment the message reached it (the same clock),
so their difference is read, history written and synced, handed to the broker, and delivered
by it to a subscriber, with nothing of the poll interval in it. For Sparkplug the read's time
is the DDATA metric's time stamp (milliseconds)."""
import json
import math
import os
import shutil
import signal
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from datetime import datetime

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "controller"))
from modbus_peer import Server, words  # noqa: E402
from watch_load import cpu_seconds, resident_kb  # noqa: E402

CONTROLLERS = 100
# Set by the options.
SPARKPLUG = False
WATCH_CPU = None
PB = None
GROUP = "plant"
NODE = "bench-node"
UNITS = 8
PERIOD_S = 6
PREFIX = "plant"
CLIENT_ID = "plant-watch"
HELP_FILE = os.path.join(HERE, "..", "alarm_decoder", "resources", "HelpStr_01.txt")
# Bounds only: nothing waits this long unless something is wrong. Past the longest backoff
# between two attempts to reach the broker (30 s).
LIMIT = 90
# Run at the end whatever happened, the last first: each process this script starts.
CLEANUPS = []


def started(process):
    def end():
        if process.poll() is None:
            process.kill()
            process.wait()
    CLEANUPS.append(end)
    return process


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def gray(step):
    """Step k of a controller's flags: one flag changes at each step, which one and whether
    raised or cleared following the step, so a lost or reordered event shows."""
    return step ^ (step >> 1)


def percentile(values, share):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def read_time(event):
    return datetime.fromisoformat(event["time"]).timestamp()


def key(event):
    return json.dumps(event, sort_keys=True)


class Stamped:
    """A program's output stream, line by line, each with the time it came here; on_line, if
    given, sees each line as it comes."""

    def __init__(self, stream, on_line=lambda stamp, line: None):
        self.lines = []
        self.ended = False
        self.on_line = on_line
        self.changed = threading.Condition()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            with self.changed:
                stamped = (time.time(), line.rstrip("\n"))
                self.lines.append(stamped)
                self.on_line(*stamped)
                self.changed.notify_all()
        with self.changed:
            self.ended = True
            self.changed.notify_all()

    def wait(self, predicate, what, limit=LIMIT):
        """Waits until predicate(lines) holds."""
        deadline = time.monotonic() + limit
        with self.changed:
            while not predicate(self.lines):
                left = deadline - time.monotonic()
                if left <= 0 or self.ended:
                    raise RuntimeError(f"nothing {what} within {limit} s; last lines: "
                                       f"{self.lines[-5:]}")
                self.changed.wait(left)
            return list(self.lines)


class Plant:
    """The TCP controllers: bench/modbus_plant.py."""

    def __init__(self, count):
        self.process = started(subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "modbus_plant.py"), str(count)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1))
        first = self.process.stdout.readline().split()
        if first[:1] != ["listening"]:
            raise RuntimeError(f"the Modbus servers did not start: {first}")
        self.ports = [int(port) for port in first[1:]]

    def command(self, text):
        self.process.stdin.write(text + "\n")
        lines = []
        while (line := self.process.stdout.readline().strip()) != "ok":
            if not line:
                raise RuntimeError(f"the Modbus servers ended during {text!r}")
            lines.append(line)
        return lines

    def set(self, index, alarm):
        self.command(f"set {index} {alarm} 0")

    def reads(self):
        return [int(n) for n in self.command("reads")[0].split()[1:]]

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=LIMIT)


class Serial_Units:
    """UNITS units behind one serial line: modbus_server.py on one end of a socat pair."""

    def __init__(self, folder):
        self.server_end = os.path.join(folder, "line")
        self.our_end = os.path.join(folder, "ttyS_plant")
        self.socat = started(subprocess.Popen(
            ["socat", f"pty,raw,echo=0,link={self.server_end}",
             f"pty,raw,echo=0,link={self.our_end}"], stderr=subprocess.DEVNULL))
        deadline = time.monotonic() + LIMIT
        while not (os.path.exists(self.server_end) and os.path.exists(self.our_end)):
            if time.monotonic() > deadline:
                raise RuntimeError("socat made no pseudo-terminals")
            time.sleep(0.01)
        self.server = Server("--rtu", self.server_end,
                             "--units", ",".join(str(unit) for unit in range(1, UNITS + 1)))
        started(self.server.process)

    def set(self, index, alarm):
        self.server.set(index + 1, "holding", 100, *words(alarm, 0))

    def reads(self):
        counts = [0] * UNITS
        for request in self.server.requests():
            if request[0] == 3:
                counts[request[1] - 1] += 1
        return counts

    def close(self):
        self.server.close()
        self.socat.terminate()
        self.socat.wait()


class Broker:
    """Debian's mosquitto on a loopback port of its own, kept when it is started again. Its
    sessions are kept on disk, so that a persistent subscriber's survives a restart, and
    up to 100,000 messages are queued for such a subscriber while it is away (1,000 by
    default: too few for the events of a plant's outage)."""

    def __init__(self, folder):
        self.folder = folder
        self.port = free_port()
        self.process = None
        config = ["allow_anonymous true", "persistence true",
                  f"persistence_location {folder}/", "max_queued_messages 100000",
                  "log_dest stderr", f"listener {self.port} 127.0.0.1",
                  # Sparkplug's QoS 0 messages kept for the persistent subscriber too.
                  "queue_qos0_messages true",
                  # Else the subscriber, taking a DDATA and an event of each change back to
                  # back and answering neither at once, has the second held by Nagle's
                  # algorithm until its delayed acknowledgement of the first (40 ms).
                  "set_tcp_nodelay true"]
        if os.geteuid() == 0:
            config.append("user root")  # else it becomes "mosquitto", who cannot write here
        self.config = os.path.join(folder, "mosquitto.conf")
        with open(self.config, "w") as file:
            file.write("\n".join(config) + "\n")

    def start(self):
        """Starts it; returns the time it first took a connection."""
        with open(os.path.join(self.folder, "mosquitto.log"), "a") as log:
            self.process = started(subprocess.Popen(["mosquitto", "-c", self.config],
                                                    stdout=log, stderr=log))
        deadline = time.monotonic() + LIMIT
        while True:
            if self.process.poll() is not None:
                raise RuntimeError("mosquitto ended; see its log in " + self.folder)
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return time.time()
            except OSError:
                if time.monotonic() > deadline:
                    raise RuntimeError("mosquitto does not listen")
                time.sleep(0.005)  # polling a bounded wait

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=LIMIT)
        self.process = None


def sp_key(event):
    """What a Sparkplug DDATA carries of a flag's event: (device, flag, value, read's ms)."""
    return (event["controller"], event["flag"], event["state"] == "raised",
            round(1000 * read_time(event)))


class Subscriber:
    """mosquitto_sub on PREFIX/+/event (and with SPARKPLUG on spBv1.0/GROUP/#): (arrival,
    topic, event) a message, the arrival as mosquitto_sub itself stamped it."""

    def __init__(self, broker, *extra):
        self.broker = broker
        topics = ["-t", f"{PREFIX}/+/event", "-t", "probe"]
        if SPARKPLUG:
            topics += ["-t", f"spBv1.0/{GROUP}/#"]
        # The payload in hexadecimal: Sparkplug's is binary.
        self.process = started(subprocess.Popen(
            ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-q", "1", *topics,
             "-F", "%U %t %x", *extra],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True))
        # (mosquitto_sub's own stamp, event) for each event, and the events that came.
        self.taken = []
        self.came = set()
        self.awaited = set()
        # (stamp, sp_key, is_historical) each flag of each DDATA; the births' devices.
        self.sp_taken = []
        self.born = set()
        self.stream = Stamped(self.process.stdout, self._line)

    def _line(self, _, line):
        stamp, topic, payload = (line.split(" ", 2) + [""])[:3]
        payload = bytes.fromhex(payload)
        if topic.endswith("/event"):
            event = json.loads(payload)
            self.taken.append((float(stamp), event))
            self.came.add(key(event))
            self.awaited.discard(key(event))
        elif topic.startswith("spBv1.0/"):
            parts = topic.split("/")
            if parts[2] == "DBIRTH":
                self.born.add(parts[4])
            if parts[2] != "DDATA":
                return
            message = PB.Payload()
            message.ParseFromString(payload)
            for metric in message.metrics:
                if len(metric.name) == 4 and metric.name[0] == "E":
                    taken = (parts[4], metric.name, metric.boolean_value, metric.timestamp)
                    self.sp_taken.append((float(stamp), taken, metric.is_historical))
                    self.came.add(taken)
                    self.awaited.discard(taken)

    def ready(self):
        """Waits until the subscription holds: a probe published after it comes back."""
        deadline = time.monotonic() + LIMIT
        while True:
            token = str(time.monotonic())
            subprocess.run(["mosquitto_pub", "-h", "127.0.0.1", "-p", str(self.broker.port),
                            "-t", "probe", "-m", token], check=True, timeout=LIMIT)
            try:
                self.stream.wait(lambda lines: any(line.endswith(f"probe {token.encode().hex()}")
                                                   for _, line in lines), "the probe", 1)
                return
            except RuntimeError:
                if time.monotonic() > deadline:
                    raise

    def events(self):
        with self.stream.changed:
            return list(self.taken)

    def sp_events(self):
        with self.stream.changed:
            return list(self.sp_taken)

    def wait_born(self, names, what, limit=LIMIT):
        self.stream.wait(lambda _: self.born >= set(names), what, limit)

    def wait_for(self, wanted, what, limit=LIMIT):
        """Waits until every event of wanted (keys) has come."""
        with self.stream.changed:
            self.awaited = wanted - self.came
        self.stream.wait(lambda _: not self.awaited, what, limit)

    def close(self):
        self.process.kill()
        self.process.wait()


class Watch:
    """alarm_decode --watch --json over the controllers of path, its printed events and its
    standard error stamped as they come."""

    def __init__(self, program, path, folder):
        pinned = ["taskset", "-c", WATCH_CPU] if WATCH_CPU else []
        self.process = started(subprocess.Popen(
            [*pinned, program, "--controller", path, "--watch", "--json"], cwd=folder,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            env=dict(os.environ, XDG_DATA_HOME=folder)))
        self.printed = Stamped(self.process.stdout)
        self.errors = Stamped(self.process.stderr)

    def events(self):
        return [(stamp, json.loads(line)) for stamp, line in list(self.printed.lines)]

    def wait_events(self, count, what):
        try:
            self.printed.wait(lambda lines: len(lines) >= count, what)
        except RuntimeError:
            if self.process.poll() is None:
                raise
            self.process.wait()
            raise RuntimeError("the watch ended: " + " / ".join(
                line for _, line in self.errors.wait(lambda _: self.errors.ended, "its end")))

    def stop(self):
        self.process.send_signal(signal.SIGINT)
        return self.process.wait(timeout=LIMIT)


def controller_file(folder, controllers, broker):
    """controllers: (name, keys) pairs."""
    path = os.path.join(folder, "Controller.ini")
    with open(path, "w", encoding="utf-8") as file:
        for name, keys in controllers:
            file.write(f"[Controller.{name}]\n")
            file.writelines(f"{k}={v}\n" for k, v in keys.items())
        file.write(f"[MQTT]\nHost=127.0.0.1\nPort={broker.port}\nTopic={PREFIX}\n"
                   f"Client_Id={CLIENT_ID}\n")
        if SPARKPLUG:
            file.write(f"[Sparkplug]\nGroup_Id={GROUP}\nEdge_Node_Id={NODE}\n"
                       f"Client_Id={CLIENT_ID}-sp\n")
    return path


class Flipper:
    """Changes one flag of each controller every PERIOD_S, the controllers spread evenly over
    the period."""

    def __init__(self, controllers, count):
        self.controllers = controllers
        self.steps = [0] * count

    def flip(self, index):
        self.steps[index] += 1
        self.controllers.set(index, gray(self.steps[index]))

    def run(self, seconds, each_5s=lambda: None):
        count = len(self.steps)
        start = time.monotonic()
        next_sample = start + 5
        flip = 0
        while True:
            due = start + flip * PERIOD_S / count
            if due >= start + seconds:
                break
            now = time.monotonic()
            if now >= next_sample:
                each_5s()
                next_sample += 5
            if due > now:
                time.sleep(min(due, next_sample) - now)
                continue
            self.flip(flip % count)
            flip += 1
        return time.monotonic() - start

    def flips(self):
        return sum(self.steps)


def per_controller(events):
    """The events of each controller in order, a repeat (at least once) left out."""
    by_name, seen = {}, set()
    for event in events:
        if key(event) not in seen:
            seen.add(key(event))
            by_name.setdefault(event["controller"], []).append(event)
    return by_name


def compare(printed, published):
    """Printed and published events, each controller's in order: what is missing, out of
    order, repeated."""
    on_broker = {key(event) for event in published}
    missing = [event for event in printed if key(event) not in on_broker]
    want, got = per_controller(printed), per_controller(published)
    out_of_order = [name for name in want if got.get(name, []) != want[name]]
    repeats = len(published) - sum(len(events) for events in got.values())
    return missing, out_of_order, repeats


def history_count(folder):
    path = os.path.join(folder, "alarm-decoder", "history.sqlite")
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as connection:
        return connection.execute("SELECT count(*) FROM events").fetchone()[0]


def print_errors(errors):
    """The watch's standard error, its first line of each controller counted, not shown."""
    watching = [line for line in errors if line.startswith("alarm_decode: watching ")]
    print(f"standard error: {len(watching)} lines \"alarm_decode: watching ...\"")
    for line in errors:
        if line not in watching:
            print(f"standard error: {line}")


def load():
    return "load average " + ", ".join(f"{value:.2f}" for value in os.getloadavg())


def print_latency(pairs, label):
    """pairs: (arrival, event)."""
    latencies = [1000 * (arrival - read_time(event)) for arrival, event in pairs]
    if not latencies:
        print(f"{label}: no events")
        return
    print(f"{label}: {len(latencies)} events, median {statistics.median(latencies):.1f} ms, "
          f"99th percentile {percentile(latencies, 0.99):.1f} ms, "
          f"most {max(latencies):.1f} ms")


def sp_latency(taken, since):
    """taken: Subscriber.sp_events(); live flags read since (seconds) to their arrival."""
    print_latency_ms([1000 * arrival - stamp for arrival, (*_, stamp), historical in taken
                      if not historical and stamp >= 1000 * since],
                     "Sparkplug DDATA, read to subscriber")


def sp_compare(held, taken):
    """Held flag events and the DDATA flags that came: missing, devices out of order, repeats,
    not historical."""
    wanted = [sp_key(e) for e in held if "flag" in e]
    wanted_set = set(wanted)
    got = [(k, h) for _, k, h in taken if k in wanted_set]
    came = {k for k, _ in got}
    missing = [k for k in wanted if k not in came]
    want_by, got_by, seen = {}, {}, set()
    for k in wanted:
        want_by.setdefault(k[0], []).append(k)
    for k, _ in got:
        if k not in seen:
            seen.add(k)
            got_by.setdefault(k[0], []).append(k)
    out_of_order = [name for name in want_by if got_by.get(name, []) != want_by[name]]
    return missing, out_of_order, len(got) - len(seen), sum(1 for _, h in got if not h)


def print_latency_ms(latencies, label):
    if not latencies:
        print(f"{label}: no events")
        return
    print(f"{label}: {len(latencies)} flags, median {statistics.median(latencies):.1f} ms, "
          f"99th percentile {percentile(latencies, 0.99):.1f} ms, "
          f"most {max(latencies):.1f} ms")


def watched(program, folder, controllers, settings, broker, subscriber_args=()):
    """The broker, a subscriber, the watch; returns (subscriber, watch) once each controller's
    first change has reached the subscriber."""
    broker.start()
    subscriber = Subscriber(broker, *subscriber_args)
    subscriber.ready()
    shutil.copy(HELP_FILE, os.path.join(folder, "HelpStr_01.txt"))
    watch = Watch(program, controller_file(folder, settings, broker), folder)
    flipper = Flipper(controllers, len(settings))
    for index in range(len(settings)):
        flipper.flip(index)
    watch.wait_events(len(settings), "from every controller's first change")
    subscriber.wait_for({key(e) for _, e in watch.events()}, "the first changes on the broker")
    if SPARKPLUG:
        subscriber.wait_born([name for name, _ in settings], "of every controller's DBIRTH")
    return subscriber, watch, flipper


def steady(program, seconds, serial, poll_ms):
    folder = tempfile.mkdtemp(prefix="plant_load_")
    broker = Broker(folder)
    if serial:
        controllers = Serial_Units(folder)
        settings = [(f"unit-{unit}", {"Serial_Port": controllers.our_end, "Baud": 19200,
                                      "Parity": "none", "Unit": unit, "Alarm_Register": 100,
                                      "Alarm_E_Register": 102, "Poll_Ms": poll_ms})
                    for unit in range(1, UNITS + 1)]
    else:
        controllers = Plant(CONTROLLERS)
        settings = [(f"plc-{index:03d}", {"Host": "127.0.0.1", "Port": port, "Unit": 1,
                                          "Alarm_Register": 100, "Alarm_E_Register": 102,
                                          "Poll_Ms": poll_ms})
                    for index, port in enumerate(controllers.ports)]
    try:
        subscriber, watch, flipper = watched(program, folder, controllers, settings, broker)
        pid = watch.process.pid
        # Settled: every connection open, the help file read, the loop's own allocations.
        time.sleep(5)
        print(f"start: {load()}", flush=True)
        start_cpu, start_broker_cpu = cpu_seconds(pid), cpu_seconds(broker.process.pid)
        start_reads, start = controllers.reads(), time.time()
        reads_from = time.monotonic()
        samples = [resident_kb(pid)]
        took = flipper.run(seconds, lambda: samples.append(resident_kb(pid)))
        samples.append(resident_kb(pid))
        used = cpu_seconds(pid) - start_cpu
        broker_used = cpu_seconds(broker.process.pid) - start_broker_cpu
        reads = [b - a for a, b in zip(start_reads, controllers.reads())]
        reads_took = time.monotonic() - reads_from
        print(f"end: {load()}", flush=True)
        # The last changes read, then on the broker.
        watch.wait_events(flipper.flips(), "of every change")
        printed = watch.events()
        subscriber.wait_for({key(e) for _, e in printed}, "every change on the broker")
        changes = [e for _, e in printed[len(settings):]]
        if SPARKPLUG:
            subscriber.wait_for({sp_key(e) for e in changes if "flag" in e},
                                "every change in DDATA")
        code = watch.stop()
        published = subscriber.events()
        sp_taken = subscriber.sp_events()
        subscriber.close()
        rows = history_count(folder)
        history = os.path.join(folder, "alarm-decoder", "history.sqlite")
        history_kb = os.path.getsize(history) // 1024
        errors = [line for _, line in watch.errors.lines]
    finally:
        broker.stop()
        controllers.close()
    where = "one serial line" if serial else "TCP"
    print(f"watched {len(settings)} controllers ({where}) at Poll_Ms={poll_ms} for {took:.0f} s, "
          f"exit {code}; {flipper.flips()} changes made, {len(printed)} events printed, "
          f"{rows} in the history, {len(published)} on the broker")
    rate = [n / reads_took for n in reads]
    print(f"reads a controller: {min(rate):.2f} to {max(rate):.2f} a second "
          f"({sum(reads)} in all)")
    print(f"processor: {used:.2f} s, {100 * used / took:.2f} % of one core "
          f"(mosquitto: {100 * broker_used / took:.2f} %)")
    print(f"resident memory: {samples[0]} kB after settling, {max(samples)} kB at most, "
          f"{samples[-1]} kB at the end ({samples[-1] - samples[0]:+d} kB)")
    print("resident memory each minute (kB): " + " ".join(
        str(sample) for sample in samples[::12]))
    print(f"history file: {history_kb} kB (SQLite's page cache holds up to 2,000 KiB of it)")
    measured = [(a, e) for a, e in published if read_time(e) >= start]
    print_latency(measured, "read to subscriber")
    print_latency([(a, e) for a, e in printed if read_time(e) >= start],
                  "read to this script, through the printed line")
    missing, out_of_order, repeats = compare([e for _, e in printed], [e for _, e in published])
    print(f"missing on the broker: {len(missing)}; controllers out of order: {len(out_of_order)}; "
          f"repeats: {repeats}")
    if SPARKPLUG:
        sp_latency(sp_taken, start)
        missing, out_of_order, repeats, _ = sp_compare(changes, sp_taken)
        print(f"Sparkplug: missing in DDATA: {len(missing)}; devices out of order: "
              f"{len(out_of_order)}; repeats: {repeats}")
    print_errors(errors)
    shutil.rmtree(folder, True)


def outage(program, seconds):
    folder = tempfile.mkdtemp(prefix="plant_outage_")
    broker = Broker(folder)
    controllers = Plant(CONTROLLERS)
    settings = [(f"plc-{index:03d}", {"Host": "127.0.0.1", "Port": port, "Unit": 1,
                                      "Alarm_Register": 100, "Alarm_E_Register": 102,
                                      "Poll_Ms": 1000})
                for index, port in enumerate(controllers.ports)]
    try:
        # A historian's subscription: a session the broker keeps on disk through its restart.
        subscriber, watch, flipper = watched(program, folder, controllers, settings, broker,
                                             ("-c", "-i", "plant-historian"))
        pid = watch.process.pid
        before = len(watch.events())
        rss_before = resident_kb(pid)
        print(f"start: {load()}", flush=True)
        broker.stop()
        watch.errors.wait(lambda lines: any("not reachable" in line for _, line in lines),
                          "saying the broker is lost")
        took = flipper.run(seconds)
        watch.wait_events(flipper.flips(), "of every change")
        held = [e for _, e in watch.events()[before:]]
        rss_held = resident_kb(pid)
        print(f"end: {load()}", flush=True)
        back = broker.start()
        subscriber.wait_for({key(e) for e in held}, "every held event on the broker", 300)
        if SPARKPLUG:
            subscriber.wait_for({sp_key(e) for e in held if "flag" in e},
                                "every held change in DDATA", 300)
        connected = next(stamp for stamp, line in watch.errors.lines
                         if "connected again" in line and "Sparkplug:" not in line)
        sp_connected = next((stamp for stamp, line in watch.errors.lines
                             if "connected again" in line and "Sparkplug:" in line),
                            None)
        published = subscriber.events()
        sp_taken = subscriber.sp_events()
        held_keys = {key(e) for e in held}
        arrivals = [a for a, e in published if key(e) in held_keys]
        code = watch.stop()
        subscriber.close()
        errors = [line for _, line in watch.errors.lines]
    finally:
        broker.stop()
        controllers.close()
    print(f"broker away {took:.0f} s while {len(held)} events were read and held; "
          f"resident memory {rss_before} kB before, {rss_held} kB holding them; exit {code}")
    print(f"broker back: the watch connected again after {connected - back:.2f} s (this script's "
          f"stamp of its line); first held event at the subscriber after "
          f"{min(arrivals) - back:.2f} s, the last after {max(arrivals) - back:.2f} s "
          f"({max(arrivals) - connected:.2f} s after the connection)")
    missing, out_of_order, repeats = compare(
        held, [e for _, e in published if key(e) in held_keys])
    print(f"missing on the broker: {len(missing)}; controllers out of order: {len(out_of_order)}; "
          f"repeats: {repeats}")
    if SPARKPLUG:
        held_sp = {sp_key(e) for e in held if "flag" in e}
        sp_arrivals = [a for a, k, _ in sp_taken if k in held_sp]
        print(f"Sparkplug: {len(held_sp)} held flag changes; the node connected again after "
              f"{sp_connected - back:.2f} s; first held DDATA at the subscriber after "
              f"{min(sp_arrivals) - back:.2f} s, the last after {max(sp_arrivals) - back:.2f} s "
              f"({max(sp_arrivals) - sp_connected:.2f} s after the connection)")
        missing, out_of_order, repeats, live = sp_compare(held, sp_taken)
        print(f"Sparkplug: missing in DDATA: {len(missing)}; devices out of order: "
              f"{len(out_of_order)}; repeats: {repeats}; not marked historical: {live}")
    print_errors(errors)
    shutil.rmtree(folder, True)


def options(args):
    """Takes the options off the front of args."""
    global CONTROLLERS, SPARKPLUG, WATCH_CPU
    while args and args[0] in ("--controllers", "--sparkplug", "--cpu"):
        option = args.pop(0)
        if option == "--controllers":
            CONTROLLERS = int(args.pop(0))
        elif option == "--cpu":
            WATCH_CPU = args.pop(0)
        else:
            SPARKPLUG = True


def sparkplug_classes(folder):
    """Python's protobuf classes of the program's own .proto, made by protoc in folder."""
    global PB
    proto = os.path.join(HERE, "..", "alarm_decoder", "sparkplug", "sparkplug_b.proto")
    subprocess.run(["protoc", f"-I{os.path.dirname(proto)}", f"--python_out={folder}", proto],
                   check=True)
    sys.path.insert(0, folder)
    import sparkplug_b_pb2
    PB = sparkplug_b_pb2


def main():
    args = sys.argv[1:]
    program = os.path.abspath(args.pop(0))
    options(args)
    generated = tempfile.mkdtemp(prefix="plant_load_pb_")
    CLEANUPS.insert(0, lambda: shutil.rmtree(generated, True))
    if SPARKPLUG:
        sparkplug_classes(generated)
    try:
        if args[:1] == ["--outage"]:
            outage(program, float(args[1]) if len(args) > 1 else 600)
        elif args[:1] == ["--serial"]:
            steady(program, float(args[1]) if len(args) > 1 else 60, True,
                   int(args[2]) if len(args) > 2 else 1000)
        else:
            steady(program, float(args[0]) if args else 600, False, 1000)
    finally:
        for end in reversed(CLEANUPS):
            end()


if __name__ == "__main__":
    main()
