#!/usr/bin/env python3
"""Builds the Debian package of velmora-app from a built executable.

usage: build_deb.py <executable> <output folder>

The package holds the executable (stripped, its installer-type marker set to "DEB"), the
desktop entry, the icons in the hicolor theme, AppStream metadata and the documentation files
Debian asks for. Its dependencies are the packages that provide the libraries the executable
links, as dpkg-shlibdeps names them.
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import write_installer_marker  # noqa: E402

NAME = "velmora-app"
ICONS = {"32x32": "32x32.png", "128x128": "128x128.png", "256x256": "128x128@2x.png"}


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(velmora-app VERSION ([0-9.]+)", f.read()).group(1)


def install(source, root, target, mode=0o644):
    path = os.path.join(root, target.lstrip("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copyfile(source, path)
    os.chmod(path, mode)
    return path


def install_gzipped(source, root, target):
    path = os.path.join(root, target.lstrip("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(source, "rb") as f, open(path, "wb") as raw:
        # No name and no time stamp in the header, so the same input gives the same bytes.
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as out:
            out.write(f.read())
    os.chmod(path, 0o644)


def dependencies(executable):
    """The Depends field for the executable's shared libraries."""
    with tempfile.TemporaryDirectory() as folder:
        os.makedirs(os.path.join(folder, "debian"))
        with open(os.path.join(folder, "debian", "control"), "w") as f:
            f.write(f"Source: {NAME}\n\nPackage: {NAME}\nArchitecture: any\n")
        out = subprocess.run(["dpkg-shlibdeps", "-O", f"-e{os.path.abspath(executable)}"],
                             cwd=folder, check=True, capture_output=True, text=True).stdout
    return out.strip().split("=", 1)[1]


def installed_size(root):
    total = 0
    for folder, _, files in os.walk(root):
        for name in files:
            total += os.path.getsize(os.path.join(folder, name))
    return (total + 1023) // 1024


def build(executable, output):
    version = project_version()
    arch = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True,
                          text=True).stdout.strip()
    with tempfile.TemporaryDirectory() as root:
        binary = install(executable, root, f"/usr/bin/{NAME}", 0o755)
        subprocess.run(["strip", "--strip-unneeded", "--remove-section=.comment",
                        "--remove-section=.note", binary], check=True)
        write_installer_marker.write_marker(binary, "DEB")

        install(os.path.join(HERE, "deb", f"{NAME}.desktop"), root,
                f"/usr/share/applications/{NAME}.desktop")
        install(os.path.join(HERE, "deb", "com.brenk.velmora_app.metainfo.xml"), root,
                "/usr/share/metainfo/com.brenk.velmora_app.metainfo.xml")
        for size, icon in ICONS.items():
            install(os.path.join(ROOT, "icons", icon), root,
                    f"/usr/share/icons/hicolor/{size}/apps/{NAME}.png")
        install_gzipped(os.path.join(HERE, "deb", f"{NAME}.1"), root,
                        f"/usr/share/man/man1/{NAME}.1.gz")
        install(os.path.join(HERE, "deb", "copyright"), root, f"/usr/share/doc/{NAME}/copyright")
        install_gzipped(os.path.join(HERE, "deb", "changelog"), root,
                        f"/usr/share/doc/{NAME}/changelog.gz")

        with open(os.path.join(HERE, "deb", "control.in")) as f:
            control = f.read()
        control = (control.replace("@VERSION@", version).replace("@ARCH@", arch)
                   .replace("@SIZE@", str(installed_size(root)))
                   .replace("@DEPENDS@", dependencies(binary)))
        os.makedirs(os.path.join(root, "DEBIAN"))
        with open(os.path.join(root, "DEBIAN", "control"), "w") as f:
            f.write(control)
        for folder, subfolders, _ in os.walk(root):
            for sub in subfolders:
                os.chmod(os.path.join(folder, sub), 0o755)

        os.makedirs(output, exist_ok=True)
        package = os.path.join(output, f"{NAME}_{version}_{arch}.deb")
        subprocess.run(["dpkg-deb", "--root-owner-group", "-Zxz", "--build", root, package],
                       check=True, capture_output=True)
    return package


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: build_deb.py <executable> <output folder>")
    print(build(sys.argv[1], sys.argv[2]))


if __name__ == "__main__":
    main()
