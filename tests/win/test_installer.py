"""The Windows installer under wine and Xvfb, built from this build tree's velmora-app.exe by
packaging/build_nsis.py (signed with a throwaway certificate), in one fresh wine prefix that the
cases share and take in the order of their names:
1. without a WebView2 Runtime and without a way to download one: a clear failure, its exit code,
   nothing installed;
2. a downloaded runtime installer runs only with a signature of Microsoft's, and its failure
   stops the installation;
3. install, the installed executable's start, an upgrade and the uninstall, each as a user's
   silent run would do them;
4. with the runtime registered in any of the places Microsoft documents: no download tried.
Downloads go to a proxy of the test's own on loopback, which records what was asked and refuses
it, or serves the test's own runtime installer to an installer built to download from a made-up
address: no test reaches the network."""
import contextlib
import fcntl
import glob
import os
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "packaging"))
import build_nsis  # noqa: E402
import desktop  # noqa: E402
import sign_windows  # noqa: E402
import write_installer_marker  # noqa: E402

APP = os.environ["VELMORA_APP"]
DIALOG_PROBE = os.environ["VELMORA_DIALOG_PROBE"]
LINK_PROBE = os.environ["VELMORA_SHELL_LINK_PROBE"]
PREFIX = os.path.realpath(os.environ["VELMORA_WINE_INSTALLER_PREFIX"])
WINE_RUN = os.path.join(ROOT, "tests", "win", "wine_run.sh")

IDENTIFIER = "com.brenk.velmora-app"
UNINSTALL_KEY = rf"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\{IDENTIFIER}"
RUNTIME_CLIENT = r"Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
INTERNET_SETTINGS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
DIAGNOSTIC = ("Failed to setup app: runtime error: "
              "Could not find the webview runtime, make sure it is installed")
EXIT_NO_RUNTIME_DOWNLOAD = 3
EXIT_RUNTIME_INSTALLER_FAILED = 4
EXIT_RUNTIME_INSTALLER_UNVERIFIED = 5
EXIT_UNINSTALL_PROGRAM_IN_USE = 2
NEWER_VERSION = "0.2.0"
# Served by the proxy to the installer built to download from it.
BOOTSTRAPPER_URL = "http://bootstrapper.test/MicrosoftEdgeWebview2Setup.exe"
# A stand-in for Microsoft's bootstrapper: it writes down how it was started and fails.
BOOTSTRAPPER_SCRIPT = r"""Unicode true
Target amd64-unicode
OutFile "{outfile}"
RequestExecutionLevel user
SilentInstall silent
Section
    FileOpen $0 "$LOCALAPPDATA\bootstrapper-ran.txt" w
    FileWrite $0 $CMDLINE
    FileClose $0
    SetErrorLevel 7
SectionEnd
"""


