#!/usr/bin/python3
"""A history its reader may not write, as the service keeps it: the watch runs as a user of
its own (a throwaway uid, with setpriv) with the history in its folder of mode 0750, against
pymodbus on loopback. A member of its group reads it with --report while it writes and after
it has stopped; anyone else is refused, saying who may; root reads it too. None of them leaves
a file the watch cannot write: the history, its -wal and -shm stay the watch's.
Needs root (skipped, 77, without it). Ends with "alarm_history_access: N passed, M failed".
The Alarm History window (history_window_tests' History_Window_Shared, run as those users)
shows it to the member and gives the visitor the same refusal.
Usage: test_history_access.py ALARM_DECODE HISTORY_WINDOW_TESTS"""
import os
import shutil
import signal
import sqlite3
import stat
import subprocess
import sys
import tempfile
import unittest

from modbus_peer import LIMIT, Lines, Server, words

PROGRAM = None
WINDOW_TESTS = None
# Throwaway ids that no account of the machine has: the watch's user and group, a member of
# that group, and a visitor outside it.
WRITER, MEMBER, VISITOR = 61001, 61002, 61003


def as_user(uid, *command, groups=()):
    """Command as uid (its own gid), with umask 027 as the service's unit gives it."""
    group_option = ["--groups", ",".join(map(str, groups))] if groups else ["--clear-groups"]
    return ["setpriv", "--reuid", str(uid), "--regid", str(uid), *group_option, "--",
            "/bin/sh", "-c", 'umask 027; exec "$@"', "sh", *command]


