#!/usr/bin/python3
"""Node-RED beside bench/plant_load.py: the same pymodbus controllers (bench/modbus_plant.py),
the same mosquitto and subscriber and the same flag changes, read by Node-RED 4 with
node-red-contrib-modbus (a modbus-client and a modbus-read of holding registers 100 to 103 at
1 s for each controller, one function node that turns each read's changed bits into an event
like the watch's JSON, an mqtt out node at QoS 1 to PREFIX/NAME/event). No history: Node-RED
keeps none.

Usage: node_red_load.py NODE_RED_FOLDER [--controllers N] [--cpu CORES] [SECONDS]
       node_red_load.py NODE_RED_FOLDER [--controllers N] [--cpu CORES] --outage [SECONDS]
NODE_RED_FOLDER holds node_modules with node-red and node-red-contrib-modbus, installed
outside the clone (see docs/speed.md). Node-RED runs under Debian's node.

An event's "time" is taken by the function node as the read's answer reaches it, so the
latency is from there to the subscriber. Lost events: each change the script made (one flag
of one controller) that no event told, counted per controller and flag state in order."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from plant_load import (CLEANUPS, LIMIT, PREFIX, Broker, Flipper, Plant,  # noqa: E402
                        Stamped, Subscriber, cpu_seconds, free_port, gray, load,
                        print_latency, read_time, resident_kb, started)

# Each read's words into events, the words of the read before kept per controller.
FUNCTION = r"""
const w = msg.payload;
const now = [((w[0] << 16) >>> 0) + w[1], ((w[2] << 16) >>> 0) + w[3]];
const time = new Date().toISOString();
const before = context.get(msg.topic) || [0, 0];
context.set(msg.topic, now);
const out = [];
for (let word = 0; word < 2; ++word) {
    const changed = (now[word] ^ before[word]) >>> 0;
    for (let bit = 0; bit < 32; ++bit) {
        if (changed & (1 << bit)) {
            const flag = "E" + String(32 * word + bit + 1).padStart(3, "0");
            out.push({topic: "%s/" + msg.topic + "/event", payload: JSON.stringify({
                controller: msg.topic, flag: flag,
                state: (now[word] >>> bit) & 1 ? "raised" : "cleared", time: time})});
        }
    }
}
return [out];
"""


def flow(ports, broker):
    nodes = [{"id": "t1", "type": "tab", "label": "the plant"},
             {"id": "f1", "type": "function", "z": "t1", "name": "changed bits to events",
              "func": FUNCTION % PREFIX, "outputs": 1, "wires": [["m1"]]},
             {"id": "m1", "type": "mqtt out", "z": "t1", "topic": "", "qos": "1",
              "retain": "false", "broker": "b1", "wires": []},
             {"id": "b1", "type": "mqtt-broker", "name": "the plant broker",
              "broker": "127.0.0.1",
              "port": str(broker.port), "clientid": "node-red-plant", "autoConnect": True,
              "usetls": False, "protocolVersion": "4", "keepalive": "60",
              "cleansession": True}]
    for index, port in enumerate(ports):
        name = f"plc-{index:03d}"
        nodes.append({"id": f"client-{index}", "type": "modbus-client", "name": name,
                      "clienttype": "tcp", "bufferCommands": True, "stateLogEnabled": False,
                      "queueLogEnabled": False, "failureLogEnabled": False,
                      "tcpHost": "127.0.0.1", "tcpPort": str(port), "tcpType": "DEFAULT",
                      "unit_id": "1", "commandDelay": "1", "clientTimeout": "1000",
                      "reconnectOnTimeout": True, "reconnectTimeout": "2000",
                      "parallelUnitIdsAllowed": True})
        nodes.append({"id": f"read-{index}", "type": "modbus-read", "z": "t1", "name": name,
                      "topic": name, "showStatusActivities": False, "logIOActivities": False,
                      "showErrors": False, "showWarnings": False, "unitid": "1",
                      "dataType": "HoldingRegister", "adr": "100", "quantity": "4",
                      "rate": "1", "rateUnit": "s", "delayOnStart": False,
                      "startDelayTime": "", "server": f"client-{index}", "useIOFile": False,
                      "ioFile": "", "useIOForPayload": False, "emptyMsgOnFail": False,
                      "keepMsgProperties": False, "wires": [["f1"], []]})
    return nodes


class Node_Red:
    def __init__(self, install, folder, ports, broker, cpu):
        with open(os.path.join(folder, "flows.json"), "w") as file:
            json.dump(flow(ports, broker), file)
        with open(os.path.join(folder, "settings.js"), "w") as file:
            file.write("module.exports = {uiHost: '127.0.0.1', uiPort: %d, flowFile: "
                       "'flows.json', credentialSecret: false, logging: {console: {level: "
                       "'info', metrics: false, audit: false}}};\n" % free_port())
        pinned = ["taskset", "-c", cpu] if cpu else []
        self.process = started(subprocess.Popen(
            [*pinned, "node", os.path.join(install, "node_modules", "node-red", "red.js"),
             "--userDir", folder, "--settings", os.path.join(folder, "settings.js")],
            cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))
        self.output = Stamped(self.process.stdout)


def expected(flipper, since):
    """The events the changes since (each controller's step then) should have made:
    (controller, flag, state, how many times before) each, so a repeated flag state counts."""
    events = []
    for index, (first, last) in enumerate(zip(since, flipper.steps)):
        seen = {}
        for step in range(first + 1, last + 1):
            changed = gray(step) ^ gray(step - 1)
            bit = changed.bit_length() - 1
            state = "raised" if gray(step) & changed else "cleared"
            name = (f"plc-{index:03d}", f"E{bit + 1:03d}", state)
            events.append(name + (seen.get(name, 0),))
            seen[name] = seen.get(name, 0) + 1
    return events


def told(events, since):
    """The same keys of the events that came with a read time from since (epoch seconds)."""
    keys, seen = [], {}
    for _, event in events:
        if read_time(event) < since:
            continue
        name = (event["controller"], event["flag"], event["state"])
        keys.append(name + (seen.get(name, 0),))
        seen[name] = seen.get(name, 0) + 1
    return keys


def settle(subscriber, wanted_count, quiet_s, limit):
    """Waits until wanted_count events came, or none came for quiet_s, or limit passed."""
    deadline = time.monotonic() + limit
    last_count, last_change = -1, time.monotonic()
    while time.monotonic() < deadline:
        count = len(subscriber.events())
        if count >= wanted_count:
            return
        if count != last_count:
            last_count, last_change = count, time.monotonic()
        elif time.monotonic() - last_change > quiet_s:
            return
        time.sleep(0.2)  # polling a bounded wait for events that may never come


def started_plant(install, folder, count, cpu, subscriber_args):
    broker = Broker(folder)
    controllers = Plant(count)
    broker.start()
    subscriber = Subscriber(broker, *subscriber_args)
    subscriber.ready()
    node_red = Node_Red(install, folder, controllers.ports, broker, cpu)
    # Every controller read twice, its words 0 then: Node-RED's first read is no change.
    deadline = time.monotonic() + LIMIT
    while min(controllers.reads()) < 2:
        if time.monotonic() > deadline or node_red.process.poll() is not None:
            raise RuntimeError("Node-RED did not read every controller: " + " / ".join(
                line for _, line in node_red.output.lines[-10:]))
        time.sleep(0.5)  # polling a bounded wait
    flipper = Flipper(controllers, count)
    for index in range(count):
        flipper.flip(index)
    settle(subscriber, count, 20, LIMIT)
    if len(subscriber.events()) < count:
        raise RuntimeError(f"only {len(subscriber.events())} of {count} first changes came; "
                           "Node-RED: " + " / ".join(
                               line for _, line in node_red.output.lines[-15:]))
    return broker, controllers, subscriber, node_red, flipper


def lost_report(want, got):
    came = set(got)
    lost = [k for k in want if k not in came]
    print(f"changes made: {len(want)}; events on the broker: {len(got)}; lost: {len(lost)} "
          f"({100 * len(lost) / max(1, len(want)):.1f} %); repeats: {len(got) - len(came)}")


def steady(install, count, cpu, seconds):
    folder = tempfile.mkdtemp(prefix="node_red_load_")
    broker, controllers, subscriber, node_red, flipper = started_plant(
        install, folder, count, cpu, ())
    try:
        pid = node_red.process.pid
        time.sleep(5)
        print(f"start: {load()}", flush=True)
        since, start = list(flipper.steps), time.time()
        start_cpu = cpu_seconds(pid)
        samples = [resident_kb(pid)]
        took = flipper.run(seconds, lambda: samples.append(resident_kb(pid)))
        samples.append(resident_kb(pid))
        used = cpu_seconds(pid) - start_cpu
        print(f"end: {load()}", flush=True)
        want = expected(flipper, since)
        settle(subscriber, count + len(want), 10, LIMIT)
        published = subscriber.events()
    finally:
        broker.stop()
        controllers.close()
    print(f"Node-RED over {count} controllers at 1 s for {took:.0f} s")
    print(f"processor: {used:.2f} s, {100 * used / took:.2f} % of one core")
    print(f"resident memory: {samples[0]} kB after settling, {max(samples)} kB at most, "
          f"{samples[-1]} kB at the end ({samples[-1] - samples[0]:+d} kB)")
    print_latency([(a, e) for a, e in published if
                   read_time(e) >= start], "function node to subscriber")
    lost_report(want, told(published, start))
    shutil.rmtree(folder, True)


def outage(install, count, cpu, seconds):
    folder = tempfile.mkdtemp(prefix="node_red_outage_")
    broker, controllers, subscriber, node_red, flipper = started_plant(
        install, folder, count, cpu, ("-c", "-i", "node-red-historian"))
    try:
        pid = node_red.process.pid
        rss_before = resident_kb(pid)
        since, start = list(flipper.steps), time.time()
        print(f"start: {load()}", flush=True)
        broker.stop()
        took = flipper.run(seconds)
        time.sleep(2)  # the last change read
        rss_held = resident_kb(pid)
        print(f"end: {load()}", flush=True)
        back = broker.start()
        want = expected(flipper, since)
        settle(subscriber, count + len(want), 20, 120)
        # Node-RED's publishing after the return, so that nothing lost is the path's fault:
        # one more change of each controller once it is connected again.
        deadline = time.monotonic() + LIMIT
        while sum("Connected to broker" in line for _, line in node_red.output.lines) < 2:
            if time.monotonic() > deadline:
                raise RuntimeError("Node-RED did not say it connected again")
            time.sleep(0.2)  # polling a bounded wait
        since_back, after_back = list(flipper.steps), time.time()
        for index in range(count):
            flipper.flip(index)
        settle(subscriber, count + len(want) + count, 20, 120)
        published = subscriber.events()
    finally:
        broker.stop()
        controllers.close()
    held = [(a, e) for a, e in published if start <= read_time(e) < after_back]
    after = [a for a, _ in held]
    print(f"Node-RED over {count} controllers: broker away {took:.0f} s; resident memory "
          f"{rss_before} kB before, {rss_held} kB at the broker's return")
    if after:
        print(f"the last event of the outage at the subscriber {max(after) - back:.2f} s "
              f"after the broker's return")
    lost_report(want, told(held, start))
    print("after the return, one more change of each controller:")
    lost_report(expected(flipper, since_back), told(published, after_back))
    shutil.rmtree(folder, True)


def main():
    args = sys.argv[1:]
    install = os.path.abspath(args.pop(0))
    count, cpu = 100, None
    while args and args[0] in ("--controllers", "--cpu"):
        option = args.pop(0)
        if option == "--controllers":
            count = int(args.pop(0))
        else:
            cpu = args.pop(0)
    try:
        if args[:1] == ["--outage"]:
            outage(install, count, cpu, float(args[1]) if len(args) > 1 else 60)
        else:
            steady(install, count, cpu, float(args[0]) if args else 120)
    finally:
        for end in reversed(CLEANUPS):
            end()


if __name__ == "__main__":
    main()
