"""WebDriver on the application as shipped: a standard client (Selenium) starts a session
through WebKitWebDriver and drives the demo front end in velmora-app's own window; without
SHELL_WEBVIEW_AUTOMATION no session can start."""
import os
import socket
import subprocess
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import SessionNotCreatedException
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait
from selenium.webdriver.webkitgtk.options import Options

import harness
from harness import DisplayTestCase, FrontEnd

DEMO = os.path.join(harness.ROOT, "demo", "site")


class Driver:
    """WebKitWebDriver on a free loopback port, with the environment the application gets."""

    def __init__(self, env, tries=5):
        for _ in range(tries):
            with socket.socket() as probe:
                probe.bind(("127.0.0.1", 0))
                self.port = probe.getsockname()[1]
            self.process = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if self._listening():
                return
            self.close()
        raise AssertionError("WebKitWebDriver did not start")

    def _listening(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.process.poll() is None:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.05)
        return False

    def session(self):
        options = Options()
        options.binary_location = harness.APP
        # The session matches the application by the name it gives the engine.
        options.set_capability("browserName", "velmora-app")
        return webdriver.Remote(command_executor=f"http://127.0.0.1:{self.port}", options=options)

    def close(self):
        self.process.terminate()
        self.process.wait(30)


class WebDriverAutomation(DisplayTestCase):
    def driver(self, automation):
        home, env = harness.desktop.fresh_home()
        self.addCleanup(harness.desktop.remove_home, home)
        env = dict(os.environ, DISPLAY=self.xvfb.display, **env)
        env.pop("SHELL_WEBVIEW_AUTOMATION", None)
        if automation:
            env["SHELL_WEBVIEW_AUTOMATION"] = "true"
        driver = Driver(env)
        self.addCleanup(driver.close)
        return driver

    def test_a_session_drives_the_demo_front_end(self):
        with FrontEnd(harness.site_pages(DEMO)):
            session = self.driver(automation=True).session()
            try:
                self.assertEqual(session.current_url, harness.FRONTEND)
                name = session.find_element(By.ID, "greet-name")
                name.clear()
                name.send_keys("Ada")
                session.find_element(By.CSS_SELECTOR, "#greet-form button").click()
                greeting = "Hello, Ada! You've been greeted from C++!"
                WebDriverWait(session, 30).until(expected_conditions.text_to_be_present_in_element(
                    (By.ID, "greet-result"), greeting))
                self.assertEqual(session.find_element(By.ID, "greet-result").text, greeting)
                # Scripts of the session reach the page's bridge like the page's own.
                self.assertEqual(session.execute_async_script(
                    "const done = arguments[arguments.length - 1];"
                    "window.__SHELL__.core.invoke('greet', {name: 'Script'}).then(done, done);"),
                    "Hello, Script! You've been greeted from C++!")
                self.assertTrue(session.get_screenshot_as_png().startswith(b"\x89PNG"))
            finally:
                session.quit()

    def test_without_the_variable_no_session_starts(self):
        with FrontEnd(harness.site_pages(DEMO)):
            driver = self.driver(automation=False)
            with self.assertRaises(SessionNotCreatedException):
                driver.session()


if __name__ == "__main__":
    unittest.main()
