#!/usr/bin/python3
"""alarm_decode --watch publishing to an MQTT broker: Debian's mosquitto broker started here on
loopback ports of its own (a password file made with mosquitto_passwd, TLS listeners with
certificates made here with openssl), mosquitto_sub as the independent client, and pymodbus
(tests/controller/modbus_server.py) as the controller. Given alarm_decode.exe, runs it under Wine
(WINEPREFIX set up by script/windows-test): Windows has no SIGTERM, so a clean stop there is
Ctrl+C (SIGINT under Wine).
Ends with "alarm_broker: N passed, M failed", as its ctest entry is named.
Usage: test_broker.py ALARM_DECODE [unittest options]"""
import contextlib
import json
import os
import queue
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "controller"))
from modbus_peer import Server, words  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mqtt_peers  # noqa: E402
from mqtt_peers import Mosquitto, Stream, free_port  # noqa: E402

PROGRAM = None
# The command that runs it, and whether that is Wine (known before the tests are).
COMMAND = []
UNDER_WINE = __name__ == "__main__" and sys.argv[1:2] != [] and sys.argv[1].endswith(".exe")
WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "windows", "wine_run.sh")
# How a clean stop is asked for: Ctrl+C on Windows.
STOP = signal.SIGINT if UNDER_WINE else signal.SIGTERM
# Bounds only: nothing waits this long unless something is wrong. Past the longest backoff
# between two attempts to reach the broker (30 s, after a refusal).
LIMIT = 45
USER, PASSWORD = "watch", "s3cret pass"
PREFIX = "site/line-1"
CLIENT_ID = "test-watch"
EVENTS = f"{PREFIX}/controller/event"
STATE = f"{PREFIX}/controller/state"
STATUS = f"{PREFIX}/watcher/{CLIENT_ID}"


def run(*command, cwd=None):
    subprocess.run(command, cwd=cwd, check=True, capture_output=True, timeout=LIMIT)


class Broker(Mosquitto):
    """Debian's mosquitto on loopback: a plain listener with a password file, and three TLS
    listeners, one whose certificate names localhost, one whose names another host and one
    that demands a client certificate."""

    def __init__(self, folder, persistence=False):
        super().__init__(folder, LIMIT)
        self.port, self.tls_port, self.other_tls_port = free_port(), free_port(), free_port()
        self.client_cert_port = free_port()
        passwords = os.path.join(folder, "passwords")
        run("mosquitto_passwd", "-b", "-c", passwords, USER, PASSWORD)
        self.make_certificates()
        config = [
            "per_listener_settings false", "allow_anonymous false",
            f"password_file {passwords}", f"persistence {str(persistence).lower()}",
            f"persistence_location {folder}/", "log_dest stderr",
            f"listener {self.port} 127.0.0.1", *self.tls_listener(self.tls_port),
            *self.tls_listener(self.other_tls_port, "other"),
            *self.tls_listener(self.client_cert_port, require_certificate=True)]
        if os.geteuid() == 0:
            config.append("user root")  # else it becomes "mosquitto", who cannot read here
        with open(self.config, "w") as file:
            file.write("\n".join(config) + "\n")

    def start(self):
        self.start_listening((self.port, self.tls_port, self.other_tls_port,
                              self.client_cert_port))


class Subscriber:
    """mosquitto_sub on every topic under the prefix: (retained, topic, payload) a message."""

    def __init__(self, test, broker, *extra):
        self.process = subprocess.Popen(
            ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-u", USER, "-P",
             PASSWORD, "-q", "1", "-t", f"{PREFIX}/#", "-t", "probe", "-F", "%r %t %p", *extra],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        test.addCleanup(self.close)
        self.lines = Stream(self.process.stdout, LIMIT)
        self.broker = broker

    def close(self):
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()

    def until(self, predicate, what):
        """Messages up to and including the first that satisfies predicate."""
        def parse(line):
            retained, topic, payload = line.split(" ", 2)
            return retained == "1", topic, payload
        taken = self.lines.until(lambda line: predicate(*parse(line)), what)
        return [parse(line) for line in taken]

    def ready(self):
        """Waits until the subscription holds: a probe published after it comes back."""
        token = str(time.monotonic())
        deadline = time.monotonic() + LIMIT
        while True:
            run("mosquitto_pub", "-h", "127.0.0.1", "-p", str(self.broker.port), "-u", USER,
                "-P", PASSWORD, "-t", "probe", "-m", token)
            try:
                self.lines.until(lambda line: line.endswith(f"probe {token}"), "the probe", 1)
                return
            except AssertionError:
                if time.monotonic() > deadline:
                    raise


