"""The classroom's systemd unit: systemd's own checks of it (verify, and security at most
2.0), and the installed server started as the unit starts it, with what systemd gives it:
a user of its own, nothing writable but its state folder, the listening socket passed in
(LISTEN_FDS). It fills the empty state folder and plays to question 1."""

import asyncio
import ctypes
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

from classroom_support import BOUND, NOTICE, Page, protocol, run, unreachable_by_others
from scripted_player import Screen, question, title

INSTALLED = os.environ.get("CLASSROOM_INSTALLED_SERVER")
DIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "dist")
ANALYZE = shutil.which("systemd-analyze")
UNITS = ["pekemaru-classroom.service", "pekemaru-classroom.socket"]
SERVICE_UID = 61934  # as DynamicUser picks: a user of no one else

# For a mount namespace of the service's own, as ProtectSystem=strict and PrivateTmp= give it.
CLONE_NEWNS, MS_RDONLY, MS_REMOUNT, MS_BIND, MS_REC, MS_PRIVATE = (
    0x20000, 1, 32, 4096, 16384, 1 << 18)
KERNEL_FILE_SYSTEMS = ("/proc", "/sys", "/dev")


def confine(state):
    """In the child, before it becomes the service's user: every mount read-only but the
    state folder and the kernel's own file systems, as ProtectSystem=strict leaves the
    service. (Its /tmp stays read-only too: PrivateTmp= would give it one of its own, but a
    new one here could hide the installation, which a test's build tree may hold under /tmp.)
    Raises OSError where the machine gives no mount namespace."""
    libc = ctypes.CDLL(None, use_errno=True)

    def call(result):
        if result != 0:
            error = ctypes.get_errno()
            raise OSError(error, os.strerror(error))
    call(libc.unshare(CLONE_NEWNS))
    call(libc.mount(None, b"/", None, MS_REC | MS_PRIVATE, None))
    call(libc.mount(state.encode(), state.encode(), None, MS_BIND, None))
    with open("/proc/self/mountinfo") as f:
        points = [line.split()[4] for line in f]
    for point in points:
        if point == state or point.startswith(KERNEL_FILE_SYSTEMS):
            continue
        libc.mount(None, point.encode(), None, MS_BIND | MS_REMOUNT | MS_RDONLY, None)


def mount_namespaces_work():
    """Whether this machine lets root make a mount namespace (a container may not)."""
    return subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode == 0


def unit_root():
    """A root holding the units as installed, the server where ExecStart names it and
    systemd's own targets, for systemd-analyze --root."""
    root = tempfile.mkdtemp(prefix="classroom-units-")
    os.makedirs(os.path.join(root, "usr/games"))
    os.makedirs(os.path.join(root, "usr/lib/systemd"))
    shutil.copytree("/usr/lib/systemd/system", os.path.join(root, "usr/lib/systemd/system"),
                    symlinks=True)
    for unit in UNITS:
        shutil.copy(os.path.join(DIST, unit), os.path.join(root, "usr/lib/systemd/system"))
    shutil.copy(INSTALLED, os.path.join(root, "usr/games"))
    return root


class ExecStart:
    """The unit's command line, with the defaults of its Environment= lines."""

    def __init__(self):
        with open(os.path.join(DIST, "pekemaru-classroom.service")) as f:
            text = f.read()
        self.environment = dict(re.findall(r"^Environment=(\w+)=(.*)$", text, re.M))
        self.line = re.search(r"^ExecStart=(.*)$", text, re.M).group(1)
        self.state = re.search(r"^StateDirectory=(.*)$", text, re.M).group(1)

    def command(self, server, state_folder, options=()):
        words = []
        for word in self.line.split():
            word = re.sub(r"\$\{(\w+)\}", lambda m: self.environment.get(m.group(1), ""), word)
            if word == "$OPTIONS":
                words += list(options)
            elif word == f"/var/lib/{self.state}":
                words.append(state_folder)
            elif word == "/usr/games/pekemaru-classroom":
                words.append(server)
            else:
                words.append(word)
        return words


