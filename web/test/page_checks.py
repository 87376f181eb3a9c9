"""The page as it is loaded: the sentence it shows when the game cannot run,
and, in the whole Chromium browser over a local web server, the files it
asks for (its icon included), its web app manifest, and its service worker
serving it with the network cut off and replacing its cache on a new build.

Each check returns None or what went wrong.
"""

import functools
import http.server
import json
import os
import re
import shutil
import threading
import time

import browser

# The files a built page is made of.
PAGE_FILES = ["index.html", "page.js", "controls_table.js", "controls.js", "keys.js",
              "online.js", "qrcode.js", "sha256.js", "murgolax.js", "manifest.webmanifest", "sw.js",
              "icon-192.png", "icon-512.png", "icon-180.png"]


def shown_failure(b, timeout=20):
    return b.wait_for("(() => { const f = document.getElementById('failure'); "
                      "return f && !f.hidden && f.textContent; })()", timeout)


def expect_failure(b, url, words, setup=None, absent=()):
    """Loads `url` and waits for the page's failure sentence, which must hold
    every one of `words` and none of `absent`."""
    script = None
    if setup:
        script = b.page("Page.addScriptToEvaluateOnNewDocument", source=setup)["identifier"]
    try:
        b.navigate("about:blank")
        b.navigate(url)
        text = shown_failure(b)
    except TimeoutError:
        return "no sentence on the page"
    finally:
        if script:
            b.page("Page.removeScriptToEvaluateOnNewDocument", identifier=script)
    missing = [w for w in words if w not in text] + [
        "no " + w for w in absent if w in text]
    # One sentence: it ends with a full stop, and no other sentence starts.
    if missing or not text.endswith(".") or re.search(r"[.!?] +[A-Z]", text) or "\n" in text:
        return "the page says %r" % text
    return None


# Name, how the failure is brought about, the words the sentence must hold.
def check_failures(b, page_dir, work):
    """Each way the game can fail to run shows one plain sentence."""
    failures = []
    base = "file://" + os.path.join(page_dir, "index.html")

    # A page opened without its program beside it.
    bare = os.path.join(work, "bare")
    os.makedirs(bare, exist_ok=True)
    for name in ("index.html", "page.js", "controls_table.js", "controls.js", "keys.js",
                 "online.js", "qrcode.js", "sha256.js"):
        shutil.copy(os.path.join(page_dir, name), bare)
    cases = [
        # As in a browser that has it turned off (Safari's Lockdown Mode):
        # the object is not there.
        ("WebAssembly turned off", base, "delete window.WebAssembly;", ["WebAssembly"]),
        ("murgolax.js missing", "file://" + os.path.join(bare, "index.html"), None,
         ["murgolax.js", "make web"]),
        ("compiling refused", base,
         "WebAssembly.instantiate = () => Promise.reject(new WebAssembly.CompileError('no'));",
         ["could not start"]),
        ("an exception while drawing", base,
         # Drawing fails once the game has shown its title menu.
         "window.addEventListener('load', () => setTimeout(() => {"
         "  for (const c of [window.CanvasRenderingContext2D, window.OffscreenCanvasRenderingContext2D])"
         "    if (c) c.prototype.drawImage = () => { throw new Error('broken'); };"
         "}, 300));",
         ["stopped after an error", "reload"]),
    ]
    for name, url, setup, words in cases:
        failure = expect_failure(b, url, words, setup)
        print("%-45s %s" % ("failure: " + name, "FAILED" if failure else "told in one sentence"))
        if failure:
            failures.append("failure, %s: %s" % (name, failure))

    # The same page on a hosted site (a name of its own, on this machine):
    # a visitor is told what failed and what to try, with no build hint.
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=bare)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        with browser.Browser(1024, 768, args=[
                "--host-resolver-rules=MAP murgolax.example 127.0.0.1"]) as site:
            site.open_page()
            failure = expect_failure(
                site, "http://murgolax.example:%d/index.html" % server.server_address[1],
                ["could not be loaded", "reload"], absent=["make web"])
    finally:
        server.shutdown()
        server.server_close()
    print("%-45s %s" % ("failure: murgolax.js missing on a site", "FAILED" if failure
                        else "told in one sentence, for a visitor"))
    if failure:
        failures.append("failure, murgolax.js missing on a site: %s" % failure)

    return failures


