#!/usr/bin/python3
"""alarm_decode --watch as a Sparkplug B edge node: Debian's mosquitto started here on a loopback
port of its own, pymodbus (tests/controller/modbus_server.py) as the controllers, the payloads
decoded by Python's protobuf with classes protoc makes here from the program's own
sparkplug_b.proto, and a small primary host of the test (paho-mqtt) that tracks bdSeq and seq,
publishes its STATE and sends NCMD Rebirth.
Given alarm_decode.exe, runs it under Wine (WINEPREFIX set up by script/windows-test): Windows
has no SIGTERM, so a clean stop there is Ctrl+C (SIGINT under Wine).
Ends with "alarm_sparkplug: N passed, M failed", as its ctest entry is named.
Usage: test_sparkplug.py ALARM_DECODE SPARKPLUG_B_PROTO [unittest options]"""
import base64
import contextlib
import datetime
import json
import os
import queue
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import paho.mqtt.client as mqtt

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "controller"))
from modbus_peer import Server, words  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "broker"))
import mqtt_peers  # noqa: E402
from mqtt_peers import Mosquitto, free_port  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = None
PB = None  # the generated module
# The command that runs it, and whether that is Wine (known before the tests are).
COMMAND = []
UNDER_WINE = __name__ == "__main__" and sys.argv[1:2] != [] and sys.argv[1].endswith(".exe")
WINE_RUN = os.path.join(HERE, "..", "windows", "wine_run.sh")
# How a clean stop is asked for: Ctrl+C on Windows.
STOP = signal.SIGINT if UNDER_WINE else signal.SIGTERM
# Bounds only: nothing waits this long unless something is wrong. Past the longest backoff
# between two attempts to reach the broker (8 s).
LIMIT = 60 if UNDER_WINE else 30
GROUP, NODE, HOST_ID = "plant", "edge-1", "scada"
PREFIX = f"spBv1.0/{GROUP}"
TYPES = {"Int64": 4, "UInt32": 7, "Boolean": 11, "String": 12}
MEANINGS = {1: 'Door "A" open', 3: "Überdruck"}


def kill(process):
    """Under Wine, the program and wine_run.sh's timeout around it (one process group):
    timeout passes SIGKILL on to nothing."""
    if UNDER_WINE:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGKILL)
    else:
        process.kill()


def flag_name(flag):
    return f"E{flag:03d}"


def ms_of(text):
    return round(datetime.datetime.fromisoformat(text).timestamp() * 1000)


class Broker(Mosquitto):
    """Debian's mosquitto on a loopback port, anonymous; with tls, two TLS listeners beside it
    (certificates made here with openssl), one that demands a client certificate."""

    def __init__(self, folder, tls=False):
        super().__init__(folder, LIMIT)
        self.port = free_port()
        self.ports = [self.port]
        # The host's session is kept across the broker's restarts, and what it missed
        # while it connected again: it sees every message the edge node sent.
        config = [f"listener {self.port} 127.0.0.1", "allow_anonymous true",
                  "persistence true", f"persistence_location {folder}/",
                  "queue_qos0_messages true", "log_dest stderr"]
        if tls:
            self.make_certificates()
            self.tls_port, self.client_cert_port = free_port(), free_port()
            self.ports += [self.tls_port, self.client_cert_port]
            config += self.tls_listener(self.tls_port)
            config += self.tls_listener(self.client_cert_port, require_certificate=True)
        if os.geteuid() == 0:
            config.append("user root")
        with open(self.config, "w") as file:
            file.write("\n".join(config) + "\n")

    def start(self):
        self.start_listening(self.ports)


