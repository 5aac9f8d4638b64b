#!/usr/bin/python3
"""alarm_decode as a technician runs it: numbers, standard input, and a controller read over
Modbus from an independent server (pymodbus) on loopback or through a serial line. Given
alarm_decode.exe, runs it under Wine (WINEPREFIX set up by script/windows-test), over TCP only.
Ends with "alarm_decode: N passed, M failed".
Usage: test_alarm_decode.py ALARM_DECODE [unittest options]"""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from modbus_peer import LIMIT, Lines, Server, controller_file, run_captured, words

# The command that runs the program, and whether that is Wine (known before the tests are).
HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = []
UNDER_WINE = __name__ == "__main__" and sys.argv[1:2] != [] and sys.argv[1].endswith(".exe")
WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "windows", "wine_run.sh")
TIME = r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d"
ZEROS = "0" * 32


def bits(value):
    return format(value, "032b")


def watch(test, command):
    """Starts a program that runs until stopped, ended at the latest when the test ends."""
    process = subprocess.Popen(command, cwd=test.folder, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)

    def end():
        if process.poll() is None:
            process.kill()
        process.wait()
        process.stdout.close()
        process.stderr.close()
    test.addCleanup(end)
    return process, Lines(process)


class Folder(unittest.TestCase):
    """Each test runs in a folder of its own, as if the technician were there."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="alarm_decode_test_")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def run_program(self, *args, stdin=None):
        return run_captured([*PROGRAM, *args], UNDER_WINE, cwd=self.folder, input=stdin,
                            text=True, timeout=LIMIT)

    def help_file(self, text):
        with open(os.path.join(self.folder, "HelpStr_01.txt"), "w", encoding="utf-8") as file:
            file.write(text)


class Decoding(Folder):
    def test_numbers_by_the_windows_rules(self):
        cases = [
            (["5", "0"], ["Alarm: " + bits(5), "Alarm E: " + ZEROS,
                          "E001:      active", "E003:      active"]),
            (["4294967295", "1"], ["Alarm: " + "1" * 32, "Alarm E: " + bits(1)]
             + [f"E{n:03}:      active" for n in range(1, 34)]),
            # Only the low 32 bits count, as in the window.
            (["4294967298", "0"], ["Alarm: " + bits(2), "Alarm E: " + ZEROS,
                                   "E002:      active"]),
            (["0", "0"], ["Alarm: " + ZEROS, "Alarm E: " + ZEROS]),
        ]
        for args, lines in cases:
            with self.subTest(args=args):
                result = self.run_program(*args)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual(result.stdout.splitlines(), lines)

    def test_refused_input_gives_the_windows_texts(self):
        cases = [
            (["12a", "3"], "Invalid Input!"),
            (["5", ""], None),  # an empty field decodes 0, as the window's first request does
            (["-5", "0"], "Invalid Input!"),
            (["+5", "0"], "Invalid Input!"),
            ([" 5", "0"], "Invalid Input!"),
            (["99999999999999999999", "0"],
             "'99999999999999999999' is not a valid integer value."),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = self.run_program(*args)
                if message is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    continue
                self.assertEqual((result.returncode, result.stdout), (1, ""))
                self.assertEqual(result.stderr, "alarm_decode: " + message + "\n")

    def test_meanings_from_the_help_file(self):
        self.help_file("Caption\nE001: Mains supply lost\ne033 = Door open\n")
        result = self.run_program("1", "1")
        self.assertEqual(result.stdout.splitlines()[2:],
                         ["E001:      active\tMains supply lost", "E033:      active\tDoor open"])
        other = os.path.join(self.folder, "other.txt")
        with open(other, "w", encoding="utf-8") as file:
            file.write("Caption\nE001 - Fan stopped\n")
        result = self.run_program("--help-file", other, "1", "0")
        self.assertEqual(result.stdout.splitlines()[2:], ["E001:      active\tFan stopped"])
        # No help file at all is no error.
        result = self.run_program("--help-file=" + other + ".missing", "1", "0")
        self.assertEqual((result.returncode, result.stdout.splitlines()[2:]),
                         (0, ["E001:      active"]))

    def test_json(self):
        self.help_file("Caption\nE003: Door \"A\" open\n")
        result = self.run_program("--json", "5", "4294967295")
        self.assertEqual(result.returncode, 0)
        (line,) = result.stdout.splitlines()
        decoded = json.loads(line)
        self.assertEqual(decoded["alarm"], 5)
        self.assertEqual(decoded["alarm_e"], 4294967295)
        self.assertEqual(decoded["alarm_bits"], bits(5))
        self.assertEqual(decoded["alarm_e_bits"], "1" * 32)
        self.assertEqual(len(decoded["active"]), 34)
        self.assertEqual(decoded["active"][1], {"flag": "E003", "meaning": "Door \"A\" open"})
        self.assertEqual(decoded["active"][-1], {"flag": "E064", "meaning": ""})

    def test_standard_input_a_block_per_pair(self):
        result = self.run_program("-", stdin="5 0\n\n1,2\nx 1\n3\t ,\t4\n1 2 3\n7\n0 99999999999999999999\n")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.split("\n\n"), [
            "\n".join(["Alarm: " + bits(5), "Alarm E: " + ZEROS,
                       "E001:      active", "E003:      active"]),
            "\n".join(["Alarm: " + bits(1), "Alarm E: " + bits(2),
                       "E001:      active", "E034:      active"]),
            "\n".join(["Alarm: " + bits(3), "Alarm E: " + bits(4), "E001:      active",
                       "E002:      active", "E035:      active"]) + "\n",
        ])
        self.assertEqual(result.stderr.splitlines(), [
            "alarm_decode: line 4: Invalid Input!",
            "alarm_decode: line 6: expected two alarm words",
            "alarm_decode: line 7: expected two alarm words",
            "alarm_decode: line 8: '99999999999999999999' is not a valid integer value.",
        ])
        result = self.run_program("--json", "-", stdin="1 0\r\n2 0\r\n")
        self.assertEqual([json.loads(line)["alarm"] for line in result.stdout.splitlines()],
                         [1, 2])

    def test_command_line(self):
        for args in (["--help"], ["--version"]):
            result = self.run_program(*args)
            self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertIn("Usage: alarm_decode", self.run_program("--help").stdout)
        self.assertRegex(self.run_program("--version").stdout, r"^alarm_decode \(Alarm Decoder\) \d")
        for args, message in [
                ([], "missing the two alarm words"), (["5"], "expected two alarm words or '-'"),
                (["--watch"], "--watch needs --controller FILE"),
                (["--words", "--controller", "C.ini"], "--words needs --watch"),
                (["--frobnicate", "1", "2"], "unrecognized option '--frobnicate'"),
                (["--controller"], "option '--controller' needs a file name"),
                (["--controller", "C.ini", "1", "2"], "no numbers are taken with --controller")]:
            with self.subTest(args=args):
                result = self.run_program(*args)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.splitlines(), [
                    "alarm_decode: " + message,
                    "Try 'alarm_decode --help' for more information."])


class With_Server(Folder):
    """A pymodbus server on loopback."""

    def setUp(self):
        super().setUp()
        self.server = Server("--tcp", "0")
        self.addCleanup(self.server.close)

    def tearDown(self):
        # Whatever the file said, the server saw register reads only.
        for request in self.server.requests():
            self.assertIn(request[0], (3, 4), f"the server saw function {request[0]}")

    def settings(self, **keys):
        keys = {"Host": "127.0.0.1", "Port": self.server.port, "Alarm_Register": 100,
                "Alarm_E_Register": 102, **keys}
        return controller_file(self.folder, **keys)


class Controller(With_Server):
    """Reads once over Modbus TCP."""

    def test_reads_both_words_of_either_kind_and_order(self):
        cases = [
            ({}, 1, "holding", 100, 102, "high_first"),
            ({"Register_Type": "input"}, 1, "input", 100, 102, "high_first"),
            ({"Word_Order": "low_first"}, 1, "holding", 100, 102, "low_first"),
            ({"Unit": 17, "Register_Type": "input", "Word_Order": "low_first"},
             17, "input", 100, 102, "low_first"),
            ({"Alarm_Register": 500, "Alarm_E_Register": 20}, 2, "holding", 500, 20,
             "high_first"),
        ]
        alarm, alarm_e = 0x80000005, 0x00010002
        for keys, unit, kind, at, at_e, order in cases:
            with self.subTest(keys=keys):
                keys.setdefault("Unit", unit)
                registers = words(alarm, alarm_e, order)
                self.server.set(unit, kind, at, *registers[:2])
                self.server.set(unit, kind, at_e, *registers[2:])
                before = len(self.server.requests())
                result = self.run_program("--controller", self.settings(**keys))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.splitlines(), [
                    "Alarm: " + bits(alarm), "Alarm E: " + bits(alarm_e), "E001:      active",
                    "E003:      active", "E032:      active", "E034:      active",
                    "E049:      active"])
                # Words side by side come in one request, from the same moment.
                function = 3 if kind == "holding" else 4
                expected = ([(function, unit, 100, 4)] if abs(at - at_e) == 2 else
                            [(function, unit, at, 2), (function, unit, at_e, 2)])
                self.assertEqual(self.server.requests()[before:], expected)

    def test_json_of_a_read(self):
        self.server.set(1, "holding", 100, *words(6, 0))
        result = self.run_program("--json", "--controller", self.settings())
        decoded = json.loads(result.stdout)
        self.assertEqual((decoded["alarm"], decoded["alarm_e"]), (6, 0))
        self.assertEqual([flag["flag"] for flag in decoded["active"]], ["E002", "E003"])

    def test_exception_answer_names_register_and_exception(self):
        result = self.run_program("--controller", self.settings(Alarm_Register=999,
                                                                 Alarm_E_Register=1001))
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, (
            f"alarm_decode: cannot read the controller at 127.0.0.1:{self.server.port} (unit 1):"
            " exception 2 (illegal data address) reading holding registers 999 to 1002\n"))

    def test_a_wrong_file_sends_nothing(self):
        path = self.settings(Word_Order="sideways")
        result = self.run_program("--controller", path)
        self.assertEqual((result.returncode, result.stdout), (1, ""))
        self.assertEqual(result.stderr, "alarm_decode: " + path + ": [Controller] Word_Order "
                                        "must be high_first or low_first, not \"sideways\"\n")
        result = self.run_program("--controller", path + ".missing")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(self.server.requests(), [])

    def test_a_fault_in_mqtt_is_refused_before_any_read(self):
        """As the service refuses it: by a read, the window's read (--json) and the window's
        watch (no broker of its own) alike, and the controller is never asked."""
        faults = [
            ("Keep_Alive_S=2", "Keep_Alive_S must be a whole number from 5 to 65535, not \"2\""),
            ("Password=", "Password is refused: this file is often readable by every user of "
                          "the machine; put the password alone into a file only the watch can "
                          "read and name that file with Password_File="),
        ]
        for line, message in faults:
            path = self.settings()
            with open(path, "a", encoding="utf-8") as file:
                file.write(f"[MQTT]\nHost=127.0.0.1\n{line}\n")
            for options in ([], ["--json"], ["--json", "--watch", "--words", "--no-broker"]):
                with self.subTest(line=line, options=options):
                    result = self.run_program(*options, "--controller", path)
                    self.assertEqual((result.returncode, result.stdout), (1, ""))
                    self.assertEqual(result.stderr,
                                     f"alarm_decode: {path}: [MQTT] {message}\n")
        self.assertEqual(self.server.requests(), [])

    def test_a_file_that_names_no_controller_says_which_to_edit(self):
        """The package's sample, every line commented: read once or watched, the same message
        and exit status 78, the one the service managers do not restart; nothing sent."""
        path = os.path.join(self.folder, "Controller.ini")
        with open(path, "w", encoding="utf-8") as file:
            file.write("; the sample\n;[Controller]\n;Host=127.0.0.1\n\n;Alarm_Register=100\n"
                       "[MQTT]\nHost=127.0.0.1\n")
        for args in ([], ["--watch"], ["--watch", "--no-history"]):
            with self.subTest(args=args):
                result = self.run_program("--controller", path, *args)
                self.assertEqual((result.returncode, result.stdout), (78, ""))
                self.assertEqual(result.stderr, (
                    f"alarm_decode: {path} names no controller yet: edit this file, uncomment "
                    "[Controller] and give your controller's address and registers, as its "
                    "comments tell\n"))
        self.assertEqual(self.server.requests(), [])

    def test_service_is_only_for_the_service_manager(self):
        """--service in a terminal, or under systemd: refused, nothing read."""
        path = self.settings()
        result = self.run_program("--controller", path, "--service")
        self.assertEqual((result.returncode, result.stderr.splitlines()[0]),
                         (1, "alarm_decode: --service needs --watch"))
        result = self.run_program("--controller", path, "--watch", "--service", "--no-history")
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, r"^alarm_decode: --service is for Windows' service "
                         r"manager[,;] .*\n$")
        self.assertEqual(self.server.requests(), [])

    def test_over_ipv6(self):
        server = Server("--tcp", "0", "--address", "::1")
        self.addCleanup(server.close)
        server.set(1, "holding", 100, *words(6, 0))
        for host in ("::1", f"[::1]:{server.port}"):
            with self.subTest(host=host):
                port = {} if "]:" in host else {"Port": server.port}
                path = controller_file(self.folder, Host=host, Alarm_Register=100,
                                       Alarm_E_Register=102, **port)
                result = self.run_program("--json", "--controller", path)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(json.loads(result.stdout)["alarm"], 6)
        # Shown once bracketed.
        server.command("drop")
        result = self.run_program("--controller", self.settings(Host="[::1]", Port=server.port))
        self.assertEqual(result.returncode, 2)
        self.assertIn(f"controller at [::1]:{server.port} (unit 1): ", result.stderr)

    def test_a_server_that_is_down(self):
        port = self.server.port
        self.server.command("drop")
        start = time.monotonic()
        result = self.run_program("--controller", self.settings(Port=port))
        self.assertEqual(result.returncode, 2)
        self.assertRegex(result.stderr, r"^alarm_decode: cannot read the controller at "
                         rf"127\.0\.0\.1:{port} \(unit 1\): .*Connection refused")
        self.assertLess(time.monotonic() - start, LIMIT)


class Mistyped_File(With_Server):
    """A controller file as a newcomer mistypes it: each line nothing reads is told with its
    line and the key meant, and the file works; a key given twice or above every header is
    refused before anything is sent. A read, the window's read and watch, and --check alike."""

    def write(self, text):
        path = os.path.join(self.folder, "Controller.ini")
        with open(path, "w", encoding="utf-8") as file:
            file.write(text.format(port=self.server.port))
        return path

    def test_each_mistake_told_with_its_line_and_the_key_meant(self):
        head = "[Controller]\nHost=127.0.0.1\nPort={port}\n"
        words_at = "Alarm_Register=100\nAlarm_E_Register=102\n"
        unread = "is no key of this section, and is not read"
        cases = [
            # The file, the exit status, the messages after its path; whether it is read.
            (head + words_at + "Pol_Ms=500\n", 0,
             [f"line 6: [Controller] Pol_Ms {unread}: did you mean Poll_Ms?"], True),
            (head + "Alarm_Registr=100\nAlarm_E_Register=102\n", 1,
             [f"line 4: [Controller] Alarm_Registr {unread}: did you mean Alarm_Register?",
              "[Controller] Alarm_Register is missing"], False),
            (head + words_at + "Poll_Ms=500\nPoll_Ms=5000\n", 1,
             ["[Controller] Poll_Ms is given on line 6 and again on line 7: once, on one line "
              "(only the last would be read)"], False),
            ("; the plant\nHost=127.0.0.1\nPort={port}\n[Controller]\n" + words_at, 1,
             ["line 2: Host= is above every section header: it belongs under [Controller]"],
             False),
            (head + words_at + "[MQQT]\nHost=127.0.0.1\n", 0,
             ["line 6: [MQQT] is no section this program reads, and none of its keys is read: "
              "did you mean [MQTT]?"], True),
            (head + words_at + "Colour=red\n[MQTT]\nHost=127.0.0.1\nTopik=plant\n", 0,
             [f"line 6: [Controller] Colour {unread}",
              f"line 9: [MQTT] Topik {unread}: did you mean Topic?"], True),
            (head + words_at + "[MQTT]\nHost=127.0.0.1\nPasword_File=secret\nPassword=x\n", 1,
             [f"line 8: [MQTT] Pasword_File {unread}: did you mean Password_File?",
              "[MQTT] Password is refused: this file is often readable by every user of the "
              "machine; put the password alone into a file only the watch can read and name "
              "that file with Password_File="], False),
        ]
        self.server.set(1, "holding", 100, *words(5, 0))
        for text, code, messages, read in cases:
            path = self.write(text)
            told = "".join(f"alarm_decode: {path}: {message}\n" for message in messages)
            runs = [[], ["--json"]]
            if not read:
                runs += [["--watch"], ["--json", "--watch", "--words", "--no-broker"]]
            for options in runs:
                with self.subTest(text=text, options=options):
                    before = len(self.server.requests())
                    result = self.run_program(*options, "--controller", path)
                    self.assertEqual((result.returncode, result.stderr), (code, told))
                    self.assertEqual(len(self.server.requests()) > before, read)
                    self.assertEqual(result.stdout != "", read)
            with self.subTest(text=text, options="--check"):
                before = len(self.server.requests())
                result = self.run_program("--check", path)
                self.assertEqual((result.returncode, result.stderr), (code, told))
                self.assertEqual(len(self.server.requests()), before)
                self.assertEqual(len(result.stdout.splitlines()), 1, result.stdout)
                self.assertTrue(result.stdout.startswith(
                    f"{path} is fine: " if read else f"{path} is not fine: "), result.stdout)

    def test_a_watch_tells_them_first_and_goes_on(self):
        """As the service on Linux runs it: the warning first on standard error (its log)."""
        self.server.set(1, "holding", 100, *words(5, 0))
        path = self.write("[Controller]\nHost=127.0.0.1\nPort={port}\nAlarm_Register=100\n"
                          "Alarm_E_Register=102\nPoll_Ms=100\nTimout_Ms=500\n")
        process, lines = watch(self, [*PROGRAM, "--controller", path, "--watch", "--no-history"])
        lines.until(lambda line: "E003 raised" in line, "raising E003")
        process.send_signal(signal.SIGINT)
        self.assertEqual(process.wait(timeout=LIMIT), 0)
        self.assertEqual(process.stderr.read(),
                         f"alarm_decode: {path}: line 7: [Controller] Timout_Ms is no key of "
                         "this section, and is not read: did you mean Timeout_Ms?\n"
                         f"alarm_decode: watching controller at 127.0.0.1:{self.server.port} "
                         "(unit 1) every 100 ms: 2 flags active: E001, E003\n")


