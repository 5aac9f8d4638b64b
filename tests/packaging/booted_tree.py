"""A Debian 12 tree booted with systemd-nspawn, for the package's tests under a real systemd.

The tree (debootstrap minbase with systemd and dbus, and the packages a .deb depends on) is
made once and kept in /var/cache/alarm-decoder, named by what went into it; each boot runs on
an overlay of it, so the cached tree is never changed. The container runs in a cgroup of its
own below this process's, with its own network, and is talked to through nsenter: no systemd
on the host is needed, nor reached."""
import fcntl
import hashlib
import os
import shutil
import subprocess
import tempfile
import time

CACHE = "/var/cache/alarm-decoder"
SUITE = "bookworm"
# A change here makes a new tree.
RECIPE = "minbase systemd,dbus; apt as this machine's; the .deb's Depends and sqlite3; 1"
EXTRA = ["sqlite3"]
LIMIT = 60


class Cannot_Boot(Exception):
    """The machine cannot make or boot the tree: the test skips, saying why."""


def run(command, **options):
    options.setdefault("check", True)
    options.setdefault("timeout", 900)
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          **options)


def apt_sources():
    """This machine's enabled binary sources, as files for the tree's /etc/apt: only the
    mirror through this machine's configuration is reachable."""
    files = {}
    for folder, suffixes in (("/etc/apt", ("sources.list",)),
                             ("/etc/apt/sources.list.d", (".list", ".sources"))):
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if folder == "/etc/apt" and name != "sources.list" or not name.endswith(suffixes):
                continue
            with open(path, encoding="utf-8") as file:
                text = file.read()
            if name.endswith(".sources"):
                stanzas = [s for s in text.split("\n\n")
                           if any(line.split(":", 1)[1].split().count("deb")
                                  for line in s.splitlines() if line.startswith("Types:"))]
                text = "\n\n".join(s.strip() for s in stanzas) + "\n" if stanzas else ""
            else:
                text = "".join(line + "\n" for line in text.splitlines()
                               if line.startswith("deb "))
            if text.strip():
                files[os.path.relpath(path, "/etc/apt")] = text
    for name in sorted(os.listdir("/etc/apt/apt.conf.d")):
        with open(os.path.join("/etc/apt/apt.conf.d", name), encoding="utf-8") as file:
            files["apt.conf.d/" + name] = file.read()
    return files


def mirror(sources):
    for text in sources.values():
        for line in text.splitlines():
            words = line.split()
            if line.startswith("URIs:") and words[1:] and words[1].endswith("/debian"):
                return words[1]
            if line.startswith("deb ") and "/debian " in line + " ":
                return next(word for word in words[1:] if word.startswith("http"))
    return "http://deb.debian.org/debian"


def depends(deb):
    """The packages a .deb depends on, each by its first alternative."""
    field = run(["dpkg-deb", "-f", deb, "Depends"]).stdout
    return sorted({part.split("|")[0].split("(")[0].strip() for part in field.split(",")
                   if part.strip()})


