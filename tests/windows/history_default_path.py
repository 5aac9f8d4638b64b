#!/usr/bin/python3
"""The alarm history where a Windows user who named none finds it, under Wine (WINEPREFIX set up
by script/windows-test): alarm_decode.exe --watch, with neither History= nor --history, makes
%LOCALAPPDATA%\\Alarm Decoder\\ and keeps there every change it printed, in a database that
passes SQLite's integrity check and names itself as ours; --events from another folder reads
the same lines back from there, and --no-history leaves the file as it was; the
Controller.ini of ProgramData\\Alarm Decoder, the site's folder, keeps its history there, as
the service does. The controller is the tests' pymodbus server on loopback. One line per
check, then "history_default_path: N passed, M failed".

Usage: history_default_path.py alarm_decode.exe"""
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
from contextlib import closing

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "controller"))
from modbus_peer import LIMIT, Lines, Server, controller_file, words  # noqa: E402

WINE_RUN = os.path.join(HERE, "wine_run.sh")
APPLICATION_ID = 0x414C4D48
passed = failed = 0


def check(name, expected, actual):
    global passed, failed
    if expected == actual:
        print(f"PASS {name}", flush=True)
        passed += 1
    else:
        print(f"FAIL {name}: expected [{expected}], got [{actual}]", flush=True)
        failed += 1


def wine_output(*command, cwd=None):
    return subprocess.run([WINE_RUN, *command], cwd=cwd, capture_output=True, text=True,
                          timeout=LIMIT * 4).stdout.replace("\r", "").strip()


def local_app_data():
    """%LOCALAPPDATA% as Wine gives it to programs, and where that is on this machine."""
    windows = wine_output("cmd", "/c", "echo", "%LOCALAPPDATA%")
    return windows, wine_output("winepath", "-u", windows).rstrip("/")


def watch(program, folder, server, *extra):
    """The lines a watch printed while E001 and E003 were raised and E001 cleared again; its
    standard error its warnings alone (--quiet)."""
    server.set(1, "holding", 100, *words(0, 0))
    process = subprocess.Popen([WINE_RUN, program, "--controller", "Controller.ini", "--watch",
                                "--quiet", *extra], cwd=folder, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    lines = Lines(process)
    try:
        server.set(1, "holding", 100, *words(5, 0))
        printed = lines.until(lambda line: line.endswith("E003 raised"), "raising E003")
        server.set(1, "holding", 100, *words(4, 0))
        printed += lines.until(lambda line: line.endswith("E001 cleared"), "clearing E001")
        process.send_signal(signal.SIGINT)
        process.wait(timeout=LIMIT)
        return printed, process.returncode, process.stderr.read()
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        process.stdout.close()
        process.stderr.close()


def kept(history):
    """The watches and events a history holds."""
    with closing(sqlite3.connect(f"file:{history}?mode=ro", uri=True)) as database:
        return [database.execute(f"SELECT * FROM {table} ORDER BY id").fetchall()
                for table in ("watches", "events")]


def main():
    program = os.path.abspath(sys.argv[1])
    windows, local = local_app_data()
    print(f"     %LOCALAPPDATA% is {windows}, here {local}")
    check("Wine names the user's local application data folder", True,
          windows.startswith("C:\\") and os.path.isdir(local))
    folder = os.path.join(local, "Alarm Decoder")
    history = os.path.join(folder, "history.sqlite")
    # Made by the watch, as on a machine where the program never ran.
    shutil.rmtree(folder, ignore_errors=True)

    server = Server("--tcp", "0")
    work = tempfile.mkdtemp(prefix="alarm_history_wine_")
    made = []
    try:
        controller_file(work, Host="127.0.0.1", Port=server.port, Alarm_Register=100,
                        Alarm_E_Register=102, Poll_Ms=100)
        printed, code, errors = watch(program, work, server)
        check("the watch ends at Ctrl+C, saying nothing on standard error", (0, ""),
              (code, errors))
        check("it printed E001 and E003 raised, then E001 cleared",
              ["E001 raised", "E003 raised", "E001 cleared"],
              [line.split(" ", 1)[1] for line in printed])
        check("the history is %LOCALAPPDATA%\\Alarm Decoder\\history.sqlite", True,
              os.path.isfile(history))
        if not os.path.isfile(history):
            return
        with closing(sqlite3.connect(f"file:{history}?mode=ro", uri=True)) as database:
            check("it passes SQLite's integrity check", "ok",
                  database.execute("PRAGMA integrity_check").fetchone()[0])
            check("it names itself as ours", APPLICATION_ID,
                  database.execute("PRAGMA application_id").fetchone()[0])
            check("it holds the changes printed",
                  [("raised", "E001"), ("raised", "E003"), ("cleared", "E001")],
                  database.execute("SELECT kind, flag FROM events ORDER BY id").fetchall())

        elsewhere = tempfile.mkdtemp(prefix="alarm_history_wine_events_")
        try:
            result = subprocess.run([WINE_RUN, program, "--events"], cwd=elsewhere,
                                    capture_output=True, text=True, timeout=LIMIT * 4)
            check("--events in another folder reads the same lines from there",
                  (0, printed), (result.returncode, result.stdout.splitlines()))
            # Spelt as Windows gives the folder, in whichever case.
            check("--events names the history it read last, the user's",
                  f"alarm_decode: read from the alarm history {windows}\\Alarm Decoder\\"
                  "history.sqlite (the user's)".lower(), result.stderr.strip().lower())
        finally:
            shutil.rmtree(elsewhere, ignore_errors=True)

        before = kept(history)
        printed, code, _ = watch(program, work, server, "--no-history")
        check("--no-history: the watch prints as before", (0, 3), (code, len(printed)))
        check("--no-history: neither an event nor a watch more", before, kept(history))

        # The site's folder, where the Start menu starts the window and the service reads its
        # Controller.ini: without History= its history is the service's, there.
        site_windows = wine_output("cmd", "/c", "echo", "%ProgramData%") + "\\Alarm Decoder"
        site = wine_output("winepath", "-u", site_windows).rstrip("/")
        # The prefix is the whole run's: the folder is made here and removed again, so that
        # the installer's suites after this one find ProgramData as a new machine has it. One
        # that is there already is an install's, and is left alone.
        if os.path.exists(site):
            check("ProgramData\\Alarm Decoder is not there before the watch makes it", False, True)
            return
        os.makedirs(site)
        made.append(site)
        service_history = os.path.join(site, "history.sqlite")
        controller_file(site, Host="127.0.0.1", Port=server.port, Alarm_Register=100,
                        Alarm_E_Register=102, Poll_Ms=100)
        before = kept(history)
        printed, code, errors = watch(program, site, server)
        check("in the site's folder the watch ends at Ctrl+C, saying nothing", (0, ""),
              (code, errors))
        check("its history is the service's, ProgramData\\Alarm Decoder\\history.sqlite", True,
              os.path.isfile(service_history))
        check("and not the user's", before, kept(history))
        if os.path.isfile(service_history):
            check("the service's history holds the changes printed",
                  [("raised", "E001"), ("raised", "E003"), ("cleared", "E001")],
                  [event[4:6] for event in kept(service_history)[1]])
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)
        for folder in made:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    try:
        main()
    except Exception as error:  # a failure to run counts as one failed check, with its reason
        check("the test ran to its end", "", f"{type(error).__name__}: {error}")
    print(f"history_default_path: {passed} passed, {failed} failed", flush=True)
    sys.exit(min(failed, 100))
