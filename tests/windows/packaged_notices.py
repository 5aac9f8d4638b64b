#!/usr/bin/python3
"""Reads the licences back from the zip and the MSI that pack.sh made and checks them against
what the Qt build compiled, by this test's own reading of what build-qt.sh kept: every
third-party component the build read a file of (its "Path", one of its "Files", or anything in
its attribution's folder) has its notice in both packages, with each of its licence files;
Qt's LGPL-3.0 and GPL-3.0 texts, the patch and the run-time libraries' copyright files are
there; the read-me names every source package at its version; both packages hold the same.
Each library linked in beside Qt (LIB: the folder its build kept, as build-sqlite.sh keeps
SQLite's) has its licence texts in the file named after its package, and the read-me names
it with its source package.
One line per check, then "windows_notices: N passed, M failed"; the exit code is the number
failed.

Usage: packaged_notices.py BUILD_DIR PROVENANCE_DIR [LIB]..."""
import json
import os
import re
import subprocess
import sys
import tempfile
import zipfile

passed = failed = 0


def check(name, expected, actual):
    global passed, failed
    if expected == actual:
        print(f"PASS {name}")
        passed += 1
    else:
        print(f"FAIL {name}: expected [{expected}], got [{actual}]")
        failed += 1


def text(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        return file.read().replace("\r\n", "\n")


def norm(folder, name):
    return os.path.normpath(os.path.join(folder, name)).replace(os.sep, "/")


def compiled_components(package):
    """[(Id, [licence file paths])] of the components the build read a file of."""
    with open(os.path.join(package, "files-read.txt"), encoding="utf-8") as file:
        read = {line.strip() for line in file if line.strip()}
    source = os.path.join(package, "source")
    found = []
    for root, _, names in os.walk(source):
        if "qt_attribution.json" not in names:
            continue
        folder = os.path.relpath(root, source).replace(os.sep, "/")
        with open(os.path.join(root, "qt_attribution.json"), encoding="utf-8-sig") as file:
            data = json.load(file, strict=False)
        for entry in data if isinstance(data, list) else [data]:
            if entry.get("Path"):
                place = norm(folder, entry["Path"])
                hit = any(path == place or path.startswith(place + "/") for path in read)
            elif entry.get("Files"):
                hit = any(norm(folder, name) in read
                          for name in re.split(r"[\s,]+", entry["Files"]) if name)
            else:
                hit = any(path.startswith(folder + "/") for path in read)
            if hit:
                names = entry.get("LicenseFiles") or [entry.get("LicenseFile")]
                found.append((entry.get("Id"), [norm(folder, name) for name in names if name]))
    return found


def main():
    build, provenance, libraries = sys.argv[1], sys.argv[2], sys.argv[3:]
    env = dict(re.findall(r"^(\w+)='(.*)'$", text(os.path.join(build, "windows-package.env")), re.M))
    version = env["version"]
    with tempfile.TemporaryDirectory() as scratch:
        read_back(build, provenance, libraries, version, scratch)
    print(f"windows_notices: {passed} passed, {failed} failed")
    sys.exit(min(failed, 100))


def read_back(build, provenance, libraries, version, scratch):
    with zipfile.ZipFile(os.path.join(build, f"alarm-decoder-{version}-win64.zip")) as archive:
        archive.extractall(os.path.join(scratch, "zip"))
    subprocess.run(["msiextract", "-C", os.path.join(scratch, "msi"),
                    os.path.join(build, f"alarm-decoder-{version}-x64.msi")],
                   check=True, stdout=subprocess.DEVNULL)
    zip_root = os.path.join(scratch, "zip", f"alarm-decoder-{version}-win64")
    folders = {"zip": os.path.join(zip_root, "Licences"),
               "MSI": os.path.join(scratch, "msi", "Alarm Decoder", "Licences")}

    listing = {kind: sorted(os.listdir(folder)) if os.path.isdir(folder) else []
               for kind, folder in folders.items()}
    check("the zip and the MSI hold the same licences", listing["zip"], listing["MSI"])
    check("the zip's are the stage's", True, all(
        text(os.path.join(folders["zip"], name)) ==
        text(os.path.join(build, "package", "stage", "Licences", name)) for name in listing["zip"]))

    packages = sorted(name for name in os.listdir(provenance)
                      if os.path.isfile(os.path.join(provenance, name, "source.txt")))
    print(f"     Qt's source packages kept: {', '.join(packages)}")
    check("qt6-base among them", True, "qt6-base" in packages)
    base = os.path.join(provenance, "qt6-base")
    for kind, folder in folders.items():
        notices = text(os.path.join(folder, "Third_Party_Notices.txt"))
        readme = text(os.path.join(folder, "Read_Me.txt"))
        for licence, kept in (("LGPL-3.0.txt", "LGPL-3.0-only.txt"), ("GPL-3.0.txt", "GPL-3.0-only.txt")):
            check(f"{kind}: Qt's {licence}", text(os.path.join(base, "source", "LICENSES", kept)),
                  text(os.path.join(folder, licence)))
        for name in packages:
            fields = dict(line.split("=", 1) for line in text(
                os.path.join(provenance, name, "source.txt")).splitlines())
            said = f"{name} {fields['version']}"
            note = os.path.join(provenance, name, "source-note.txt")
            if os.path.isfile(note):
                said += ", its upstream tarball only"
            check(f"{kind}: the read-me names {said}", True, f"  {said}" in readme)
            if fields.get("patch"):
                check(f"{kind}: {fields['patch']}, the patch", text(
                    os.path.join(provenance, name, fields["patch"])),
                    text(os.path.join(folder, fields["patch"])))
            components = compiled_components(os.path.join(provenance, name))
            missing = []
            for identifier, licences in components:
                if f"({identifier}), in {name} " not in notices:
                    missing.append(identifier)
                for licence in licences:
                    body = text(os.path.join(provenance, name, "source", licence)).strip()
                    if body not in notices:
                        missing.append(f"{identifier}: {licence}")
            print(f"     {kind}, {name}: {len(components)} components compiled in")
            check(f"{kind}: every component {name} compiled in has its notice and licences",
                  [], missing)
        for library in libraries:
            fields = dict(line.split("=", 1) for line in text(
                os.path.join(library, "source.txt")).splitlines())
            package = fields["package"]
            path = os.path.join(folder, f"{package}.txt")
            held = text(path) if os.path.isfile(path) else ""
            for name in fields["licence_files"].split():
                check(f"{kind}: {package}.txt holds {name}", True,
                      text(os.path.join(library, name)).strip() in held)
            joined = " ".join(readme.split())
            for said in (f"- {fields['name']} {fields['upstream']} (",
                         f"Debian's source package {package} {fields['version']}"):
                check(f"{kind}: the read-me names {said}", True, said in joined)
        for name, says in (("gcc-mingw-w64.txt", "GCC RUNTIME LIBRARY EXCEPTION"),
                           ("mingw-w64.txt", "mingw-w64-libraries/winpthreads")):
            path = os.path.join(folder, name)
            check(f"{kind}: {name}, a run-time's copyright file, says {says}", True,
                  os.path.isfile(path) and says in text(path))


if __name__ == "__main__":
    main()
