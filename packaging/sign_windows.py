#!/usr/bin/env python3
"""Authenticode signatures for velmora-app's Windows files, made and checked with osslsigncode.

usage: sign_windows.py <file> [--copy-to <file>]
    signs <file> in place (the installer build has makensis call this for the uninstaller and
    the installer), and copies the signed file to --copy-to when given.

The certificate comes from the environment:
    VELMORA_SIGN_PKCS12          a PKCS#12 file (.p12, .pfx) with the key and its certificate chain
    VELMORA_SIGN_PASSWORD        that file's password
    VELMORA_SIGN_TIMESTAMP_URL   optional: an RFC 3161 timestamp server
    VELMORA_SIGN_CA_FILE         optional: the PEM file of the authorities that the signatures'
                                 chain is checked against (default: the system's)
The password reaches osslsigncode on its standard input only, never on a command line.
`throwaway_certificate` makes a self-signed certificate for builds that have none.
"""
import os
import secrets
import shutil
import subprocess
import sys
import tempfile

PKCS12 = "VELMORA_SIGN_PKCS12"
PASSWORD = "VELMORA_SIGN_PASSWORD"
TIMESTAMP_URL = "VELMORA_SIGN_TIMESTAMP_URL"
CA_FILE = "VELMORA_SIGN_CA_FILE"
DESCRIPTION = "velmora-app"
SYSTEM_CA_FILE = "/etc/ssl/certs/ca-certificates.crt"


def run(command, **kwargs):
    """Runs a tool; on failure shows its own output (which never holds the password)."""
    done = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        raise SystemExit(f"{os.path.basename(command[0])} {command[1]} failed "
                         f"({done.returncode}):\n{done.stdout}{done.stderr}")
    return done


def throwaway_certificate(folder, subject="/CN=velmora-app throwaway signing certificate"):
    """A self-signed code-signing certificate in `folder`, valid for a day. Returns the
    environment that names it (with a fresh random password) and the certificate's PEM file,
    which `verify` trusts."""
    key = os.path.join(folder, "throwaway-key.pem")
    certificate = os.path.join(folder, "throwaway-certificate.pem")
    bundle = os.path.join(folder, "throwaway.p12")
    environment = {PKCS12: bundle, PASSWORD: secrets.token_urlsafe(24)}
    run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
         "-subj", subject,
         "-addext", "extendedKeyUsage=codeSigning", "-addext", "keyUsage=digitalSignature",
         "-keyout", key, "-out", certificate])
    run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", certificate, "-out", bundle,
         "-passout", f"env:{PASSWORD}"], env=dict(os.environ, **environment))
    os.remove(key)
    return environment, certificate


def sign(path, environment=os.environ):
    bundle, password = environment.get(PKCS12), environment.get(PASSWORD)
    if not bundle or password is None:
        raise SystemExit(f"signing {path}: {PKCS12} and {PASSWORD} must be set")
    command = ["osslsigncode", "sign", "-pkcs12", bundle, "-readpass", "-", "-h", "sha256",
               "-n", DESCRIPTION]
    if environment.get(TIMESTAMP_URL):
        command += ["-ts", environment[TIMESTAMP_URL]]
    with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(path))) as folder:
        signed = os.path.join(folder, "signed")
        run(command + ["-in", path, "-out", signed], input=password)
        shutil.copymode(path, signed)
        os.replace(signed, path)


def chain_ca_file(environment=os.environ):
    """The authorities that a certificate named in `environment` is checked against: a private
    or new authority's file when VELMORA_SIGN_CA_FILE names one, else the system's."""
    return environment.get(CA_FILE) or SYSTEM_CA_FILE


def verify(path, ca_file=SYSTEM_CA_FILE):
    """Checks the signature and its chain up to `ca_file`; raises SystemExit when it fails."""
    run(["osslsigncode", "verify", "-in", path, "-CAfile", ca_file, "-TSA-CAfile", SYSTEM_CA_FILE])


def main():
    args = sys.argv[1:]
    copy_to = None
    if len(args) == 3 and args[1] == "--copy-to":
        copy_to = args[2]
        args = args[:1]
    if len(args) != 1:
        raise SystemExit("usage: sign_windows.py <file> [--copy-to <file>]")
    sign(args[0])
    if copy_to:
        shutil.copyfile(args[0], copy_to)


if __name__ == "__main__":
    main()