def check_full_browser(page_dir, work, serve):
    """In the whole browser over http: requests, manifest, offline use; in a
    window on a virtual X server where there is one, else headless."""
    if browser.find_browser(full=True) is None:
        print("%-45s %s" % ("whole Chromium browser", "SKIPPED: no chromium package"))
        return []
    with browser.virtual_display() as display:
        print("%-45s %s" % ("whole browser", "in a window on Xvfb (DISPLAY %s)" % display
                            if display else "headless (no Xvfb)"))
        return full_browser_checks(page_dir, work, serve, display)


def full_browser_checks(page_dir, work, serve, display):
    site = os.path.join(work, "site")
    shutil.copytree(page_dir, site, ignore=shutil.ignore_patterns("CMake*", "*.cmake", "Makefile",
                                                                    "include", "*.txt", "*tank*"))
    server = serve(site)
    failures = []

    def report(name, failure, good):
        print("%-45s %s" % (name, "FAILED" if failure else good))
        if failure:
            failures.append("%s: %s" % (name, failure))

    try:
        base = "http://127.0.0.1:%d/" % server.server_address[1]
        with browser.Browser(1024, 768, full=True, display=display) as b:
            b.open_page()
            b.page("Network.enable")
            b.navigate(base + "index.html")
            b.wait_for("window.murgolaxMetrics && murgolaxMetrics.firstPresent > 0", 30)
            # The worker installs and takes the page over.
            b.wait_for("navigator.serviceWorker.controller !== null", 20)
            time.sleep(1.5)  # the browser's own later requests (the icon) come too
            # What the page asks for, and what the browser asks the server
            # for on its own (an icon it looks for is seen only there).
            asked = {e["params"]["request"]["url"].split("#")[0] for e in b.events
                     if e.get("method") == "Network.requestWillBeSent"}
            asked |= {base + path.lstrip("/") for path in server.asked}
            own = {base, base + "index.html"} | {base + f for f in PAGE_FILES}
            others = sorted(u for u in asked if u not in own and not u.startswith(("data:", "blob:")))
            report("whole browser: requests beyond the page", others or None,
                   "none (%d of its files; its icon inline)" % len(asked))

            manifest = b.page("Page.getAppManifest")
            parsed = json.loads(manifest.get("data") or "{}")
            wrong = manifest.get("errors") or None
            if not wrong and (parsed.get("name") != "MURGOLAX" or parsed.get("display") !=
                              "standalone" or parsed.get("orientation") != "any"):
                wrong = "manifest %s" % parsed
            report("whole browser: the web app manifest", wrong, "parsed without errors")
            errors = b.page("Page.getInstallabilityErrors").get("installabilityErrors")
            report("whole browser: installable", errors or None, "no installability errors")

            # The network cut off and the server gone: the page still runs.
            b.page("Network.emulateNetworkConditions", offline=True, latency=0,
                   downloadThroughput=-1, uploadThroughput=-1)
            server.shutdown()
            server.server_close()
            server = None
            b.navigate("about:blank")
            b.navigate(base + "index.html#test=p%20.%20.")
            try:
                text = b.wait_for("(document.getElementById('result') || {}).textContent", 30)
                failure = None if '"screen"' in text else text
            except TimeoutError:
                failure = "the page did not run offline"
            report("whole browser: offline from the worker's cache", failure,
                   "the game runs with no network")

            # A new build: a new worker, whose cache replaces the old one.
            old = b.evaluate_async("caches.keys()")
            with open(os.path.join(site, "sw.js")) as f:
                worker = f.read()
            with open(os.path.join(site, "sw.js"), "w") as f:
                f.write(worker.replace("var CACHE = 'murgolax-", "var CACHE = 'murgolax-next-"))
            b.page("Network.emulateNetworkConditions", offline=False, latency=0,
                   downloadThroughput=-1, uploadThroughput=-1)
            server = serve(site, server_port(base))
            b.evaluate_async("navigator.serviceWorker.getRegistration().then(r => r.update())")
            # The page running the old build says a new one is ready; its
            # button loads it.
            failure = None
            try:
                b.wait_for("!document.getElementById('update').hidden", 20)
                b.evaluate("window.murgolaxOldBuild = true")
                box = b.evaluate("(() => { const r = document.getElementById('reload')"
                                 ".getBoundingClientRect(); return [r.x + r.width / 2, "
                                 "r.y + r.height / 2]; })()")
                for kind in ("mousePressed", "mouseReleased"):
                    b.page("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1],
                           button="left", clickCount=1)
                b.wait_for("!window.murgolaxOldBuild && window.murgolaxMetrics && "
                           "murgolaxMetrics.firstPresent > 0", 20)
            except TimeoutError:
                failure = "no notice of the new build, or its button loaded nothing"
            new = old
            end = time.monotonic() + 20
            while failure is None and time.monotonic() < end:
                new = b.evaluate_async("caches.keys()")
                if len(new) == 1 and new[0].startswith("murgolax-next-"):
                    break
                time.sleep(0.2)
            if failure is None and not (len(old) == 1 and len(new) == 1 and
                                        new[0].startswith("murgolax-next-")):
                failure = "caches %s, then %s" % (old, new)
            report("whole browser: a new build, told and loaded", failure,
                   "a notice, its reload, one versioned cache at a time")
    finally:
        if server:
            server.shutdown()
            server.server_close()
    return failures


