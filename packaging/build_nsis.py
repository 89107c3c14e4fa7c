#!/usr/bin/env python3
"""Builds velmora-app's Windows installer from a built velmora-app.exe.

usage: build_nsis.py <velmora-app.exe> <output folder> [--version X.Y.Z]
                     [--save-certificate <file>] [--bootstrapper-url <url>]

WebView2Loader.dll is taken from beside the executable. The executable is copied, stripped, its
installer-type marker set to "NSS" and then signed (the signature covers the marker); makensis
(packaging/nsis/velmora-app.nsi) signs the uninstaller and the installer as it writes them, and
all three signatures are checked with `osslsigncode verify` before the installer is reported.
Without a certificate in the environment (see sign_windows.py) a throwaway self-signed one is
made for this build; --save-certificate keeps its public half, to check the signatures later.
--version builds the installer with another version than the project's (the tests' upgrades);
--bootstrapper-url downloads the WebView2 Runtime's installer from elsewhere than Microsoft's
link (the tests serve theirs on loopback).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import sign_windows  # noqa: E402
import write_installer_marker  # noqa: E402

NAME = "velmora-app"
SCRIPT = os.path.join(HERE, "nsis", f"{NAME}.nsi")
ICON = os.path.join(ROOT, "icons", "icon.ico")
LOADER = "WebView2Loader.dll"
# The manifest's licence file, relative to the packaging folder as the manifest's paths are. The
# installer shows a licence page only when the file exists.
LICENSE_FILE = os.path.join(HERE, "..", "src", "license.rtf")


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(velmora-app VERSION ([0-9.]+)", f.read()).group(1)


def stage_executable(executable, stage):
    staged = os.path.join(stage, f"{NAME}.exe")
    shutil.copyfile(executable, staged)
    subprocess.run(["x86_64-w64-mingw32-strip", "--strip-unneeded", staged], check=True)
    write_installer_marker.write_marker(staged, "NSS")
    shutil.copyfile(os.path.join(os.path.dirname(executable), LOADER),
                    os.path.join(stage, LOADER))
    return staged


def makensis(version, stage, installer, uninstaller_copy, environment, bootstrapper_url=None):
    sign = f'"{sys.executable}" "{os.path.join(HERE, "sign_windows.py")}" "%1"'
    defines = {
        "VERSION": version,
        "VERSION4": ".".join((version.split(".") + ["0"] * 4)[:4]),
        "STAGE": stage,
        "ICON": ICON,
        "OUTFILE": installer,
        "SIGN": sign,
        "SIGN_UNINSTALLER": f'{sign} --copy-to "{uninstaller_copy}"',
    }
    if bootstrapper_url:
        defines["BOOTSTRAPPER_URL"] = bootstrapper_url
    if os.path.isfile(LICENSE_FILE):
        defines["LICENSE_FILE"] = os.path.abspath(LICENSE_FILE)
    command = ["makensis", "-V2", "-WX", "-INPUTCHARSET", "UTF8"]
    command += [f"-D{name}={value}" for name, value in defines.items()]
    done = subprocess.run(command + [SCRIPT], capture_output=True, text=True, env=environment)
    if done.returncode != 0:
        raise SystemExit(f"makensis failed ({done.returncode}):\n{done.stdout}{done.stderr}")


def build(executable, output, version=None, save_certificate=None, bootstrapper_url=None):
    version = version or project_version()
    os.makedirs(output, exist_ok=True)
    installer = os.path.abspath(os.path.join(output, f"{NAME}_{version}_x64-setup.exe"))
    with tempfile.TemporaryDirectory() as work:
        stage = os.path.join(work, "stage")
        os.makedirs(stage)
        environment = dict(os.environ)
        ca_file = sign_windows.chain_ca_file(environment)
        if not environment.get(sign_windows.PKCS12):
            throwaway, ca_file = sign_windows.throwaway_certificate(work)
            environment.update(throwaway)
            if save_certificate:
                shutil.copyfile(ca_file, save_certificate)

        staged = stage_executable(executable, stage)
        sign_windows.sign(staged, environment)
        uninstaller = os.path.join(work, "uninstall.exe")
        makensis(version, stage, installer, uninstaller, environment, bootstrapper_url)
        for signed in (staged, uninstaller, installer):
            sign_windows.verify(signed, ca_file)
    return installer


def main():
    parser = argparse.ArgumentParser(description="Builds velmora-app's Windows installer.")
    parser.add_argument("executable")
    parser.add_argument("output")
    parser.add_argument("--version")
    parser.add_argument("--save-certificate")
    parser.add_argument("--bootstrapper-url")
    args = parser.parse_args()
    print(build(args.executable, args.output, args.version, args.save_certificate,
                args.bootstrapper_url))


if __name__ == "__main__":
    main()
