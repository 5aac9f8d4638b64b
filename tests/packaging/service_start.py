#!/usr/bin/python3
"""The watch's systemd unit, without a systemd to run it: the packaged program started as the
packaged unit's ExecStart starts it, in a copy of the package's tree (/etc/alarm-decoder and
/var/lib/alarm-decoder in folders of the test), with the environment systemd gives a service
of a system user without a home, in its working folder (systemd_unit.py runs the unit itself). Against modbus_server.py on
loopback and SQLite itself:
  - the controller file as the package installs it: one line naming the file to edit, an exit
    status the unit names as the one not to restart, nothing written;
  - a site's file: the watch prints every change with its meaning from the site's help file,
    keeps them in the history in the state
    folder, and ends cleanly on systemd's SIGTERM with the watch recorded as stopped.
Ends with "debian_package.service_start: N passed, M failed".
Usage: service_start.py PACKAGE_DIR (check_deb.sh pack made it)"""
import os
import shlex
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "controller"))
from modbus_peer import LIMIT, Lines, Server, words  # noqa: E402

ROOT = None
UNIT = "lib/systemd/system/alarm-decode-watch.service"


def unit_values(key):
    """Every value the packaged unit gives Key."""
    with open(os.path.join(ROOT, UNIT), encoding="utf-8") as file:
        return [line.split("=", 1)[1].strip() for line in file
                if line.startswith(key + "=")]


class Service_Start(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="alarm_service_")
        self.addCleanup(shutil.rmtree, self.folder)
        self.site = os.path.join(self.folder, "etc", "alarm-decoder")
        self.state = os.path.join(self.folder, "var", "lib", "alarm-decoder")
        shutil.copytree(os.path.join(ROOT, "etc", "alarm-decoder"), self.site)
        os.makedirs(self.state)

    def start(self):
        """The unit's ExecStart, its paths in the test's folders, as systemd starts it."""
        [exec_start] = unit_values("ExecStart")
        command = [word.replace("/etc/alarm-decoder", self.site)
                   .replace("/var/lib/alarm-decoder", self.state) for word in shlex.split(exec_start)]
        command[0] = os.path.join(ROOT, command[0].lstrip("/"))
        environment = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8",
                       "STATE_DIRECTORY": self.state}
        errors = tempfile.TemporaryFile("w+", encoding="utf-8")
        self.addCleanup(errors.close)
        [folder] = unit_values("WorkingDirectory")
        process = subprocess.Popen(command, cwd=folder.replace("/etc/alarm-decoder", self.site),
                                   env=environment, stdout=subprocess.PIPE,
                                   stderr=errors, text=True)

        def end():
            if process.poll() is None:
                process.kill()
            process.wait()
            process.stdout.close()
        self.addCleanup(end)
        process.errors = errors
        return process

    def error_lines(self, process):
        process.errors.seek(0)
        return process.errors.read().splitlines()

    def test_the_packaged_file_names_the_file_to_edit_and_is_not_restarted(self):
        process = self.start()
        self.assertEqual(process.wait(timeout=LIMIT), 78)
        site_file = os.path.join(self.site, "Controller.ini")
        self.assertEqual(self.error_lines(process), [
            f"alarm_decode: {site_file} names no controller yet: edit this file, uncomment "
            "[Controller] and give your controller's address and registers, as its comments tell"])
        self.assertEqual(process.stdout.read(), "")
        self.assertIn(str(process.returncode), " ".join(unit_values("RestartPreventExitStatus")).split())
        self.assertEqual(unit_values("Restart"), ["on-failure"])
        self.assertEqual(os.listdir(self.state), [])

    def test_a_site_file_is_watched_into_the_state_folder(self):
        server = Server("--tcp", "0")
        self.addCleanup(server.close)
        server.set(1, "holding", 100, *words(0, 0))
        with open(os.path.join(self.site, "Controller.ini"), "a", encoding="utf-8") as file:
            file.write(f"\n[Controller]\nHost=127.0.0.1\nPort={server.port}\n"
                       "Alarm_Register=100\nAlarm_E_Register=102\nPoll_Ms=100\n")
        process = self.start()
        lines = Lines(process)
        server.set(1, "holding", 100, *words(4, 0))
        raised = lines.until(lambda line: "E003 raised" in line, "raising E003")[-1]
        self.assertTrue(raised.endswith(" E003 raised\tExample - cabinet door open"), raised)
        server.set(1, "holding", 100, *words(0, 0))
        lines.until(lambda line: "E003 cleared" in line, "clearing E003")
        # systemctl stop: SIGTERM, and the watch ends cleanly, its history complete.
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=LIMIT), 0)
        # Its log: the controller it watches, as the first read found it, and nothing else.
        told = self.error_lines(process)
        self.assertEqual(len(told), 1, told)
        self.assertRegex(told[0], rf"^alarm_decode: watching controller at 127\.0\.0\.1:"
                                  rf"{server.port} \(unit 1\) every 100 ms: "
                                  r"(no flag active|1 flag active: E003)$")
        history = os.path.join(self.state, "history.sqlite")
        with sqlite3.connect(f"file:{history}?mode=ro", uri=True) as database:
            events = database.execute(
                "SELECT kind, flag FROM events WHERE flag IS NOT NULL ORDER BY id").fetchall()
            stopped = database.execute("SELECT stopped_utc_ms FROM watches").fetchall()
        self.assertEqual(events, [("raised", "E003"), ("cleared", "E003")])
        self.assertEqual(len(stopped), 1)
        self.assertIsNotNone(stopped[0][0])


if __name__ == "__main__":
    ROOT = os.path.join(os.path.abspath(sys.argv.pop(1)), "root")
    result = unittest.main(verbosity=2, exit=False).result
    failed = len(result.failures) + len(result.errors)
    print(f"debian_package.service_start: {result.testsRun - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