class Host:
    """A primary host: every Sparkplug message of the group, decoded, in the order it came;
    bdSeq and seq checked as a host checks them."""

    def __init__(self, test, broker):
        self.messages = queue.Queue()
        self.raw = []  # every Sparkplug payload as it came
        self.delivered = []  # (kind, QoS, retained) of each, the subscription being QoS 1
        self.client = mqtt.Client(client_id=f"host-{time.monotonic_ns()}", clean_session=False)
        self.client.on_message = self._message
        self.subscribed = threading.Event()
        self.client.on_subscribe = lambda *args: self.subscribed.set()
        self.client.on_connect = lambda client, *args: client.subscribe(
            [(f"{PREFIX}/#", 1), ("spBv1.0/STATE/#", 1), ("alarm-decoder/#", 1)])
        self.client.reconnect_delay_set(0.1, 0.5)
        self.client.connect("127.0.0.1", broker.port)
        self.client.loop_start()
        test.addCleanup(self.close)
        if not self.subscribed.wait(LIMIT):
            raise AssertionError("the host's subscription was not acknowledged")

    def _message(self, client, userdata, message):
        if message.topic.startswith("spBv1.0/STATE/"):
            return  # its own
        payload = None
        if message.topic.startswith("spBv1.0/"):
            payload = PB.Payload()
            payload.ParseFromString(message.payload)
            if "/NCMD/" not in message.topic:  # not its own
                self.raw.append(message.payload)
                self.delivered.append((message.topic.split("/")[2], message.qos,
                                       message.retain))
        self.messages.put((message.topic, payload, message.retain))

    def close(self):
        self.client.loop_stop()
        self.client.disconnect()

    def next(self, what):
        try:
            return self.messages.get(timeout=LIMIT)
        except queue.Empty:
            raise AssertionError(f"no message within {LIMIT} s: waiting for {what}")

    def until(self, kind, what, device=None):
        """Messages up to and including the first of kind (NBIRTH, DDATA, ...)."""
        taken = []
        while True:
            message = self.next(what)
            taken.append(message)
            parts = message[0].split("/")
            if parts[2:3] == [kind] and (device is None or parts[4:5] == [device]):
                return taken

    def state(self, online):
        self.client.publish(f"spBv1.0/STATE/{HOST_ID}", json.dumps(
            {"online": online, "timestamp": int(time.time() * 1000)}), qos=1, retain=True)

    def rebirth(self):
        command = PB.Payload()
        command.timestamp = int(time.time() * 1000)
        metric = command.metrics.add()
        metric.name = "Node Control/Rebirth"
        metric.datatype = TYPES["Boolean"]
        metric.boolean_value = True
        self.client.publish(f"{PREFIX}/NCMD/{NODE}", command.SerializeToString())


TYPE_NAMES = {number: name for name, number in TYPES.items()}


def as_tahu_reads_it(payload):
    """A payload as Python's protobuf decoded it, in the form Tahu's decoder gives."""
    def metric(m):
        read = {"name": m.name, "type": TYPE_NAMES[m.datatype], "value": value_of(m),
                "timestamp": m.timestamp, "historical": m.is_historical,
                "properties": {key: {"type": TYPE_NAMES[value.type], "value": value_of(value)}
                               for key, value in zip(m.properties.keys, m.properties.values)}}
        return read
    return {"timestamp": payload.timestamp, "seq": payload.seq if payload.HasField("seq")
            else None, "metrics": [metric(m) for m in payload.metrics]}


def tahu_decoded(raw):
    """Eclipse Tahu's sparkplug-payload (npm, under Debian's Node.js) on the same bytes."""
    modules = subprocess.run([os.path.join(HERE, "sparkplug_payload_npm.sh")], check=True,
                             capture_output=True, text=True, timeout=300).stdout.split()[-1]
    result = subprocess.run(
        ["node", os.path.join(HERE, "decode_payload.js")], check=True, capture_output=True,
        text=True, timeout=LIMIT, env={**os.environ, "NODE_PATH": f"{modules}/node_modules"},
        input="".join(base64.b64encode(payload).decode() + "\n" for payload in raw))

    def number(text):
        return None if text is None else int(text)

    def metric(m):
        value = m["value"]
        if m["type"] in ("Int64", "UInt32") and value is not None:
            value = int(value)
        return {"name": m["name"], "type": m["type"], "value": value,
                "timestamp": number(m.get("timestamp")), "historical": m.get("isHistorical",
                                                                             False),
                "properties": m.get("properties", {})}
    return [{"timestamp": number(p.get("timestamp")), "seq": number(p.get("seq")),
             "metrics": [metric(m) for m in p.get("metrics", [])]}
            for p in map(json.loads, result.stdout.splitlines())]