class Shared_History(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="alarm_history_access_")
        self.addCleanup(shutil.rmtree, self.folder, True)
        os.chmod(self.folder, 0o755)
        self.state = os.path.join(self.folder, "state")
        os.mkdir(self.state, 0o750)
        os.chown(self.state, WRITER, WRITER)
        self.history = os.path.join(self.state, "history.sqlite")
        self.server = Server("--tcp", "0")
        self.addCleanup(self.server.close)
        self.server.set(1, "holding", 100, *words(0, 0))
        self.settings = os.path.join(self.folder, "Controller.ini")
        with open(self.settings, "w", encoding="utf-8") as file:
            file.write(f"[Controller]\nHost=127.0.0.1\nPort={self.server.port}\n"
                       "Alarm_Register=100\nAlarm_E_Register=102\nPoll_Ms=100\n")

    def start_writer(self):
        """The watch, its warnings in errors (--quiet: the start line is no warning)."""
        errors = tempfile.TemporaryFile("w+", encoding="utf-8")
        self.addCleanup(errors.close)
        process = subprocess.Popen(
            as_user(WRITER, PROGRAM, "--controller", self.settings, "--watch", "--quiet",
                    "--history", self.history), cwd=self.folder, stdout=subprocess.PIPE,
            stderr=errors, text=True)

        def end():
            if process.poll() is None:
                process.kill()
            process.wait()
            process.stdout.close()
        self.addCleanup(end)
        process.errors = errors
        return process, Lines(process)

    def report(self, uid=None, groups=()):
        command = [PROGRAM, "--report", "--history", self.history]
        return subprocess.run(as_user(uid, *command, groups=groups) if uid else command,
                              cwd=self.folder, capture_output=True, text=True, timeout=LIMIT)

    def window(self, uid, groups=(), flag="", refusal=""):
        """The Alarm History window on the history, as uid: shows Flag, or says Refusal."""
        home = os.path.join(self.folder, f"home-{uid}")
        os.makedirs(os.path.join(home, "runtime"), 0o700, exist_ok=True)
        for folder in (home, os.path.join(home, "runtime")):
            os.chown(folder, uid, uid)
        environment = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "HOME": home,
                       "XDG_RUNTIME_DIR": os.path.join(home, "runtime"), "TMPDIR": home,
                       "QT_QPA_PLATFORM": "offscreen", "DBUS_SESSION_BUS_ADDRESS": "disabled:",
                       "ALARM_SHARED_HISTORY": self.history, "ALARM_SHARED_FLAG": flag,
                       "ALARM_SHARED_REFUSAL": refusal}
        result = subprocess.run(
            as_user(uid, WINDOW_TESTS, "--gtest_filter=History_Window_Shared.*", groups=groups),
            cwd=home, env=environment, capture_output=True, text=True, timeout=LIMIT * 2)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("[  PASSED  ] 1 test.", result.stdout)
        self.assertNotIn("SKIPPED", result.stdout)

    def assert_writers_files(self):
        """Every file of the history is the watch's, and it may write it."""
        names = sorted(os.listdir(self.state))
        self.assertEqual(names, ["history.sqlite", "history.sqlite-shm", "history.sqlite-wal"])
        for name in names:
            status = os.stat(os.path.join(self.state, name))
            self.assertEqual((status.st_uid, status.st_gid), (WRITER, WRITER), name)
            self.assertEqual(stat.S_IMODE(status.st_mode), 0o640, name)

    def test_members_read_while_it_writes_and_others_are_refused(self):
        process, lines = self.start_writer()
        self.server.set(1, "holding", 100, *words(4, 0))
        lines.until(lambda line: "E003 raised" in line, "raising E003")

        member = self.report(MEMBER, groups=[WRITER])
        self.assertEqual(member.returncode, 0, member.stderr)
        self.assertIn("E003", member.stdout)
        visitor = self.report(VISITOR)
        self.assertNotEqual(visitor.returncode, 0)
        self.assertEqual(visitor.stdout, "")
        self.assertEqual(visitor.stderr, f"alarm_decode: {self.history}: permission denied: "
                                         f"only members of group {WRITER} may read it\n")
        as_root = self.report()
        self.assertEqual(as_root.returncode, 0, as_root.stderr)
        self.assertIn("E003", as_root.stdout)
        # The Alarm History window reads it the same way, and says the same.
        self.window(MEMBER, groups=[WRITER], flag="E003")
        self.window(VISITOR, refusal=f"{self.history}: permission denied: only members of "
                                     f"group {WRITER} may read it")
        self.assert_writers_files()

        # The watch goes on writing after every reader, root among them, has been there.
        self.server.set(1, "holding", 100, *words(4 | 8, 0))
        lines.until(lambda line: "E004 raised" in line, "raising E004")
        self.assertIn("E004", self.report(MEMBER, groups=[WRITER]).stdout)
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=LIMIT), 0)
        process.errors.seek(0)
        self.assertEqual(process.errors.read(), "")

        # Stopped, its -wal and -shm stay, so that a member, who cannot make them, still reads.
        self.assert_writers_files()
        member = self.report(MEMBER, groups=[WRITER])
        self.assertEqual(member.returncode, 0, member.stderr)
        self.assertIn("E004", member.stdout)
        self.assert_writers_files()
        with sqlite3.connect(f"file:{self.history}?mode=ro", uri=True) as database:
            events = database.execute(
                "SELECT kind, flag FROM events WHERE flag IS NOT NULL ORDER BY id").fetchall()
            stopped = database.execute("SELECT stopped_utc_ms FROM watches").fetchall()
        self.assertEqual(events, [("raised", "E003"), ("raised", "E004")])
        self.assertIsNotNone(stopped[0][0])

    def test_a_part_the_member_may_not_read_is_named(self):
        process, lines = self.start_writer()
        self.server.set(1, "holding", 100, *words(4, 0))
        lines.until(lambda line: "E003 raised" in line, "raising E003")
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=LIMIT), 0)
        for part, mode, why in [
            ("", 0o600, f"permission denied: only user {WRITER} may read it"),
            ("-wal", 0o600, f"permission denied on its -wal file: only user {WRITER} may read it"),
            ("-shm", 0o000, "permission denied on its -shm file: its mode 0000 lets no user "
                            "open it"),
        ]:
            with self.subTest(part=part):
                path = self.history + part
                os.chmod(path, mode)
                member = self.report(MEMBER, groups=[WRITER])
                os.chmod(path, 0o640)
                self.assertNotEqual(member.returncode, 0)
                self.assertEqual(member.stderr, f"alarm_decode: {self.history}: {why}\n")
        self.assert_writers_files()


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    WINDOW_TESTS = os.path.abspath(sys.argv.pop(1))
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        print("SKIP: running the watch as a user of its own needs root and setpriv")
        sys.exit(77)
    result = unittest.main(verbosity=2, exit=False).result
    failed = len(result.failures) + len(result.errors)
    print(f"alarm_history_access: {result.testsRun - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
