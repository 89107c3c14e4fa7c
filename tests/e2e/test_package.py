"""The Debian package: built from the tested executable, unpacked into a private root, checked
file by file and by Debian's own tools, and started on a front end served on loopback."""
import os
import subprocess
import sys
import tempfile
import unittest

import harness
from harness import REPORT_JS, DisplayTestCase, FrontEnd

sys.path.insert(0, os.path.join(harness.ROOT, "packaging"))
import build_deb  # noqa: E402
import write_installer_marker  # noqa: E402

PAGE = f"""<!doctype html><script>{REPORT_JS}
addEventListener('load', async () => {{
  const bundleType = await window.__SHELL_INTERNALS__.invoke('plugin:app|bundle_type');
  report({{shell: window.isShell === true, bundleType}});
}});
</script>"""


class DebianPackage(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.work = tempfile.TemporaryDirectory(prefix="velmora-package-")
        cls.package = build_deb.build(harness.APP, os.path.join(cls.work.name, "out"))
        cls.root = os.path.join(cls.work.name, "root")
        subprocess.run(["dpkg-deb", "-x", cls.package, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()
        super().tearDownClass()

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.package, name], check=True,
                              capture_output=True, text=True).stdout.strip()

    def test_files_fields_and_marker(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.package], check=True,
                                 capture_output=True, text=True).stdout
        for path in ["./usr/bin/velmora-app",
                     "./usr/share/applications/velmora-app.desktop",
                     "./usr/share/metainfo/com.brenk.velmora_app.metainfo.xml",
                     "./usr/share/icons/hicolor/32x32/apps/velmora-app.png",
                     "./usr/share/icons/hicolor/128x128/apps/velmora-app.png",
                     "./usr/share/icons/hicolor/256x256/apps/velmora-app.png",
                     "./usr/share/man/man1/velmora-app.1.gz",
                     "./usr/share/doc/velmora-app/copyright",
                     "./usr/share/doc/velmora-app/changelog.gz"]:
            self.assertIn(path, listing)
        self.assertIn("root/root", listing.splitlines()[0])
        self.assertEqual(self.field("Package"), "velmora-app")
        self.assertEqual(self.field("Version"), "0.1.0")
        depends = self.field("Depends")
        for library_package in ["libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "liburiparser1"]:
            self.assertIn(library_package, depends)

        binary = os.path.join(self.root, "usr/bin/velmora-app")
        self.assertEqual(write_installer_marker.read_marker(binary)[1], "DEB")
        self.assertEqual(write_installer_marker.read_marker(harness.APP)[1], "NSS",
                         "the build tree's executable keeps its own marker")

    def test_debian_tools_accept_it(self):
        desktop = subprocess.run(
            ["desktop-file-validate",
             os.path.join(self.root, "usr/share/applications/velmora-app.desktop")],
            capture_output=True, text=True)
        self.assertEqual(desktop.returncode, 0, desktop.stdout + desktop.stderr)
        lintian = subprocess.run(["lintian", "--fail-on", "error", self.package],
                                 capture_output=True, text=True)
        self.assertEqual(lintian.returncode, 0, lintian.stdout + lintian.stderr)
        self.assertNotIn("E: ", lintian.stdout)

    def test_unpacked_executable_shows_the_front_end(self):
        with FrontEnd({"/": PAGE}) as front:
            app = self.launch(executable=os.path.join(self.root, "usr/bin/velmora-app"))
            # The packaged executable knows it came in a Debian package.
            self.assertEqual(front.report(), {"shell": True, "bundleType": "deb"})
            self.assertTrue(self.probe.close("velmora-app"))
            self.assertEqual(app.wait(), 0, app.stderr)


if __name__ == "__main__":
    unittest.main()