class Check(With_Server):
    """--check FILE: the file as a watch or the service would take it, [MQTT] and its files
    included; no controller or broker asked anything."""

    def test_fine_or_not_and_nothing_asked(self):
        broker = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(broker.close)
        broker.bind(("127.0.0.1", 0))
        broker.listen()
        broker.setblocking(False)
        with open(os.path.join(self.folder, "not-a-ca.pem"), "w", encoding="utf-8") as file:
            file.write("no certificate\n")
        mqtt = f"[MQTT]\nHost=127.0.0.1\nPort={broker.getsockname()[1]}\n"
        place = f"controller 127.0.0.1:{self.server.port} (unit 1)"
        cases = [
            # What [MQTT] holds besides; the exit status, the last line after the file's path.
            ("", 0, f" is fine: {place}"),
            (mqtt, 0, f" is fine: {place}; broker 127.0.0.1:{broker.getsockname()[1]}"),
            (mqtt + "Tpic=a\n", 0, f" is fine: {place}; broker 127.0.0.1:"
                                    f"{broker.getsockname()[1]}; 1 warning above"),
            (mqtt + "CA_File=not-a-ca.pem\n", 1,
             " is not fine: a read, a watch and the service refuse it"),
            (mqtt + "Keep_Alive_S=1\n", 1,
             " is not fine: a read, a watch and the service refuse it"),
        ]
        for more, code, verdict in cases:
            with self.subTest(more=more):
                path = self.settings()
                with open(path, "a", encoding="utf-8") as file:
                    file.write(more)
                result = self.run_program("--check", path)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertEqual(result.stdout, path + verdict + "\n")
                self.assertEqual(result.stderr == "", "Tpic" not in more and code == 0,
                                 result.stderr)
                self.assertRegex(result.stderr, r"\A(alarm_decode: .*\n)*\Z")
        self.assertEqual(self.server.requests(), [])
        with self.assertRaises(BlockingIOError):
            broker.accept()

    @unittest.skipIf(UNDER_WINE, "the program does not look at Windows' ACLs yet")
    def test_a_file_every_user_may_change_is_what_the_service_refuses(self):
        path = self.settings()
        os.chmod(path, 0o666)
        result = self.run_program("--check", path)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, f"{path} is not fine: the service refuses it (a read "
                                        "and a watch warn)\n")
        warned = result.stderr.splitlines()
        self.assertEqual(len(warned), 1, result.stderr)
        self.assertTrue(warned[0].startswith(f"alarm_decode: {path}"), warned)
        self.assertTrue(warned[0].endswith("; the service does not start until it is mended"),
                        warned)
        self.assertEqual(self.server.requests(), [])

    def test_a_file_that_cannot_be_used_and_the_command_line(self):
        nothing = os.path.join(self.folder, "Sample.ini")
        with open(nothing, "w", encoding="utf-8") as file:
            file.write(";[Controller]\n;Host=127.0.0.1\n")
        missing = os.path.join(self.folder, "none.ini")
        for path, message in [
                (nothing, f"{nothing} names no controller yet: edit this file, uncomment "
                          "[Controller] and give your controller's address and registers, as "
                          "its comments tell"),
                (missing, f"{missing}: cannot read the file")]:
            with self.subTest(path=path):
                result = self.run_program(f"--check={path}")
                self.assertEqual((result.returncode, result.stderr),
                                 (1, f"alarm_decode: {message}\n"))
                self.assertEqual(result.stdout, f"{path} is not fine: a read, a watch and the "
                                                "service refuse it\n")
        for args in (["--check", nothing, "--watch"], ["--json", f"--check={nothing}"],
                     ["--controller", nothing, "--check", nothing], ["--check"]):
            with self.subTest(args=args):
                result = self.run_program(*args)
                self.assertEqual((result.returncode, result.stdout), (1, ""))
                self.assertEqual(result.stderr.splitlines()[0],
                                 "alarm_decode: --check FILE is taken alone"
                                 if len(args) > 1 else
                                 "alarm_decode: option '--check' needs a file name")