def server_port(base):
    return int(base.rsplit(":", 1)[1].strip("/"))


# Every control of the page and the words beside them, with their boxes as
# drawn; those outside the window, and whether the page scrolls.
DESKTOP_BOXES = """(() => {
  const parts = Array.from(document.querySelectorAll(
    '#screen, button, input, select, label, #keys th, #menus p, #view span, h2'))
    .filter(e => e.getClientRects().length > 0);
  const outside = parts.filter(e => { const r = e.getBoundingClientRect();
    return r.left < 0 || r.top < 0 || r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5; })
    .map(e => e.id || e.dataset.setting || e.textContent.trim().slice(0, 20) || e.tagName);
  const scroller = document.scrollingElement;
  return {count: parts.length, outside: outside,
          scrolls: scroller.scrollHeight > innerHeight + 1 || scroller.scrollWidth > innerWidth + 1,
          picture: document.getElementById('screen').getBoundingClientRect().height};
})()"""


def check_desktop_layout(b, base, width, height):
    """At a desktop's window size everything a player needs (the picture, the
    full-screen button, who plays, the keys and their panel, the other keys'
    words) lies within the window: nothing to scroll to."""
    b.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
           deviceScaleFactor=1, mobile=False)
    try:
        b.navigate("about:blank")
        b.navigate(base)
        b.wait_for("window.murgolaxMetrics && murgolaxMetrics.firstPresent > 0", 30)
        got = b.evaluate(DESKTOP_BOXES)
    finally:
        b.page("Emulation.clearDeviceMetricsOverride")
    wrong = []
    if got["count"] < 20:
        wrong.append("only %d parts of the page drawn" % got["count"])
    if got["outside"]:
        wrong.append("outside the window: %s" % ", ".join(got["outside"]))
    if got["scrolls"]:
        wrong.append("the page scrolls")
    if got["picture"] < 0.6 * height:
        wrong.append("the picture is %.0f px high" % got["picture"])
    return ("layout %dx%d: " % (width, height) + "; ".join(wrong)) if wrong else None
