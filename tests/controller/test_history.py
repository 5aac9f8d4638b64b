#!/usr/bin/python3
"""The alarm history as alarm_decode keeps and reads it: watches against an independent Modbus
server (pymodbus) on loopback, the file read back with Python's own sqlite3 module, and
fixture histories written with it to known spans. Given alarm_decode.exe, runs it under Wine
(WINEPREFIX set up by script/windows-test).
Ends with "alarm_history: N passed, M failed", as its test is named.
Usage: test_history.py ALARM_DECODE [unittest options]"""
import collections
import contextlib
import datetime
import json
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

from modbus_peer import LIMIT, Lines, Server, controller_file, run_captured, words

PROGRAM = None
# The command that runs it, and whether that is Wine (known before the tests are).
COMMAND = []
UNDER_WINE = __name__ == "__main__" and sys.argv[1:2] != [] and sys.argv[1].endswith(".exe")
WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "windows", "wine_run.sh")
# Windows takes no zone names: its C run-time reads TZ in this form, which Wine's own clock
# reads as the C library does.
WINDOWS_ZONES = {"Asia/Kolkata": "IST-5:30", "America/New_York": "EST5EDT,M3.2.0,M11.1.0",
                 "Europe/Berlin": "CET-1CEST,M3.5.0,M10.5.0/3"}
APPLICATION_ID = 0x414C4D48
# The documented schema (docs/history.md), as a site's own tool would write it.
SCHEMA = """
CREATE TABLE watches (id INTEGER PRIMARY KEY, started_utc_ms INTEGER NOT NULL,
    seen_utc_ms INTEGER NOT NULL, stopped_utc_ms INTEGER);
CREATE TABLE events (id INTEGER PRIMARY KEY, utc_ms INTEGER NOT NULL, offset_s INTEGER NOT NULL,
    controller TEXT NOT NULL, kind TEXT NOT NULL, flag TEXT, text TEXT NOT NULL DEFAULT '',
    watch INTEGER NOT NULL REFERENCES watches (id));
CREATE INDEX events_by_time ON events (utc_ms, watch, controller, kind, flag);
CREATE INDEX events_by_flag ON events (flag, utc_ms);
CREATE INDEX events_by_watch ON events (watch, controller, flag, utc_ms);
"""
WARNING = "alarm_decode: {path}: cannot write the alarm history: "


def zone(tz):
    """The TZ value that puts the program in that zone."""
    return WINDOWS_ZONES[tz] if UNDER_WINE and tz else tz


def kill(process):
    """As SIGKILL ends the program: under Wine, the program and wine_run.sh's timeout around it
    (one process group), which cannot pass SIGKILL on."""
    if UNDER_WINE:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGKILL)
    else:
        process.kill()


def default_history():
    """Where a watch that names no history keeps it: the test's own data folder here, the one
    Wine gives the user under Wine, %LOCALAPPDATA%\\Alarm Decoder."""
    if not UNDER_WINE:
        return os.path.join(os.environ["XDG_DATA_HOME"], "alarm-decoder", "history.sqlite")

    def wine(*command):
        return subprocess.run([WINE_RUN, *command], capture_output=True, text=True,
                              timeout=LIMIT * 4).stdout.replace("\r", "").strip()
    local = wine("winepath", "-u", wine("cmd", "/c", "echo", "%LOCALAPPDATA%"))
    return os.path.join(local, "Alarm Decoder", "history.sqlite")


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def flag_lines(lines):
    """The lines a history keeps: flags and the controller's state, not the words."""
    return [line for line in lines if " words " not in line and '"alarm_e"' not in line]


class Folder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="alarm_history_test_")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def run_program(self, *args, tz=None, text=True, command=()):
        env = dict(os.environ, **({"TZ": zone(tz)} if tz else {}))
        return run_captured([*command, *COMMAND, *args], UNDER_WINE, cwd=self.folder,
                            text=text, timeout=LIMIT, env=env)

    def events(self, history):
        with contextlib.closing(sqlite3.connect(history)) as db:
            return db.execute("SELECT utc_ms, offset_s, controller, kind, flag, text, watch "
                              "FROM events ORDER BY id").fetchall()


class With_Server(Folder):
    def setUp(self):
        super().setUp()
        self.server = Server("--tcp", "0")
        self.addCleanup(self.server.close)
        self.server.set(1, "holding", 100, *words(0, 0))

    def settings(self, name="Controller.ini", folder=None, **keys):
        keys = {"Host": "127.0.0.1", "Port": self.server.port, "Alarm_Register": 100,
                "Alarm_E_Register": 102, "Poll_Ms": 100, **keys}
        return controller_file(folder or self.folder, name, **keys)

    def start_watch(self, *args, tz=None, command=()):
        """A watch; its standard error goes to a file outside the test's folder, read with
        errors(): its warnings only (--quiet), the lines for a person being the decode
        suite's."""
        env = dict(os.environ, **({"TZ": zone(tz)} if tz else {}))
        errors = tempfile.NamedTemporaryFile(prefix="alarm_history_stderr_")
        self.addCleanup(errors.close)
        process = subprocess.Popen([*command, *COMMAND, "--watch", "--quiet", *args],
                                   cwd=self.folder,
                                   env=env, stdout=subprocess.PIPE, stderr=errors, text=True)
        process.errors = errors.name

        def end():
            if process.poll() is None:
                kill(process)
            process.wait()
            process.stdout.close()
        self.addCleanup(end)
        return process, Lines(process)

    def errors(self, process):
        with open(process.errors, encoding="utf-8") as file:
            return file.read()

    def stop(self, process, lines):
        process.send_signal(signal.SIGINT)
        self.assertEqual(process.wait(timeout=LIMIT), 0)
        lines.rest()
        return [line.rstrip("\n") for line in lines.seen]

    def set_flags(self, alarm, alarm_e=0):
        self.server.set(1, "holding", 100, *words(alarm, alarm_e))