def metrics_of(payload):
    return {metric.name: metric for metric in payload.metrics}


def value_of(metric):
    return getattr(metric, metric.WhichOneof("value")) if metric.WhichOneof("value") else None


def kind_of(message):
    return message[0].split("/")[2]


def bd_seq(payload):
    return metrics_of(payload)["bdSeq"].long_value


class Sequence:
    """seq as a host follows it: 0 at each NBIRTH, one more at each message after, 255
    followed by 0; a gap is an error."""

    def __init__(self, test):
        self.test = test
        self.last = None

    def follow(self, messages):
        for topic, payload, _ in messages:
            kind = topic.split("/")[2]
            if kind in ("NDEATH",) or payload is None:
                continue
            self.test.assertTrue(payload.HasField("seq"), topic)
            if kind == "NBIRTH":
                self.test.assertEqual(payload.seq, 0)
            else:
                self.test.assertEqual(payload.seq, (self.last + 1) % 256, topic)
            self.last = payload.seq


class Edge_Node(unittest.TestCase):
    TLS = False  # whether the broker has its TLS listeners

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="alarm_sparkplug_test_")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.server = Server("--tcp", "0")
        self.addCleanup(self.server.close)
        self.set_flags(0)
        with open(self.path("HelpStr_01.txt"), "w", encoding="utf-8") as file:
            file.write("Caption\n" + "".join(f"{flag_name(flag)}: {text}\n"
                                             for flag, text in MEANINGS.items()))
        self.broker = Broker(self.folder, self.TLS)
        self.addCleanup(self.broker.stop)
        self.broker.start()

    def path(self, name):
        return os.path.join(self.folder, name)

    def set_flags(self, alarm, alarm_e=0):
        self.server.set(1, "holding", 100, *words(alarm, alarm_e))

    def controller_file(self, controllers=1, poll_ms=100, mqtt=None, sparkplug=None):
        mqtt = {"Host": "127.0.0.1", "Port": self.broker.port, "Client_Id": "json-watch",
                **(mqtt or {})}
        sparkplug = {"Group_Id": GROUP, "Edge_Node_Id": NODE, **(sparkplug or {})}
        lines = []
        for index in range(controllers):
            header = "[Controller]" if controllers == 1 else f"[Controller.c{index:03d}]"
            lines += [header, "Host=127.0.0.1", f"Port={self.server.port}",
                      "Alarm_Register=100", "Alarm_E_Register=102", f"Poll_Ms={poll_ms}"]
        for name, section in (("MQTT", mqtt), ("Sparkplug", sparkplug)):
            lines.append(f"[{name}]")
            lines += [f"{key}={value}" for key, value in section.items() if value is not None]
        path = self.path("Controller.ini")
        with open(path, "w", encoding="utf-8") as file:
            file.write("\n".join(lines) + "\n")
        return path

    def start_watch(self, settings):
        return mqtt_peers.start_watch(
            self, [*COMMAND, "--controller", settings, "--watch", "--json", "--history",
                   self.path("history.sqlite")], kill, LIMIT, UNDER_WINE)

    change = mqtt_peers.change

    def assert_stamped(self, payload, since_ms, until_ms):
        self.assertTrue(payload.HasField("timestamp"))
        self.assertTrue(since_ms <= payload.timestamp <= until_ms,
                        (since_ms, payload.timestamp, until_ms))
        for metric in payload.metrics:
            self.assertTrue(metric.HasField("timestamp"), metric.name)
            self.assertTrue(since_ms <= metric.timestamp <= until_ms, metric.name)


