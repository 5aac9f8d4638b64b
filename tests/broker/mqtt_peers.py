"""What the broker's and the Sparkplug edge node's suites share: a program's output read line
by line as it writes it, the watch started in a test's folder and ended at its cleanup, a flag
change on the test's Modbus peer, a free loopback port, certificates made with openssl, and
Debian's mosquitto started on its config and stopped again."""

import os
import queue
import socket
import subprocess
import threading
import time

# Every mosquitto started, for the suite's last cleanup.
BROKERS = []


def stop_brokers():
    """Every mosquitto still running killed: the suite's last cleanup."""
    for process in BROKERS:
        if process.poll() is None:
            process.kill()
            process.wait()


def report(suite, result):
    """The suite's last line, "SUITE: N passed, M failed", counting tests: a test with failed
    subtests is one failure, as ctest and script/windows-test count."""
    failed = len({getattr(test, "test_case", test).id()
                  for test, _ in result.failures + result.errors})
    passed = result.testsRun - failed - len(result.skipped)
    print(f"{suite}: {passed} passed, {failed} failed", flush=True)
    return failed


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Stream:
    """A program's output stream, line by line, as it writes it."""

    def __init__(self, stream, limit):
        self.seen = []
        self.limit = limit
        self.queue = queue.Queue()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            self.queue.put(line.rstrip("\n"))
        self.queue.put(None)

    def until(self, predicate, what, limit=None):
        """Lines up to and including the first that satisfies predicate."""
        limit = self.limit if limit is None else limit
        deadline = time.monotonic() + limit
        taken = []
        while True:
            try:
                line = self.queue.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError(f"nothing {what} within {limit} s; saw {self.seen}")
            if line is None:
                raise AssertionError(f"output ended before {what}; saw {self.seen}")
            self.seen.append(line)
            taken.append(line)
            if predicate(line):
                return taken

    def rest(self):
        """Every line seen, once the program has ended."""
        while True:
            line = self.queue.get(timeout=self.limit)
            if line is None:
                return self.seen
            self.seen.append(line)


def start_watch(test, command, end, limit, new_session):
    """command (the watch) run in test.folder, its stdout and stderr read as it writes them; at
    the test's cleanup end(process) where it still runs. new_session: a process group of its
    own, for wine_run.sh (see end)."""
    process = subprocess.Popen(command, cwd=test.folder, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, start_new_session=new_session)

    def ended():
        if process.poll() is None:
            end(process)
        process.wait()
        process.stdout.close()
        process.stderr.close()
    test.addCleanup(ended)
    return process, Stream(process.stdout, limit), Stream(process.stderr, limit)


def change(test, lines, alarm, what):
    """Sets the words on test's Modbus peer (test.set_flags) and waits for the watch to print
    the change: lines up to the first with what in it. A test case's method as it stands."""
    test.set_flags(alarm)
    return lines.until(lambda line: what in line, f"a line with {what}")


class Mosquitto:
    """mosquitto on the config written in folder, listening on every port of ports."""

    def __init__(self, folder, limit):
        self.folder = folder
        self.limit = limit
        self.process = None
        self.config = os.path.join(folder, "mosquitto.conf")

    def start_listening(self, ports):
        log = open(os.path.join(self.folder, "mosquitto.log"), "a")
        self.process = subprocess.Popen(["mosquitto", "-c", self.config], stdout=log, stderr=log)
        log.close()
        BROKERS.append(self.process)
        deadline = time.monotonic() + self.limit
        for port in ports:
            while True:
                if self.process.poll() is not None:
                    raise RuntimeError(f"mosquitto ended: {self.read_log()}")
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    break
                except OSError:
                    if time.monotonic() > deadline:
                        raise RuntimeError(f"mosquitto does not listen: {self.read_log()}")
                    time.sleep(0.05)  # polling a bounded wait, not a pause

    def make_certificates(self):
        """In its folder: a CA (ca.crt), a server certificate for localhost and 127.0.0.1
        (localhost.crt), one for another host (other.crt) and a client certificate the CA
        signed (client.crt), each with its key beside it (.key); self.ca the CA's path."""
        self.ca = os.path.join(self.folder, "ca.crt")
        key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]

        def run(*command):
            subprocess.run(command, cwd=self.folder, check=True, capture_output=True,
                           timeout=self.limit)
        run("openssl", "req", "-x509", *key, "-keyout", "ca.key", "-out", "ca.crt", "-days", "2",
            "-subj", "/CN=Alarm Decoder test CA")
        for name, names in (("localhost", "DNS:localhost,IP:127.0.0.1"),
                            ("other", "DNS:broker.invalid"), ("client", "DNS:watch.invalid")):
            with open(os.path.join(self.folder, f"{name}.ext"), "w") as file:
                file.write(f"subjectAltName={names}\n")
            run("openssl", "req", *key, "-keyout", f"{name}.key", "-out", f"{name}.csr",
                "-subj", f"/CN={names.split(',')[0][4:]}")
            run("openssl", "x509", "-req", "-in", f"{name}.csr", "-CA", "ca.crt", "-CAkey",
                "ca.key", "-CAcreateserial", "-out", f"{name}.crt", "-days", "2", "-extfile",
                f"{name}.ext")

    def tls_listener(self, port, name="localhost", require_certificate=False):
        """The config lines of a TLS listener on port with the certificate name.crt, one that
        demands a client certificate the CA signed where require_certificate."""
        lines = [f"listener {port} 127.0.0.1", f"cafile {self.ca}",
                 f"certfile {self.folder}/{name}.crt", f"keyfile {self.folder}/{name}.key"]
        return lines + (["require_certificate true"] if require_certificate else [])

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=self.limit)
        self.process = None

    def read_log(self):
        with open(os.path.join(self.folder, "mosquitto.log")) as file:
            return file.read()
