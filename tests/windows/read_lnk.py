#!/usr/bin/python3
"""Prints what a Windows shortcut (.lnk, the Shell Link format) starts: one "name: value" line
each for the target path, the working directory, the arguments and the icon location, as far as
the link holds them."""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, \
    HAS_ICON_LOCATION, IS_UNICODE = (1 << bit for bit in range(8))


def read_link(data):
    if len(data) < 76 or struct.unpack_from("<I", data, 0)[0] != 76:
        raise ValueError("not a shell link")
    flags = struct.unpack_from("<I", data, 20)[0]
    fields = {}
    offset = 76
    if flags & HAS_ID_LIST:
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    if flags & HAS_LINK_INFO:
        size, header_size, info_flags, _, base_offset = struct.unpack_from("<5I", data, offset)
        # The local base path; a Unicode one follows a longer header.
        if info_flags & 1:
            if header_size >= 0x24:
                unicode_offset = struct.unpack_from("<I", data, offset + 28)[0]
                start = offset + unicode_offset
                end = data.index(b"\0\0", start)
                end += (end - start) % 2
                fields["target"] = data[start:end].decode("utf-16-le")
            else:
                start = offset + base_offset
                fields["target"] = data[start:data.index(b"\0", start)].decode("cp1252")
        offset += size
    unicode = flags & IS_UNICODE
    for flag, name in ((HAS_NAME, "description"), (HAS_RELATIVE_PATH, "relative path"),
                       (HAS_WORKING_DIR, "working directory"), (HAS_ARGUMENTS, "arguments"),
                       (HAS_ICON_LOCATION, "icon")):
        if flags & flag:
            count = struct.unpack_from("<H", data, offset)[0]
            offset += 2
            size = count * 2 if unicode else count
            raw = data[offset:offset + size]
            # Wine counts the closing NUL as well.
            fields[name] = raw.decode("utf-16-le" if unicode else "cp1252").rstrip("\0")
            offset += size
    return fields


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as link:
        for name, value in read_link(link.read()).items():
            print(f"{name}: {value}")