class Births_And_Data(Edge_Node):
    def test_births_data_deaths_rebirth_and_bd_seq(self):
        host = Host(self, self.broker)
        sequence = Sequence(self)
        self.set_flags(5)  # E001 and E003
        since = int(time.time() * 1000)
        process, lines, errors = self.start_watch(self.controller_file())
        messages = host.until("DBIRTH", "the first births")
        sequence.follow(messages)
        # [MQTT] without its Topic: no JSON topics beside the edge node's.
        self.assertEqual([kind_of(message) for message in messages], ["NBIRTH", "DBIRTH"])
        node_birth, device_birth = messages[0][1], messages[1][1]
        self.assertEqual(messages[0][0], f"{PREFIX}/NBIRTH/{NODE}")
        self.assertEqual(messages[1][0], f"{PREFIX}/DBIRTH/{NODE}/controller")
        self.assertFalse(messages[0][2] or messages[1][2], "births are never retained")
        until = int(time.time() * 1000)
        node = metrics_of(node_birth)
        self.assertEqual({name: (metric.datatype, value_of(metric))
                          for name, metric in node.items()}, {
            "bdSeq": (TYPES["Int64"], 0),
            "Node Control/Rebirth": (TYPES["Boolean"], False),
            "Properties/Program Version": (TYPES["String"],
                                           node["Properties/Program Version"].string_value),
            "Properties/Controller Count": (TYPES["UInt32"], 1)})
        self.assertRegex(node["Properties/Program Version"].string_value,
                         r"^Alarm Decoder \d+\.\d+")
        device = metrics_of(device_birth)
        expected = {"Alarm": (TYPES["UInt32"], 5), "Alarm E": (TYPES["UInt32"], 0),
                    "Reachable": (TYPES["Boolean"], True)}
        expected.update({flag_name(flag): (TYPES["Boolean"], flag in (1, 3))
                         for flag in range(1, 65)})
        self.assertEqual({name: (metric.datatype, value_of(metric))
                          for name, metric in device.items()}, expected)
        self.assertEqual(len(device_birth.metrics), 67)
        for flag in range(1, 65):
            properties = device[flag_name(flag)].properties
            self.assertEqual(list(properties.keys), ["Meaning"])
            self.assertEqual(properties.values[0].type, TYPES["String"])
            self.assertEqual(properties.values[0].string_value, MEANINGS.get(flag, ""))
        for name in ("Alarm", "Alarm E", "Reachable"):
            self.assertEqual(len(device[name].properties.keys), 0)
        self.assert_stamped(node_birth, since, until)
        self.assert_stamped(device_birth, since, until)

        # Each read's changes, stamped with the read's time, as the watch printed them.
        printed = self.change(lines, 4, '"cleared"')
        messages = host.until("DDATA", "the change")
        sequence.follow(messages)
        data = messages[-1][1]
        self.assertEqual(messages[-1][0], f"{PREFIX}/DDATA/{NODE}/controller")
        self.assertEqual({name: value_of(metric) for name, metric in metrics_of(data).items()},
                         {"Alarm": 1 << 2, "E001": False})
        read_ms = ms_of(json.loads(printed[-1])["time"])
        self.assertEqual(data.timestamp, read_ms)
        self.assertEqual({metric.timestamp for metric in data.metrics}, {read_ms})
        self.assertFalse(any(metric.is_historical for metric in data.metrics))

        # Lost and found: DDEATH, then a fresh DBIRTH with what it answers then.
        self.server.command("drop")
        lines.until(lambda line: "unreachable" in line, "losing the controller")
        messages = host.until("DDEATH", "the controller lost")
        sequence.follow(messages)
        self.set_flags(6)
        self.server.command("restore")
        messages = host.until("DBIRTH", "the controller back")
        sequence.follow(messages)
        back = metrics_of(messages[-1][1])
        self.assertEqual((back["Alarm"].long_value, back["E002"].boolean_value,
                          back["E001"].boolean_value), (6, True, False))

        # Rebirth: the node and every device born again on the same connection (same bdSeq).
        host.rebirth()
        messages = host.until("DBIRTH", "the births a rebirth asks for")
        births = [message for message in messages if kind_of(message).endswith("BIRTH")]
        self.assertEqual([kind_of(message) for message in births], ["NBIRTH", "DBIRTH"])
        sequence.follow(births)
        self.assertEqual(bd_seq(births[0][1]), 0)

        # Killed: the broker publishes the will, NDEATH with the bdSeq of the NBIRTH.
        kill(process)
        messages = host.until("NDEATH", "the will")
        self.assertEqual(messages[-1][0], f"{PREFIX}/NDEATH/{NODE}")
        self.assertEqual(bd_seq(messages[-1][1]), 0)
        self.assertFalse(messages[-1][1].HasField("seq"))
        self.assertEqual([(m.name, m.datatype) for m in messages[-1][1].metrics],
                         [("bdSeq", TYPES["Int64"])])

        # A restart: the next number, kept beside the history in a file of its own.
        with open(self.path("history.sqlite.sparkplug-node")) as file:
            self.assertEqual(file.read(), "alarm-decoder sparkplug edge node\n0\n")
        process, lines, errors = self.start_watch(self.controller_file())
        messages = host.until("DBIRTH", "the births after a restart")
        self.assertEqual(bd_seq(messages[0][1]), 1)
        # A broker restart: a new connection, one more.
        self.broker.stop()
        errors.until(lambda line: "not reachable" in line, "the broker lost")
        self.broker.start()
        messages = host.until("NBIRTH", "the births after the broker's restart")
        self.assertEqual(bd_seq(messages[-1][1]), 2)
        # A clean stop: NDEATH of the same number before the connection ends.
        process.send_signal(STOP)
        messages = host.until("NDEATH", "NDEATH on a clean stop")
        self.assertEqual(bd_seq(messages[-1][1]), 2)
        self.assertEqual(process.wait(timeout=LIMIT), 0)
        with open(self.path("history.sqlite.sparkplug-node")) as file:
            self.assertEqual(file.read(), "alarm-decoder sparkplug edge node\n2\n")
        # The will QoS 1, everything else QoS 0, nothing retained.
        self.assertEqual({(kind, qos, retained) for kind, qos, retained in host.delivered},
                         {("NBIRTH", 0, False), ("DBIRTH", 0, False), ("DDATA", 0, False),
                          ("DDEATH", 0, False), ("NDEATH", 1, False)})
        # Every payload of all this read alike by Eclipse Tahu's own decoder.
        python = []
        for raw in host.raw:
            payload = PB.Payload()
            payload.ParseFromString(raw)
            python.append(as_tahu_reads_it(payload))
        self.assertGreater(len(python), 10)
        self.assertEqual(tahu_decoded(host.raw), python)

    def test_seq_wraps_past_255_with_no_gap(self):
        # 150 controllers: their births and one change of each are past 256 messages.
        count = 150
        host = Host(self, self.broker)
        sequence = Sequence(self)
        process, lines, errors = self.start_watch(self.controller_file(count, poll_ms=500))
        messages = []
        while sum(kind_of(message) == "DBIRTH" for message in messages) < count:
            messages.append(host.next("every controller's birth"))
        self.set_flags(1)
        while sum(kind_of(message) == "DDATA" for message in messages) < count:
            messages.append(host.next("every controller's change"))
        sequence.follow(messages)
        seqs = [message[1].seq for message in messages]
        self.assertEqual(len(messages), 1 + 2 * count)
        self.assertEqual(seqs[255:258], [255, 0, 1])


    def test_bd_seq_after_255_and_a_file_not_ours(self):
        state = self.path("history.sqlite.sparkplug-node")
        cases = [("alarm-decoder sparkplug edge node\n255\n", True),
                 ("notes of the site\n", False)]
        for text, ours in cases:
            with self.subTest(text=text):
                with open(state, "w") as file:
                    file.write(text)
                host = Host(self, self.broker)
                # The JSON topics beside the edge node where [MQTT] has its Topic.
                process, lines, errors = self.start_watch(
                    self.controller_file(mqtt={"Topic": "alarm-decoder"}))
                messages = host.until("NBIRTH", "the births")
                self.assertEqual(bd_seq(messages[-1][1]), 0)
                host.until("state", "the JSON state topic")
                process.send_signal(STOP)
                self.assertEqual(process.wait(timeout=LIMIT), 0)
                with open(state) as file:
                    self.assertEqual(file.read(), "alarm-decoder sparkplug edge node\n0\n"
                                     if ours else text)
                if not ours:
                    told = errors.until(lambda line: "not the file" in line, "the file refused")
                    # Under Wine the history's path may be given its drive.
                    self.assertRegex(told[-1], f"^alarm_decode: Sparkplug: (Z:)?{re.escape(state)}"
                                     " is not the file this program keeps its Sparkplug state "
                                     "in; it is left as it is, and that state is kept for this "
                                     "run only$")
                host.close()
        # A named pipe in its place holds nothing: refused unopened, the node goes on.
        if UNDER_WINE:
            return  # a Unix FIFO is no file a Windows site has
        os.remove(state)
        os.mkfifo(state)
        host = Host(self, self.broker)
        process, lines, errors = self.start_watch(self.controller_file())
        host.until("NBIRTH", "the births beside a named pipe")
        told = errors.until(lambda line: "named pipe" in line, "the pipe refused")
        self.assertEqual(told[-1], f"alarm_decode: Sparkplug: {state} is a named pipe, not a "
                                   "regular file; it is left as it is, and that state is kept "
                                   "for this run only")
        process.send_signal(STOP)
        self.assertEqual(process.wait(timeout=LIMIT), 0)
        self.assertTrue(stat.S_ISFIFO(os.stat(state).st_mode))
        host.close()


