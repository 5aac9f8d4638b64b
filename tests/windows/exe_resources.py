#!/usr/bin/python3
"""Reads a Windows program's resources back from the file, as Explorer reads them: the
version texts, the icon and its sizes, the manifest, the kind of program (the window program,
or the terminal program with its console), and, with --signed, the Authenticode
signature's place in the file (osslsigncode checks that it is valid). One line per check, then
"<name>: N passed, M failed"; the exit code is the number failed.

Usage: exe_resources.py [--name NAME] [--signed] EXE VERSION ICO"""
import argparse
import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

ICON_SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def equal(self, name, expected, actual):
        if expected == actual:
            print(f"PASS {name}")
            self.passed += 1
        else:
            print(f"FAIL {name}: expected [{expected}], got [{actual}]")
            self.failed += 1


def resources(pe, type_id):
    """{(name id, language): bytes} of one resource type."""
    found = {}
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in directory.entries if directory else []:
        if kind.id != type_id:
            continue
        for entry in kind.directory.entries:
            for language in entry.directory.entries:
                data = language.data.struct
                found[(entry.id, language.id)] = pe.get_data(data.OffsetToData, data.Size)
    return found


def ico_images(ico):
    """{width: image bytes} of an .ico file; 0 in the directory means 256."""
    _, kind, count = struct.unpack_from("<HHH", ico, 0)
    assert kind == 1, "not an icon file"
    images = {}
    for index in range(count):
        width, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * index)
        images[width or 256] = ico[offset:offset + size]
    return images


def image_shape(image):
    """(format, width, height, bits per pixel) of an icon image: PNG or a DIB whose height
    counts the colour and the mask rows."""
    if image.startswith(PNG_SIGNATURE):
        width, height, depth, colour = struct.unpack_from(">IIBB", image, 16)
        return ("PNG", width, height, depth * 4 if colour == 6 else depth)
    header, width, height, _, bits = struct.unpack_from("<IiiHH", image, 0)
    return ("DIB" if header == 40 else "?", width, height // 2, bits)


# Each program's description, and whether it runs in a console.
PROGRAMS = {
    "alarm_decoder": ("Alarm Decoder", "IMAGE_SUBSYSTEM_WINDOWS_GUI"),
    "alarm_decode": ("Alarm Decoder for terminals", "IMAGE_SUBSYSTEM_WINDOWS_CUI"),
}


def check_version(checks, pe, version, program):
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({key.decode(): value.decode() for key, value in
                                table.entries.items()})
    for key in ("FileVersion", "ProductVersion"):
        checks.equal(f"{key} is the project's version", version, strings.get(key))
    expected = {
        "CompanyName": "Alarm Decoder developers",
        "FileDescription": PROGRAMS[program][0],
        "ProductName": "Alarm Decoder",
        "InternalName": program,
        "OriginalFilename": program + ".exe",
    }
    for key, value in expected.items():
        checks.equal(key, value, strings.get(key))
    checks.equal("LegalCopyright names the developers", True,
                 strings.get("LegalCopyright", "").startswith("Copyright (c) ")
                 and strings["LegalCopyright"].endswith("Alarm Decoder developers"))
    numbers = [int(part) for part in version.split(".")] + [0, 0, 0]
    fixed = pe.VS_FIXEDFILEINFO[0] if hasattr(pe, "VS_FIXEDFILEINFO") else None
    for field in ("FileVersion", "ProductVersion"):
        actual = None
        if fixed:
            high, low = getattr(fixed, field + "MS"), getattr(fixed, field + "LS")
            actual = [high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF]
        checks.equal(f"fixed {field} numbers", numbers[:4], actual)


def check_icon(checks, pe, ico):
    groups = resources(pe, pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
    icons = {name: data for (name, _), data in resources(pe, pefile.RESOURCE_TYPE["RT_ICON"]).items()}
    checks.equal("one icon group", 1, len(groups))
    if not groups:
        return
    group = next(iter(groups.values()))
    _, _, count = struct.unpack_from("<HHH", group, 0)
    entries = {}
    for index in range(count):
        width, _, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        entries[width or 256] = icons.get(icon_id, b"")
    checks.equal("icon sizes", ICON_SIZES, sorted(entries))
    for size, image in sorted(entries.items()):
        # Windows reads the large image only PNG-compressed well; the small ones as bitmaps.
        kind = "PNG" if size == 256 else "DIB"
        checks.equal(f"icon {size} px", (kind, size, size, 32), image_shape(image))
    checks.equal("the icons are the build's icon file", ico_images(ico), entries)


def check_manifest(checks, pe):
    manifests = resources(pe, pefile.RESOURCE_TYPE["RT_MANIFEST"])
    # Resource 1 is the manifest Windows reads for a program; a second one would be ignored.
    checks.equal("one manifest, resource 1", [1], sorted(name for name, _ in manifests))
    if not manifests:
        return
    root = ElementTree.fromstring(next(iter(manifests.values())))
    asm3 = "{urn:schemas-microsoft-com:asm.v3}"
    ws2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
    ws2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
    levels = [element.attrib for element in root.iter(asm3 + "requestedExecutionLevel")]
    checks.equal("runs as invoker", [{"level": "asInvoker", "uiAccess": "false"}], levels)
    systems = [element.get("Id") for element in
               root.iter("{urn:schemas-microsoft-com:compatibility.v1}supportedOS")]
    checks.equal("supported system: Windows 10 and 11", [WINDOWS_10_AND_11], systems)
    settings = {element.tag: element.text for element in
                root.iter() if element.tag.startswith((ws2005, ws2016))}
    checks.equal("DPI awareness and long paths", {
        ws2005 + "dpiAware": "true/pm",
        ws2016 + "dpiAwareness": "PerMonitorV2",
        ws2016 + "longPathAware": "true",
    }, settings)


def check_signature(checks, pe, path):
    directory = pe.OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
    with open(path, "rb") as exe:
        data = exe.read()
    # The certificate table sits at the file's end, outside the image; its one entry is a
    # PKCS#7 signed-data blob (WIN_CERT_TYPE_PKCS_SIGNED_DATA, revision 2.0).
    checks.equal("certificate table at the end of the file", len(data),
                 directory.VirtualAddress + directory.Size if directory.Size else None)
    header = struct.unpack_from("<IHH", data, directory.VirtualAddress) if directory.Size else None
    checks.equal("one Authenticode signature", True,
                 header is not None and header[1:] == (0x0200, 0x0002)
                 and header[0] <= directory.Size)


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("--name", default="windows_exe_resources")
    arguments.add_argument("--signed", action="store_true")
    arguments.add_argument("exe")
    arguments.add_argument("version")
    arguments.add_argument("ico")
    options = arguments.parse_args()

    checks = Checks()
    pe = pefile.PE(options.exe)
    with open(options.ico, "rb") as ico:
        ico_data = ico.read()
    checks.equal("64-bit program", pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"],
                 pe.FILE_HEADER.Machine)
    program = os.path.basename(options.exe).removesuffix(".exe")
    subsystem = PROGRAMS[program][1]
    checks.equal("a window program, no console" if subsystem.endswith("GUI")
                 else "a console program", pefile.SUBSYSTEM_TYPE[subsystem],
                 pe.OPTIONAL_HEADER.Subsystem)
    check_version(checks, pe, options.version, program)
    check_icon(checks, pe, ico_data)
    check_manifest(checks, pe)
    if options.signed:
        check_signature(checks, pe, options.exe)
    print(f"{options.name}: {checks.passed} passed, {checks.failed} failed")
    return min(checks.failed, 100)


if __name__ == "__main__":
    sys.exit(main())