class Recording(With_Server):
    def drive(self, lines):
        """Raises and clears flags, loses the controller and finds it again."""
        def seen(text):
            return lambda line: text in line
        lines.until(seen("E003"), "raising E003")
        self.set_flags(4, 0x80000000)
        lines.until(seen("E064"), "raising E064")
        self.set_flags(0)
        lines.until(seen("E064"), "clearing E064")
        port = self.server.port
        self.server.command("drop")
        lines.until(seen("unreachable"), "losing the controller")
        self.set_flags(2)
        self.server.command("restore")
        self.assertEqual(self.server.port, port)
        lines.until(seen("E002"), "raising E002 once back")

    def test_an_outage_across_an_active_flag(self):
        """E003 active, the controller lost and found again with E003 active still: one alarm
        whose outage is unknown, not active; still active as of the last read once the watch
        has stopped."""
        tz = "Europe/Berlin"
        history = self.path("history.sqlite")
        self.set_flags(4)
        process, lines = self.start_watch("--controller", self.settings(), "--history", history)
        lines.until(lambda line: "E003 raised" in line, "raising E003")
        port = self.server.port
        self.server.command("drop")
        lines.until(lambda line: "unreachable" in line, "losing the controller")
        self.server.command("restore")
        self.assertEqual(self.server.port, port)
        lines.until(lambda line: "controller reachable" in line, "finding it again")

        def report(*args):
            result = self.run_program("--report", "--quiet", "--history", history, *args, tz=tz)
            self.assertEqual((result.returncode, result.stderr), (0, ""))
            return result.stdout.splitlines()

        def ms(text):
            return round(datetime.datetime.fromisoformat(text).timestamp() * 1000)

        times = {kind: at for at, _, _, kind, _, _, _ in self.events(history)}
        self.assertEqual(set(times), {"raised", "unreachable", "reachable"})
        unknown = times["reachable"] - times["unreachable"]
        self.assertGreater(unknown, 0)
        # While the watch runs: active up to the report's end, less the outage.
        objects = [json.loads(line) for line in report("--json")]
        e003, period = objects[0], objects[-1]
        self.assertEqual(len(objects), 2)
        self.assertEqual((e003["flag"], e003["raised"], e003["unknown_ms"], e003["still_active"],
                          e003["last_read"]), ("E003", 1, unknown, True, None))
        self.assertEqual(e003["active_ms"], ms(period["to"]) - times["raised"] - unknown)
        self.assertEqual(e003["longest_ms"], e003["active_ms"])

        self.stop(process, lines)
        self.assertEqual(self.errors(process), "")
        with contextlib.closing(sqlite3.connect(history)) as db:
            (stopped,), = db.execute("SELECT stopped_utc_ms FROM watches").fetchall()
        objects = [json.loads(line) for line in report("--json")]
        e003 = objects[0]
        self.assertEqual((e003["raised"], e003["unknown_ms"], e003["still_active"]),
                         (1, unknown, True))
        self.assertEqual(e003["active_ms"], stopped - times["raised"] - unknown)
        self.assertEqual(e003["longest_ms"], e003["active_ms"])
        self.assertEqual(ms(e003["last_read"]), stopped)
        self.assertTrue(e003["last_read"].endswith(("+01:00", "+02:00")), e003["last_read"])
        import zoneinfo
        at = datetime.datetime.fromtimestamp(stopped / 1000, zoneinfo.ZoneInfo(tz))
        text = report()
        self.assertEqual(text[0].split(), ["FLAG", "RAISED", "ACTIVE", "LONGEST", "UNKNOWN",
                                           "CHATTERING", "STILL", "ACTIVE", "MEANING"])

        def duration(ms_):
            return (f"{ms_ // 3600000}:{ms_ // 60000 % 60:02}:{ms_ // 1000 % 60:02}."
                    f"{ms_ % 1000:03}")
        self.assertEqual(text[1].split()[:8],
                         ["E003", "1", duration(e003["active_ms"]), duration(e003["active_ms"]),
                          duration(unknown), "no", "yes,", "at"])
        self.assertEqual(text[1].split()[8], at.strftime("%H:%M"))

    def test_events_read_back_exactly_as_printed(self):
        # Written in one time zone, read in another: the lines keep the offset they were
        # shown with.
        with open(self.path("HelpStr_01.txt"), "w", encoding="utf-8") as file:
            file.write('Caption\nE003: Door "A", left; hot\nE064: Überdruck\n')
        for form in ("text", "json"):
            with self.subTest(form=form):
                history = self.path(f"{form}.sqlite")
                self.set_flags(5)
                extra = ["--json"] if form == "json" else []
                process, lines = self.start_watch("--controller", self.settings(), "--words",
                                                  "--history", history, *extra,
                                                  tz="Asia/Kolkata")
                self.drive(lines)
                printed = flag_lines(self.stop(process, lines))
                self.assertEqual(self.errors(process), "")
                self.assertGreaterEqual(len(printed), 8)
                read = self.run_program("--events", "--history", history, *extra,
                                        tz="America/New_York")
                # The history it read, named last on standard error: the output stays one
                # format.
                self.assertEqual((read.returncode, read.stderr), (0, (
                    f"alarm_decode: read from the alarm history {history} (given with "
                    "--history)\n")))
                self.assertEqual(read.stdout.splitlines(), printed)
                if form == "text":
                    self.assertIn("+05:30 E001 raised", printed[0])
                    csv_read = self.run_program("--events", "--csv", "--history", history,
                                                text=False)
                    self.check_csv(csv_read.stdout.decode("utf-8"), printed)

    def check_csv(self, text, printed):
        import csv
        import io
        self.assertTrue(text.endswith("\r\n"))
        self.assertNotIn("\n", text.replace("\r\n", ""))
        rows = list(csv.reader(io.StringIO(text, newline="")))
        self.assertEqual(rows[0], ["time", "controller", "flag", "state", "meaning"])
        expected = []
        for line in printed:
            time_text, rest = line.split(" ", 1)
            if rest.startswith("controller unreachable: "):
                expected.append([time_text, "controller", "", "unreachable",
                                 rest[len("controller unreachable: "):]])
            elif rest == "controller reachable":
                expected.append([time_text, "controller", "", "reachable", ""])
            else:
                flag_state, _, meaning = rest.partition("\t")
                flag, state = flag_state.split(" ")
                expected.append([time_text, "controller", flag, state, meaning])
        self.assertEqual(rows[1:], expected)
        self.assertIn('"Door ""A"", left; hot"', text)

    def test_where_the_history_goes(self):
        os.mkdir(self.path("site"))
        default = default_history()
        cases = [
            # History= of the controller file, beside it, before --history.
            ({"History": "alarms/line.sqlite"}, ["--history", "other.sqlite"],
             self.path("site", "alarms", "line.sqlite")),
            ({}, ["--history", "other.sqlite"], self.path("other.sqlite")),
            ({"History_Days": 30}, [], default),
            ({"History": "never.sqlite"}, ["--no-history"], None),
        ]
        for keys, args, where in cases:
            with self.subTest(keys=keys, args=args):
                shutil.rmtree(os.path.dirname(default), True)
                self.set_flags(0)
                settings = self.settings(folder=self.path("site"), **keys)
                process, lines = self.start_watch("--controller", settings, *args)
                self.set_flags(1)
                lines.until(lambda line: "E001 raised" in line, "raising E001")
                self.stop(process, lines)
                self.assertEqual(self.errors(process), "")
                if where is None:
                    self.assertFalse(os.path.exists(self.path("site", "never.sqlite")))
                    self.assertFalse(os.path.exists(default))
                    continue
                self.assertEqual([event[3:5] for event in self.events(where)],
                                 [("raised", "E001")])
                os.remove(where)

    def test_the_history_the_file_names_read_back_by_the_file(self):
        """[Watch] History= of several controllers, quoted and relative: --events and --report
        given the controller file read what its watch wrote."""
        os.mkdir(self.path("site"))
        # Under Wine the user's folder is the prefix's, where earlier suites' watches wrote.
        default = default_history()
        shutil.rmtree(os.path.dirname(default), True)
        section = ("[Controller.{name}]\nHost=127.0.0.1\nPort={port}\nUnit={unit}\n"
                   "Alarm_Register=100\nAlarm_E_Register=102\nPoll_Ms=100\n")
        settings = self.path("site", "Controller.ini")
        with open(settings, "w", encoding="utf-8") as file:
            file.write('[Watch]\nHistory = "../plant.sqlite" ; beside the site\n')
            file.write(section.format(name="press", port=self.server.port, unit=1))
            file.write(section.format(name="pump", port=self.server.port, unit=2))
        self.server.set(2, "holding", 100, *words(0, 0))
        process, lines = self.start_watch("--controller", settings)
        self.server.set(2, "holding", 100, *words(4, 0))
        lines.until(lambda line: "E003 raised" in line, "raising the pump's E003")
        self.stop(process, lines)
        self.assertEqual(self.errors(process), "")
        self.assertEqual([event[2:5] for event in self.events(self.path("plant.sqlite"))],
                         [("pump", "raised", "E003")])
        events = self.run_program("--events", "--controller", settings)
        self.assertEqual(events.returncode, 0, events.stderr)
        self.assertRegex(events.stderr, r"^alarm_decode: read from the alarm history .+plant"
                         r"\.sqlite \(History= of .+Controller\.ini\)\n$")
        self.assertEqual([line.split(" ", 1)[1] for line in events.stdout.splitlines()],
                         ["E003 raised"])
        report = self.run_program("--report", "--json", "--controller", settings)
        self.assertEqual(report.returncode, 0, report.stderr)
        objects = [json.loads(line) for line in report.stdout.splitlines()]
        self.assertEqual([o["flag"] for o in objects[:-1]], ["E003"])
        # --only by the file's names, in any case; one it does not have is refused.
        for only, flags in (("PUMP", ["E003"]), ("press", [])):
            result = self.run_program("--report", "--json", "--quiet", "--controller", settings,
                                      "--only", only)
            self.assertEqual((result.returncode, result.stderr), (0, ""))
            self.assertEqual([json.loads(line).get("flag") for line in
                              result.stdout.splitlines()][:-1], flags)
        result = self.run_program("--events", "--controller", settings, "--only", "boiler")
        self.assertEqual((result.returncode, result.stdout), (1, ""))
        self.assertIn('names no controller "boiler" (it names press, pump)', result.stderr)
        # Without the file, the user's history, named as that.
        result = self.run_program("--events")
        self.assertEqual((result.returncode, result.stdout), (1, ""))
        self.assertIn("no alarm history there", result.stderr)
        self.assertFalse(os.path.exists(default))

    def cpu_load(self):
        """A busy two-core machine: two of the test's CPUs kept busy for the rest of the test,
        by stress-ng where it is installed, else by Python itself. Returns the taskset prefix
        that runs a program on those CPUs and the check that the load still runs."""
        cpus = ",".join(map(str, sorted(os.sched_getaffinity(0))[:2]))
        count = len(cpus.split(","))
        if shutil.which("stress-ng"):
            commands = [["stress-ng", "--cpu", str(count), "--taskset", cpus, "--quiet"]]
        else:
            commands = [["taskset", "-c", cpus, sys.executable, "-c", "while True: pass"]] * count
        loads = []
        for command in commands:
            load = subprocess.Popen(command, start_new_session=True, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            loads.append(load)

            def end(load=load):
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(load.pid, signal.SIGKILL)
                load.wait()
            self.addCleanup(end)
        return ("taskset", "-c", cpus), lambda: all(load.poll() is None for load in loads)

    def test_two_writers_for_a_minute(self):
        # Beside a CPU load on the same two cores: each waits for the other's writes, and
        # waiting is no fault. Now and then a third writer holds the lock for seconds, as a
        # write stalled by a busy disk does.
        history = self.path("shared.sqlite")
        on_loaded_cpus, load_runs = self.cpu_load()
        self.set_flags(1)
        watches = [self.start_watch("--controller", self.settings(), "--history", history,
                                    command=on_loaded_cpus)
                   for _ in range(2)]
        for _, lines in watches:
            lines.until(lambda line: True, "a first line")  # E001 of the first words
        slow = sqlite3.connect(history, isolation_level=None, timeout=LIMIT)
        self.addCleanup(slow.close)
        start = time.monotonic()
        end = start + 60
        stalls = [(start + at, start + at + 3) for at in (10, 30, 45)]
        holding = False
        value = 1
        while time.monotonic() < end:
            now = time.monotonic()
            stalled = any(begin <= now < until for begin, until in stalls)
            if stalled != holding:
                slow.execute("BEGIN IMMEDIATE" if stalled else "COMMIT")
                holding = stalled
            value = value * 1103515245 + 12345 & 0x7FFFFFFF
            self.set_flags(value & 0xFF, value >> 8 & 0xF)
            time.sleep(0.05)
        if holding:
            slow.execute("COMMIT")
        self.assertTrue(load_runs(), "the CPU load ended early")
        printed = collections.Counter()
        for process, lines in watches:
            printed.update(self.stop(process, lines))
            self.assertEqual(self.errors(process), "")
        read = self.run_program("--events", "--history", history)
        self.assertEqual(read.returncode, 0)
        self.assertGreater(sum(printed.values()), 500)
        self.assertEqual(collections.Counter(read.stdout.splitlines()), printed)
        with contextlib.closing(sqlite3.connect(history)) as db:
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchone(), ("ok",))
            self.assertEqual(db.execute("SELECT count(*) FROM watches WHERE stopped_utc_ms "
                                        "IS NOT NULL").fetchone(), (2,))

    def test_a_killed_watch_leaves_a_sound_history(self):
        history = self.path("history.sqlite")
        process, lines = self.start_watch("--controller", self.settings(), "--history", history)
        for value in (1, 3, 2, 6, 4, 12, 8):
            self.set_flags(value)
            lines.until(lambda line: True, f"a change to {value}")
        kill(process)
        process.wait()
        printed = [line.rstrip("\n") for line in lines.seen]
        with contextlib.closing(sqlite3.connect(history)) as db:
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchone(), ("ok",))
        read = self.run_program("--events", "--history", history)
        stored = read.stdout.splitlines()
        # Printed only once committed: every line printed is there, in order.
        self.assertEqual(stored[:len(printed)], printed)


    @unittest.skipIf(UNDER_WINE, "the drafts' names carry Windows' process ids there")
    def test_starts_killed_as_they_make_the_history_leave_nothing_behind(self):
        history = self.path("history.sqlite")
        controller = self.settings()
        # How long a first start takes to put the history in place.
        begun = time.monotonic()
        process, lines = self.start_watch("--controller", controller, "--history", history)
        while not os.path.exists(history):
            self.assertLess(time.monotonic() - begun, LIMIT, "no history was made")
            time.sleep(0.001)
        made = time.monotonic() - begun
        kill(process)
        process.wait()
        ended = subprocess.Popen(["true"])
        ended.wait()
        dead, alive = ended.pid, os.getpid()
        # What a killed start may leave, and what is not a draft of a start that has ended:
        # a running process's, another name's, another user's, a link.
        drafts = [f"history.sqlite.new-{dead}-{n}{part}"
                  for n, part in ((1, ""), (2, "-journal"), (3, "-wal"), (3, "-shm"))]
        kept = [f"history.sqlite.new-{alive}-4", f"history.sqlite.new-{dead}-5.bak",
                f"history.sqlite.new-{dead}-x", f"other.sqlite.new-{dead}-6",
                f"history.sqlite.old-{dead}-7", f"history.sqlite.new-{dead}-8-wal-2"]
        others = f"history.sqlite.new-{dead}-9"
        link = f"history.sqlite.new-{dead}-10"
        for name in [*drafts, *kept, others]:
            with open(self.path(name), "wb") as file:
                file.write(b"SQLite format 3\0")
        os.chown(self.path(others), 65534, 65534)
        os.symlink(self.path(f"history.sqlite.new-{alive}-4"), self.path(link))
        kept += [others, link]
        # Killed at any moment of the start, or at one while it makes the history (its draft
        # there, for a few milliseconds).
        random_moments = random.Random(34)
        for kills in range(40):
            for name in ("history.sqlite", "history.sqlite-wal", "history.sqlite-shm"):
                with contextlib.suppress(FileNotFoundError):
                    os.remove(self.path(name))
            process, lines = self.start_watch("--controller", controller, "--history", history)
            if kills % 2 == 0:
                time.sleep(random_moments.uniform(0, made * 1.5))
            else:
                draft = f"history.sqlite.new-{process.pid}-"
                deadline = time.monotonic() + LIMIT
                while process.poll() is None and not os.path.exists(history) and not any(
                        name.startswith(draft) for name in os.listdir(self.folder)):
                    self.assertLess(time.monotonic(), deadline, "no draft of a history")
                time.sleep(random_moments.uniform(0, 0.002))
            kill(process)
            process.wait()
        for name in ("history.sqlite", "history.sqlite-wal", "history.sqlite-shm"):
            with contextlib.suppress(FileNotFoundError):
                os.remove(self.path(name))
        process, lines = self.start_watch("--controller", controller, "--history", history)
        self.set_flags(4)
        lines.until(lambda line: "E003 raised" in line, "raising E003")
        printed = self.stop(process, lines)
        self.assertEqual(self.errors(process), "")
        self.assertEqual(self.run_program("--events", "--history", history).stdout.splitlines(),
                         printed)
        self.assertEqual(sorted(os.listdir(self.folder)),
                         sorted(["Controller.ini", "history.sqlite", "history.sqlite-shm",
                                 "history.sqlite-wal", *kept]))


