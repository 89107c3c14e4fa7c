"""packaging/sign_windows.py keeps the certificate's password off every command line: a stand-in
osslsigncode on PATH records the arguments and the standard input it was given."""
import os
import stat
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "packaging"))
import sign_windows  # noqa: E402

PASSWORD = "pa55-word-that-must-stay-secret"


class PasswordStaysOffTheCommandLine(unittest.TestCase):
    def test_sign_hands_the_password_over_standard_input_only(self):
        for timestamp in ("", "http://timestamp.test/"):
            with self.subTest(timestamp=timestamp), tempfile.TemporaryDirectory() as folder:
                tool = os.path.join(folder, "osslsigncode")
                with open(tool, "w") as f:
                    # Copies -in to -out, as signing does, so that the file is replaced.
                    f.write("#!/bin/sh\n"
                            'printf "%s\\n" "$@" > "$RECORD.args"\n'
                            'cat > "$RECORD.stdin"\n'
                            'while [ $# -gt 0 ]; do case "$1" in -in) src=$2;; -out) dst=$2;; '
                            'esac; shift; done\n'
                            'cp "$src" "$dst"\n')
                os.chmod(tool, stat.S_IRWXU)
                target = os.path.join(folder, "program.exe")
                with open(target, "wb") as f:
                    f.write(b"MZ")
                record = os.path.join(folder, "record")
                environment = {sign_windows.PKCS12: "/secure/cert.p12",
                               sign_windows.PASSWORD: PASSWORD,
                               sign_windows.TIMESTAMP_URL: timestamp}
                old = dict(os.environ)
                os.environ.update(PATH=f"{folder}:{os.environ['PATH']}", RECORD=record)
                try:
                    sign_windows.sign(target, environment)
                finally:
                    os.environ.clear()
                    os.environ.update(old)
                with open(record + ".args") as f:
                    args = f.read().splitlines()
                with open(record + ".stdin") as f:
                    self.assertEqual(f.read(), PASSWORD)
                self.assertNotIn(PASSWORD, "\n".join(args))
                self.assertIn("-readpass", args)
                self.assertEqual("-ts" in args, bool(timestamp))


if __name__ == "__main__":
    unittest.main()