@unittest.skipIf(UNDER_WINE, "Windows keeps who may read or write a file in its ACL, which "
                             "the program does not look at yet")
class Exposed_Files(With_Server):
    """A controller file every user may change, in a folder every user may change, and a secret
    every user may read: one line each, and the read goes on; the service refuses them."""

    def setUp(self):
        super().setUp()
        self.server.set(1, "holding", 100, *words(4, 0))
        self.site = os.path.join(self.folder, "site")
        os.mkdir(self.site, 0o755)
        for name in ("password", "ca.crt", "client.crt", "client.key"):
            with open(os.path.join(self.site, name), "w", encoding="utf-8") as file:
                file.write("secret\n")
            os.chmod(os.path.join(self.site, name), 0o600)
        self.path = controller_file(self.site, Host="127.0.0.1", Port=self.server.port,
                                    Alarm_Register=100, Alarm_E_Register=102)
        with open(self.path, "a", encoding="utf-8") as file:
            file.write("[MQTT]\nHost=127.0.0.1\nUsername=watch\nPassword_File=password\n"
                       "CA_File=ca.crt\nCert_File=client.crt\nKey_File=client.key\n")
        os.chmod(self.path, 0o644)

    def as_started(self, by_systemd, *args):
        """The program as systemd starts a service: SYSTEMD_EXEC_PID its own process id (exec
        keeps the shell's); otherwise a shell's, inherited from a service."""
        number = "$$" if by_systemd else "$PPID"
        return subprocess.run(["/bin/sh", "-c", f'SYSTEMD_EXEC_PID={number} exec "$@"', "sh",
                               *PROGRAM, *args], cwd=self.folder, text=True,
                              capture_output=True, timeout=LIMIT)

    def test_one_line_each_and_the_service_refuses(self):
        site, path = self.site, self.path
        secret = "every user of this machine may read this secret"
        changed = ("every user of this machine may change this file, and with it what the watch "
                   "reads and where it writes")
        cases = [
            ([(path, 0o666)], [f"{path}: {changed} (mode 0666): chmod o-w {path}"]),
            ([(site, 0o777)], [f"{path}: every user of this machine may put another file in its "
                               f"place: its folder {site} is writable by all (mode 0777): "
                               f"chmod o-w {site}"]),
            ([(os.path.join(site, "password"), 0o644)],
             [f"{site}/password: {secret} (mode 0644): chmod o-r {site}/password"]),
            ([(os.path.join(site, "client.key"), 0o604), (path, 0o646)],
             [f"{path}: {changed} (mode 0646): chmod o-w {path}",
              f"{site}/client.key: {secret} (mode 0604): chmod o-r {site}/client.key"]),
            # A group is the site's choice; in a sticky folder nobody replaces another's file.
            ([(os.path.join(site, "password"), 0o640), (path, 0o664)], []),
            ([(site, 0o1777)], []),
        ]
        for modes, lines in cases:
            with self.subTest(modes=modes):
                for name, mode in modes:
                    os.chmod(name, mode)
                try:
                    read = self.run_program("--controller", path)
                    inherited = self.as_started(False, "--controller", path)
                    asked = len(self.server.requests())
                    service = self.as_started(True, "--controller", path)
                    unasked = len(self.server.requests()) == asked
                finally:
                    os.chmod(site, 0o755)
                    for name, mode in modes:
                        os.chmod(name, 0o755 if name == site else 0o600)
                    os.chmod(path, 0o644)
                warned = [f"alarm_decode: {line}" for line in lines]
                for result in (read, inherited):
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertIn("E003:      active", result.stdout)
                    self.assertEqual(result.stderr.splitlines(), warned)
                if lines:
                    self.assertEqual((service.returncode, service.stdout), (1, ""))
                    self.assertEqual(service.stderr.splitlines(), [
                        line + "; the service does not start until it is mended"
                        for line in warned])
                    self.assertTrue(unasked, "the service read the controller")
                else:
                    self.assertEqual((service.returncode, service.stderr), (0, ""))