class Unwritable(With_Server):
    """A history that cannot be written: one warning, the watch going on, the events written
    once it can be; a file that is not ours left as it is."""

    def watch_through_changes(self, history, changes=(1, 3, 2, 0), command=()):
        process, lines = self.start_watch("--controller", self.controller, "--history", history,
                                          command=command)
        self.change(lines, changes)
        return process, lines

    def change(self, lines, changes):
        for value in changes:
            self.set_flags(value)
            lines.until(lambda line: True, f"a change to {value}")

    def warnings(self, process, lines):
        self.stop(process, lines)
        return self.errors(process).splitlines()

    def stored(self, history):
        """The events in the history, 0 where there is none yet: never made here."""
        try:
            with contextlib.closing(sqlite3.connect(f"file:{history}?mode=ro", uri=True)) as db:
                return db.execute("SELECT count(*) FROM events").fetchone()[0]
        except sqlite3.Error:
            return 0

    def wait_for_events(self, history, count):
        deadline = time.monotonic() + LIMIT
        while self.stored(history) < count:
            self.assertLess(time.monotonic(), deadline, "the held events were not written")
            time.sleep(0.1)

    def setUp(self):
        super().setUp()
        self.controller = self.settings()

    def test_files_that_are_not_ours(self):
        other_db = self.path("other.sqlite")
        with contextlib.closing(sqlite3.connect(other_db)) as db:
            db.executescript("CREATE TABLE orders (id, item); INSERT INTO orders VALUES (1, 'x');")
        with open(self.path("notes.sqlite"), "wb") as file:
            file.write(b"Shift notes\n" * 100)
        os.mkdir(self.path("folder.sqlite"))
        with open(self.path("blocked"), "w") as file:
            file.write("a file where a folder would be")
        # Our id and tables, but not the version a watch writes with them: a site's own tool.
        unversioned = self.path("unversioned.sqlite")
        with contextlib.closing(sqlite3.connect(unversioned)) as db:
            db.executescript(SCHEMA + f"PRAGMA application_id = {APPLICATION_ID};")
        cases = [(other_db, "an SQLite database of another program", ()),
                 (self.path("notes.sqlite"), "not an SQLite database", ()),
                 (self.path("folder.sqlite"), "a folder", ()),
                 (self.path("blocked", "deeper", "history.sqlite"), "cannot be made", ()),
                 (unversioned, "an SQLite database with this program's id but no schema "
                               "version (user_version 0; a watch writes 1), so not made by a "
                               "watch", ())]
        if not UNDER_WINE:
            # Wine follows a link as Linux does, and its server opens files as root.
            os.symlink(self.path("gone", "history.sqlite"), self.path("link.sqlite"))
            os.symlink("loop-2.sqlite", self.path("loop.sqlite"))
            os.symlink("loop.sqlite", self.path("loop-2.sqlite"))
            sealed = self.path("sealed.sqlite")
            shutil.copy(unversioned, sealed)
            os.chmod(sealed, 0)
            # Root opens whatever the mode says: the watch and the reader run without that power.
            without_root = (["setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner"]
                            if os.geteuid() == 0 else [])
            cases += [(self.path("link.sqlite"), "it is a link to "
                       f"{self.path('gone', 'history.sqlite')}, which leads to no file", ()),
                      (self.path("loop.sqlite"), "it is a link to loop-2.sqlite, which leads "
                                                 "to no file", ()),
                      (sealed, "permission denied: its mode 0000 lets no user open it",
                       without_root)]
        for history, reason, command in cases:
            with self.subTest(history=history):
                before = (read_bytes(history)
                          if os.path.isfile(history) and os.access(history, os.R_OK) else None)
                names = sorted(os.listdir(self.folder))
                process, lines = self.watch_through_changes(history, command=command)
                warned = self.warnings(process, lines)
                # Once, and at the end what could not be kept.
                self.assertEqual(len(warned), 2, warned)
                self.assertTrue(warned[0].startswith(WARNING.format(path=history)), warned)
                self.assertIn(reason, warned[0])
                self.assertEqual(warned[1], f"alarm_decode: {history}: {len(lines.seen)} events "
                                            "could not be written to the alarm history before "
                                            "the watch ended")
                if before is not None:
                    self.assertEqual(read_bytes(history), before)
                self.assertEqual(sorted(os.listdir(self.folder)), names)
                # Where the watch would make the folder, the reader finds nothing.
                read_reason = "no such file" if "cannot be made" in reason else reason
                for read in ("--events", "--report"):
                    refused = self.run_program(read, "--history", history, command=command)
                    self.assertEqual(refused.returncode, 1)
                    self.assertTrue(refused.stderr.startswith(f"alarm_decode: {history}: "),
                                    refused.stderr)
                    self.assertIn(read_reason, refused.stderr)
                if os.path.islink(history):
                    self.assertFalse(os.path.exists(os.readlink(history)))

    def wait_for_warning(self, process, text):
        deadline = time.monotonic() + LIMIT
        while text not in self.errors(process):
            self.assertLess(time.monotonic(), deadline,
                            f"no warning that {text}; said: {self.errors(process)}")
            time.sleep(0.1)

    @unittest.skipIf(UNDER_WINE, "Windows lets no program remove or truncate a file SQLite has "
                                 "open; copying over it is tested by history_tests there")
    def test_a_history_replaced_truncated_or_removed_under_the_watch(self):
        other = self.path("other.sqlite")
        self.warnings(*self.watch_through_changes(other, (1, 3)))
        with contextlib.closing(sqlite3.connect(other)) as db:
            others_rows = db.execute("SELECT * FROM events ORDER BY id").fetchall()
        self.assertEqual(len(others_rows), 2)
        cases = [(["cp", other], "it was replaced by another file"),
                 (["truncate", "-s", "0"], "it was truncated"),
                 (["rm"], "it was removed")]
        for change, words in cases:
            with self.subTest(change=change[0]):
                history = self.path(f"{change[0]}.sqlite")
                process, lines = self.watch_through_changes(history, (1, 3, 2))
                self.wait_for_events(history, len(lines.seen))
                before = len(lines.seen)
                subprocess.run([*change, history], check=True)
                self.change(lines, (0, 4))
                self.wait_for_warning(process, words)
                if change[0] == "cp":
                    with contextlib.closing(sqlite3.connect(history)) as db:
                        self.assertEqual(db.execute("PRAGMA integrity_check").fetchone(), ("ok",))
                        self.assertEqual(db.execute("SELECT * FROM events ORDER BY id").fetchall(),
                                         others_rows)
                elif change[0] == "truncate":
                    self.assertEqual(os.path.getsize(history), 0)
                # Nothing of the old -wal beside the file now there, to be played into it.
                self.assertFalse(os.path.exists(history + "-wal"))
                # The watch goes on; once the path is free, its events go to a new history.
                self.change(lines, (1,))
                if change[0] != "rm":
                    os.remove(history)
                self.change(lines, (5,))
                self.wait_for_events(history, len(lines.seen) - before)
                warned = self.warnings(process, lines)
                self.assertEqual(warned, [WARNING.format(path=history) + words +
                                          "; the watch writes no more to that file, holds its "
                                          "events, and makes a new history once nothing is at "
                                          "the path"])
                self.assertEqual(len(self.events(history)), len(lines.seen) - before)
                with contextlib.closing(sqlite3.connect(history)) as db:
                    self.assertEqual(db.execute("PRAGMA integrity_check").fetchone(), ("ok",))

    @unittest.skipIf(UNDER_WINE and os.geteuid() == 0,
                     "Wine's server opens the files of its programs, as root here: a file's "
                     "mode, which is its read-only attribute under Wine, does not stop it")
    def test_read_only_then_writable_again(self):
        history = self.path("history.sqlite")
        # The file made by a first watch, then made read-only.
        self.warnings(*self.watch_through_changes(history, (1,)))
        stored = len(self.events(history))
        os.chmod(history, 0o444)
        # Root writes whatever the mode says: the watch runs without that power.
        command = (["setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner"]
                   if os.geteuid() == 0 else [])
        process, lines = self.watch_through_changes(history, (3, 2, 0, 4), command)
        self.assertEqual(len(self.events(history)), stored)
        os.chmod(history, 0o644)
        self.wait_for_events(history, stored + len(lines.seen))
        warned = self.warnings(process, lines)
        self.assertEqual(len(warned), 1, warned)
        self.assertTrue(warned[0].startswith(WARNING.format(path=history)), warned)
        self.assertIn("read-only", warned[0])
        self.assertEqual(len(self.events(history)), stored + len(lines.seen))

    @unittest.skipUnless(os.geteuid() == 0, "mounting a small file system needs root")
    def test_a_full_disk(self):
        disk = self.path("disk")
        os.mkdir(disk)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512k", "tmpfs", disk],
                          capture_output=True).returncode != 0:
            self.skipTest("tmpfs cannot be mounted here")
        self.addCleanup(subprocess.run, ["umount", "-l", disk])
        history = os.path.join(disk, "history.sqlite")
        process, lines = self.watch_through_changes(history, (1,))
        filler = os.path.join(disk, "filler")
        with contextlib.suppress(OSError), open(filler, "wb") as file:
            while True:
                file.write(b"\0" * 4096)
                file.flush()
        # Changes until a commit needs room the disk no longer has.
        value = 1
        for _ in range(40):
            if "disk is full" in self.errors(process):
                break
            value ^= 2
            self.change(lines, (value,))
        os.remove(filler)
        self.wait_for_events(history, len(lines.seen))
        warned = self.warnings(process, lines)
        self.assertEqual(len(warned), 1, warned)
        self.assertTrue(warned[0].startswith(WARNING.format(path=history)), warned)
        self.assertIn("the disk is full", warned[0])
        self.assertEqual(len(self.events(history)), len(lines.seen))


