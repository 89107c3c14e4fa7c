"""A throw-away X display (Xvfb) and helpers to look at the windows on it.

Shared by the demo runner, the end-to-end tests and the benchmarks. Standard library only.
"""
import os
import shutil
import subprocess
import tempfile
import time


class VirtualDisplay:
    """Starts Xvfb on a free display number and stops it again."""

    def __init__(self, width=1280, height=1024):
        self.width, self.height = width, height
        self.process = None
        self.display = None

    def __enter__(self):
        # Xvfb picks its display number itself. With many tests starting side by side, one has
        # been seen to end at once without giving a number; it is started again then, a bounded
        # number of times, and the last failure says what Xvfb said.
        #
        # It listens on no socket file: those sit in /tmp/.X11-unix, shared by every network
        # namespace, where tests side by side in namespaces of their own all take display :0.
        # Servers replaced and removed each other's files there, and a program was seen waiting
        # for ever to open its display. An abstract socket belongs to its namespace alone.
        for _ in range(3):
            said = self._start()
            if self.display:
                return self
        raise RuntimeError("Xvfb did not start: " + said[-500:])

    def _start(self):
        read_fd, write_fd = os.pipe()
        with tempfile.TemporaryFile() as errors:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                 f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-nolisten", "unix",
                 "-noreset"],
                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=errors)
            os.close(write_fd)
            number = b""
            deadline = time.monotonic() + 20
            with os.fdopen(read_fd, "rb") as pipe:
                while not number.endswith(b"\n") and time.monotonic() < deadline:
                    chunk = pipe.read(1)
                    if not chunk:
                        break
                    number += chunk
            if number.strip():
                self.display = ":" + number.decode().strip()
                return ""
            self.__exit__(None, None, None)
            errors.seek(0)
            return errors.read().decode(errors="replace")

    def __exit__(self, *exc):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Probe:
    """Wraps the x11_probe tool for one display."""

    def __init__(self, tool, display):
        self.tool, self.display = tool, display

    def _run(self, *args):
        env = dict(os.environ, DISPLAY=self.display)
        return subprocess.run([self.tool, *args], env=env, capture_output=True, text=True,
                              timeout=30)

    def _lines(self, *args):
        """The probe's output lines; a probe that failed is an error, never an empty answer."""
        done = self._run(*args)
        if done.returncode != 0:
            raise RuntimeError(f"x11_probe {' '.join(args)} exited {done.returncode}: "
                               f"{done.stderr.strip()}")
        return done.stdout.splitlines()

    def windows(self):
        """[(title, width, height)] of the mapped top-level windows."""
        result = []
        for line in self._lines("list"):
            _, title, size = line.split("\t")
            width, height = size.split("x")
            result.append((title, int(width), int(height)))
        return result

    def wait_for_window(self, title, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for window in self.windows():
                if window[0] == title:
                    return window
            time.sleep(0.1)
        return None

    def popups(self):
        """[(x, y, width, height)] of the mapped popups (menus), in screen coordinates."""
        result = []
        for line in self._lines("popups"):
            _, position, size = line.split("\t")
            x, y = position.split(",")
            width, height = size.split("x")
            result.append((int(x), int(y), int(width), int(height)))
        return result

    def ping(self, title):
        """Returns once the window's client has handled every event sent to it before."""
        self._lines("ping", title)

    def unfocus(self):
        """Gives the keyboard focus back to the window under the pointer, as at the start."""
        self._lines("unfocus")

    def focused(self):
        """The title of the top-level window that has the keyboard focus, or None."""
        lines = self._lines("focused")
        return lines[0] if lines else None

    def close(self, title):
        return self._run("close", title).returncode == 0

    def screenshot(self, path):
        return self._run("screenshot", path).returncode == 0


def fresh_home():
    """A private HOME with XDG folders, so runs never touch the user's profile."""
    home = tempfile.mkdtemp(prefix="velmora-home-")
    return home, {
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_RUNTIME_DIR": _runtime_dir(home),
        # No accessibility bus runs under Xvfb; keep GTK from looking for one.
        "NO_AT_BRIDGE": "1",
        "GTK_A11Y": "none",
        # Without a session bus GLib would autolaunch one per run that outlives the run.
        "DBUS_SESSION_BUS_ADDRESS": "disabled:",
    }


def _runtime_dir(home):
    path = os.path.join(home, "runtime")
    os.makedirs(path, mode=0o700, exist_ok=True)
    return path


def remove_home(home):
    shutil.rmtree(home, ignore_errors=True)