class Unanswering(Folder):
    """Servers that take the connection, then never answer or answer garbage: the read ends
    with its timeout, or as soon as the garbage shows it answers nothing asked."""

    def test_silence_and_garbage_end_at_the_timeout(self):
        told = {"silent": "no answer within 400 ms",
                "garbage": "answer not taken reading holding registers 0 to 3: transaction id "
                           "57005 where the request's is 1"}
        for mode in ("silent", "garbage"):
            with self.subTest(mode=mode):
                server = Server("--tcp", "0", "--mode", mode)
                self.addCleanup(server.close)
                path = controller_file(self.folder, Host="127.0.0.1", Port=server.port,
                                       Alarm_Register=0, Alarm_E_Register=2, Timeout_Ms=400)
                start = time.monotonic()
                result = self.run_program("--controller", path)
                took = time.monotonic() - start
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr, (
                    f"alarm_decode: cannot read the controller at 127.0.0.1:{server.port} "
                    f"(unit 1): {told[mode]}\n"))
                # Not before the timeout. The message says the read ended at it; a read that
                # never ended would run into LIMIT. No upper bound of time: starting a program
                # under Wine on a busy machine took over 20 s.
                if mode == "silent":
                    self.assertGreaterEqual(took, 0.4)


class Hostile(Folder):
    """A server that lies (hostile_modbus_server.py, raw sockets): an answer that is not the
    request's is never taken, each such read ends within its timeout with the reason, and
    the next, right answer is read."""

    def setUp(self):
        super().setUp()
        self.server = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "hostile_modbus_server.py"), "127.0.0.1"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.addCleanup(self.end_server)
        self.port = int(self.server.stdout.readline().split()[1].rsplit(":", 1)[1])

    def end_server(self):
        self.server.stdin.close()
        self.server.kill()
        self.server.wait()
        self.server.stdout.close()

    def next_answer(self, mode):
        self.server.stdin.write(mode + "\n")
        self.server.stdin.flush()
        self.assertEqual(self.server.stdout.readline().strip(), "ok")

    def test_answers_not_to_the_request_are_refused(self):
        path = controller_file(self.folder, Host="127.0.0.1", Port=self.port, Unit=7,
                               Alarm_Register=0, Alarm_E_Register=2, Timeout_Ms=1000)
        registers = "answer not taken reading holding registers 0 to 3: "
        cases = [
            ("unit", registers + "unit 8 where unit 7 was asked"),
            ("function", registers + "function 4 where function 3 was asked"),
            ("protocol", registers + "protocol id 1, not Modbus's 0"),
            ("transaction", registers + "transaction id 2 where the request's is 1"),
            ("long_mbap", registers + "MBAP length 13 where its PDU's own makes 11"),
            ("short_mbap", registers + "MBAP length 9 where its PDU's own makes 11"),
            ("byte_count", registers + "6 bytes of values where 4 registers take 8"),
            ("garbage", registers + "transaction id 57005 where the request's is 1"),
            ("endless", registers + "MBAP length 254 where its PDU's own makes 11"),
            ("slow", "no answer within 1000 ms"),
            ("silent", "no answer within 1000 ms"),
        ]
        for mode, reason in cases:
            with self.subTest(mode=mode):
                self.next_answer(mode)
                result = self.run_program("--controller", path)
                self.assertEqual((result.returncode, result.stdout), (2, ""))
                self.assertEqual(result.stderr, "alarm_decode: cannot read the controller at "
                                 f"127.0.0.1:{self.port} (unit 7): {reason}\n")
                # The next answer is right, and read.
                self.assertEqual(self.read_words(path), (0x00010002, 0x00030004))
        # Split into pieces, a right answer is waited for and taken.
        self.next_answer("split")
        self.assertEqual(self.read_words(path), (0x00010002, 0x00030004))

    def test_a_watch_goes_on_past_a_lying_answer(self):
        path = controller_file(self.folder, Host="127.0.0.1", Port=self.port, Unit=7,
                               Alarm_Register=0, Alarm_E_Register=2, Poll_Ms=100)
        process, lines = watch(self, [*PROGRAM, "--controller", path, "--watch", "--json"])
        # The first read's flags, E002 to E050.
        lines.until(lambda line: '"E050"' in line, "the first read")
        self.next_answer("unit")
        lost = lines.until(lambda line: '"unreachable"' in line, "the lie refused")
        self.assertIn("unit 8 where unit 7 was asked", lost[-1])
        lines.until(lambda line: '"reachable"' in line, "read again")
        # No flag changed: the lie was not taken for the words.
        self.assertFalse([line for line in lost if '"flag"' in line])
        # Ended as a user ends it: under Wine a killed wrapper leaves the program running.
        process.send_signal(signal.SIGINT)
        self.assertEqual(process.wait(timeout=LIMIT), 0)

    def read_words(self, path):
        result = self.run_program("--json", "--controller", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        decoded = json.loads(result.stdout)
        return decoded["alarm"], decoded["alarm_e"]


class Watch(With_Server):
    """--watch: flags raised and cleared as they happen, a controller lost and found again."""

    def start_watch(self, *extra, **keys):
        return watch(self, [*PROGRAM, "--controller", self.settings(Poll_Ms=100, **keys),
                            "--watch", *extra])

    def test_raised_cleared_lost_and_found_then_stopped(self):
        self.help_file("Caption\nE003: Door open\n")
        self.server.set(1, "holding", 100, *words(5, 0))
        process, lines = self.start_watch()
        first = lines.until(lambda line: line.endswith("E003 raised\tDoor open"), "raising E003")
        self.assertEqual([line.split(" ", 1)[1] for line in first],
                         ["E001 raised", "E003 raised\tDoor open"])
        for line in first:
            self.assertRegex(line, "^" + TIME + " ")

        # An alarm that comes and goes between two looks at the display.
        self.server.set(1, "holding", 100, *words(4, 0x80000000))
        changed = lines.until(lambda line: "E064" in line, "raising E064")
        self.assertEqual([line.split(" ", 1)[1] for line in changed],
                         ["E001 cleared", "E064 raised"])
        self.server.set(1, "holding", 100, *words(4, 0))
        self.assertEqual(lines.until(lambda line: "E064" in line, "clearing E064")[0]
                         .split(" ", 1)[1], "E064 cleared")

        port = self.server.port
        self.server.command("drop")
        lost = lines.until(lambda line: "unreachable" in line, "saying the controller is lost")
        self.assertRegex(lost[0], "^" + TIME + " controller unreachable: .+")
        self.server.set(1, "holding", 100, *words(6, 0))
        self.server.command("restore")
        self.assertEqual(self.server.port, port)
        back = lines.until(lambda line: "E002" in line, "raising E002 once back")
        self.assertEqual([line.split(" ", 1)[1] for line in back],
                         ["controller reachable", "E002 raised"])

        process.send_signal(signal.SIGINT)
        self.assertEqual(process.wait(timeout=LIMIT), 0)
        self.assertEqual(lines.rest(), [])
        # What it watches, once at its first read; nothing of the outage, printed as an event.
        self.assertEqual(process.stderr.read(),
                         f"alarm_decode: watching controller at 127.0.0.1:{port} (unit 1) every "
                         "100 ms: 2 flags active: E001, E003\n")
        # One "unreachable" line however many reads failed.
        self.assertEqual(sum("unreachable" in line for line in lines.seen), 1)
        self.assertTrue(all(line.endswith("\n") for line in lines.seen))

    @unittest.skipIf(UNDER_WINE, "Windows has no SIGTERM; Ctrl+C is SIGINT under Wine")
    def test_json_and_sigterm(self):
        self.server.set(1, "holding", 100, *words(0, 2))
        process, lines = self.start_watch("--json")
        line = lines.until(lambda line: "E034" in line, "raising E034")[0]
        event = json.loads(line)
        self.assertRegex(event.pop("time"), "^" + TIME + "$")
        self.assertEqual(event, {"flag": "E034", "state": "raised", "meaning": ""})
        self.server.command("drop")
        event = json.loads(lines.until(lambda line: "controller" in line, "losing it")[0])
        self.assertEqual(event["controller"], "unreachable")
        self.assertTrue(event["reason"])
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=LIMIT), 0)

    def test_words_after_the_first_read_and_each_change(self):
        self.server.set(1, "holding", 100, *words(5, 0))
        for form in ("text", "json"):
            with self.subTest(form=form):
                extra = ["--json"] if form == "json" else []
                process, lines = self.start_watch("--words", *extra)

                def parsed(line):
                    if form == "json":
                        return json.loads(line)
                    time_text, rest = line.split(" ", 1)
                    return {"time": time_text, "line": rest}

                def is_words(line):
                    event = parsed(line)
                    return "alarm" in event or event.get("line", "").startswith("words ")

                first = [parsed(line) for line in lines.until(is_words, "with the words")]
                self.assertEqual(len(first), 3)
                self.assertEqual(first[2]["time"], first[0]["time"])
                self.assertRegex(first[2]["time"], "^" + TIME + "$")
                if form == "json":
                    self.assertEqual(set(first[2]), {"time", "alarm", "alarm_e"})
                    self.assertEqual((first[2]["alarm"], first[2]["alarm_e"]), (5, 0))
                else:
                    self.assertEqual(first[2]["line"], "words 5 0")
                # Only a change brings the words again, after its flag lines.
                self.server.set(1, "holding", 100, *words(4, 0x80000000))
                changed = [parsed(line) for line in lines.until(is_words, "with the new words")]
                if form == "json":
                    self.assertEqual([e.get("flag") for e in changed], ["E001", "E064", None])
                    self.assertEqual((changed[2]["alarm"], changed[2]["alarm_e"]),
                                     (4, 0x80000000))
                else:
                    self.assertEqual([e["line"] for e in changed],
                                     ["E001 cleared", "E064 raised", "words 4 2147483648"])
                self.server.set(1, "holding", 100, *words(5, 0))
                lines.until(is_words, "back at the first words")
                process.send_signal(signal.SIGINT)
                self.assertEqual(process.wait(timeout=LIMIT), 0)
                self.assertEqual(lines.rest(), [])

    def test_first_read_failing(self):
        port = self.server.port
        self.server.set(1, "holding", 100, *words(1, 0))
        self.server.command("drop")
        process, lines = self.start_watch(Port=port)
        lines.until(lambda line: "unreachable" in line, "saying the controller is unreachable")
        self.server.command("restore")
        back = lines.until(lambda line: "E001" in line, "raising E001")
        self.assertEqual([line.split(" ", 1)[1] for line in back],
                         ["controller reachable", "E001 raised"])
        process.send_signal(signal.SIGINT)
        self.assertEqual(process.wait(timeout=LIMIT), 0)
        # Its line tells the first read as it went, and none follows once it answers.
        self.assertRegex(process.stderr.read(),
                         rf"^alarm_decode: watching controller at 127\.0\.0\.1:{port} \(unit 1\) "
                         r"every 100 ms: not read yet \(.*Connection refused.*\); tried again "
                         r"at every poll\n$")

    def test_start_lines_for_a_person_and_quiet_for_a_script(self):
        # No flag active; --quiet leaves the line out and the events as they were; --json
        # changes the events only.
        self.server.set(1, "holding", 100, *words(0, 0))
        start = (f"alarm_decode: watching controller at 127.0.0.1:{self.server.port} (unit 1) "
                 "every 100 ms: no flag active\n")
        for extra, told in ((["--words"], start), (["--words", "--json"], start),
                            (["--words", "--quiet"], "")):
            with self.subTest(extra=extra):
                process, lines = self.start_watch(*extra)
                first = lines.until(lambda line: "words" in line or "alarm" in line,
                                    "with the words")
                self.assertEqual(len(first), 1)
                # A flag raised later is an event, never a second start line.
                self.server.set(1, "holding", 100, *words(2, 0))
                lines.until(lambda line: "E002" in line, "raising E002")
                self.server.set(1, "holding", 100, *words(0, 0))
                lines.until(lambda line: "E002" in line, "clearing E002")
                process.send_signal(signal.SIGINT)
                self.assertEqual(process.wait(timeout=LIMIT), 0)
                self.assertEqual(process.stderr.read(), told)