def signal_watch(process, number):
    """Under Wine, to the program and wine_run.sh's timeout around it (one process group):
    timeout passes on neither SIGKILL nor SIGSTOP."""
    if UNDER_WINE and number in (signal.SIGKILL, signal.SIGSTOP):
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, number)
    else:
        process.send_signal(number)


def events_of(messages):
    return [json.loads(payload) for _, topic, payload in messages if topic == EVENTS]


def as_published(printed):
    """A printed JSON event as the broker carries it: with the controller's name, and the
    controller's own change in "state"."""
    event = json.loads(printed)
    if "flag" not in event:
        event["state"] = event.pop("controller")
    event["controller"] = "controller"
    return event


class Watching(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="alarm_broker_test_")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.server = Server("--tcp", "0")
        self.addCleanup(self.server.close)
        self.set_flags(0)
        with open(self.path("HelpStr_01.txt"), "w", encoding="utf-8") as file:
            file.write('Caption\nE001: Door "A" open\nE003: Überdruck\n')
        with open(self.path("password"), "w") as file:
            file.write(PASSWORD + "\n")
        # Only the watch's user may read it, or the watch says so at each start.
        os.chmod(self.path("password"), 0o600)

    def path(self, name):
        return os.path.join(self.folder, name)

    def shown_path(self, name):
        """The path as the program names a file beside its controller file: Qt's absolute
        form, which under Wine carries the drive Wine maps / to."""
        return ("Z:" if UNDER_WINE else "") + self.path(name)

    def set_flags(self, alarm, alarm_e=0):
        self.server.set(1, "holding", 100, *words(alarm, alarm_e))

    def broker(self, persistence=False, started=True):
        broker = Broker(self.path(""), persistence)
        self.addCleanup(broker.stop)
        if started:
            broker.start()
        return broker

    def controller_file(self, broker, **mqtt):
        mqtt = {"Host": "127.0.0.1", "Port": broker.port, "Username": USER,
                "Password_File": "password", "Topic": PREFIX, "Client_Id": CLIENT_ID, **mqtt}
        path = self.path("Controller.ini")
        # A lone surrogate is written as the byte it stands for: a file that is not UTF-8.
        with open(path, "w", encoding="utf-8", errors="surrogateescape") as file:
            file.write(f"[Controller]\nHost=127.0.0.1\nPort={self.server.port}\n"
                       "Alarm_Register=100\nAlarm_E_Register=102\nPoll_Ms=100\n[MQTT]\n")
            file.writelines(f"{key}={value}\n" for key, value in mqtt.items() if value is not None)
        return path

    def start_watch(self, settings, *extra):
        return mqtt_peers.start_watch(
            self, [*COMMAND, "--controller", settings, "--watch", "--json", "--no-history",
                   *extra], lambda process: signal_watch(process, signal.SIGKILL), LIMIT,
            UNDER_WINE)

    change = mqtt_peers.change

    def stop(self, process):
        process.send_signal(STOP)
        self.assertEqual(process.wait(timeout=LIMIT), 0)


