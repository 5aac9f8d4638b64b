#!/usr/bin/python3
"""Writes the licences and notices of what is linked into the Windows programs, for the zip and
the MSI: Qt's licence texts, the licence and notice of every third-party component the Qt build
compiled, the Qt source it was built from, and the compiler's run-time libraries.

The Qt part follows the build: build-qt.sh keeps, per Debian source package it built, the
source's qt_attribution.json files with their licence files and the list of source files the
build read (compiled or included). A component counts as compiled in when the build read a file
it covers: its "Path" (a file or folder), one of its "Files", or, with neither, anything in its
attribution file's folder. Compiled code in a 3rdparty folder that no compiled-in attribution
covers, and a compiled-in component whose licence text is missing, stop the build: no component
goes out without its notice.

A library linked in beside Qt (SQLite) comes with what its build kept (build-sqlite.sh): its
licence files and source.txt, naming it, its Debian source package and version, its licence,
those files and the options it was compiled with. A file it names that is missing stops the
build too.

Usage: notices.py --provenance DIR --out DIR [--library LIB]... [--compiler CXX]
                  [--source-home URL] EXE...
(DIR: <Qt prefix>/share/provenance; LIB: a library's kept folder, <prefix>/share/provenance/
<package>; CXX: the cross compiler whose run-time libraries are linked in statically; EXE: the
names of the programs these notices come with.)"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import textwrap
from pathlib import PurePosixPath

RULE = "-" * 78
# Qt is used under the LGPL-3.0, which adds to the GPL-3.0; the first name each source has.
QT_LICENCES = {
    "LGPL-3.0.txt": ["LICENSES/LGPL-3.0-only.txt", "LICENSE.LGPL3"],
    "GPL-3.0.txt": ["LICENSES/GPL-3.0-only.txt", "LICENSE.GPL3"],
}
# The compiler's run-time libraries that -static links into every program.
RUNTIME_LIBRARIES = ["libstdc++.a", "libgcc.a", "libgcc_eh.a", "libwinpthread.a",
                     "libmingw32.a", "libmingwex.a", "libmsvcrt.a"]


class Failure(Exception):
    pass


def read_json(path):
    # Qt writes some texts over several lines, raw, and repeats a key as a comment before the
    # one that counts (the last, as Qt's own tools read it).
    with open(path, encoding="utf-8-sig") as file:
        return json.load(file, strict=False)


def read_fields(path):
    fields = {}
    with open(path, encoding="utf-8") as file:
        for line in file:
            key, _, value = line.rstrip("\n").partition("=")
            fields[key] = value
    return fields


def joined(folder, name):
    return os.path.normpath(os.path.join(folder, name)).replace(os.sep, "/")


def covers(entry, folder, path):
    """Whether an attribution entry (its file in folder) covers the source file path."""
    if entry.get("Path"):
        target = joined(folder, entry["Path"])
        return path == target or path.startswith(target + "/")
    if entry.get("Files"):
        names = re.split(r"[\s,]+", entry["Files"].strip())
        return any(path == joined(folder, name) for name in names if name)
    return folder in ("", ".") or path.startswith(folder + "/")


class Component:
    def __init__(self, package, attribution, entry):
        self.package = package
        self.attribution = attribution
        self.folder = str(PurePosixPath(attribution).parent)
        self.entry = entry

    def field(self, name):
        value = self.entry.get(name, "")
        return value.strip() if isinstance(value, str) else value

    def licence_files(self):
        names = self.entry.get("LicenseFiles") or [self.entry.get("LicenseFile")]
        return [joined(self.folder, name) for name in names if name]

    def where(self):
        if self.field("Path"):
            return joined(self.folder, self.field("Path"))
        if self.field("Files"):
            return " ".join(joined(self.folder, name)
                            for name in re.split(r"[\s,]+", self.field("Files")) if name)
        return self.folder


class Package:
    def __init__(self, folder):
        self.folder = folder
        self.name = os.path.basename(folder)
        fields = read_fields(os.path.join(folder, "source.txt"))
        self.version = fields.get("version", "")
        self.patch = fields.get("patch", "")
        # build-qt.sh's word when it built from the upstream tarball alone, without Debian's
        # packaging: "<package> <version>: <why>".
        self.note = self.read_note(folder)
        with open(os.path.join(folder, "files-read.txt"), encoding="utf-8") as file:
            self.files_read = [line.rstrip("\n") for line in file if line.strip()]
        self.source = os.path.join(folder, "source")
        self.components = []
        for root, _, names in os.walk(self.source):
            if "qt_attribution.json" not in names:
                continue
            path = os.path.join(root, "qt_attribution.json")
            attribution = os.path.relpath(path, self.source).replace(os.sep, "/")
            try:
                data = read_json(path)
            except ValueError as error:
                raise Failure(f"{self.name}: {attribution}: {error}")
            for entry in data if isinstance(data, list) else [data]:
                self.components.append(Component(self, attribution, entry))
        self.components.sort(key=lambda component: (component.attribution, component.field("Id")))

    @staticmethod
    def read_note(folder):
        note = os.path.join(folder, "source-note.txt")
        if not os.path.isfile(note):
            return ""
        with open(note, encoding="utf-8") as file:
            text = file.read().strip()
        return text.partition(": ")[2] or text

    def compiled_in(self):
        return [component for component in self.components
                if any(covers(component.entry, component.folder, path)
                       for path in self.files_read)]

    def text(self, relative):
        path = os.path.join(self.source, relative)
        if not os.path.isfile(path):
            return None
        with open(path, encoding="utf-8", errors="replace") as file:
            return file.read()


class Library:
    """A library linked in beside Qt, as its build kept it."""
    FIELDS = ("name", "package", "version", "upstream", "licence", "licence_files", "options")

    def __init__(self, folder):
        self.folder = folder
        source = os.path.join(folder, "source.txt")
        if not os.path.isfile(source):
            raise Failure(f"{folder}: no source.txt kept with the library")
        fields = read_fields(source)
        missing = [name for name in self.FIELDS if not fields.get(name)]
        if missing:
            raise Failure(f"{source}: no {', '.join(missing)}")
        for name in self.FIELDS:
            setattr(self, name, fields[name])
        self.note = Package.read_note(folder)

    def licence_text(self):
        parts = [f"{self.name} {self.upstream}, from Debian's source package {self.package} "
                 f"{self.version}: {self.licence}.", ""]
        for name in self.licence_files.split():
            path = os.path.join(self.folder, name)
            if not os.path.isfile(path):
                raise Failure(f"{self.package}: its licence file {name} is not kept in "
                              f"{self.folder}")
            with open(path, encoding="utf-8", errors="replace") as file:
                parts += [RULE, f"{name}:", "", file.read().rstrip("\n"), ""]
        return "\n".join(parts) + "\n"


def check_third_party_covered(package, compiled):
    for path in package.files_read:
        if "3rdparty" not in PurePosixPath(path).parts[:-1]:
            continue
        if not any(covers(component.entry, component.folder, path)
                   or path.startswith(component.folder + "/") for component in compiled):
            raise Failure(f"{package.name}: the build compiled {path}, third-party code that no "
                          "qt_attribution.json of the source covers")


def notice(component):
    entry = component.field
    lines = [RULE, f"{entry('Name') or entry('Id')} ({entry('Id')}), "
             f"in {component.package.name} {component.package.version}: {component.where()}"]
    for label, key in (("Used in Qt", "QtUsage"), ("Version", "Version"),
                       ("Home page", "Homepage"), ("Licence", "License"),
                       ("Licence identifier", "LicenseId")):
        if entry(key):
            lines.append(f"{label}: {' '.join(str(entry(key)).split())}")
    if not entry("License") and not entry("LicenseId"):
        raise Failure(f"{component.package.name}: {entry('Id')} ({component.attribution}) is "
                      "compiled in but names no licence")
    lines += ["", entry("Copyright") or "(no copyright line in its attribution)", ""]
    for relative in component.licence_files():
        text = component.package.text(relative)
        if text is None:
            raise Failure(f"{component.package.name}: {entry('Id')} is compiled in but its "
                          f"licence file {relative} is not kept with the Qt build")
        lines += [f"{relative}:", "", text.rstrip("\n"), ""]
    return "\n".join(lines) + "\n"


def runtime_packages(compiler):
    """{Debian source package: (binary package, version, copyright file)} of the run-time
    libraries the compiler links in."""
    found = {}
    for library in RUNTIME_LIBRARIES:
        path = subprocess.run([compiler, f"-print-file-name={library}"], check=True,
                              capture_output=True, text=True).stdout.strip()
        if not os.path.isabs(path):
            raise Failure(f"{compiler} does not find {library}")
        owner = subprocess.run(["dpkg-query", "-S", os.path.realpath(path)], check=True,
                               capture_output=True, text=True).stdout.split(":")[0]
        source, version = subprocess.run(
            ["dpkg-query", "-W", "-f=${source:Package} ${Version}", owner], check=True,
            capture_output=True, text=True).stdout.split()
        copyright_file = f"/usr/share/doc/{owner}/copyright"
        if not os.path.isfile(copyright_file):
            raise Failure(f"{owner} has no {copyright_file}")
        found.setdefault(source, (owner, version, copyright_file))
    return found


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\r\n") as file:
        file.write(text)


def paragraph(text, first="", rest=""):
    return textwrap.fill(" ".join(text.split()), 92, initial_indent=first, subsequent_indent=rest,
                         break_long_words=False, break_on_hyphens=False) + "\n"


def write_qt_licences(base, out):
    for target, candidates in QT_LICENCES.items():
        text = next(filter(None, map(base.text, candidates)), None)
        if text is None:
            raise Failure(f"{base.name}: none of {', '.join(candidates)} is kept")
        write(os.path.join(out, target), text)


def write_notices(packages, out):
    """Third_Party_Notices.txt; a line for the read-me for each component."""
    notices, summary = [], []
    for package in packages:
        compiled = package.compiled_in()
        check_third_party_covered(package, compiled)
        for component in compiled:
            notices.append(notice(component))
            licence = component.field("LicenseId") or component.field("License")
            summary.append(paragraph(
                f"{component.field('Name') or component.field('Id')}: {licence} "
                f"({package.name}: {component.where()})", "    ", "      "))
    write(os.path.join(out, "Third_Party_Notices.txt"),
          "The third-party code compiled into Qt for these programs, with its copyright, "
          "licence and notice\nas Qt's attribution files give them.\n\n" + "".join(notices))
    return summary


def write_sources(packages, out):
    """The patches; the read-me's lines on the source packages."""
    lines = []
    for package in packages:
        line = f"  {package.name} {package.version}"
        if package.note:
            line += f", its upstream tarball only ({package.note})"
        if package.patch:
            patch = os.path.join(package.folder, package.patch)
            if not os.path.isfile(patch):
                raise Failure(f"{package.name}: the patch {package.patch} is not kept")
            shutil.copy(patch, os.path.join(out, package.patch))
            line += f", with {package.patch} (in this folder)"
        lines.append(paragraph(line, "  ", "    "))
    lines.append(paragraph(f'On Debian "apt-get source {packages[0].name}={packages[0].version}" '
                           "(and so on) fetches them; Debian's archive of every version keeps "
                           "them at"))
    lines += [f"  https://snapshot.debian.org/package/{package.name}/{package.version}/\n"
              for package in packages]
    return lines