@unittest.skipUnless(ANALYZE, "systemd-analyze is not installed")
@unittest.skipUnless(INSTALLED, "no installation given")
class TheUnit(unittest.TestCase):
    def test_systemd_finds_the_units_sound_and_the_service_confined(self):
        root = unit_root()
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        paths = [f"/usr/lib/systemd/system/{unit}" for unit in UNITS]
        result = subprocess.run([ANALYZE, "verify", "--man=no", f"--root={root}"] + paths,
                                capture_output=True, text=True, timeout=BOUND)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        result = subprocess.run([ANALYZE, "security", "--offline=yes", f"--root={root}",
                                 "--threshold=20", UNITS[0]],
                                capture_output=True, text=True, timeout=BOUND)
        exposure = re.search(r"Overall exposure level for \S+: ([0-9.]+)", result.stdout)
        self.assertIsNotNone(exposure, result.stdout + result.stderr)
        self.assertLessEqual(float(exposure.group(1)), 2.0)
        self.assertEqual(result.returncode, 0)

    @unittest.skipUnless(os.geteuid() == 0, "needs root, to start it as the service's user")
    def test_started_as_the_unit_starts_it_it_plays_to_question_one(self):
        # The installation is reached by the service's user; the build tree may not be.
        # Everything but its state folder is read-only to it.
        unreachable = unreachable_by_others(INSTALLED)
        if unreachable:
            self.skipTest(f"other users cannot enter {unreachable}")
        if not mount_namespaces_work():
            self.skipTest("no mount namespace here, for a read-only tree")
        state = tempfile.mkdtemp(prefix="classroom-state-")
        self.addCleanup(shutil.rmtree, state, ignore_errors=True)
        os.chmod(state, 0o750)
        os.chown(state, SERVICE_UID, SERVICE_UID)
        listening = socket.socket(socket.AF_INET6)
        listening.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        listening.bind(("::ffff:127.0.0.1", 0))
        listening.listen()
        port = listening.getsockname()[1]
        command = ExecStart().command(INSTALLED, state)

        read_end, write_end = os.pipe()
        pid = os.fork()
        if pid == 0:  # the child: what systemd does before it runs ExecStart
            try:
                os.dup2(write_end, 1)
                os.dup2(listening.fileno(), 3)
                os.set_inheritable(3, True)
                confine(state)
                os.setgroups([])
                os.setgid(SERVICE_UID)
                os.setuid(SERVICE_UID)
                os.umask(0o027)
                environment = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
                               "LISTEN_FDS": "1", "LISTEN_PID": str(os.getpid()),
                               "STATE_DIRECTORY": state}
                os.execve(command[0], command, environment)
            finally:
                os._exit(127)
        os.close(write_end)
        listening.close()
        output = os.fdopen(read_end)

        class Service:  # what the pages need of a server
            pass
        service = Service()
        service.port = port
        service.base = f"http://127.0.0.1:{port}"

        async def body():
            deadline = time.monotonic() + BOUND
            printed = ""
            while "The teacher" not in printed and time.monotonic() < deadline:
                printed += output.readline()
            self.assertIn(f":{port}/", printed)  # the socket's port, not LISTEN's
            page = await Page.open(service)
            screen = Screen()
            while not title(screen):
                message = await page.receive()
                self.assertNotEqual(message[0], NOTICE, message)
                screen.apply(message)
            await page.send(protocol.CHARACTERS, " ")
            while not question(1)(screen):
                screen.apply(await page.receive())
            await page.close()
        try:
            run(body())
            # The state folder was filled for the service's user, and nothing else is theirs.
            self.assertIn("FILENAME.DAT", os.listdir(state))
            self.assertEqual(os.stat(os.path.join(state, "FILENAME.DAT")).st_uid, SERVICE_UID)
        finally:
            os.kill(pid, 15)
            _, status = os.waitpid(pid, 0)
            output.close()
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)


if __name__ == "__main__":
    unittest.main()
