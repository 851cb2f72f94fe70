"""A small client of Firefox's own remote protocol, Marionette, for the
browser tests: Debian 12 has no geckodriver. Firefox listens on a local TCP
port; each message is its length in decimal, a colon, then JSON: a command
[0, id, name, parameters], answered by [1, id, error, result]."""
import json
import os
import shutil
import signal
import socket
import subprocess
import time

# No network, no first-run pages, no updates: the browser does nothing but
# show the test's pages.
QUIET = {
    "app.update.auto": False,
    "app.update.enabled": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.page": 0,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False,
    "extensions.update.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disableIPv6": True,
    "network.proxy.type": 0,
    "browser.newtabpage.enabled": False,
    "browser.aboutwelcome.enabled": False,
    "remote.prefs.recommended": True,
    "services.settings.server": "data:,",
    "messaging-system.rsexperimentloader.enabled": False,
    "app.normandy.enabled": False,
    "browser.ping-centre.telemetry": False,
}


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Firefox:
    def __init__(self, profile, environment=None, preferences=None):
        os.makedirs(profile, exist_ok=True)
        self.port = free_port()
        prefs = dict(QUIET, **(preferences or {}))
        prefs["marionette.port"] = self.port
        with open(os.path.join(profile, "user.js"), "w") as out:
            for name, value in prefs.items():
                out.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        env = dict(os.environ, **(environment or {}))
        env["MOZ_HEADLESS"] = "1"
        program = shutil.which("firefox-esr") or shutil.which("firefox")
        # Its words go beside the profile, to be read when it will not start.
        self.process = subprocess.Popen([program, "--headless", "--marionette", "-remote-allow-system-access", "--no-remote", "--profile", profile],
                                        env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(profile, "..", "firefox.log"), "wb"), start_new_session=True)
        self.next_id = 0
        self.buffer = b""
        deadline = time.monotonic() + 90
        while True:
            try:
                self.connection = socket.create_connection(("127.0.0.1", self.port), timeout=120)
                break
            except OSError:
                # Firefox may start itself again once with a new profile:
                # the first process ends, and the second one listens.
                if time.monotonic() > deadline:
                    self.end_group()
                    raise RuntimeError("Firefox did not open its Marionette port")
                time.sleep(0.2)
        self.receive()  # the greeting: the protocol's version
        self.command("WebDriver:NewSession", {"capabilities": {"alwaysMatch": {"pageLoadStrategy": "normal"}}})

    def receive(self):
        while b":" not in self.buffer:
            self.fill()
        length, _, rest = self.buffer.partition(b":")
        size = int(length)
        self.buffer = rest
        while len(self.buffer) < size:
            self.fill()
        message, self.buffer = self.buffer[:size], self.buffer[size:]
        return json.loads(message)

    def fill(self):
        piece = self.connection.recv(1 << 16)
        if not piece:
            raise RuntimeError("Firefox closed its Marionette connection")
        self.buffer += piece

    def command(self, name, parameters=None):
        self.next_id += 1
        body = json.dumps([0, self.next_id, name, parameters or {}]).encode()
        self.connection.sendall(b"%d:%s" % (len(body), body))
        while True:
            answer = self.receive()
            if isinstance(answer, list) and answer[0] == 1 and answer[1] == self.next_id:
                break
        if answer[2]:
            raise RuntimeError("%s: %s" % (name, answer[2]))
        return answer[3]

    def navigate(self, url):
        self.command("WebDriver:Navigate", {"url": url})

    def script(self, source, arguments=None):
        return self.command("WebDriver:ExecuteScript", {"script": source, "args": arguments or []})["value"]

    def quit(self):
        try:
            self.command("Marionette:Quit", {"flags": ["eForceQuit"]})
        except (RuntimeError, OSError):
            pass
        self.connection.close()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            pass
        self.end_group()

    def end_group(self):
        """What is left of the browser's processes, all in its own session."""
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except OSError:
            pass
        self.process.wait()
