"""Two Syncthing daemons on this machine keeping two folders in step, as two computers
sharing a synchronised data folder would: each daemon has a home of its own, listens on
127.0.0.1 only (no discovery, relays or NAT), knows the other by its device ID and shares
one folder with it, watched for changes. Every state is waited for through the REST API
or on the disk, never slept for."""

import copy
import json
import os
import shutil
import signal
import socket
import subprocess
import time
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET

from atspi_tree import until
from quenlark_e2e import Skip

FOLDER_ID = "quenlark-records"


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Daemon:
    def __init__(self, home, folder, name):
        self.home = home
        self.folder = folder
        self.name = name
        self.gui_port = free_port()
        self.sync_port = free_port()
        self.api_key = "quenlark-test-" + name
        self.process = None
        out = subprocess.run(["syncthing", "generate", "--home=" + home, "--no-default-folder",
                              "--skip-port-probing"], capture_output=True, text=True, timeout=60)
        if out.returncode != 0:
            raise AssertionError("syncthing generate failed: " + out.stdout + out.stderr)
        self.config_path = os.path.join(home, "config.xml")
        self.device_id = ET.parse(self.config_path).getroot().find("device").get("id")

    def configure(self, other):
        tree = ET.parse(self.config_path)
        root = tree.getroot()
        for device in root.findall("device"):
            root.remove(device)
        for folder in root.findall("folder"):
            root.remove(folder)
        gui = root.find("gui")
        gui.find("address").text = "127.0.0.1:%d" % self.gui_port
        gui.find("apikey").text = self.api_key
        options = root.find("options")
        settings = {"listenAddress": "tcp://127.0.0.1:%d" % self.sync_port, "globalAnnounceEnabled": "false",
                    "localAnnounceEnabled": "false", "relaysEnabled": "false", "natEnabled": "false",
                    "startBrowser": "false", "urAccepted": "-1", "autoUpgradeIntervalH": "0",
                    "crashReportingEnabled": "false", "reconnectionIntervalS": "1"}
        for key, value in settings.items():
            node = options.find(key)
            if node is None:
                node = ET.SubElement(options, key)
            node.text = value
        # The folder from the configuration's own defaults (conflict copies kept, the
        # folder marker, ...), shared with the other device and watched.
        folder = copy.deepcopy(root.find("defaults").find("folder"))
        folder.attrib.update({"id": FOLDER_ID, "label": "records", "path": self.folder, "type": "sendreceive",
                              "rescanIntervalS": "3600", "fsWatcherEnabled": "true", "fsWatcherDelayS": "1"})
        for device in folder.findall("device"):
            folder.remove(device)
        for device in (self, other):
            ET.SubElement(folder, "device", {"id": device.device_id, "introducedBy": ""})
        root.insert(0, folder)
        for device in (self, other):
            node = ET.Element("device", {"id": device.device_id, "name": device.name, "compression": "metadata",
                                         "introducer": "false"})
            ET.SubElement(node, "address").text = "tcp://127.0.0.1:%d" % device.sync_port
            root.insert(1, node)
        tree.write(self.config_path)
        # The folder marker Syncthing looks for before it touches a folder (hidden, so
        # the program lists nothing of it).
        os.makedirs(os.path.join(self.folder, ".stfolder"), exist_ok=True)

    def start(self):
        env = dict(os.environ, STNODEFAULTFOLDER="1", STNOUPGRADE="1")
        log = open(os.path.join(self.home, "syncthing.log"), "ab")
        self.process = subprocess.Popen(["syncthing", "serve", "--home=" + self.home, "--no-browser",
                                         "--no-restart"], env=env, stdout=log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, start_new_session=True)
        log.close()
        until(lambda: self._ping(), "Syncthing %s to answer" % self.name, seconds=60)

    def _ping(self):
        if self.process.poll() is not None:
            raise AssertionError("Syncthing %s ended with %s" % (self.name, self.process.returncode))
        try:
            return self.get("/rest/system/ping").get("ping") == "pong"
        except (urllib.error.URLError, ConnectionError, OSError):
            return False

    def request(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request("http://127.0.0.1:%d%s" % (self.gui_port, path), method=method, data=data,
                                     headers={"X-API-Key": self.api_key, "Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=120) as answer:
            body = answer.read()
        return json.loads(body) if body else {}

    def get(self, path):
        return self.request("GET", path)

    def post(self, path):
        return self.request("POST", path)

    def connected(self, other):
        connections = self.get("/rest/system/connections").get("connections", {})
        return connections.get(other.device_id, {}).get("connected", False)

    def idle(self):
        status = self.get("/rest/db/status?folder=" + FOLDER_ID)
        return status.get("state") == "idle" and status.get("needTotalItems", 1) == 0

    def complete_for(self, other):
        answer = self.get("/rest/db/completion?folder=%s&device=%s" % (FOLDER_ID, other.device_id))
        return answer.get("completion") == 100 and answer.get("needItems", 1) == 0

    def rescan(self):
        self.post("/rest/db/scan?folder=" + FOLDER_ID)

    def stop(self):
        if self.process is None or self.process.poll() is not None:
            return
        try:
            self.post("/rest/system/shutdown")
            self.process.wait(timeout=20)
        except Exception:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()


class SyncPair:
    """Two daemons, each on one folder, in step with each other."""

    def __init__(self, root, folder_a, folder_b):
        if not shutil.which("syncthing"):
            raise Skip("Syncthing is not installed (Debian's package syncthing)")
        self.a = Daemon(os.path.join(root, "syncthing-a"), folder_a, "computer-a")
        self.b = Daemon(os.path.join(root, "syncthing-b"), folder_b, "computer-b")
        self.a.configure(self.b)
        self.b.configure(self.a)

    def __enter__(self):
        try:
            self.a.start()
            self.b.start()
            until(lambda: self.a.connected(self.b) and self.b.connected(self.a), "the two daemons to connect",
                  seconds=60)
            self.wait_in_sync()
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        self.a.stop()
        self.b.stop()
        return False

    def in_sync(self):
        # Each has scanned what is on its disk, needs nothing, and has all the other has.
        for d in (self.a, self.b):
            d.rescan()
        return (self.a.idle() and self.b.idle() and self.a.complete_for(self.b) and self.b.complete_for(self.a))

    def wait_in_sync(self, seconds=120):
        until(self.in_sync, "the two folders to be in sync", seconds=seconds)

    def pause(self):
        """The two computers apart: each pauses the other."""
        self.a.post("/rest/system/pause?device=" + self.b.device_id)
        self.b.post("/rest/system/pause?device=" + self.a.device_id)
        until(lambda: not self.a.connected(self.b) and not self.b.connected(self.a), "the daemons to part")

    def resume(self):
        """Together again, each having scanned its own changes first."""
        self.a.rescan()
        self.b.rescan()
        self.a.post("/rest/system/resume?device=" + self.b.device_id)
        self.b.post("/rest/system/resume?device=" + self.a.device_id)
        until(lambda: self.a.connected(self.b) and self.b.connected(self.a), "the daemons to meet again",
              seconds=60)


def wait_for_file(folder, name, seconds=60):
    until(lambda: os.path.exists(os.path.join(folder, name)), "%s to arrive in %s" % (name, folder), seconds)


def now():
    return time.monotonic()