class Outages(Edge_Node):
    def test_a_restart_during_an_outage_reads_the_history_back(self):
        host = Host(self, self.broker)
        process, lines, errors = self.start_watch(self.controller_file())
        host.until("DBIRTH", "the first births")
        self.broker.stop()
        errors.until(lambda line: "not reachable" in line, "the broker lost")
        printed = self.change(lines, 1, '"E001"') + self.change(lines, 3, '"E002"')
        kill(process)
        process.wait()
        with open(self.path("history.sqlite.sparkplug-node")) as file:
            self.assertRegex(file.read(), r"^alarm-decoder sparkplug edge node\n0\n"
                             r"held-since \d+\n$")
        process, lines, errors = self.start_watch(self.controller_file())
        errors.until(lambda line: "2 changes held when the watch ended before are read back"
                     in line, "the history read back")
        lines.until(lambda line: '"E002"' in line, "the first read")
        printed += self.change(lines, 2, '"cleared"')
        self.broker.start()
        messages = host.until("NBIRTH", "the births after the outage")
        while len([m for m in messages if kind_of(m) == "DDATA"]) < 3:
            messages.append(host.next("the outage's changes"))
        self.assertEqual([kind_of(message) for message in messages[-5:]],
                         ["NBIRTH", "DBIRTH", "DDATA", "DDATA", "DDATA"])
        replayed = []
        for _, payload, _ in messages[-3:]:
            self.assertTrue(all(metric.is_historical for metric in payload.metrics))
            replayed += [(metric.timestamp, metric.name, metric.boolean_value)
                         for metric in payload.metrics if metric.name.startswith("E")]
        self.assertEqual(replayed, [(ms_of(event["time"]), event["flag"],
                                     event["state"] == "raised")
                                    for event in map(json.loads, printed)])
        # Published: nothing is held any more, nothing is read back at the next start.
        process.send_signal(STOP)
        self.assertEqual(process.wait(timeout=LIMIT), 0)
        with open(self.path("history.sqlite.sparkplug-node")) as file:
            self.assertEqual(file.read(), "alarm-decoder sparkplug edge node\n1\n")


    def test_a_broker_outage_replayed_as_history(self):
        host = Host(self, self.broker)
        process, lines, errors = self.start_watch(self.controller_file())
        host.until("DBIRTH", "the first births")
        self.broker.stop()
        errors.until(lambda line: "not reachable" in line, "the broker lost")
        printed = []
        for alarm, flag in ((1, "E001"), (3, "E002"), (2, "E001"), (0, "E002")):
            printed += self.change(lines, alarm, f'"{flag}"')
        self.broker.start()
        # The return's line counts what the node held, not the link's own (empty) outbox.
        told = errors.until(lambda line: "connected again" in line, "the broker back")
        self.assertTrue(told[-1].endswith("connected again; 4 held events are published now"),
                        told[-1])
        messages = host.until("NBIRTH", "the births after the outage")
        while len([m for m in messages if kind_of(m) == "DDATA"]) < len(printed):
            messages.append(host.next("the outage's changes"))
        kinds = [kind_of(message) for message in messages[-6:]]
        self.assertEqual(kinds, ["NBIRTH", "DBIRTH"] + ["DDATA"] * 4)
        self.assertEqual(metrics_of(messages[-5][1])["Alarm"].long_value, 0)
        Sequence(self).follow(messages[-6:])
        replayed = []
        for _, payload, _ in messages[-4:]:
            self.assertTrue(all(metric.is_historical for metric in payload.metrics))
            for metric in payload.metrics:
                if metric.name.startswith("E"):
                    replayed.append((metric.timestamp, metric.name, metric.boolean_value))
        expected = [(ms_of(event["time"]), event["flag"], event["state"] == "raised")
                    for event in map(json.loads, printed)]
        self.assertEqual(replayed, expected)
        # Then live again.
        self.change(lines, 8, '"E004"')
        live = host.until("DDATA", "a change after the outage")[-1][1]
        self.assertFalse(any(metric.is_historical for metric in live.metrics))

    def test_births_wait_for_the_primary_host(self):
        host = Host(self, self.broker)
        host.state(False)
        self.set_flags(2)
        process, lines, errors = self.start_watch(
            self.controller_file(sparkplug={"Primary_Host_Id": HOST_ID}))
        lines.until(lambda line: '"E002"' in line, "the first read")
        # Changes while the host is offline come afterwards as history: proof that nothing
        # was born before.
        printed = self.change(lines, 3, '"E001"')
        host.state(True)
        messages = host.until("DDATA", "the births once the host is online")
        self.assertEqual([kind_of(message) for message in messages],
                         ["NBIRTH", "DBIRTH", "DDATA"])
        first = bd_seq(messages[0][1])
        historical = messages[-1][1].metrics
        self.assertTrue(all(metric.is_historical for metric in historical))
        self.assertIn(ms_of(json.loads(printed[-1])["time"]),
                      [metric.timestamp for metric in historical])
        # Offline: NDEATH, a new connection, births again only once it is back.
        host.state(False)
        messages = host.until("NDEATH", "NDEATH when the host goes offline")
        self.assertEqual(bd_seq(messages[-1][1]), first)
        errors.until(lambda line: "primary host" in line, "the host offline told")
        self.change(lines, 2, '"E001"')
        host.state(True)
        messages = host.until("NBIRTH", "the births once the host is back")
        # Before it at most the same death again: the broker may also give the old
        # connection's will, where it saw the socket close before the disconnection (a busy
        # machine). Its bdSeq is the one a host has marked dead already.
        self.assertEqual(kind_of(messages[-1]), "NBIRTH")
        for message in messages[:-1]:
            self.assertEqual((kind_of(message), bd_seq(message[1])), ("NDEATH", first))
        self.assertEqual(bd_seq(messages[-1][1]), (first + 1) % 256)


