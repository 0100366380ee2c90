"""A TCP proxy on loopback between a browser and the server that the test controls: it
holds the requests that name a path until released, stalls every connection (bytes kept,
nothing forwarded either way) or drops them all."""

import asyncio
import threading

from classroom_support import BOUND

CHUNK = 65536


class LoopbackProxy:
    def __init__(self, server_port):
        self.server_port = server_port
        self.held_paths = set()
        self.loop = asyncio.new_event_loop()
        self.flowing = None  # set while bytes may flow; made on the loop
        self.released = None
        self.connections = set()
        started = threading.Event()
        self.thread = threading.Thread(target=self._run, args=(started,), daemon=True)
        self.thread.start()
        if not started.wait(BOUND):
            raise RuntimeError("the proxy did not start")
        self.base = f"http://127.0.0.1:{self.port}"

    def _run(self, started):
        asyncio.set_event_loop(self.loop)

        async def begin():
            self.flowing = asyncio.Event()
            self.flowing.set()
            self.released = asyncio.Event()
            self.listener = await asyncio.start_server(self._serve, "127.0.0.1", 0)
            self.port = self.listener.sockets[0].getsockname()[1]
            started.set()
        self.loop.run_until_complete(begin())
        self.loop.run_forever()

    async def _serve(self, client_reader, client_writer):
        # The server is dialled once the first request has come (and been let through):
        # a held request never leaves the server an idle connection that it would close.
        first = await client_reader.read(CHUNK)
        if not first:
            client_writer.close()
            return
        if self._held(first):
            await self.released.wait()
        try:
            server_reader, server_writer = await asyncio.open_connection(
                "127.0.0.1", self.server_port)
        except OSError:
            client_writer.close()
            return
        pair = (client_writer, server_writer)
        self.connections.add(pair)

        async def pipe(reader, writer, from_client, data):
            try:
                if data is None:
                    data = await reader.read(CHUNK)
                while data:
                    if from_client and self._held(data):
                        await self.released.wait()
                    await self.flowing.wait()
                    writer.write(data)
                    await writer.drain()
                    data = await reader.read(CHUNK)
            except (OSError, asyncio.CancelledError):
                pass
            finally:
                writer.close()
        await asyncio.gather(pipe(client_reader, server_writer, True, first),
                             pipe(server_reader, client_writer, False, None))
        self.connections.discard(pair)

    def _held(self, data):
        return any(p in data for p in self.held_paths)

    def _call(self, function):
        done = threading.Event()

        def run():
            function()
            done.set()
        self.loop.call_soon_threadsafe(run)
        if not done.wait(BOUND):
            raise RuntimeError("the proxy did not answer")

    def hold(self, path):
        """Requests whose bytes name `path` wait until release()."""
        self.held_paths.add(path.encode())

    def release(self):
        self._call(self.released.set)

    def stall(self):
        """Nothing goes either way, on any connection, until resume(): a stalled network."""
        self._call(self.flowing.clear)

    def resume(self):
        self._call(self.flowing.set)

    def drop(self):
        """Every connection through the proxy ends at once, as when the Wi-Fi goes."""
        def close_all():
            for pair in list(self.connections):
                for writer in pair:
                    transport = writer.transport
                    if transport is not None:
                        transport.abort()
            self.connections.clear()
        self._call(close_all)

    def close(self):
        def stop():
            self.released.set()
            self.flowing.set()
            self.listener.close()
            for pair in list(self.connections):
                for writer in pair:
                    writer.transport.abort()
            self.loop.stop()
        self.loop.call_soon_threadsafe(stop)
        self.thread.join(BOUND)
