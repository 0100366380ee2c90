"""The classroom behind Debian's nginx with dist's configuration, TLS with a certificate
made here: a whole game through https, the teacher's view, requests under another name
refused, a page coming back to its game through the proxy."""

import asyncio
import os
import re
import shutil
import socket
import ssl
import subprocess
import tempfile
import time
import unittest

import websockets

from classroom_support import BOUND, Page, Server, run
from scripted_player import Game, write_question_set

SERVER = os.environ["CLASSROOM_SERVER"]
GAME = os.environ["CLASSROOM_GAME"]
CONFIGURATION = os.path.join(os.path.dirname(__file__), "..", "..", "dist",
                             "pekemaru-classroom.nginx")
NGINX = shutil.which("nginx", path="/usr/sbin:/usr/bin")
NAME = "quiz.example"
TOKEN = "s3cret-token"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Proxy:
    """nginx as a plain process on loopback, with the site file of dist/ made to point at
    a test's certificate, port and classroom."""

    def __init__(self, folder, port, classroom_port):
        self.port = port
        key, certificate = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", f"/CN={NAME}", "-addext", f"subjectAltName=DNS:{NAME}",
                        "-keyout", key, "-out", certificate],
                       check=True, capture_output=True, timeout=BOUND)
        with open(CONFIGURATION) as f:
            site = f.read()
        site = site.replace("listen 443 ssl;", f"listen 127.0.0.1:{self.port} ssl;")
        site = site.replace("listen [::]:443 ssl;", "")
        site = site.replace("server_name quiz.school.example;", f"server_name {NAME};")
        site = re.sub(r"ssl_certificate .*;", f"ssl_certificate {certificate};", site)
        site = re.sub(r"ssl_certificate_key .*;", f"ssl_certificate_key {key};", site)
        site = site.replace("proxy_pass http://127.0.0.1:8080;",
                            f"proxy_pass http://127.0.0.1:{classroom_port};")
        with open(os.path.join(folder, "site.conf"), "w") as f:
            f.write(site)
        with open(os.path.join(folder, "nginx.conf"), "w") as f:
            f.write(f"""daemon off;
pid {folder}/nginx.pid;
error_log {folder}/error.log;
user root;
events {{ worker_connections 256; }}
http {{
    access_log off;
    client_body_temp_path {folder}/body;
    proxy_temp_path {folder}/proxy;
    fastcgi_temp_path {folder}/fastcgi;
    uwsgi_temp_path {folder}/uwsgi;
    scgi_temp_path {folder}/scgi;
    include {folder}/site.conf;
}}
""")
        self.process = subprocess.Popen([NGINX, "-p", folder, "-c", f"{folder}/nginx.conf"],
                                        stderr=subprocess.PIPE)
        self.context = ssl.create_default_context(cafile=certificate)
        deadline = time.monotonic() + BOUND
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), 1).close()
                return
            except OSError:
                if self.process.poll() is not None:
                    raise RuntimeError(self.process.stderr.read().decode())
                time.sleep(0.05)
        raise RuntimeError("nginx did not listen")

    def request(self, path, host=None):
        """Status and body of a GET over TLS, with `host` as its Host."""
        with socket.create_connection(("127.0.0.1", self.port), BOUND) as raw:
            with self.context.wrap_socket(raw, server_hostname=NAME) as s:
                s.sendall(f"GET {path} HTTP/1.1\r\nHost: {host or self.host}\r\n"
                          "Connection: close\r\n\r\n".encode())
                answer = b""
                while chunk := s.recv(65536):
                    answer += chunk
        head, _, body = answer.partition(b"\r\n\r\n")
        return int(head.split()[1]), head.decode(), body

    @property
    def host(self):
        return f"{NAME}:{self.port}"

    async def page(self, token=None, host=None, origin=None):
        host = host or self.host
        url = f"wss://{host}/ws" + (f"?token={token}" if token else "")
        socket_ = await websockets.connect(url, host="127.0.0.1", port=self.port,
                                           ssl=self.context, server_hostname=NAME,
                                           origin=origin or f"https://{host}", max_size=None,
                                           open_timeout=BOUND, close_timeout=BOUND)
        page = Page(socket_)
        first = await page.receive()
        page.token = first[1:].decode()
        return page

    def stop(self):
        self.process.terminate()
        self.process.wait(BOUND)
        self.process.stderr.close()


@unittest.skipUnless(NGINX, "nginx is not installed")
@unittest.skipUnless(os.geteuid() == 0, "nginx's workers run as root here")
class BehindTheProxy(unittest.TestCase):
    def test_the_classroom_through_https(self):
        folder = tempfile.mkdtemp(prefix="classroom-proxy-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        play = os.path.join(folder, "play")
        os.mkdir(play)
        write_question_set(play)
        # nginx cannot take a port of the kernel's choosing and say it: a free one is
        # looked for first, the classroom's is the kernel's.
        url = f"https://{NAME}:{free_port()}/"

        async def body():
            with Server(SERVER, GAME, folder=play,
                        args=["--teacher-token", TOKEN, "--public-url", url]) as server:
                port = server.port
                proxy = Proxy(folder, int(url.rsplit(":", 1)[1].rstrip("/")), port)
                try:
                    self.assertIn(f"Students open:\n  {url}\n", "".join(server.output))
                    # The page and the teacher's view through the proxy; the token is
                    # refused beside it, where it would travel in the clear.
                    self.assertEqual(proxy.request("/")[0], 200)
                    status, head, _ = proxy.request(f"/teacher?token={TOKEN}")
                    self.assertEqual(status, 200)
                    self.assertIn("; Secure", head)
                    with socket.create_connection(("127.0.0.1", port), BOUND) as direct:
                        direct.sendall(f"GET /teacher?token={TOKEN} HTTP/1.1\r\nHost: "
                                       f"127.0.0.1:{port}\r\n\r\n".encode())
                        self.assertIn(b" 403 ", direct.recv(4096))
                    # Another site's name, given as Host or Origin, through the proxy.
                    foreign = f"evil.example:{proxy.port}"
                    self.assertEqual(proxy.request("/", foreign)[0], 403)
                    self.assertEqual(proxy.request("/teacher/state", foreign)[0], 403)
                    for host, origin in [(foreign, f"https://{foreign}"),
                                         (proxy.host, f"https://{foreign}"),
                                         (proxy.host, f"http://{proxy.host}")]:
                        with self.subTest(host=host, origin=origin):
                            with self.assertRaises(websockets.InvalidStatusCode) as refused:
                                await proxy.page(host=host, origin=origin)
                            self.assertEqual(refused.exception.status_code, 403)
                    # A page goes and comes back to its game with its token.
                    page = await proxy.page()
                    await page.receive()  # the game's first screen
                    await page.close()
                    again = await proxy.page(token=page.token)
                    self.assertEqual(again.token, page.token)
                    # A whole game through the proxy.
                    played = await Game(again, "とおる").play()
                    self.assertIsNotNone(played.ranking_rows)
                    await again.close()
                finally:
                    proxy.stop()
        run(body())


if __name__ == "__main__":
    unittest.main()
