#!/usr/bin/python3
"""The watch's unit as systemd runs it: the package installed in a booted Debian 12 container
(booted_tree.py), with modbus_server.py and Debian's mosquitto in the container's own network.
  - the packaged controller file: the unit fails with 78 and is not restarted;
  - a site's file: the service watches it, its history in /var/lib/alarm-decoder is its own
    user's and readable by group alarm-decoder; a member reads it with --report while the
    service writes it, a user outside the group is refused, root reads it too, and afterwards
    the file, its -wal and -shm are still the service's to write;
  - kill -9 restarts it; systemctl stop ends it, the watch recorded as stopped;
  - a history where earlier packages' dynamic user kept it (/var/lib/private) is moved back
    by systemd and goes on, now the static user's;
  - its lines in the journal; systemd-analyze security rates it no worse than it did.
Skips (77) where the machine cannot boot the container, saying why.
Usage: systemd_unit.py PACKAGE_DIR (check_deb.sh pack made it)"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "controller"))
from modbus_peer import SERVER, Lines, Server, words  # noqa: E402

import booted_tree  # noqa: E402

UNIT = "alarm-decode-watch.service"
STATE = "/var/lib/alarm-decoder"
HISTORY = STATE + "/history.sqlite"
# What systemd-analyze security rated the unit with a dynamic user, before the static one.
EXPOSURE_BOUND = 1.7
LIMIT = 60


def fail(text):
    print(f"FAIL: {text}", file=sys.stderr, flush=True)
    sys.exit(1)


def skip(text):
    print(f"SKIP: {text}", flush=True)
    sys.exit(77)


def step(text):
    print(f"[{time.monotonic() - STARTED:5.1f} s] {text}", flush=True)


class Container_Server(Server):
    """modbus_server.py in the container's network."""

    def __init__(self, container, *args):
        self.process = container.network(["/usr/bin/python3", SERVER, *args],
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         text=True, bufsize=1)
        first = self.process.stdout.readline().split()
        if first[:1] != ["listening"]:
            raise RuntimeError(f"the Modbus server did not start: {first}")
        self.port = int(first[1].rsplit(":", 1)[1])


class Checks:
    def __init__(self, container):
        self.c = container

    def show(self, *keys):
        out = self.c.run("systemctl", "show", UNIT, *(f"--property={key}" for key in keys)).stdout
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def wait(self, what, condition):
        """Until Condition holds, polled; fails after LIMIT seconds."""
        deadline = time.monotonic() + LIMIT
        while True:
            got = condition()
            if got:
                return got
            if time.monotonic() > deadline:
                state = self.show("ActiveState", "SubState", "Result", "NRestarts", "MainPID")
                fail(f"no {what} within {LIMIT} s: {state}\n{self.journal()}")
            time.sleep(0.1)

    def journal(self, since=None):
        command = ["journalctl", "--no-pager", "-o", "cat", "-u", UNIT]
        if since:
            command += ["--cursor", since]
        return self.c.run(*command, check=False).stdout

    def journal_line(self, what, predicate):
        return self.wait(f"journal line {what}",
                         lambda: next((line for line in self.journal().splitlines()
                                       if predicate(line)), None))

    def owners(self, *paths):
        out = self.c.run("stat", "-c", "%n %U:%G %a", *paths).stdout
        return {line.split()[0]: tuple(line.split()[1:]) for line in out.splitlines()}

    def report(self, user=None):
        return self.c.run("alarm_decode", "--report", "--history", HISTORY, user=user,
                          check=False)

    def sql(self, query):
        return self.c.run("sqlite3", "-readonly", HISTORY, query).stdout.strip()


def exposure(container):
    out = container.run("systemd-analyze", "security", "--no-pager", UNIT, check=False).stdout
    found = re.search(r"Overall exposure level for \S+: (\d+\.\d+)", out)
    if not found:
        fail(f"systemd-analyze security rated nothing:\n{out}")
    return float(found.group(1))


