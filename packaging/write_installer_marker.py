#!/usr/bin/env python3
"""Writes the installer-type marker of a velmora-app executable: three letters naming the
installer that carries it ("DEB" for the Debian package, "NSS" for the Windows installer).

The marker is the section .velmora_bundle_type: a text reference (8-byte address, 8-byte length,
little-endian) followed by 8 bytes of storage that the address points to. Only the length and
the storage are rewritten; the address is relocated when the program loads. A Windows executable
is patched in place, byte for byte, so that nothing else of the image changes before signing.
"""
import os
import struct
import subprocess
import sys
import tempfile

SECTION = ".velmora_bundle_type"
# A PE section name has at most eight bytes: the Windows build names the same section this.
PE_SECTION = ".vbundle"
LAYOUT = struct.Struct("<QQ8s")


def pe_section_offset(executable):
    """The file offset of the marker's bytes in a PE image, or None for any other file."""
    with open(executable, "rb") as f:
        data = f.read(4096)
    if data[:2] != b"MZ":
        return None
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, _, _, _, optional_size = struct.unpack_from("<HIIIH", data, pe + 6)
    table = pe + 24 + optional_size
    for i in range(sections):
        name, _, _, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if name.rstrip(b"\0").decode("ascii", "replace") == PE_SECTION:
            if raw_size < LAYOUT.size:
                raise SystemExit(f"{executable}: {PE_SECTION} is too small")
            return raw_offset
    raise SystemExit(f"{executable}: no section {PE_SECTION}")


def read_marker(executable):
    offset = pe_section_offset(executable)
    if offset is not None:
        with open(executable, "rb") as f:
            f.seek(offset)
            data = f.read(LAYOUT.size)
        _, length, storage = LAYOUT.unpack(data)
        return data, storage[:length].decode("ascii", "replace")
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
    offset = pe_section_offset(executable)
    if offset is not None:
        with open(executable, "r+b") as f:
            f.seek(offset)
            f.write(LAYOUT.pack(address, len(letters), letters.encode("ascii")))
    else:
        write_with_objcopy(executable, address, letters)
    if read_marker(executable)[1] != letters:
        raise SystemExit(f"{executable}: the marker did not take {letters}")


def write_with_objcopy(executable, address, letters):
    with tempfile.TemporaryDirectory() as folder:
        patched = os.path.join(folder, "marker")
        with open(patched, "wb") as f:
            f.write(LAYOUT.pack(address, len(letters), letters.encode("ascii")))
        subprocess.run(["objcopy", f"--update-section={SECTION}={patched}", executable],
                       check=True, capture_output=True)


def main():
    if len(sys.argv) == 2:
        print(read_marker(sys.argv[1])[1])
    elif len(sys.argv) == 3:
        write_marker(sys.argv[1], sys.argv[2])
    else:
        raise SystemExit("usage: write_installer_marker.py <executable> [LETTERS]")


if __name__ == "__main__":
    main()
