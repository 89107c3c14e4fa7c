#!/usr/bin/env python3
"""Writes the installer-type marker of a velmora-app executable: three letters naming the
installer that carries it ("DEB" for the Debian package).

The marker is the section .velmora_bundle_type: a text reference (8-byte address, 8-byte length,
little-endian) followed by 8 bytes of storage that the address points to. Only the length and
the storage are rewritten; the address is relocated when the program loads.
"""
import os
import struct
import subprocess
import sys
import tempfile

SECTION = ".velmora_bundle_type"
LAYOUT = struct.Struct("<QQ8s")


def read_marker(executable):
    with tempfile.TemporaryDirectory() as folder:
        dump = os.path.join(folder, "marker")
        subprocess.run(["objcopy", f"--dump-section={SECTION}={dump}", executable, os.devnull],
                       check=True, capture_output=True)
        with open(dump, "rb") as f:
            data = f.read()
    if len(data) != LAYOUT.size:
        raise SystemExit(f"{executable}: {SECTION} holds {len(data)} bytes, not {LAYOUT.size}")
    _, length, storage = LAYOUT.unpack(data)
    return data, storage[:length].decode("ascii", "replace")


def write_marker(executable, letters):
    if len(letters) != 3 or not letters.isascii() or not letters.isupper():
        raise SystemExit(f"a marker is three capital letters, not {letters!r}")
    data, _ = read_marker(executable)
    address, _, _ = LAYOUT.unpack(data)
    with tempfile.TemporaryDirectory() as folder:
        patched = os.path.join(folder, "marker")
        with open(patched, "wb") as f:
            f.write(LAYOUT.pack(address, len(letters), letters.encode("ascii")))
        subprocess.run(["objcopy", f"--update-section={SECTION}={patched}", executable],
                       check=True, capture_output=True)
    if read_marker(executable)[1] != letters:
        raise SystemExit(f"{executable}: the marker did not take {letters}")


def main():
    if len(sys.argv) == 2:
        print(read_marker(sys.argv[1])[1])
    elif len(sys.argv) == 3:
        write_marker(sys.argv[1], sys.argv[2])
    else:
        raise SystemExit("usage: write_installer_marker.py <executable> [LETTERS]")


if __name__ == "__main__":
    main()