class Over_Tls(Edge_Node):
    TLS = True

    def test_births_over_tls_with_and_without_a_client_certificate(self):
        # [MQTT] has no Topic: the edge node's is the only connection to those ports, and the
        # host reads what it sent from the plain one.
        refused = ("(TLS: the broker asks for a client certificate and none is given ([MQTT] "
                   "Cert_File and Key_File)); the watch goes on")
        cases = [
            ({"Port": self.broker.tls_port}, None),
            ({"Port": self.broker.client_cert_port, "Cert_File": "client.crt",
              "Key_File": "client.key"}, None),
            ({"Port": self.broker.client_cert_port}, refused),
        ]
        for keys, refusal in cases:
            with self.subTest(keys=keys):
                host = Host(self, self.broker)
                self.set_flags(5)
                process, lines, errors = self.start_watch(self.controller_file(
                    mqtt={"Host": "localhost", "CA_File": self.broker.ca, **keys}))
                if refusal:
                    said = errors.until(lambda line: "not reachable" in line, "the refusal")
                    self.assertEqual(said[-1].split(" (")[0], "alarm_decode: Sparkplug: MQTT "
                                     f"broker at localhost:{keys['Port']} not reachable")
                    self.assertIn(refusal, said[-1])
                    # The watch goes on.
                    self.change(lines, 4, '"cleared"')
                else:
                    messages = host.until("DBIRTH", "the births over TLS")
                    self.assertEqual([kind_of(message) for message in messages],
                                     ["NBIRTH", "DBIRTH"])
                    self.assertEqual(metrics_of(messages[1][1])["Alarm"].long_value, 5)
                    self.change(lines, 4, '"cleared"')
                    data = host.until("DDATA", "a change over TLS")[-1][1]
                    self.assertEqual({name: value_of(metric)
                                      for name, metric in metrics_of(data).items()},
                                     {"Alarm": 4, "E001": False})
                process.send_signal(STOP)
                self.assertEqual(process.wait(timeout=LIMIT), 0)
                if not refusal:
                    host.until("NDEATH", "NDEATH on a clean stop over TLS")
                host.close()