def sections(folder, controllers, before=""):
    """A controller file of [Controller.NAME] sections: controllers maps each name to its keys."""
    path = os.path.join(folder, "Controller.ini")
    with open(path, "w", encoding="utf-8") as file:
        file.write(before)
        for name, keys in controllers.items():
            file.write(f"[Controller.{name}]\n")
            for key, value in keys.items():
                file.write(f"{key}={value}\n")
    return path


class Several_Controllers(Folder):
    """One file, several TCP controllers: each a server of its own, one of them gone."""

    def setUp(self):
        super().setUp()
        self.servers = {}
        for name in ("press", "Pump-2"):
            self.servers[name] = Server("--tcp", "0")
            self.addCleanup(self.servers[name].close)
        self.servers["press"].set(1, "holding", 100, *words(5, 0))
        self.servers["Pump-2"].set(1, "holding", 100, *words(2, 1))
        # A port nothing listens on: taken from a server stopped at once.
        gone = Server("--tcp", "0")
        self.gone_port = gone.port
        gone.command("drop")
        gone.close()

    def file(self, with_gone=True, **keys):
        controllers = {name: {"Host": "127.0.0.1", "Port": server.port, "Alarm_Register": 100,
                              "Alarm_E_Register": 102, **keys}
                       for name, server in self.servers.items()}
        if with_gone:
            controllers["gone"] = {"Host": "127.0.0.1", "Port": self.gone_port,
                                   "Alarm_Register": 100, "Alarm_E_Register": 102, **keys}
        return sections(self.folder, controllers)

    def test_read_once_a_block_each_and_the_lost_one_said(self):
        path = self.file()
        result = self.run_program("--controller", path)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout.split("\n\n"), [
            "\n".join(["== press ==", "Alarm: " + bits(5), "Alarm E: " + ZEROS,
                       "E001:      active", "E003:      active"]),
            "\n".join(["== Pump-2 ==", "Alarm: " + bits(2), "Alarm E: " + bits(1),
                       "E002:      active", "E033:      active"]) + "\n"])
        self.assertRegex(result.stderr, r"^alarm_decode: gone: cannot read the controller at "
                         rf"127\.0\.0\.1:{self.gone_port} \(unit 1\): .*Connection refused.*\n$")

        result = self.run_program("--json", "--controller", path)
        self.assertEqual(result.returncode, 2)
        objects = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual([(o["controller"], o["alarm"], o["alarm_e"]) for o in objects],
                         [("press", 5, 0), ("Pump-2", 2, 1)])

    def test_only_the_controllers_asked_for(self):
        path = self.file()
        cases = [
            # One chosen prints as one controller always has: no header, no name.
            (["--only", "PRESS"], 0, ["Alarm: " + bits(5), "Alarm E: " + ZEROS,
                                      "E001:      active", "E003:      active"], ""),
            (["--only=pump-2,press"], 0, ["== press ==", "Alarm: " + bits(5),
                                          "Alarm E: " + ZEROS, "E001:      active",
                                          "E003:      active", "", "== Pump-2 ==",
                                          "Alarm: " + bits(2), "Alarm E: " + bits(1),
                                          "E002:      active", "E033:      active"], ""),
            (["--only", "gone"], 2, [], "alarm_decode: cannot read the controller at "),
            (["--only", "press,boiler"], 1, [],
             f"alarm_decode: --only: {path} names no controller \"boiler\" "
             "(it names press, Pump-2, gone)\n"),
        ]
        for args, code, lines, message in cases:
            with self.subTest(args=args):
                result = self.run_program("--controller", path, *args)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertEqual(result.stdout.splitlines(), lines)
                self.assertTrue(result.stderr.startswith(message), result.stderr)
        result = self.run_program("--only", "press", "1", "2")
        self.assertEqual(result.stderr.splitlines()[0],
                         "alarm_decode: --only needs --controller FILE, --events or --report")

    def test_a_file_at_fault_sends_nothing(self):
        path = sections(self.folder, {"press": {"Host": "127.0.0.1",
                                                "Port": self.servers["press"].port,
                                                "Alarm_Register": 100, "Alarm_E_Register": 102},
                                      "PRESS": {"Host": "127.0.0.1", "Alarm_Register": 0,
                                                "Alarm_E_Register": 2}})
        for args in ([], ["--watch"]):
            result = self.run_program("--controller", path, *args)
            self.assertEqual((result.returncode, result.stdout), (1, ""))
            self.assertIn("[Controller.PRESS] \"PRESS\" is the name of [Controller.press]",
                          result.stderr)
        self.assertEqual(self.servers["press"].requests(), [])

    def test_watch_names_each_line_and_a_lost_one_holds_up_none(self):
        for form in ("text", "json"):
            with self.subTest(form=form):
                self.servers["press"].set(1, "holding", 100, *words(5, 0))
                self.servers["Pump-2"].set(1, "holding", 100, *words(2, 1))
                extra = ["--json"] if form == "json" else []
                path = self.file(Poll_Ms=100)
                # And one that takes the connection and never answers, as long as it may.
                mute = Server("--tcp", "0", "--mode", "silent")
                self.addCleanup(mute.close)
                with open(path, "a", encoding="utf-8") as file:
                    file.write(f"[Controller.mute]\nHost=127.0.0.1\nPort={mute.port}\n"
                               "Alarm_Register=0\nAlarm_E_Register=2\nTimeout_Ms=60000\n"
                               "[Watch]\nHistory=history.sqlite\n")
                process, lines = watch(self, [*PROGRAM, "--controller", path, "--watch",
                                              "--words", *extra])

                def parsed(line):
                    if form == "json":
                        event = json.loads(line)
                        self.assertRegex(event.pop("time"), "^" + TIME + "$")
                        return event
                    self.assertRegex(line, "^" + TIME + " ")
                    return line.split(" ", 1)[1]

                told = set()

                def all_told(line):
                    for name in ("press", "Pump-2"):
                        if f" {name} words " in line or (f'"controller":"{name}"' in line
                                                         and '"alarm"' in line):
                            told.add(name)
                    if "unreachable" in line:
                        told.add("gone")
                    return told == {"press", "Pump-2", "gone"}

                seen = [parsed(line) for line in lines.until(all_told, "from every controller")]
                if form == "json":
                    self.assertIn({"controller": "press", "flag": "E003", "state": "raised",
                                   "meaning": ""}, seen)
                    self.assertIn({"controller": "Pump-2", "alarm": 2, "alarm_e": 1}, seen)
                    lost = [e for e in seen if e.get("state") == "unreachable"]
                    self.assertEqual([e["controller"] for e in lost], ["gone"])
                    self.assertTrue(all("controller" in e for e in seen))
                else:
                    self.assertIn("press E003 raised", seen)
                    self.assertIn("Pump-2 E033 raised", seen)
                    self.assertIn("Pump-2 words 2 1", seen)
                    self.assertTrue(any(e.startswith("gone controller unreachable: ")
                                        for e in seen), seen)
                # While gone stays lost, a change of another is told at its next reads.
                self.servers["Pump-2"].set(1, "holding", 100, *words(0, 1))
                changed = parsed(lines.until(lambda line: "E002" in line, "clearing E002")[-1])
                self.assertEqual(changed, {"controller": "Pump-2", "flag": "E002",
                                           "state": "cleared", "meaning": ""}
                                 if form == "json" else "Pump-2 E002 cleared")
                self.assertFalse(any("mute" in line for line in lines.seen))
                process.send_signal(signal.SIGINT)
                self.assertEqual(process.wait(timeout=LIMIT), 0)
                # A line for each controller at its first read, whichever came first; none
                # for the mute one, whose first read has not ended.
                told = sorted(process.stderr.read().splitlines())
                self.assertEqual(len(told), 3, told)
                self.assertRegex(told[0], rf"^alarm_decode: watching Pump-2 at 127\.0\.0\.1:"
                                 rf"{self.servers['Pump-2'].port} \(unit 1\) every 100 ms: "
                                 r"2 flags active: E002, E033$")
                self.assertRegex(told[1], rf"^alarm_decode: watching gone at 127\.0\.0\.1:"
                                 rf"{self.gone_port} \(unit 1\) every 100 ms: not read yet "
                                 r"\(.+\); tried again at every poll$")
                self.assertRegex(told[2], rf"^alarm_decode: watching press at 127\.0\.0\.1:"
                                 rf"{self.servers['press'].port} \(unit 1\) every 100 ms: "
                                 r"2 flags active: E001, E003$")
                # The history names each controller; --events prints the names as the watch did.
                result = self.run_program("--events", "--history", "history.sqlite")
                self.assertIn("Pump-2 E002 cleared", result.stdout)
                self.assertRegex(result.stdout, r"gone controller unreachable: ")
                os.remove(os.path.join(self.folder, "history.sqlite"))