def main(package_dir):
    if os.geteuid() != 0:
        skip("booting a container needs root")
    for tool in ("systemd-nspawn", "debootstrap", "nsenter", "mosquitto"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed (script/bootstrap installs it)")
    [deb] = glob.glob(os.path.join(package_dir, "alarm-decoder_*.deb"))
    try:
        step("the cached tree")
        tree = booted_tree.cached_tree(deb)
        step(f"booting {tree}")
        container = booted_tree.Container(tree, "alarm-decoder-test")
    except (booted_tree.Cannot_Boot, OSError, subprocess.SubprocessError) as why:
        skip(f"this machine cannot boot a Debian 12 container: {why}")
    broker = server = None
    work = tempfile.mkdtemp(prefix="alarm_systemd_broker_")
    try:
        step("booted; installing the package")
        c = Checks(container)
        shutil.copy(deb, container.path("/root/"))
        installed = container.run("dpkg", "-i", "/root/" + os.path.basename(deb), check=False,
                                  timeout=300)
        if installed.returncode != 0:
            fail(f"dpkg -i failed:\n{installed.stdout}{installed.stderr}")
        group = container.run("getent", "group", "alarm-decoder", check=False).stdout
        user = container.run("getent", "passwd", "alarm-decoder", check=False).stdout
        if not group or not user:
            fail(f"the package made no system user and group alarm-decoder: {user!r} {group!r}")
        if int(user.split(":")[2]) >= 1000:
            fail(f"alarm-decoder is no system user: {user}")
        if c.show("UnitFileState")["UnitFileState"] != "disabled":
            fail(f"the unit is not installed disabled: {c.show('UnitFileState')}")
        container.run("useradd", "--create-home", "manager")
        container.run("useradd", "--create-home", "visitor")
        container.run("adduser", "--quiet", "manager", "alarm-decoder")

        step("the packaged controller file: 78, not restarted")
        container.run("systemctl", "start", UNIT, check=False)
        state = c.wait("failed unit", lambda: (s := c.show(
            "ActiveState", "SubState", "ExecMainStatus", "NRestarts"))["ActiveState"] == "failed"
            and s)
        if state["ExecMainStatus"] != "78" or state["NRestarts"] != "0" or \
                state["SubState"] != "failed":
            fail(f"the packaged file's start ended as {state}")
        c.journal_line("naming the file to edit", lambda line: "names no controller yet" in line)

        step("a site's file watched")
        server = Container_Server(container, "--tcp", "0")
        server.set(1, "holding", 100, *words(0, 0))
        broker_port = 18830
        with open(os.path.join(work, "mosquitto.conf"), "w") as file:
            file.write(f"listener {broker_port} 127.0.0.1\nallow_anonymous true\nuser root\n"
                       "log_dest stderr\n")
        broker = container.network(["mosquitto", "-c", os.path.join(work, "mosquitto.conf")],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        Lines(broker).until(lambda line: " running" in line, "of mosquitto running")
        site = container.path("/etc/alarm-decoder/Controller.ini")
        with open(site, "a", encoding="utf-8") as file:
            file.write(f"\n[Controller]\nHost=127.0.0.1\nPort={server.port}\n"
                       "Alarm_Register=100\nAlarm_E_Register=102\nPoll_Ms=100\n"
                       f"[MQTT]\nHost=127.0.0.1\nPort={broker_port}\nTopic=plant\n")
        subscriber = container.network(
            ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker_port), "-t", "plant/#", "-v",
             "-W", str(LIMIT)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        container.run("systemctl", "reset-failed", UNIT)
        container.run("systemctl", "start", UNIT)
        c.wait("running unit", lambda: c.show("ActiveState")["ActiveState"] == "active")
        server.set(1, "holding", 100, *words(4, 0))
        raised = c.journal_line("raising E003", lambda line: "E003 raised" in line)
        if not raised.endswith("E003 raised\tExample - cabinet door open"):
            fail(f"the journal's line lacks the site's meaning: {raised}")
        published = []
        for line in subscriber.stdout:
            published.append(line)
            if "E003" in line:
                break
        if not any("E003" in line for line in published):
            fail(f"the broker got nothing of E003: {published}")
        subscriber.kill()
        subscriber.wait()

        files = [STATE, HISTORY, HISTORY + "-wal", HISTORY + "-shm"]
        wanted = {STATE: ("alarm-decoder:alarm-decoder", "750")}
        wanted.update({path: ("alarm-decoder:alarm-decoder", "640") for path in files[1:]})
        if c.owners(*files) != wanted:
            fail(f"the state folder and history are {c.owners(*files)}, not {wanted}")

        step("read while the service writes: a member, a visitor, root")
        member = c.report("manager")
        if member.returncode != 0 or "E003" not in member.stdout:
            fail(f"a member of alarm-decoder cannot read the history: {member.returncode} "
                 f"{member.stdout}{member.stderr}")
        visitor = c.report("visitor")
        refusal = (f"alarm_decode: {HISTORY}: permission denied: only members of group "
                   "alarm-decoder may read it")
        if visitor.returncode == 0 or not visitor.stderr.startswith(refusal):
            fail(f"a user outside alarm-decoder was not refused as wanted: {visitor.returncode} "
                 f"{visitor.stdout}{visitor.stderr!r}")
        as_root = c.report()
        if as_root.returncode != 0 or "E003" not in as_root.stdout:
            fail(f"root cannot read the history: {as_root.stdout}{as_root.stderr}")
        server.set(1, "holding", 100, *words(4 | 8, 0))
        c.journal_line("raising E004 after the reads", lambda line: "E004 raised" in line)
        if c.owners(*files) != wanted:
            fail(f"after the reads the history's files are {c.owners(*files)}, not {wanted}")
        listed = sorted(container.run("ls", STATE).stdout.split())
        if listed != ["history.sqlite", "history.sqlite-shm", "history.sqlite-wal"]:
            fail(f"the state folder holds {listed}")
        if "cannot write" in c.journal():
            fail(f"the service could not write after the reads:\n{c.journal()}")
        member = c.report("manager")
        if "E004" not in member.stdout:
            fail(f"the member's second report lacks E004: {member.stdout}{member.stderr}")

        step("kill -9 restarts it")
        first = c.show("MainPID")["MainPID"]
        container.run("sh", "-c", f"kill -9 {first}")
        c.wait("restart after kill -9 (RestartSec=10s)", lambda: (s := c.show(
            "ActiveState", "MainPID", "NRestarts"))["NRestarts"] == "1" and
            s["ActiveState"] == "active" and s["MainPID"] not in ("0", first))

        step("systemctl stop: the watch recorded as stopped")
        server.set(1, "holding", 100, *words(0, 0))
        c.wait("clearing after the restart",
               lambda: c.journal().count("E003 cleared") >= 1)
        container.run("systemctl", "stop", UNIT)
        state = c.show("ActiveState", "Result")
        if state != {"ActiveState": "inactive", "Result": "success"}:
            fail(f"systemctl stop ended it as {state}")
        watches = c.sql("SELECT id, stopped_utc_ms IS NOT NULL FROM watches ORDER BY id")
        # The watch killed has no stop: nobody could see it stop. The last one stopped cleanly.
        if watches.splitlines() != ["1|0", "2|1"]:
            fail(f"the watches are recorded as {watches!r}")
        if c.owners(*files[:2]) != {path: wanted[path] for path in files[:2]}:
            fail(f"after the stop the history is {c.owners(*files[:2])}")
        member = c.report("manager")
        if member.returncode != 0 or "E003" not in member.stdout:
            fail(f"a member cannot read the history once the service stopped: "
                 f"{member.stdout}{member.stderr}")

        step("the history where the dynamic user of earlier packages kept it")
        events = int(c.sql("SELECT count(*) FROM events"))
        container.run("sh", "-c", "mkdir -p /var/lib/private && chmod 0700 /var/lib/private && "
                      f"mv {STATE} /var/lib/private/ && chown -R 61234:61234 /var/lib/private/* "
                      f"&& ln -s private/alarm-decoder {STATE}")
        container.run("systemctl", "start", UNIT)
        c.wait("running unit", lambda: c.show("ActiveState")["ActiveState"] == "active")
        c.journal_line("on moving the state folder back",
                       lambda line: "previously had DynamicUser= turned on" in line)
        server.set(1, "holding", 100, *words(4, 0))
        c.wait("the third watch's raise", lambda: c.journal().count("E003 raised") >= 3)
        c.wait("the raise in the moved history", lambda: c.sql(
            "SELECT count(*) FROM watches") == "3")
        if c.owners(*files[:2]) != {path: wanted[path] for path in files[:2]}:
            fail(f"the moved history is {c.owners(*files[:2])}, not {wanted}")
        if int(c.sql("SELECT count(*) FROM events")) <= events:
            fail("the moved history lost events or took none")
        member = c.report("manager")
        if member.returncode != 0 or "E003" not in member.stdout:
            fail(f"a member cannot read the moved history: {member.stdout}{member.stderr}")
        container.run("systemctl", "stop", UNIT)

        step("the journal and the sandbox")
        journal = c.journal()
        for wanted_line in ("names no controller yet", "E003 raised", "E004 raised",
                            "E003 cleared"):
            if wanted_line not in journal:
                fail(f"journalctl -u {UNIT} lacks {wanted_line!r}:\n{journal}")
        rated = exposure(container)
        if rated > EXPOSURE_BOUND:
            fail(f"systemd-analyze security rates the unit {rated}, above {EXPOSURE_BOUND}")
        step(f"exposure {rated} (at most {EXPOSURE_BOUND})")
    finally:
        for process in (broker, server.process if server else None):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
        container.close()
        shutil.rmtree(work, ignore_errors=True)
    print(f"debian_package.systemd: the unit under systemd ok in "
          f"{time.monotonic() - STARTED:.0f} s: {os.path.basename(deb)}")


if __name__ == "__main__":
    STARTED = time.monotonic()
    main(sys.argv[1])
