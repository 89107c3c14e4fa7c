"""A private desktop for the opener's tests: a default handler that records its arguments,
installed through the private home's XDG configuration, and a private session bus on which a
stand-in file manager can run."""
import json
import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMES = ["http", "https", "mailto", "tel"]

RECORDER = """#!/bin/sh
# Records its arguments, one JSON array per call.
exec /usr/bin/python3 -c 'import json, sys; open(sys.argv[1], "a").write(json.dumps(sys.argv[2:]) + "\\n")' "{record}" "$@"
"""


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


class RecordingHandler:
    """The desktop's default program for web, mail and telephone addresses and for folders."""

    def __init__(self, home, env):
        self.record = os.path.join(home, "handler-calls.jsonl")
        program = os.path.join(home, "record-handler")
        with open(program, "w") as f:
            f.write(RECORDER.format(record=self.record))
        os.chmod(program, 0o755)
        types = [f"x-scheme-handler/{scheme}" for scheme in SCHEMES] + ["inode/directory"]
        applications = os.path.join(env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, "velmora-recorder.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Recorder\n"
                    f"Exec={program} %u\nMimeType={';'.join(types)};\n")
        os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)
        with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for mime_type in types:
                f.write(f"{mime_type}=velmora-recorder.desktop\n")

    def calls(self):
        return read_lines(self.record)

    def wait_for_calls(self, count, timeout=30):
        deadline = time.monotonic() + timeout
        while len(self.calls()) < count:
            if time.monotonic() > deadline:
                raise AssertionError(f"the handler ran {len(self.calls())} times, not {count}")
            time.sleep(0.05)
        return self.calls()


class SessionBus:
    """A private session bus; `env` points programs at it."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()
        self.env = {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def close(self):
        self.process.terminate()
        self.process.wait(10)


class FileManager:
    """The stand-in file-manager service on `bus`; `hold` keeps calls pending until released."""

    def __init__(self, bus, home, hold=False):
        self.record = os.path.join(home, "file-manager-calls.jsonl")
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "file_manager_service.py"), self.record,
             "hold" if hold else "answer"],
            env=dict(os.environ, **bus.env), stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            raise AssertionError("the stand-in file manager did not start")

    def calls(self):
        return read_lines(self.record)

    def release(self):
        self.process.send_signal(signal.SIGUSR1)

    def close(self):
        self.process.terminate()
        self.process.wait(10)