def cached_tree(deb):
    """The cached tree for this .deb's dependencies, made first where missing."""
    sources = apt_sources()
    packages = sorted(set(depends(deb) + EXTRA))
    key = hashlib.sha256(repr((RECIPE, sorted(sources.items()), packages)).encode()).hexdigest()
    tree = os.path.join(CACHE, f"{SUITE}-{key[:12]}")
    os.makedirs(CACHE, exist_ok=True)
    with open(os.path.join(CACHE, f"{SUITE}.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.isdir(tree):
            make_tree(tree, sources, packages)
    return tree


def make_tree(tree, sources, packages):
    # Made beside its place and moved there whole: a tree cut short is never taken as made.
    work = tempfile.mkdtemp(prefix=os.path.basename(tree) + ".", dir=CACHE)
    try:
        result = run(["debootstrap", "--variant=minbase", "--include=systemd,dbus", SUITE,
                      work, mirror(sources)], check=False)
        if result.returncode != 0:
            raise Cannot_Boot("debootstrap failed: " + result.stdout[-2000:])
        for name in os.listdir(os.path.join(work, "etc/apt/sources.list.d")):
            os.remove(os.path.join(work, "etc/apt/sources.list.d", name))
        open(os.path.join(work, "etc/apt/sources.list"), "w").close()
        for name, text in sources.items():
            path = os.path.join(work, "etc/apt", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as file:
                file.write(text)
        os.makedirs(os.path.join(work, "proc"), exist_ok=True)
        run(["mount", "-t", "proc", "proc", os.path.join(work, "proc")])
        try:
            environment = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8",
                           "DEBIAN_FRONTEND": "noninteractive"}
            for command in (["apt-get", "update", "-q"],
                            ["apt-get", "install", "-y", "-q", "--no-install-recommends",
                             *packages], ["apt-get", "clean"]):
                result = run(["chroot", work, *command], env=environment, check=False)
                if result.returncode != 0:
                    raise Cannot_Boot(f"{' '.join(command)} in the tree failed: "
                                      + result.stdout[-2000:])
        finally:
            run(["umount", os.path.join(work, "proc")], check=False)
        os.rename(work, tree)
    except BaseException:
        shutil.rmtree(work, ignore_errors=True)
        raise


def cgroup_roots():
    """This process's cgroup in each hierarchy systemd uses: the unified one, and systemd's
    own named one where the machine mounts both."""
    mine = {}
    with open("/proc/self/cgroup") as file:
        for line in file:
            number, controllers, path = line.rstrip("\n").split(":", 2)
            mine[controllers] = path
    roots = []
    if run(["stat", "-fc", "%T", "/sys/fs/cgroup"]).stdout.strip() == "cgroup2fs":
        roots.append("/sys/fs/cgroup" + mine.get("", "/"))
    else:
        if os.path.isdir("/sys/fs/cgroup/unified") and "" in mine:
            roots.append("/sys/fs/cgroup/unified" + mine[""])
        if os.path.isdir("/sys/fs/cgroup/systemd") and "name=systemd" in mine:
            roots.append("/sys/fs/cgroup/systemd" + mine["name=systemd"])
    return roots


def remove_cgroups(folder):
    """Removes Folder and the cgroups nspawn made below it, deepest first; they are empty
    once the container has ended."""
    for root, folders, _ in os.walk(folder, topdown=False):
        for name in folders:
            try:
                os.rmdir(os.path.join(root, name))
            except OSError:
                pass
    try:
        os.rmdir(folder)
    except OSError:
        pass


class Container:
    """A booted overlay of Tree; Close ends it and leaves nothing behind."""

    def __init__(self, tree, name):
        self.work = tempfile.mkdtemp(prefix="alarm_systemd_")
        self.root = os.path.join(self.work, "root")
        self.process = None
        self.mounts = []
        self.cgroups = []
        self.log = open(os.path.join(self.work, "boot.log"), "w+")
        try:
            self.boot(tree, name)
        except BaseException:
            self.close()
            raise

    def boot(self, tree, name):
        for folder in ("upper", "overlay-work", "root", "nspawn"):
            os.makedirs(os.path.join(self.work, folder))
        self.mount(["-t", "overlay", "-o", f"lowerdir={tree},upperdir={self.work}/upper,"
                    f"workdir={self.work}/overlay-work", "overlay", self.root])
        # nspawn keeps its propagation folders there and refuses to remove them from the
        # host's /run at the end: a tmpfs of the test's own takes them.
        os.makedirs("/run/systemd/nspawn", exist_ok=True)
        self.mount(["-t", "tmpfs", "tmpfs", "/run/systemd/nspawn"])
        for root in cgroup_roots():
            folder = os.path.join(root, f"alarm-decoder-{name}-{os.getpid()}")
            os.makedirs(folder, exist_ok=True)
            self.cgroups.append(folder)
        cgroups = self.cgroups

        def own_cgroup():
            for folder in cgroups:
                with open(os.path.join(folder, "cgroup.procs"), "w") as file:
                    file.write("0")
        self.process = subprocess.Popen(
            ["systemd-nspawn", "--quiet", "--directory", self.root, "--machine", name,
             "--keep-unit", "--register=no", "--private-network", "--boot"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            preexec_fn=own_cgroup)
        # The container's init is nspawn's child once that has left the host's namespaces
        # and become systemd; until its bus answers, is-system-running says nothing.
        deadline = time.monotonic() + LIMIT
        self.pid, state = None, ""
        while state not in ("running", "degraded"):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise Cannot_Boot(f"systemd-nspawn did not boot the tree ({state!r}): "
                                  + self.boot_log())
            if self.pid is None:
                self.pid = self.init_pid()
            if self.pid is not None:
                state = self.run("systemctl", "is-system-running", "--wait", check=False,
                                 timeout=LIMIT).stdout.strip()
            if state not in ("running", "degraded"):
                time.sleep(0.05)

    def init_pid(self):
        children = run(["pgrep", "-P", str(self.process.pid)], check=False).stdout.split()
        for child in children:
            try:
                with open(f"/proc/{child}/comm") as file:
                    name = file.read().strip()
                namespace = os.readlink(f"/proc/{child}/ns/mnt")
            except OSError:
                continue
            if name == "systemd" and namespace != os.readlink("/proc/self/ns/mnt"):
                return int(child)
        return None

    def mount(self, arguments):
        run(["mount", *arguments])
        self.mounts.append(arguments[-1])

    def boot_log(self):
        self.log.seek(0)
        return self.log.read()[-3000:]

    def run(self, *command, user=None, check=True, timeout=LIMIT, input=None):
        """Command inside the container, as root or as User (a login's groups)."""
        if user:
            command = ("runuser", "-u", user, "--", *command)
        return subprocess.run(
            ["nsenter", "-t", str(self.pid), "-a", "env", "-i", "PATH=/usr/sbin:/usr/bin",
             "LANG=C.UTF-8", *command], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            text=True, check=check, timeout=timeout, input=input)

    def network(self, command, **options):
        """Command of the host in the container's network, with the host's files."""
        return subprocess.Popen(["nsenter", "-t", str(self.pid), "-n", *command], **options)

    def path(self, inside):
        return os.path.join(self.root, inside.lstrip("/"))

    def close(self):
        if self.process is not None and self.process.poll() is None:
            # nspawn asks the container's systemd to power off on SIGTERM.
            self.process.terminate()
            try:
                self.process.wait(timeout=LIMIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for folder in reversed(self.mounts):
            run(["umount", folder], check=False)
        for folder in self.cgroups:
            remove_cgroups(folder)
        self.log.close()
        shutil.rmtree(self.work, ignore_errors=True)
