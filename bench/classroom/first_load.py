"""The measurements of measure-first-load (see there)."""

import argparse
import http.server
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, sys.argv[1])
from browser_test import chromium  # noqa: E402
from classroom_support import Server  # noqa: E402
from scripted_player import write_question_set  # noqa: E402

arguments = argparse.ArgumentParser()
arguments.add_argument("tests")
arguments.add_argument("--mbits", type=float, default=4.0)
arguments.add_argument("--latency", type=float, default=20.0)
options = arguments.parse_args()

DEVICES = {
    "phone 390x844 @3": {"deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 3,
                                           "touch": True}},
    "tablet 1180x820 @2": {"deviceMetrics": {"width": 1180, "height": 820, "pixelRatio": 2,
                                             "touch": True}},
    "laptop 1366x768": {"deviceMetrics": {"width": 1366, "height": 768, "pixelRatio": 1}},
    "projector 1920x1080": {"deviceMetrics": {"width": 1920, "height": 1080, "pixelRatio": 1}},
}

STATE = """
const box = document.getElementById('rows').dataset;
const nav = performance.getEntriesByType('navigation')[0];
const entries = [nav, ...performance.getEntriesByType('resource')];
const first = box.firstScreen === undefined ? null : Number(box.firstScreen);
return {first: first, font: box.gameFontAt === undefined ? null : Number(box.gameFontAt),
        load: nav.loadEventEnd,
        before: entries.filter((e) => first !== null && e.responseEnd <= first)
                       .reduce((n, e) => n + e.transferSize, 0),
        total: entries.reduce((n, e) => n + e.transferSize, 0)};
"""
MINIMAL = (b"<!doctype html><meta charset=utf-8><title>x</title><p>x"
           b"<script>new WebSocket('ws://' + location.host + '/ws')</script>")


def throttle(driver):
    rate = options.mbits * 1_000_000 / 8
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": options.latency, "downloadThroughput": rate,
        "uploadThroughput": rate})


def wait(driver, key):
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        state = driver.execute_script(STATE)
        if state[key] is not None:
            return state
        time.sleep(0.05)
    raise RuntimeError(f"no {key} within two minutes")


def visit(driver, address):
    driver.get(address)
    wait(driver, "first")
    return wait(driver, "font")


def minimal_page():
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):  # noqa: N802
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(MINIMAL)))
            self.end_headers()
            self.wfile.write(MINIMAL)

        def log_message(self, *rest):
            pass
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    folder = tempfile.mkdtemp(prefix="first-load-")
    write_question_set(folder)
    server = Server(__import__("os").environ["CLASSROOM_SERVER"], folder=folder)
    print(f"network: {options.mbits:g} Mbit/s each way, {options.latency:g} ms latency")
    print(f"{'device':22} {'cache':6} {'first screen':>12} {'font':>8} "
          f"{'bytes before':>13} {'bytes in all':>13}")
    try:
        for name, device in DEVICES.items():
            profile = tempfile.mkdtemp(prefix="first-load-chromium-")
            driver = chromium(profile, device)
            try:
                throttle(driver)
                for cache in ("empty", "warm"):
                    s = visit(driver, server.base + "/")
                    print(f"{name:22} {cache:6} {s['first']:>10.0f}ms {s['font']:>6.0f}ms "
                          f"{s['before']:>13,} {s['total']:>13,}")
            finally:
                driver.quit()
                shutil.rmtree(profile, ignore_errors=True)
        plain = minimal_page()
        profile = tempfile.mkdtemp(prefix="first-load-chromium-")
        driver = chromium(profile)
        try:
            throttle(driver)
            driver.get(f"http://127.0.0.1:{plain.server_address[1]}/")
            load = driver.execute_script(
                "return performance.getEntriesByType('navigation')[0].loadEventEnd;")
            print(f"{'minimal page':22} {'empty':6} {load:>10.0f}ms (its load event)")
        finally:
            driver.quit()
            plain.shutdown()
            shutil.rmtree(profile, ignore_errors=True)
    finally:
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)


main()