def wait_until(condition, seconds, failure):
    """Polls `condition` every few tenths of a second until it holds; fails after `seconds`."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(failure)
        time.sleep(0.3)


def is_get_of(request_line, url):
    """Whether a proxy's request line asks for `url` (wine's downloader names the port)."""
    method, target, _ = (request_line.split(" ") + ["", ""])[:3]
    asked, wanted = urllib.parse.urlsplit(target), urllib.parse.urlsplit(url)
    return (method == "GET" and (asked.scheme, asked.hostname, asked.port or 80, asked.path)
            == (wanted.scheme, wanted.hostname, wanted.port or 80, wanted.path))


class RecordingProxy(socketserver.ThreadingTCPServer):
    """An HTTP proxy that writes down each request line it gets. It answers a GET of `served`'s
    address with its bytes while `served` is set, and refuses everything else."""
    daemon_threads = True

    def __init__(self):
        self.requests = []
        self.served = None
        self.lock = threading.Lock()
        super().__init__(("127.0.0.1", 0), self.Handler)

    class Handler(socketserver.StreamRequestHandler):
        def handle(self):
            line = self.rfile.readline(4096).decode("latin-1").strip()
            # The headers too, so that nothing unread is left when the connection closes.
            while self.rfile.readline(4096) not in (b"\r\n", b"\n", b""):
                pass
            with self.server.lock:
                self.server.requests.append(line)
                served = self.server.served
            if served and is_get_of(line, served[0]):
                self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                 b"Content-Length: %d\r\nConnection: close\r\n\r\n"
                                 % len(served[1]) + served[1])
                return
            self.wfile.write(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n"
                             b"Connection: close\r\n\r\n")

    @contextlib.contextmanager
    def serving(self, url, path):
        with open(path, "rb") as f:
            body = f.read()
        with self.lock:
            self.served = (url, body)
        try:
            yield
        finally:
            with self.lock:
                self.served = None

    def take_requests(self):
        with self.lock:
            requests, self.requests = self.requests, []
        return requests


class Installer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="velmora-installer-")
        cls.certificate = os.path.join(cls.work, "certificate.pem")
        started = time.monotonic()
        cls.setup = build_nsis.build(APP, cls.work, save_certificate=cls.certificate)
        cls.newer_certificate = os.path.join(cls.work, "newer-certificate.pem")
        cls.newer_setup = build_nsis.build(APP, cls.work, version=NEWER_VERSION,
                                           save_certificate=cls.newer_certificate)
        cls.loopback_setup = build_nsis.build(APP, os.path.join(cls.work, "loopback"),
                                              bootstrapper_url=BOOTSTRAPPER_URL)
        cls.bootstrappers = cls.make_bootstrappers(os.path.join(cls.work, "bootstrappers"))
        cls.build_seconds = time.monotonic() - started

        cls.xvfb = desktop.VirtualDisplay().__enter__()
        cls.env = dict(os.environ, DISPLAY=cls.xvfb.display)
        shutil.rmtree(PREFIX, ignore_errors=True)
        # The first program makes the prefix and starts its server on this test's display.
        cls.run_wine("cmd", "/c", "exit", restart=True)
        cls.proxy = RecordingProxy()
        threading.Thread(target=cls.proxy.serve_forever, daemon=True).start()
        cls.reg("add", INTERNET_SETTINGS, "/v", "ProxyEnable", "/t", "REG_DWORD", "/d", "1")
        cls.reg("add", INTERNET_SETTINGS, "/v", "ProxyServer", "/d",
                f"127.0.0.1:{cls.proxy.server_address[1]}")

        users = [u for u in glob.glob(os.path.join(PREFIX, "drive_c", "users", "*"))
                 if os.path.basename(u) != "Public"]
        assert len(users) == 1, users
        cls.user = os.path.basename(users[0])
        home = users[0]
        cls.install_dir = os.path.join(home, "AppData", "Local", "Programs", "velmora-app")
        cls.data_dir = os.path.join(home, "AppData", "Local", IDENTIFIER)
        programs = os.path.join(home, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                                "Programs")
        cls.start_menu_link = os.path.join(programs, "velmora-app.lnk")
        cls.desktop_link = os.path.join(home, "Desktop", "velmora-app.lnk")

    @staticmethod
    def make_bootstrappers(folder):
        """The stand-in bootstrapper unsigned, signed by a certificate of another organisation,
        and signed by one that names Microsoft Corporation as its organisation."""
        os.makedirs(folder)
        unsigned = os.path.join(folder, "unsigned.exe")
        script = os.path.join(folder, "bootstrapper.nsi")
        with open(script, "w") as f:
            f.write(BOOTSTRAPPER_SCRIPT.format(outfile=unsigned))
        subprocess.run(["makensis", "-V2", "-WX", script], check=True, capture_output=True)
        signed = {}
        for name, subject in (("another organisation", "/O=Example Software/CN=Example"),
                              ("Microsoft", "/O=Microsoft Corporation/CN=Microsoft Corporation")):
            certificate_folder = os.path.join(folder, name)
            os.makedirs(certificate_folder)
            environment, _ = sign_windows.throwaway_certificate(certificate_folder, subject)
            signed[name] = os.path.join(certificate_folder, "bootstrapper.exe")
            shutil.copyfile(unsigned, signed[name])
            sign_windows.sign(signed[name], environment)
        return {"unsigned": unsigned, **signed}

    @classmethod
    def tearDownClass(cls):
        cls.proxy.shutdown()
        cls.proxy.server_close()
        cls.xvfb.__exit__(None, None, None)
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def run_wine(cls, *args, restart=False, timeout=120):
        """Runs a program in the prefix; returns its status, stdout and stderr."""
        env = dict(cls.env, VELMORA_WINE_RESTART="1" if restart else "0")
        done = subprocess.run([WINE_RUN, PREFIX, *args], capture_output=True, env=env,
                              stdin=subprocess.DEVNULL, timeout=timeout)
        return (done.returncode, done.stdout.decode("utf-8", "replace"),
                done.stderr.decode("utf-8", "replace"))

    @classmethod
    def reg(cls, *args):
        status, _, err = cls.run_wine("reg", *args, "/f")
        assert status == 0, err

    def query(self, key):
        """The values under `key` as {name: text}, or None when the key is absent."""
        status, out, _ = self.run_wine("reg", "query", key)
        if status != 0:
            return None
        values = {}
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2] if len(parts) == 3 else ""
        return values

    def windows_path(self, path):
        relative = os.path.relpath(path, os.path.join(PREFIX, "drive_c"))
        return "C:\\" + relative.replace("/", "\\")

    @contextlib.contextmanager
    def registered_runtime(self, key="HKCU\\Software", view=64, version="120.0.2210.91"):
        """A runtime registered as Microsoft's updater does it, under `key` in a registry view,
        for the time of the block."""
        client = f"{key}\\{RUNTIME_CLIENT}"
        self.assertEqual(self.run_wine("reg", "add", client, "/v", "pv", "/d", version,
                                       f"/reg:{view}", "/f")[0], 0)
        try:
            yield
        finally:
            self.run_wine("reg", "delete", client, f"/reg:{view}", "/f")

    def install(self, setup):
        self.proxy.take_requests()
        status, _, err = self.run_wine(setup, "/S")
        return status, err, self.proxy.take_requests()

    def assert_nothing_installed(self):
        self.assertFalse(os.path.exists(self.install_dir))
        self.assertFalse(os.path.exists(self.start_menu_link))
        self.assertIsNone(self.query(UNINSTALL_KEY))

    def test_1_without_the_runtime_and_offline_it_fails_clearly_and_installs_nothing(self):
        # No runtime at all, and the version an uninstalled runtime leaves behind.
        for name, registered in (("none", contextlib.nullcontext()),
                                 ("0.0.0.0", self.registered_runtime(version="0.0.0.0"))):
            with self.subTest(registered=name), registered:
                status, err, requests = self.install(self.setup)
                self.assertEqual(status, EXIT_NO_RUNTIME_DOWNLOAD, err)
                # It asked for Microsoft's bootstrapper, over HTTPS only (the downloader may try
                # more than once), through the user's proxy.
                self.assertTrue(requests, "no download was tried")
                for request in requests:
                    self.assertRegex(request, r"^CONNECT go\.microsoft\.com:443 HTTP/1\.[01]$")
                self.assertIn("needs Microsoft's WebView2 Runtime, which is not installed, and "
                              "its installer could not be downloaded", err)
                self.assertIn("https://developer.microsoft.com/en-us/microsoft-edge/webview2/",
                              err)
                self.assertIn("Nothing was installed.", err)
                self.assert_nothing_installed()

    def test_2_a_downloaded_runtime_installer_runs_only_when_signed_by_microsoft(self):
        ran = os.path.join(os.path.dirname(self.data_dir), "bootstrapper-ran.txt")
        # The download lands in the temporary folder, here one whose path has an apostrophe and
        # a space in it, as a user's name may give it.
        temporary = os.path.join(os.path.dirname(self.data_dir), "Temp", "O'Brien's temp")
        os.makedirs(temporary)
        environment = self.query(r"HKCU\Environment")
        for name in ("TEMP", "TMP"):
            self.reg("add", r"HKCU\Environment", "/v", name, "/d", self.windows_path(temporary))
        try:
            self.check_downloaded_bootstrappers(ran, temporary)
        finally:
            for name in ("TEMP", "TMP"):
                self.reg("add", r"HKCU\Environment", "/v", name, "/t", "REG_EXPAND_SZ", "/d",
                         environment[name])

    def check_downloaded_bootstrappers(self, ran, temporary):
        # Under wine the system's signature check accepts a signature whose certificate no
        # trusted authority vouches for, so the self-signed "Microsoft" certificate passes it
        # (on Windows it would not): the organisation's name decides there.
        for name, expected in (("unsigned", EXIT_RUNTIME_INSTALLER_UNVERIFIED),
                               ("another organisation", EXIT_RUNTIME_INSTALLER_UNVERIFIED),
                               ("Microsoft", EXIT_RUNTIME_INSTALLER_FAILED)):
            with self.subTest(bootstrapper=name), \
                    self.proxy.serving(BOOTSTRAPPER_URL, self.bootstrappers[name]):
                status, err, requests = self.install(self.loopback_setup)
                self.assertEqual(status, expected, err)
                self.assertTrue(requests, "nothing was downloaded")
                self.assertTrue(all(is_get_of(r, BOOTSTRAPPER_URL) for r in requests), requests)
                if expected == EXIT_RUNTIME_INSTALLER_UNVERIFIED:
                    self.assertIn(f"the installer downloaded from {BOOTSTRAPPER_URL} does not "
                                  "carry a valid signature of Microsoft's, so it was not run", err)
                    self.assertFalse(os.path.exists(ran), "the unverified installer ran")
                else:
                    self.assertIn("the runtime's installer failed: it ended with code 7", err)
                    with open(ran, encoding="utf-8", errors="replace") as f:
                        command_line = f.read()
                    self.assertIn("O'Brien's temp", command_line)
                    self.assertTrue(command_line.endswith(" /silent /install"), command_line)
                    os.remove(ran)
                self.assertIn("Nothing was installed.", err)
                self.assert_nothing_installed()
                self.assertEqual(os.listdir(temporary), [], "the download was left behind")

    def test_3_install_run_upgrade_and_uninstall(self):
        with self.registered_runtime():
            status, err, requests = self.install(self.setup)
        self.assertEqual(status, 0, err)
        self.assertEqual(requests, [])

        exe = os.path.join(self.install_dir, "velmora-app.exe")
        uninstaller = os.path.join(self.install_dir, "uninstall.exe")
        self.assertEqual(sorted(os.listdir(self.install_dir)),
                         ["WebView2Loader.dll", "uninstall.exe", "velmora-app.exe"])
        self.assertEqual(write_installer_marker.read_marker(exe)[1], "NSS")
        # The uninstaller as the installer wrote it keeps the signature it was built with.
        for signed in (exe, uninstaller):
            sign_windows.verify(signed, self.certificate)

        status, target, _ = self.run_wine(LINK_PROBE, self.windows_path(self.start_menu_link))
        self.assertEqual((status, target.strip()), (0, self.windows_path(exe)))
        self.assertFalse(os.path.exists(self.desktop_link), "the desktop shortcut is opt-in")

        entry = self.query(UNINSTALL_KEY)
        quoted = f'"{self.windows_path(uninstaller)}"'
        expected = {
            "DisplayName": "velmora-app", "DisplayVersion": build_nsis.project_version(),
            "Publisher": "brenk", "DisplayIcon": f'"{self.windows_path(exe)}",0',
            "InstallLocation": self.windows_path(self.install_dir),
            "UninstallString": quoted, "QuietUninstallString": f"{quoted} /S",
            "NoModify": "0x1", "NoRepair": "0x1",
        }
        self.assertEqual({name: entry.get(name) for name in expected}, expected)
        installed_kib = sum(os.path.getsize(os.path.join(self.install_dir, name))
                            for name in os.listdir(self.install_dir)) / 1024
        self.assertAlmostEqual(int(entry["EstimatedSize"], 16), installed_kib, delta=4)

        # The installed program starts; with no runtime under wine it shows its dialog, ends
        # with 101 and leaves its diagnostic in the log file too. While it runs, its executable
        # cannot be removed, and the uninstaller removes nothing.
        self.run_installed_program(exe, while_it_runs=self.uninstall_while_the_program_runs)

        # An upgrade in place keeps the user's data.
        planted = os.path.join(self.data_dir, "EBWebView", "Default", "planted.txt")
        os.makedirs(os.path.dirname(planted))
        with open(planted, "w") as f:
            f.write("the user's data")
        with self.registered_runtime():
            status, err, requests = self.install(self.newer_setup)
        self.assertEqual((status, requests), (0, []), err)
        entry = self.query(UNINSTALL_KEY)
        self.assertEqual(entry["DisplayVersion"], NEWER_VERSION)
        self.assertEqual(entry["InstallLocation"], self.windows_path(self.install_dir))
        self.assertEqual(sorted(os.listdir(self.install_dir)),
                         ["WebView2Loader.dll", "uninstall.exe", "velmora-app.exe"])
        # Each build signs with a certificate of its own: the newer build's signatures show
        # that its files replaced the older ones.
        for signed in (exe, uninstaller):
            sign_windows.verify(signed, self.newer_certificate)
            with self.assertRaises(SystemExit):
                sign_windows.verify(signed, self.certificate)
        self.assertTrue(os.path.isfile(planted))

        # The quiet uninstall, run in place so that its status is the uninstall's own. It
        # cannot remove itself while it runs, and leaves itself for its caller to remove.
        status, err = self.uninstall()
        self.assertEqual(status, 0, err)
        self.assertEqual(os.listdir(self.install_dir), ["uninstall.exe"])
        os.remove(uninstaller)
        os.rmdir(self.install_dir)
        self.assert_nothing_installed()
        self.assertFalse(os.path.exists(self.desktop_link))
        with open(planted) as f:
            self.assertEqual(f.read(), "the user's data")

    def test_4_a_registered_runtime_is_found_without_a_download(self):
        # Per machine (as the 32-bit registry view holds it on 64-bit Windows) and per user, in
        # both registry views.
        for key, view in (("HKLM\\SOFTWARE", 32), ("HKLM\\SOFTWARE", 64),
                          ("HKCU\\Software", 32), ("HKCU\\Software", 64)):
            with self.subTest(key=key, view=view), self.registered_runtime(key, view):
                status, err, requests = self.install(self.setup)
                self.assertEqual(status, 0, err)
                self.assertEqual(requests, [])
                self.assertTrue(os.path.isfile(os.path.join(self.install_dir, "velmora-app.exe")))

    def uninstall(self):
        """Runs the installed uninstaller silently in place (`_?=`), where it does the work
        itself and its status says how it went, rather than handing it to a copy of itself."""
        status, _, err = self.run_wine(os.path.join(self.install_dir, "uninstall.exe"), "/S",
                                       f"_?={self.windows_path(self.install_dir)}")
        return status, err

    def uninstall_while_the_program_runs(self):
        before = sorted(os.listdir(self.install_dir)), self.query(UNINSTALL_KEY)
        status, err = self.uninstall()
        self.assertEqual(status, EXIT_UNINSTALL_PROGRAM_IN_USE, err)
        self.assertIn("velmora-app could not be uninstalled", err)
        self.assertIn("Close velmora-app and uninstall again. Nothing was removed.", err)
        self.assertEqual((sorted(os.listdir(self.install_dir)), self.query(UNINSTALL_KEY)),
                         before)
        self.assertTrue(os.path.isfile(self.start_menu_link))

    def run_installed_program(self, exe, while_it_runs):
        log = os.path.join(self.data_dir, "logs", "velmora-app.log")
        self.assertFalse(os.path.exists(log))
        with tempfile.TemporaryFile() as stderr:
            app = subprocess.Popen([WINE_RUN, PREFIX, self.windows_path(exe)],
                                   stdout=subprocess.DEVNULL, stderr=stderr,
                                   env=dict(self.env, VELMORA_WINE_RESTART="0"))
            try:
                def dialog_shown():
                    self.assertIsNone(app.poll(), "the program ended before its dialog")
                    return self.probe_dialog("texts") == 0
                wait_until(dialog_shown, 120, "no dialog appeared")
                while_it_runs()
                self.assertEqual(self.probe_dialog("press", "OK"), 0)
                self.assertEqual(app.wait(timeout=60), 101)
            finally:
                if app.poll() is None:
                    app.kill()
            stderr.seek(0)
            self.assertEqual(stderr.read().decode("utf-8", "replace"), DIAGNOSTIC + "\n")
        with open(log, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertEqual(len(lines), 1, lines)
        # A UTC time, then the line as the standard error stream has it.
        self.assertRegex(lines[0], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ ")
        self.assertEqual(lines[0].split(" ", 1)[1], DIAGNOSTIC)

    def probe_dialog(self, *args):
        # Never while wine_run.sh (re)starts the prefix's server: it holds this lock meanwhile.
        env = dict(self.env, WINEPREFIX=PREFIX, WINEDEBUG="-all")
        with open(PREFIX + ".lock", "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            try:
                return subprocess.run(["wine", DIALOG_PROBE, *args], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                      env=env, timeout=60).returncode
            finally:
                fcntl.flock(lock, fcntl.LOCK_UN)


if __name__ == "__main__":
    unittest.main()