@unittest.skipIf(UNDER_WINE, "serial lines are Linux's here: Wine's COM ports are not set up")
@unittest.skipUnless(shutil.which("socat"), "socat is not installed")
class Noisy_Serial_Line(Folder):
    """Every answer with a wrong CRC (wrong_crc_line.py): Qt's RTU client warns at each."""

    def test_only_the_programs_own_lines_unless_qt_logging_rules_asks(self):
        line = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                              "wrong_crc_line.py"), self.folder],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(line.wait)
        self.addCleanup(line.stdin.close)
        self.addCleanup(line.stdout.close)
        path = line.stdout.readline().split(" ", 1)[1].strip()
        controller = controller_file(self.folder, Serial_Port=path, Baud=19200, Parity="none",
                                     Timeout_Ms=300, Alarm_Register=0, Alarm_E_Register=2)
        own = f"alarm_decode: cannot read the controller at {path} (unit 1): no answer within 300 ms"
        for rules, qt_lines in ((None, False), ("qt.modbus*=true", True)):
            with self.subTest(rules=rules):
                env = {key: value for key, value in os.environ.items()
                       if not key.startswith("QT_LOGGING")}
                if rules:
                    env["QT_LOGGING_RULES"] = rules
                result = subprocess.run([*PROGRAM, "--controller", controller], cwd=self.folder,
                                        text=True, capture_output=True, timeout=LIMIT, env=env)
                self.assertEqual(result.returncode, 2)
                lines = result.stderr.splitlines()
                self.assertIn(own, lines)
                if qt_lines:
                    self.assertTrue(any("Discarding response with wrong CRC" in text
                                        for text in lines), result.stderr)
                else:
                    self.assertEqual(lines, [own])