class Publishing(Watching):
    def test_events_and_retained_state(self):
        broker = self.broker()
        subscriber = Subscriber(self, broker)
        subscriber.ready()
        self.set_flags(5)
        process, lines, errors = self.start_watch(self.controller_file(broker))
        printed = lines.until(lambda line: "E003" in line, "raising E003")
        printed += self.change(lines, 4, '"cleared"')
        self.server.command("drop")
        printed += lines.until(lambda line: "unreachable" in line, "losing the controller")
        self.server.command("restore")
        printed += lines.until(lambda line: '"reachable"' in line, "the controller back")
        messages = subscriber.until(
            lambda retained, topic, payload: topic == EVENTS and '"reachable"' in payload,
            "every event")
        self.assertEqual(events_of(messages), [as_published(line) for line in printed])
        self.assertEqual(messages[0][1:], (STATUS, "online"))
        messages += subscriber.until(
            lambda retained, topic, payload: topic == STATE and '"reachable":true' in payload,
            "the state once the controller is back")
        states = [json.loads(payload) for _, topic, payload in messages if topic == STATE]
        self.assertEqual(states[0]["active"], [{"flag": "E001", "meaning": 'Door "A" open'},
                                               {"flag": "E003", "meaning": "Überdruck"}])
        unreachable = [state for state in states if not state["reachable"]]
        self.assertEqual(len(unreachable), 1)
        self.assertIn("reason", unreachable[0])
        self.assertEqual((unreachable[0]["alarm"], unreachable[0]["alarm_e"]), (4, 0))
        expected = {"controller": "controller", "reachable": True, "alarm": 4, "alarm_e": 0,
                    "active": [{"flag": "E003", "meaning": "Überdruck"}]}
        last = states[-1]
        self.assertEqual({key: last[key] for key in expected}, expected)
        self.assertEqual(set(last), set(expected) | {"time"})

        # A dashboard that subscribes later sees the present state at once, retained; and so
        # after a broker restart that kept nothing, once the watch is connected again.
        for restart in (False, True):
            with self.subTest(restart=restart):
                if restart:
                    broker.stop()
                    errors.until(lambda line: "not reachable" in line, "the broker lost")
                    broker.start()
                    errors.until(lambda line: "connected again" in line, "the broker back")
                late = subprocess.run(
                    ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-u", USER,
                     "-P", PASSWORD, "-t", STATE, "-t", STATUS, "-C", "2", "-W", str(LIMIT),
                     "-F", "%r %t %p"], capture_output=True, text=True, timeout=LIMIT + 5)
                got = {topic: (retained, payload) for retained, topic, payload in
                       (line.split(" ", 2) for line in late.stdout.splitlines())}
                self.assertEqual(got[STATUS], ("1", "online"))
                self.assertEqual(got[STATE][0], "1")
                self.assertEqual(json.loads(got[STATE][1]), last)
        self.stop(process)
        subscriber.until(lambda retained, topic, payload: (topic, payload) ==
                         (STATUS, "offline"), "offline on a clean stop")
        # For a person: what is watched, at its first read, and the first connection, in
        # whichever order they came; then one line when the broker went, one when it was back.
        told = errors.rest()
        start = (f"alarm_decode: watching controller at 127.0.0.1:{self.server.port} (unit 1) "
                 "every 100 ms: 2 flags active: E001, E003")
        connected = (f"alarm_decode: MQTT broker at 127.0.0.1:{broker.port} connected; events "
                     f"are published under {PREFIX}/")
        self.assertEqual(sorted(told[:2]), sorted([start, connected]))
        self.assertEqual([line.split(" (")[0].split(";")[0] for line in told[2:]], [
            f"alarm_decode: MQTT broker at 127.0.0.1:{broker.port} not reachable",
            f"alarm_decode: MQTT broker at 127.0.0.1:{broker.port} connected again"])

    def test_every_event_of_an_outage_in_order(self):
        # A subscriber with a session the broker keeps, as a historian has: it misses nothing
        # while the broker is down.
        broker = self.broker(persistence=True)
        subscriber = Subscriber(self, broker, "-c", "-i", "historian")
        subscriber.ready()
        broker.stop()
        # --quiet, for a script: an outage and its end are still told.
        process, lines, errors = self.start_watch(self.controller_file(broker), "--quiet")
        down = errors.until(lambda line: "not reachable" in line, "the broker down at the start")
        self.assertIn("Connection refused", down[-1])
        printed = []
        for alarm, flag in ((1, "E001"), (3, "E002"), (2, "E001"), (0, "E002")):
            printed += self.change(lines, alarm, flag)
        broker.start()
        errors.until(lambda line: "connected again" in line, "the broker back")
        for alarm, flag in ((4, "E003"),):
            printed += self.change(lines, alarm, flag)
        received = subscriber.until(lambda retained, topic, payload: topic == EVENTS and
                                    "E003" in payload,
                                    "the events of the outage")
        # Lost during the watch, while flags change: every one comes, in order.
        broker.stop()
        errors.until(lambda line: "not reachable" in line, "the broker lost")
        for alarm, flag in ((5, "E001"), (1, "E003"), (0, "E001"), (16, "E005")):
            printed += self.change(lines, alarm, flag)
        broker.start()
        received += subscriber.until(lambda retained, topic, payload: topic == EVENTS and
                                     "E005" in payload,
                                     "the events of the second outage")
        published = []
        for event in events_of(received):
            if event not in published:  # at least once: a repeat is no loss
                published.append(event)
        self.assertEqual(published, [as_published(line) for line in printed])
        self.stop(process)
        # One line for each outage, one for each return; nothing else.
        self.assertEqual([line.split(" (")[0].split(";")[0] for line in errors.rest()], [
            f"alarm_decode: MQTT broker at 127.0.0.1:{broker.port} {what}"
            for what in ("not reachable", "connected again") * 2])

    def test_a_stop_while_the_broker_is_away(self):
        broker = self.broker(started=False)
        process, lines, errors = self.start_watch(self.controller_file(broker))
        errors.until(lambda line: "not reachable" in line, "the broker down")
        self.change(lines, 1, "E001")
        self.change(lines, 0, "E001")
        self.stop(process)
        self.assertEqual(errors.rest()[-1], f"alarm_decode: MQTT broker at 127.0.0.1:"
                         f"{broker.port}: 2 events were not published before the watch ended")