class Section_Faults(Edge_Node):
    def test_every_fault_refused_with_file_section_and_key(self):
        cases = [
            ({"Group_Id": None}, "Group_Id is missing"),
            ({"Group_Id": ""}, "Group_Id is empty"),
            ({"Group_Id": "a/b"}, 'Group_Id "a/b" holds +, # or /'),
            ({"Edge_Node_Id": "edge+1"}, 'Edge_Node_Id "edge+1" holds +, # or /'),
            ({"Primary_Host_Id": "#"}, 'Primary_Host_Id "#" holds +, # or /'),
            ({"Client_Id": "json-watch"}, "Client_Id \"json-watch\" is [MQTT]'s Client_Id too"),
            ({"Group_Id": "tab\there"}, "Group_Id holds the control character U+0009"),
        ]
        for sparkplug, message in cases:
            with self.subTest(sparkplug=sparkplug):
                settings = self.controller_file(sparkplug=sparkplug)
                result = subprocess.run([*COMMAND, "--controller", settings, "--watch"],
                                        capture_output=True, text=True, timeout=LIMIT)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr,
                                 f"alarm_decode: {settings}: [Sparkplug] {message}"
                                 + result.stderr.split(message, 1)[-1])
                self.assertIn(message, result.stderr)
        # No [MQTT]: the edge node has no broker.
        settings = self.controller_file()
        with open(settings) as file:
            text = file.read()
        with open(settings, "w") as file:
            file.write(text.split("[MQTT]")[0] + "[Sparkplug]\nGroup_Id=plant\n")
        result = subprocess.run([*COMMAND, "--controller", settings, "--watch"],
                                capture_output=True, text=True, timeout=LIMIT)
        self.assertEqual(result.returncode, 1)
        self.assertIn("[Sparkplug] Group_Id needs an [MQTT] section", result.stderr)


def main():
    global PROGRAM, PB, COMMAND
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    PROGRAM, proto = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    COMMAND = [WINE_RUN, PROGRAM] if UNDER_WINE else [PROGRAM]
    generated = tempfile.mkdtemp(prefix="alarm_sparkplug_pb_")
    try:
        subprocess.run(["protoc", f"-I{os.path.dirname(proto)}", f"--python_out={generated}",
                        proto], check=True)
        sys.path.insert(0, generated)
        import sparkplug_b_pb2
        PB = sparkplug_b_pb2
        program = unittest.main(argv=[sys.argv[0], *sys.argv[3:]], exit=False, verbosity=2)
    finally:
        shutil.rmtree(generated, True)
        mqtt_peers.stop_brokers()
    return 1 if mqtt_peers.report("alarm_sparkplug", program.result) else 0


if __name__ == "__main__":
    sys.exit(main())