@unittest.skipIf(UNDER_WINE, "serial lines are Linux's here: Wine's COM ports are not set up")
@unittest.skipUnless(shutil.which("socat"), "socat is not installed")
class Serial_Line(Folder):
    """Modbus RTU through a pseudo-terminal pair. A pseudo-terminal has no parity bits, and
    Linux refuses a change of parity alone on one: these run without parity."""

    def setUp(self):
        super().setUp()
        self.server_end = os.path.join(self.folder, "controller")
        self.our_end = os.path.join(self.folder, "ttyS_test")
        self.socat = subprocess.Popen(
            ["socat", f"pty,raw,echo=0,link={self.server_end}",
             f"pty,raw,echo=0,link={self.our_end}"], stderr=subprocess.DEVNULL)
        self.addCleanup(self.socat.wait)
        self.addCleanup(self.socat.terminate)
        deadline = time.monotonic() + LIMIT
        while not (os.path.exists(self.server_end) and os.path.exists(self.our_end)):
            self.assertLess(time.monotonic(), deadline, "socat made no pseudo-terminals")
            time.sleep(0.01)
        self.server = Server("--rtu", self.server_end)
        self.addCleanup(self.server.close)

    def test_read_once_and_watch(self):
        self.server.set(17, "input", 10, *words(0x10, 0x20, "low_first"))
        path = controller_file(self.folder, Serial_Port=self.our_end, Baud=19200, Parity="none",
                               Unit=17, Register_Type="input", Word_Order="low_first",
                               Alarm_Register=10, Alarm_E_Register=12, Poll_Ms=100)
        result = self.run_program("--controller", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines()[2:], ["E005:      active", "E038:      active"])

        process, lines = watch(self, [*PROGRAM, "--controller", path, "--watch"])
        lines.until(lambda line: "E038 raised" in line, "raising E038")
        self.server.set(17, "input", 10, *words(0, 0x20, "low_first"))
        lines.until(lambda line: "E005 cleared" in line, "clearing E005")
        process.send_signal(signal.SIGINT)
        self.assertEqual(process.wait(timeout=LIMIT), 0)
        self.assertEqual({request[0] for request in self.server.requests()}, {4})

    def test_several_units_take_turns_on_the_line(self):
        # Unit 5 is on the line and lost: it takes requests and never answers.
        self.server.close()
        self.server = Server("--rtu", self.server_end, "--quiet-units", "5")
        self.addCleanup(self.server.close)
        for unit, alarm in ((1, 1), (2, 2), (17, 4)):
            self.server.set(unit, "holding", 0, *words(alarm, 0))
        controllers = {name: {"Serial_Port": self.our_end, "Parity": "none", "Unit": unit,
                              "Alarm_Register": 0, "Alarm_E_Register": 2, "Poll_Ms": 100,
                              "Timeout_Ms": 300}
                       for name, unit in (("a", 1), ("lost", 5), ("b", 2), ("c", 17))}
        path = sections(self.folder, controllers)
        result = self.run_program("--controller", path)
        self.assertEqual(result.returncode, 2)
        self.assertEqual([line for line in result.stdout.splitlines() if "active" in line or
                          line.startswith("==")],
                         ["== a ==", "E001:      active", "== b ==", "E002:      active",
                          "== c ==", "E003:      active"])
        self.assertEqual(result.stderr, "alarm_decode: lost: cannot read the controller at "
                         f"{self.our_end} (unit 5): no answer within 300 ms\n")

        process, lines = watch(self, [*PROGRAM, "--controller", path, "--watch"])
        first = {"a E001 raised", "b E002 raised", "c E003 raised",
                 "lost controller unreachable: no answer within 300 ms"}
        told = set()

        def all_told(line):
            told.add(line.split(" ", 1)[1])
            return first <= told
        lines.until(all_told, "from every unit")
        self.server.set(2, "holding", 0, *words(6, 0))
        lines.until(lambda line: "b E003 raised" in line, "raising E003 of unit 2")
        self.server.set(17, "holding", 0, *words(0, 0))
        lines.until(lambda line: "c E003 cleared" in line, "clearing E003 of unit 17")
        process.send_signal(signal.SIGINT)
        self.assertEqual(process.wait(timeout=LIMIT), 0)
        requests = self.server.requests()
        self.assertEqual({request[0] for request in requests}, {3})
        self.assertEqual({request[1] for request in requests}, {1, 2, 5, 17})

    def test_a_port_that_does_not_exist(self):
        path = controller_file(self.folder, Serial_Port=self.our_end + "_none", Parity="none",
                               Alarm_Register=0, Alarm_E_Register=2)
        result = self.run_program("--controller", path)
        self.assertEqual(result.returncode, 2)
        self.assertTrue(result.stderr.startswith(
            f"alarm_decode: cannot read the controller at {self.our_end}_none (unit 1): "),
            result.stderr)


if __name__ == "__main__":
    # A watch keeps its alarm history in the user's data folder: never the real one here.
    data_home = tempfile.mkdtemp(prefix="alarm_decode_data_")
    os.environ["XDG_DATA_HOME"] = data_home
    main_program = os.path.abspath(sys.argv.pop(1))
    PROGRAM = [WINE_RUN, main_program] if UNDER_WINE else [main_program]
    outcome = unittest.main(verbosity=2, exit=False).result
    failed = len(outcome.failures) + len(outcome.errors)
    passed = outcome.testsRun - failed - len(outcome.skipped)
    shutil.rmtree(data_home, True)
    print(f"alarm_decode: {passed} passed, {failed} failed", flush=True)
    sys.exit(1 if failed else 0)