class Refusals(Watching):
    def test_login_tls_and_silence_refused_and_tls_that_works(self):
        broker = self.broker()
        with open(self.path("wrong"), "w") as file:
            file.write("not the password\n")
        # A peer that takes the connection and never answers, as a wrong or hung host does.
        silent = Server("--tcp", "0", "--mode", "silent")
        self.addCleanup(silent.close)
        cases = [
            ({"Password_File": "wrong"}, "refused the login: Connection Refused: not authorised"),
            ({"Port": silent.port}, "no answer within 10 s"),
            ({"Host": "localhost", "Port": broker.other_tls_port, "CA_File": broker.ca},
             "TLS: the broker's certificate was refused: hostname mismatch"),
            ({"Host": "localhost", "Port": broker.client_cert_port, "CA_File": broker.ca},
             "(TLS: the broker asks for a client certificate and none is given ([MQTT] "
             "Cert_File and Key_File)); "),
            ({"Host": "localhost", "Port": broker.client_cert_port, "CA_File": broker.ca,
              "Cert_File": "client.crt", "Key_File": "client.key"}, None),
            ({"Host": "localhost", "Port": broker.tls_port, "CA_File": broker.ca}, None),
            ({"Host": "127.0.0.1", "Port": broker.tls_port, "CA_File": broker.ca}, None),
        ]
        for keys, reason in cases:
            with self.subTest(keys=keys):
                self.set_flags(0)
                subscriber = Subscriber(self, broker)
                subscriber.ready()
                process, lines, errors = self.start_watch(self.controller_file(broker, **keys))
                if reason:
                    said = errors.until(lambda line: "not reachable" in line, "the refusal")
                    self.assertIn(reason, said[-1])
                    # The watch goes on.
                    self.change(lines, 1, "E001")
                else:
                    subscriber.until(lambda retained, topic, payload: topic == STATE,
                                     "the state over TLS")
                    self.change(lines, 1, "E001")
                    subscriber.until(lambda retained, topic, payload: "E001" in payload,
                                     "an event over TLS")
                self.stop(process)
                subscriber.close()

    def test_a_frozen_broker_is_told_as_its_keep_alive_passed(self):
        broker = self.broker()
        subscriber = Subscriber(self, broker)
        subscriber.ready()
        process, lines, errors = self.start_watch(self.controller_file(broker, Keep_Alive_S=5))
        subscriber.until(lambda retained, topic, payload: (topic, payload) == (STATUS, "online"),
                         "online")
        # Frozen, its connection open: nothing closes it, no answer comes.
        broker.process.send_signal(signal.SIGSTOP)
        self.addCleanup(lambda: broker.process and broker.process.send_signal(signal.SIGCONT))
        said = errors.until(lambda line: "not reachable" in line, "the keep-alive lost")
        self.assertIn("(connection lost: the broker did not answer within the keep-alive of 5 s); "
                      "the watch goes on", said[-1])
        self.change(lines, 1, "E001")
        broker.process.send_signal(signal.SIGCONT)
        errors.until(lambda line: "connected again" in line, "the broker back")
        self.stop(process)

    def test_settings_refused_before_anything_is_sent(self):
        broker = self.broker(started=False)
        with open(self.path("not_a_certificate"), "w") as file:
            file.write("hello\n")
        # A key under a passphrase: refused at once, never asked for on a terminal.
        run("openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
            "ec_paramgen_curve:prime256v1", "-keyout", "locked.key", "-out", "locked.crt",
            "-days", "2", "-subj", "/CN=watch", "-passout", "pass:secret", cwd=self.folder)
        cases = [
            ({"Password": "x"}, "Password is refused: this file is often readable by every "
                                "user"),
            ({"Host": None}, "Host is missing"),
            ({"Port": "70000"}, "Port must be a whole number from 1 to 65535"),
            ({"Password_File": "none"}, "Password_File names " + self.shown_path("none")),
            ({"Username": None}, "Password_File needs Username"),
            ({"Topic": "site/#"}, "Topic must not hold + or #"),
            ({"Client_Id": "a/b"}, "Client_Id must not hold /"),
            ({"Keep_Alive_S": "2"}, "Keep_Alive_S must be a whole number from 5 to 65535"),
            ({"CA_File": "ca.crt", "Cert_File": "ca.crt"}, "Cert_File needs both"),
            ({"CA_File": "not_a_certificate"}, "CA_File names " + self.shown_path(
                "not_a_certificate") + ", which OpenSSL cannot use"),
            ({"CA_File": "ca.crt", "Cert_File": "locked.crt", "Key_File": "locked.key"},
             "Key_File names " + self.shown_path("locked.key") + ", which OpenSSL cannot use"),
            # What libmosquitto refuses, at every connection, where the check let it through.
            ({"Client_Id": "line\t1"}, "Client_Id holds the control character U+0009"),
            ({"Client_Id": "li\x85ne"}, "Client_Id holds the control character U+0085"),
            ({"Client_Id": "x" * 65536}, "Client_Id is 65536 bytes long: MQTT takes at most"),
            ({"Client_Id": "line-\udcff"}, "Client_Id is not UTF-8"),
            ({"Client_Id": "line-\ufffe"}, "Client_Id holds U+FFFE, which is no character"),
            ({"Topic": "site/line\t1"}, "Topic holds the control character U+0009"),
            ({"Topic": "s/" * 32768}, "Topic is 65536 bytes long"),
            ({"Topic": "s" * 65000, "Client_Id": "c" * 600}, "Topic and Client_Id make the topic"),
        ]
        # Nothing may wait on a named pipe: each is refused at once, none opened. A Unix FIFO
        # is no file a Windows site can have (core_tests there try Windows' named pipes), and
        # Wine's handling of one faulted in a thread of its own once, the refusal made.
        for key in () if UNDER_WINE else ("Password_File", "CA_File", "Cert_File", "Key_File"):
            os.mkfifo(self.path(f"{key}.fifo"))
            keys = {"CA_File": "ca.crt", "Cert_File": "ca.crt", "Key_File": "ca.key",
                    key: f"{key}.fifo"}
            cases.append((keys, f"{key} names {self.shown_path(key + '.fifo')}, a file that "
                                "cannot be read: it is a named pipe, not a regular file"))
        for keys, message in cases:
            with self.subTest(keys={key: str(value)[:40] for key, value in keys.items()}):
                settings = self.controller_file(broker, **keys)
                result = subprocess.run(
                    [*COMMAND, "--controller", settings, "--watch", "--history", "h.sqlite"],
                    cwd=self.folder, capture_output=True, text=True, timeout=LIMIT,
                    stdin=subprocess.DEVNULL)
                self.assertEqual((result.returncode, result.stdout), (1, ""))
                self.assertTrue(result.stderr.startswith(
                    f"alarm_decode: {settings}: [MQTT] {message}"), result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1)
                self.assertFalse(os.path.exists(self.path("h.sqlite")))
        # --no-broker (the window's watch) publishes nothing, but the file is the site's: its
        # fault is refused all the same, before anything is read.
        result = subprocess.run(
            [*COMMAND, "--controller", settings, "--watch", "--no-broker", "--history",
             "h.sqlite"], cwd=self.folder, capture_output=True, text=True, timeout=LIMIT,
            stdin=subprocess.DEVNULL)
        self.assertEqual((result.returncode, result.stdout), (1, ""))
        self.assertTrue(result.stderr.startswith(f"alarm_decode: {settings}: [MQTT] "),
                        result.stderr)
        self.assertFalse(os.path.exists(self.path("h.sqlite")))


