"""velmora-app.exe read from Linux with a small PE reader: a graphical-subsystem program with a
1 MiB stack reserve, importing only system DLLs; its icon group, version block and side-by-side
manifest; and the installer-type marker section, which a signature made after it is written
covers."""
import os
import shutil
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "packaging"))
import sign_windows  # noqa: E402
import write_installer_marker  # noqa: E402

APP = os.environ["VELMORA_APP"]
ICON = os.environ["VELMORA_ICON"]

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
IMAGE_SCN_CNT_INITIALIZED_DATA = 0x40
IMAGE_SCN_MEM_READ = 0x40000000
IMAGE_SCN_MEM_WRITE = 0x80000000
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "dwmapi.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "comctl32.dll", "advapi32.dll", "shlwapi.dll", "bcrypt.dll", "shcore.dll",
    "msvcrt.dll", "api-ms-win-crt-runtime-l1-1-0.dll",
}


class Image:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        assert self.data[pe:pe + 4] == b"PE\0\0"
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from(
            "<HHIIIHH", self.data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", self.data, optional)[0]
        self.subsystem = struct.unpack_from("<H", self.data, optional + 68)[0]
        self.stack_reserve = struct.unpack_from("<Q", self.data, optional + 72)[0]
        directories = optional + 112
        self.directories = [struct.unpack_from("<II", self.data, directories + 8 * i)
                            for i in range(16)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, vaddr, rsize, raddr = struct.unpack_from("<8sIIII", self.data,
                                                                   table + 40 * i)
            flags = struct.unpack_from("<I", self.data, table + 40 * i + 36)[0]
            self.sections.append((name.rstrip(b"\0").decode(), vaddr, vsize, raddr, rsize,
                                  flags))

    def offset(self, rva):
        for _, vaddr, vsize, raddr, rsize, _ in self.sections:
            if vaddr <= rva < vaddr + max(vsize, rsize):
                return raddr + rva - vaddr
        raise ValueError(f"rva {rva:#x} in no section")

    def section(self, name):
        return next(s for s in self.sections if s[0] == name)

    def imports(self):
        rva = self.directories[1][0]
        names = []
        at = self.offset(rva)
        while True:
            name_rva = struct.unpack_from("<I", self.data, at + 12)[0]
            if name_rva == 0:
                return names
            end = self.data.index(b"\0", self.offset(name_rva))
            names.append(self.data[self.offset(name_rva):end].decode().lower())
            at += 20

    def resources(self):
        """{(type, id): bytes} for every resource (first language)."""
        base = self.offset(self.directories[2][0])
        found = {}

        def entries(offset):
            named, ids = struct.unpack_from("<HH", self.data, base + offset + 12)
            for i in range(named + ids):
                key, target = struct.unpack_from("<II", self.data, base + offset + 16 + 8 * i)
                yield key, target

        for type_id, type_dir in entries(0):
            for name_id, name_dir in entries(type_dir & 0x7FFFFFFF):
                _, leaf = next(entries(name_dir & 0x7FFFFFFF))
                rva, size = struct.unpack_from("<II", self.data, base + leaf)
                found[(type_id, name_id)] = self.data[self.offset(rva):self.offset(rva) + size]
        return found


def version_strings(block):
    """The key/value texts of a VS_VERSIONINFO string table (UTF-16)."""
    text = block.decode("utf-16-le", "replace")
    values = {}
    for key in ("CompanyName", "FileDescription", "FileVersion", "ProductName", "ProductVersion"):
        at = text.index(key + "\0")
        start = at + len(key) + 1
        while text[start] == "\0":
            start += 1
        values[key] = text[start:text.index("\0", start)]
    return values


class Executable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.image = Image(APP)
        cls.resources = cls.image.resources()

    def test_graphical_64_bit_program_with_a_1_mib_stack(self):
        self.assertEqual(self.image.machine, 0x8664)
        self.assertEqual(self.image.magic, 0x20B)
        self.assertEqual(self.image.subsystem, 2)  # IMAGE_SUBSYSTEM_WINDOWS_GUI
        self.assertEqual(self.image.stack_reserve, 1024 * 1024)

    def test_imports_only_system_libraries(self):
        # The C++ runtime is linked in, and the WebView2 loader is loaded at run time.
        imports = set(self.image.imports())
        self.assertTrue(imports <= SYSTEM_DLLS, imports - SYSTEM_DLLS)
        self.assertNotIn("webview2loader.dll", imports)

    def test_icon_group_32512_holds_the_six_png_images_of_the_ico(self):
        group = self.resources[(RT_GROUP_ICON, 32512)]
        reserved, kind, count = struct.unpack_from("<HHH", group, 0)
        self.assertEqual((reserved, kind, count), (0, 1, 6))
        with open(ICON, "rb") as f:
            ico = f.read()
        sizes = []
        for i in range(count):
            width, height, _, _, planes, bits, size, icon_id = struct.unpack_from(
                "<BBBBHHIH", group, 6 + 14 * i)
            sizes.append(width or 256)
            self.assertEqual((planes, bits), (1, 32))
            image = self.resources[(RT_ICON, icon_id)]
            self.assertEqual(len(image), size)
            self.assertTrue(image.startswith(b"\x89PNG\r\n\x1a\n"))
            # Byte for byte the image the .ico file holds at the same place.
            ico_size, ico_offset = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
            self.assertEqual(image, ico[ico_offset:ico_offset + ico_size])
        self.assertEqual(sizes, [32, 16, 24, 48, 64, 256])

    def test_version_block(self):
        block = self.resources[(RT_VERSION, 1)]
        fixed = block.index(struct.pack("<I", 0xFEEF04BD))
        (_, _, file_ms, file_ls, product_ms, product_ls, _, flags, os_kind, file_type,
         _) = struct.unpack_from("<11I", block, fixed)
        self.assertEqual((file_ms, file_ls, product_ms, product_ls), (1, 0, 1, 0))
        self.assertEqual(flags, 0)
        self.assertEqual(os_kind, 0x40004)  # VOS_NT_WINDOWS32
        self.assertEqual(file_type, 1)  # VFT_APP
        text = block.decode("utf-16-le", "replace")
        self.assertIn("000004b0", text)
        self.assertEqual(version_strings(block), {
            "CompanyName": "brenk", "FileDescription": "velmora-app", "FileVersion": "0.1.0",
            "ProductName": "velmora-app", "ProductVersion": "0.1.0"})
        # The Var's header (6 bytes) and key (24 bytes) are padded to a 4-byte boundary.
        header = block.index("Translation".encode("utf-16-le")) - 6
        value = block[header + 32:header + 36]
        self.assertEqual(struct.unpack("<HH", value), (0, 0x04B0))

    def test_side_by_side_manifest_asks_for_common_controls_6_only(self):
        manifest = self.resources[(RT_MANIFEST, 1)].decode("utf-8")
        self.assertIn('name="Microsoft.Windows.Common-Controls"', manifest)
        self.assertIn('version="6.0.0.0"', manifest)
        self.assertIn('publicKeyToken="6595b64144ccf1df"', manifest)
        self.assertIn('processorArchitecture="*"', manifest)
        self.assertIn('language="*"', manifest)
        self.assertEqual(manifest.count("<dependency>"), 1)
        self.assertNotIn("requestedExecutionLevel", manifest)

    def test_manifest_declares_per_monitor_dpi_awareness(self):
        manifest = self.resources[(RT_MANIFEST, 1)].decode("utf-8")
        # Version 2 where the system has it; older systems read the first element.
        self.assertRegex(manifest, r'<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/'
                                   r'WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>')
        self.assertRegex(manifest, r'<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/'
                                   r'WindowsSettings">true/pm</dpiAware>')

    def test_installer_marker_section_says_nss(self):
        name, _, vsize, raddr, _, flags = self.image.section(".vbundle")
        self.assertTrue(flags & IMAGE_SCN_MEM_WRITE and flags & IMAGE_SCN_MEM_READ
                        and flags & IMAGE_SCN_CNT_INITIALIZED_DATA, hex(flags))
        address, length, storage = struct.unpack_from("<QQ8s", self.image.data, raddr)
        self.assertEqual(length, 3)
        self.assertEqual(storage[:3], b"NSS")
        # The reference points at the section's own storage.
        image_base = struct.unpack_from(
            "<Q", self.image.data, struct.unpack_from("<I", self.image.data, 0x3C)[0] + 24 + 24)[0]
        self.assertEqual(address - image_base, self.image.section(".vbundle")[1] + 16)



class SignedCopy(unittest.TestCase):
    def test_a_marker_written_before_signing_is_covered_by_the_signature(self):
        with tempfile.TemporaryDirectory() as folder:
            copy = os.path.join(folder, "velmora-app.exe")
            shutil.copyfile(APP, copy)
            write_installer_marker.write_marker(copy, "DEB")
            # A certificate named in the environment as a real one is, with its own authority.
            environment, authority = sign_windows.throwaway_certificate(folder)
            environment[sign_windows.CA_FILE] = authority
            sign_windows.sign(copy, environment)
            sign_windows.verify(copy, sign_windows.chain_ca_file(environment))
            self.assertEqual(write_installer_marker.read_marker(copy)[1], "DEB")
            # No system authority vouches for it.
            with self.assertRaises(SystemExit):
                sign_windows.verify(copy, sign_windows.chain_ca_file({}))
            # A marker changed after signing breaks the signature.
            write_installer_marker.write_marker(copy, "NSS")
            with self.assertRaises(SystemExit):
                sign_windows.verify(copy, authority)


if __name__ == "__main__":
    unittest.main()