def write_libraries(libraries, out):
    """Each library's licence file; the read-me's lines on them and on their sources."""
    lines, sources = [], []
    for library in libraries:
        target = f"{library.package}.txt"
        write(os.path.join(out, target), library.licence_text())
        lines.append(paragraph(f"- {library.name} {library.upstream} ({library.licence}), its "
                               f"licence texts in {target}.", "", "  "))
        line = (f"{library.name} {library.upstream} was built from Debian's source package "
                f"{library.package} {library.version}")
        if library.note:
            line += f", its upstream tarball only ({library.note})"
        sources.append(paragraph(
            f"{line}; its own build tools made the single-file source, compiled with: "
            f"{library.options}. Debian's archive of every version keeps it at"))
        sources.append(f"  https://snapshot.debian.org/package/{library.package}/"
                       f"{library.version}/\n")
    return lines, sources


def write_runtime(compiler, out):
    """The run-time libraries' copyright files; the read-me's lines on them."""
    lines = []
    for source, (owner, version, copyright_file) in sorted(runtime_packages(compiler).items()):
        target = f"{source}.txt"
        with open(copyright_file, encoding="utf-8", errors="replace") as file:
            write(os.path.join(out, target), file.read())
        lines.append(f"    {target}: Debian's {source} {version} (package {owner})\n")
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--provenance", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--library", action="append", default=[])
    parser.add_argument("--compiler")
    parser.add_argument("--source-home", default="https://alarm-decoder.example.org/")
    parser.add_argument("programs", nargs="+")
    arguments = parser.parse_args()

    names = sorted(name for name in os.listdir(arguments.provenance)
                   if os.path.isfile(os.path.join(arguments.provenance, name, "source.txt")))
    if not names:
        raise Failure(f"no Qt build's sources kept in {arguments.provenance}")
    packages = [Package(os.path.join(arguments.provenance, name)) for name in names]
    base = next((package for package in packages if package.name == "qt6-base"), packages[0])

    out = arguments.out
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    write_qt_licences(base, out)
    summary = write_notices(packages, out)
    sources = write_sources(packages, out)
    libraries, library_sources = write_libraries(
        [Library(folder) for folder in arguments.library], out)
    runtime = write_runtime(arguments.compiler, out) if arguments.compiler else []

    programs = ", ".join(arguments.programs)
    overview = ["Licences of Alarm Decoder for Windows\n\n", paragraph(
        f"{programs}: Alarm Decoder, under the licence in ..\\Licence.txt. Linked into "
        f"{'it' if len(arguments.programs) == 1 else 'each'} statically, with their licences "
        "in this folder:"), "\n", paragraph(
        f"- Qt 6 ({', '.join(package.name for package in packages)}), used under the GNU "
        "Lesser General Public License version 3 (LGPL-3.0.txt), which adds to the GNU General "
        "Public License version 3 (GPL-3.0.txt).", "", "  "), paragraph(
        "- The third-party code compiled into that Qt, each part with its copyright, licence "
        "and notice in Third_Party_Notices.txt:", "", "  ")] + summary + libraries
    if runtime:
        overview += [paragraph(
            "- The compiler's run-time libraries (GCC's libstdc++ and libgcc, under the GPL-3.0 "
            "with the GCC Runtime Library Exception; MinGW-w64's C run-time and winpthreads), "
            "with the copyright files of the Debian packages they come from:", "", "  ")] + runtime
    overview += ["\nThe Qt source\n", paragraph(
        'This Qt was built from these Debian source packages, as "apt-get source" unpacks '
        "them, except where a line says otherwise:")] + sources
    if library_sources:
        overview += ["\nThe other libraries' source\n"] + library_sources
    overview += ["\nRelinking with a changed Qt\n", paragraph(
        f"Alarm Decoder's own source is available under its licence at "
        f"{arguments.source_home}; it holds all it takes to build these programs against a "
        "changed Qt and link them again: packaging/windows/build-qt.sh builds Qt from the "
        "packages above with the options it lists, script/windows builds and packs the "
        "programs.")]
    write(os.path.join(out, "Read_Me.txt"), "".join(overview))


if __name__ == "__main__":
    try:
        main()
    except (Failure, OSError, subprocess.CalledProcessError) as error:
        sys.exit(f"notices.py: {error}")