class Flapping:
    """A broker that takes each connection, accepts the login and closes it at once: the link
    fails again every second or so, for as long as it runs."""

    def __init__(self, port):
        self.listener = socket.create_server(("127.0.0.1", port))
        self.connections = queue.Queue()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                peer, _ = self.listener.accept()
            except OSError:
                return
            with peer:
                peer.settimeout(LIMIT)
                with contextlib.suppress(OSError):
                    peer.recv(4096)  # CONNECT
                    peer.sendall(bytes([0x20, 2, 0, 0]))  # CONNACK, accepted
            self.connections.put(time.monotonic())

    def close(self):
        self.listener.close()


class Failing_Link(Watching):
    def test_reads_go_on_at_their_rate_while_the_link_fails_again_and_again(self):
        broker = self.broker()
        subscriber = Subscriber(self, broker)
        subscriber.ready()
        process, lines, errors = self.start_watch(self.controller_file(broker))
        subscriber.until(lambda retained, topic, payload: (topic, payload) == (STATUS, "online"),
                         "online")

        def reads_per_second(until):
            """Controller reads a second while until() waits for what it waits for."""
            first, start = len(self.server.requests()), time.monotonic()
            until()
            return (len(self.server.requests()) - first) / (time.monotonic() - start)

        reads = [len(self.server.requests())]
        before = reads_per_second(lambda: self.server_reads_past(reads[0] + 30))
        broker.stop()
        flapping = Flapping(broker.port)
        self.addCleanup(flapping.close)
        flapping.connections.get(timeout=LIMIT)

        def failures(count):
            for _ in range(count):
                flapping.connections.get(timeout=LIMIT)
        after = reads_per_second(lambda: failures(3))
        self.assertGreater(after, 0.75 * before, (before, after))
        self.assertLess(after, 1.33 * before, (before, after))
        # Read throughout: the controller never seemed lost.
        self.change(lines, 1, "E001")
        self.stop(process)
        self.assertNotIn("unreachable", "".join(lines.rest()))

    def server_reads_past(self, count):
        deadline = time.monotonic() + LIMIT
        while len(self.server.requests()) < count:
            self.assertLess(time.monotonic(), deadline, "the controller is no longer read")
            time.sleep(0.05)  # polling a bounded wait, not a pause