def local_ms(text, tz_name):
    """UTC milliseconds of a local time in tz_name."""
    import zoneinfo
    moment = datetime.datetime.fromisoformat(text).replace(tzinfo=zoneinfo.ZoneInfo(tz_name))
    return int(moment.timestamp() * 1000)


class Fixture(Folder):
    """Histories written by Python's sqlite3 to the documented schema."""
    TZ = "Europe/Berlin"

    def write_fixture(self, watches, events):
        """watches: (id, started, seen, stopped); events: (utc_ms, kind, flag, text, watch),
        of the controller named "controller", or with its name after them."""
        events = [event if len(event) == 6 else (*event, "controller") for event in events]
        history = self.path("fixture.sqlite")
        with contextlib.closing(sqlite3.connect(history)) as db:
            db.execute("PRAGMA journal_mode = WAL")
            db.executescript(SCHEMA)
            db.execute(f"PRAGMA application_id = {APPLICATION_ID}")
            db.execute("PRAGMA user_version = 1")
            db.executemany("INSERT INTO watches VALUES (?, ?, ?, ?)", watches)
            db.executemany("INSERT INTO events (utc_ms, offset_s, kind, flag, text, watch, "
                           "controller) VALUES (?, 3600, ?, ?, ?, ?, ?)", events)
            db.commit()
        return history

    def report(self, history, *args):
        result = self.run_program("--report", "--json", "--quiet", "--history", history, *args,
                                  tz=self.TZ)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        objects = [json.loads(line) for line in result.stdout.splitlines()]
        return {o["flag"]: o for o in objects[:-1]}, objects[-1], objects

    def test_report_figures(self):
        day = local_ms("2026-12-16T00:00", self.TZ)
        s, m = 1000, 60000
        events = [
            (day - 5 * m, "raised", "E004", "Fan stopped", 1),    # standing
            (day + 2 * m, "cleared", "E004", "Fan stopped", 1),
            (day - 5 * m, "raised", "E005", "Door open", 1),      # active all along
        ]
        for start in (10 * m, 10 * m + 20 * s, 10 * m + 40 * s):  # chattering
            events += [(day + start, "raised", "E002", "Belt slip", 1),
                       (day + start + 5 * s, "cleared", "E002", "Belt slip", 1)]
        for start in (12 * m, 12 * m + 40 * s, 13 * m + 1 * s):   # 61 s: not chattering
            events += [(day + start, "raised", "E006", "", 1),
                       (day + start + s, "cleared", "E006", "", 1)]
        for i in range(12):                                       # a flood
            events += [(day + 20 * m + i * 20 * s, "raised", f"E{10 + i:03}", "", 1),
                       (day + 20 * m + i * 20 * s + s, "cleared", f"E{10 + i:03}", "", 1)]
        events += [(day + 26 * m, "unreachable", None, "no answer within 1000 ms", 1),
                   (day + 27 * m, "reachable", None, "", 1),
                   (day + 29 * m, "raised", "E003", "Pressure low", 1),
                   (day + 35 * m, "cleared", "E003", "Pressure low", 1),
                   # A killed watch: its span ends at its last sign of life.
                   (day + 15 * m, "raised", "E030", "Motor hot", 2)]
        events.sort()
        history = self.write_fixture(
            [(1, day - 10 * m, day + 35 * m, day + 36 * m), (2, day + 14 * m, day + 16 * m, None)],
            events)
        flags, period, objects = self.report(history, "--since", "2026-12-16T00:00",
                                             "--until", "2026-12-16T00:30")
        expected = {
            "E002": (3, 15 * s, 5 * s, True, False, "Belt slip"),
            "E006": (3, 3 * s, s, False, False, ""),
            "E003": (1, 1 * m, 1 * m, False, True, "Pressure low"),
            "E030": (1, 1 * m, 1 * m, False, False, "Motor hot"),
            "E010": (1, s, s, False, False, ""),
            "E004": (0, 2 * m, 2 * m, False, False, "Fan stopped"),
            # Across the outage at 26 min: that minute unknown, not active.
            "E005": (0, 29 * m, 29 * m, False, True, "Door open"),
        }
        keys = ("raised", "active_ms", "longest_ms", "chattering", "still_active", "meaning")
        for flag, figures in expected.items():
            self.assertEqual(tuple(flags[flag][k] for k in keys), figures, flag)
            self.assertEqual(flags[flag]["unknown_ms"], m if flag == "E005" else 0, flag)
            self.assertIsNone(flags[flag]["last_read"], flag)
        self.assertEqual(set(objects[0]), {"flag", "unknown_ms", "last_read", *keys})
        self.assertEqual(len(flags), 7 + 11)
        self.assertEqual([o["flag"] for o in objects[:3]], ["E002", "E006", "E003"])
        self.assertEqual([o["flag"] for o in objects[-3:-1]], ["E004", "E005"])
        self.assertEqual(period, {"from": "2026-12-16T00:00:00.000+01:00",
                                  "to": "2026-12-16T00:30:00.000+01:00",
                                  "events": sum(day <= e[0] < day + 30 * m for e in events),
                                  "peak_10min": 13})
        text = self.run_program("--report", "--history", history, "--since", "2026-12-16",
                                "--until", "2026-12-16T00:30", tz=self.TZ).stdout.splitlines()
        self.assertEqual(text[0].split(), ["FLAG", "RAISED", "ACTIVE", "LONGEST", "UNKNOWN",
                                           "CHATTERING", "STILL", "ACTIVE", "MEANING"])
        self.assertEqual(text[1].split(), ["E002", "3", "0:00:15.000", "0:00:05.000",
                                           "0:00:00.000", "yes", "no", "Belt", "slip"])
        self.assertEqual(text[-1], "2026-12-16T00:00:00.000+01:00 to 2026-12-16T00:30:00.000"
                                   f"+01:00: {period['events']} events, at most 13 raised within"
                                   " 10 minutes (an alarm flood)")

    def test_only_some_controllers_and_the_report_as_csv(self):
        day = local_ms("2026-12-16T00:00", self.TZ)
        m = 60000
        events = sorted([
            (day + 1 * m, "raised", "E001", "Door", 1, "press"),
            (day + 3 * m, "cleared", "E001", "Door", 1, "press"),
            (day + 2 * m, "raised", "E002", 'Pump, "main"', 1, "pump"),
            (day + 5 * m, "cleared", "E002", 'Pump, "main"', 1, "pump"),
            (day + 4 * m, "raised", "E001", "", 1, "pump"),
            (day + 6 * m, "unreachable", None, "no answer within 1000 ms", 1, "pump"),
        ])
        history = self.write_fixture([(1, day, day + 10 * m, day + 10 * m)], events)

        def run(*args, since="2026-12-16"):
            result = self.run_program(*args, "--history", history, "--since", since, "--until",
                                      "2026-12-16T00:10", tz=self.TZ)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, f"alarm_decode: read from the alarm history "
                             f"{history} (given with --history)\n")
            return result.stdout
        cases = [(["--only", "PUMP"], {"pump"}), (["--only=press,Pump"], {"press", "pump"}),
                 ([], {"press", "pump"}), (["--only", "boiler"], set())]
        for only, names in cases:
            with self.subTest(only=only):
                objects = [json.loads(line) for line in run("--events", "--json", *only)
                           .splitlines()]
                # One controller's events print as its watch printed them: unnamed.
                if len(names) > 1:
                    self.assertEqual({o["controller"] for o in objects}, names)
                else:
                    self.assertFalse([o for o in objects if "flag" in o and "controller" in o])
                self.assertEqual(len(objects), sum(e[5] in names for e in events))
                report = [json.loads(line) for line in run("--report", "--json", *only)
                          .splitlines()]
                self.assertEqual(report[-1]["events"], len(objects))
                self.assertEqual(sorted(o["flag"] for o in report[:-1]),
                                 sorted(e[2] for e in events if e[5] in names and
                                        e[1] == "raised"))
        # From a moment the pump's E002 is active: what the watch knew at the start is the
        # chosen controllers' too.
        for only, flags in (("press", {}), ("pump", {"E002": (0, 90000), "E001": (1, 2 * m)})):
            with self.subTest(only=only, since="00:03:30"):
                report = [json.loads(line) for line in run(
                    "--report", "--json", "--only", only, since="2026-12-16T00:03:30")
                    .splitlines()]
                self.assertEqual({o["flag"]: (o["raised"], o["active_ms"]) for o in report[:-1]},
                                 flags)
        # The CSV's records are the text report's columns, the controller's always.
        import csv
        import io
        for only in ([], ["--only", "pump"]):
            with self.subTest(csv=only):
                text = run("--report", *only).splitlines()
                rows = list(csv.reader(io.StringIO(run("--report", "--csv", *only), newline="")))
                self.assertEqual(rows[0], ["flag", "controller", "raised", "active", "longest",
                                           "unknown", "chattering", "still_active", "meaning"])
                self.assertEqual(len(rows), len(text) - 1)
                for line, row in zip(text[1:-1], rows[1:]):
                    cells = re.split(r" {2,}", line.strip())
                    if not only:
                        self.assertEqual(cells[1], row[1])
                    else:
                        self.assertEqual(row[1], "pump")
                        cells.insert(1, "pump")
                    self.assertEqual(cells + [""] * (9 - len(cells)), row)
                self.assertIn([
                    "E002", "pump", "1", "0:03:00.000", "0:03:00.000", "0:00:00.000", "no", "no",
                    'Pump, "main"'], rows)

    def test_when_forms_and_refusals(self):
        now = int(time.time() * 1000)
        h = 3600000
        # A summer's day: Berlin is at +02:00 then.
        day = local_ms("2020-06-15T00:00", self.TZ)
        events = [(day - h, "raised", "E001", "", 1), (day + 2 * h, "raised", "E002", "", 1),
                  (day + 26 * h, "raised", "E003", "", 1), (now - 2 * h, "raised", "E004", "", 1),
                  (now - 20 * 60000, "raised", "E005", "", 1)]
        history = self.write_fixture([(1, day - 2 * h, now, now)], sorted(events))
        cases = [
            (["--since", "2020-06-15"], ["E002", "E003", "E004", "E005"]),
            (["--since", "2020-06-15", "--until", "2020-06-16"], ["E002"]),
            (["--since=2020-06-15T02:00", "--until", "2020-06-16T02:00:00"], ["E002"]),
            (["--until", "2020-06-15T01:59"], ["E001"]),
            (["--since", "7d"], ["E004", "E005"]),
            (["--since", "12h", "--until=1m"], ["E004", "E005"]),
            (["--since", "3h"], ["E004", "E005"]),
            (["--since", "30m"], ["E005"]),
            (["--since", "180m", "--until", "1h"], ["E004"]),
        ]
        for args, flags in cases:
            with self.subTest(args=args):
                result = self.run_program("--events", "--json", "--quiet", "--history", history,
                                          *args, tz=self.TZ)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual([json.loads(line)["flag"] for line in result.stdout.splitlines()],
                                 flags)
        for when in ("yesterday", "2026-13-01", "2026-12-16 02:00", "2026-12-16T2:00", "30",
                     "-5m", "12H", "1w", ""):
            with self.subTest(when=when):
                result = self.run_program("--report", "--history", history, "--since", when)
                self.assertEqual((result.returncode, result.stdout), (1, ""))
                message = (f"alarm_decode: option '--since' needs a time" if not when else
                           f"alarm_decode: --since: '{when}' is not a date (2026-12-16), a date "
                           "and time (2026-12-16T02:00) or a span back from now (30m, 12h, 7d)")
                self.assertEqual(result.stderr.splitlines(),
                                 [message, "Try 'alarm_decode --help' for more information."])
        result = self.run_program("--events", "--history", history, "--since", "1h",
                                  "--until", "2h")
        self.assertEqual((result.returncode, result.stderr),
                         (1, "alarm_decode: --since must be before --until\n"))
        missing = self.path("none.sqlite")
        for mode in ("--events", "--report"):
            result = self.run_program(mode, "--history", missing)
            self.assertEqual((result.returncode, result.stderr), (
                1, f"alarm_decode: {missing}: no alarm history there (no such file)\n"))
        self.assertFalse(os.path.exists(missing))

    def test_command_line_refusals(self):
        for args, message in [
                (["--events", "--report"], "--events and --report are asked for one at a time"),
                (["--events", "--watch", "--controller", "C.ini"],
                 "--events is not taken with --watch"),
                (["--report", "1", "2"], "no numbers are taken with --report"),
                (["--csv", "1", "2"], "--csv needs --events or --report"),
                (["--quiet", "1", "2"], "--quiet needs --watch, --events or --report"),
                (["--quiet", "--controller", "C.ini"],
                 "--quiet needs --watch, --events or --report"),
                (["--events", "--csv", "--json"], "--csv and --json are asked for one at a time"),
                (["--since", "1h", "1", "2"], "--since and --until need --events or --report"),
                (["--no-history", "--events"], "--no-history needs --watch"),
                (["--watch", "--controller", "C.ini", "--no-history", "--history", "h"],
                 "--history and --no-history are asked for one at a time"),
                (["--history", "h", "1", "2"], "--history needs --watch, --events or --report")]:
            with self.subTest(args=args):
                result = self.run_program(*args)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.splitlines(), [
                    "alarm_decode: " + message, "Try 'alarm_decode --help' for more information."])


if __name__ == "__main__":
    # Never the real data folder: the default history goes to a folder of the test's own.
    data_home = tempfile.mkdtemp(prefix="alarm_history_data_")
    os.environ["XDG_DATA_HOME"] = data_home
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    COMMAND = [WINE_RUN, PROGRAM] if UNDER_WINE else [PROGRAM]
    outcome = unittest.main(verbosity=2, exit=False).result
    shutil.rmtree(data_home, True)
    failed = len(outcome.failures) + len(outcome.errors)
    passed = outcome.testsRun - failed - len(outcome.skipped)
    print(f"alarm_history: {passed} passed, {failed} failed", flush=True)
    sys.exit(1 if failed else 0)
