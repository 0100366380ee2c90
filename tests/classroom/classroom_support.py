"""What the classroom's tests share: a server started on a free loopback port with its
own play folder, WebSocket clients that speak the carrier, and bounded waits."""

import asyncio
import os
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import time

import importlib.util

import websockets


def _load_protocol():
    """The protocol's numbers as the build wrote them from its table: from
    CLASSROOM_PROTOCOL, or beside the server's build tree (generated/python)."""
    folder = os.environ.get("CLASSROOM_PROTOCOL")
    if not folder:
        server = os.environ.get("CLASSROOM_SERVER", "")
        folder = os.path.join(os.path.dirname(os.path.dirname(server)), "generated", "python")
    spec = importlib.util.spec_from_file_location("protocol", os.path.join(folder, "protocol.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


protocol = _load_protocol()
TOKEN = protocol.TOKEN
NOTICE = protocol.NOTICE
GAME_ENDED = protocol.GAME_ENDED

# The stand-in game's own answers (tests/classroom/fake_game.cpp).
FAKE_SPAMMED, FAKE_PAGE_GONE, FAKE_PAGE_MESSAGE = 0x1A, 0x1B, 0x1C
FAKE_REDRAW, FAKE_INPUT, FAKE_LARGEST = 0x1D, 0x1E, 0x1F
FAKE_NAME, FAKE_ROUND = 0x18, 0x19  # the line typed at its name prompt; a RoundStart taken


def _time_scale():
    """PEKEMARU_TEST_TIME_SCALE, which ./test raises on a loaded machine (1 when unset)."""
    try:
        scale = float(os.environ.get("PEKEMARU_TEST_TIME_SCALE", "1"))
    except ValueError:
        return 1.0
    return scale if 1.0 <= scale <= 100.0 else 1.0


# Seconds any awaited state may take before the test fails.
BOUND = 20.0 * _time_scale()


def unreachable_by_others(path):
    """The first folder above path that other users cannot enter, or None."""
    folder = os.path.dirname(os.path.abspath(path))
    while True:
        if not os.stat(folder).st_mode & 0o001:
            return folder
        if folder == os.path.dirname(folder):
            return None
        folder = os.path.dirname(folder)


class Server:
    """pekemaru-classroom on 127.0.0.1 and a port of the kernel's choosing."""

    def __init__(self, server, game=None, args=(), folder=None, user_args=None,
                 open_files=None):
        self.folder = folder or tempfile.mkdtemp(prefix="classroom-")
        self.own_folder = folder is None
        command = [server, "--listen", "127.0.0.1:0"]
        if user_args is not None:
            command += user_args
        elif os.geteuid() == 0:
            command.append("--allow-root")
        if game:
            command += ["--game", game]
        command += list(args) + [self.folder]
        def limit():
            # The descriptors the server may have, as a machine with a small limit gives.
            resource.setrlimit(resource.RLIMIT_NOFILE, (open_files, open_files))
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=None, text=True,
                                        preexec_fn=limit if open_files else None)
        self.output = []
        self.port = None
        self.teacher_token = None
        self.join_code = None
        deadline = time.monotonic() + BOUND
        while self.teacher_token is None and time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            self.output.append(line)
            found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
            if found and self.port is None:
                self.port = int(found.group(1))
            code = re.search(r"^Join code: (\d+) ", line)
            if code:
                self.join_code = code.group(1)
            token = re.search(r"/teacher\?token=(\S+)$", line)
            if token:
                self.teacher_token = token.group(1)
        if self.port is None or self.teacher_token is None:
            self.process.kill()
            raise RuntimeError("the server did not say its address: " + "".join(self.output))
        self.base = f"http://127.0.0.1:{self.port}"

    def rest_of_output(self):
        return "".join(self.output) + self.process.stdout.read()

    def stop(self):
        """Ends the server as Ctrl+C would; its exit status (a sanitizer's report makes
        it fail), or None when it had to be killed."""
        status = None
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                status = self.process.wait(BOUND)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        else:
            status = self.process.returncode
        self.process.stdout.close()
        if self.own_folder:
            shutil.rmtree(self.folder, ignore_errors=True)
        return status

    def __enter__(self):
        return self

    def __exit__(self, kind, *rest):
        status = self.stop()
        if kind is None and status != 0:
            raise AssertionError(f"the server ended with {status}")


class Page:
    """One WebSocket client speaking the carrier, as a page would."""

    def __init__(self, socket):
        self.socket = socket
        self.token = None

    @classmethod
    async def open(cls, server, token=None, origin="same", read_token=True, **kwargs):
        url = f"ws://127.0.0.1:{server.port}/ws" + (f"?token={token}" if token else "")
        if origin == "same":
            origin = server.base
        socket = await websockets.connect(url, origin=origin, max_size=None,
                                          open_timeout=BOUND, close_timeout=BOUND, **kwargs)
        page = cls(socket)
        if read_token:
            first = await page.receive()
            if first[0] == TOKEN:
                page.token = first[1:].decode()
            else:
                page.first = first
        return page

    async def receive(self):
        message = await asyncio.wait_for(self.socket.recv(), BOUND)
        return message if isinstance(message, bytes) else message.encode()

    async def send(self, type_, payload=b""):
        if isinstance(payload, str):
            payload = payload.encode()
        await self.socket.send(bytes([type_]) + payload)

    async def receive_type(self, type_):
        """Messages until one of `type_`; the ones before it are returned too."""
        seen = []
        while True:
            message = await self.receive()
            seen.append(message)
            if message[0] == type_:
                return message, seen

    async def until_closed(self):
        """Every message until the server closes the connection."""
        seen = []
        try:
            while True:
                seen.append(await self.receive())
        except websockets.ConnectionClosed:
            return seen

    async def close(self):
        await self.socket.close()


def run(coroutine):
    return asyncio.run(asyncio.wait_for(coroutine, 4 * BOUND))


async def eventually(check, what):
    """Waits, in short steps up to the bound, until check() is true."""
    deadline = time.monotonic() + BOUND
    while time.monotonic() < deadline:
        result = check()
        if asyncio.iscoroutine(result):
            result = await result
        if result:
            return result
        await asyncio.sleep(0.02)
    raise AssertionError("never happened: " + what)