class Will(Watching):
    def test_offline_when_the_watch_is_gone(self):
        broker = self.broker()
        subscriber = Subscriber(self, broker)
        subscriber.ready()
        settings = self.controller_file(broker, Keep_Alive_S=5)

        def online_then(stop, what):
            process, lines, errors = self.start_watch(settings)
            subscriber.until(lambda retained, topic, payload: (topic, payload) ==
                             (STATUS, "online"), "online")
            stop(process)
            subscriber.until(lambda retained, topic, payload: (topic, payload) ==
                             (STATUS, "offline"), what)
            return process

        # Frozen, its connection open: the broker gives up on it after the keep-alive.
        frozen = online_then(lambda process: signal_watch(process, signal.SIGSTOP),
                             "the will after the keep-alive")
        signal_watch(frozen, signal.SIGKILL)
        online_then(lambda process: signal_watch(process, signal.SIGKILL), "the will when killed")
        online_then(self.stop, f"offline on {STOP.name}")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    COMMAND = [WINE_RUN, PROGRAM] if UNDER_WINE else [PROGRAM]
    try:
        outcome = unittest.main(verbosity=2, exit=False).result
    finally:
        mqtt_peers.stop_brokers()
    sys.exit(1 if mqtt_peers.report("alarm_broker", outcome) else 0)
