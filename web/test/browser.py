"""A headless Chromium driven over the DevTools protocol on a pipe.

Only the standard library: the browser is started with
--remote-debugging-pipe, which speaks the protocol's JSON messages, each
ended by a NUL byte, on file descriptors 3 (to the browser) and 4 (from it).
"""

import contextlib
import json
import os
import shutil
import subprocess
import tempfile
import time


def find_browser(full=False):
    """The headless shell (or, with `full`, the whole browser), or None."""
    names = ("chromium", "chromium-browser") if full else (
        "chromium-headless-shell", "chromium", "chromium-browser")
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


@contextlib.contextmanager
def virtual_display():
    """A virtual X server (Xvfb) for the time of the block: its DISPLAY
    value, or None where there is no Xvfb or it does not start."""
    if shutil.which("Xvfb") is None:
        yield None
        return
    # Xvfb picks a free display number and writes it to the pipe.
    reader, writer = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(writer)
    number = b""
    end = time.monotonic() + 10
    try:
        os.set_blocking(reader, False)
        while not number.endswith(b"\n") and time.monotonic() < end and server.poll() is None:
            try:
                chunk = os.read(reader, 16)
            except BlockingIOError:
                time.sleep(0.05)
                continue
            if not chunk:
                break
            number += chunk
        os.close(reader)
        yield ":" + number.decode().strip() if number.endswith(b"\n") else None
    finally:
        server.terminate()
        try:
            server.wait(timeout=5)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


class Browser:
    """`full`: the whole Chromium browser (it asks for favicons, installs web
    apps), else the headless shell when there is one; headless, or with
    `display` (an X DISPLAY value) in a window there. `args`: more
    command-line switches; `prefix`: a command the browser runs under (such
    as `ip netns exec NAME`)."""

    def __init__(self, width=1024, height=768, full=False, args=(), display=None, prefix=()):
        path = find_browser(full)
        if path is None:
            raise RuntimeError("no Chromium found (chromium-headless-shell or chromium)")
        self.profile = tempfile.mkdtemp(prefix="murgolax-web-")
        args = list(prefix) + [path] + ([] if display else ["--headless=new" if full else "--headless"]) + [
            "--disable-gpu",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--remote-debugging-pipe",
            "--user-data-dir=" + self.profile,
            "--window-size=%d,%d" % (width, height),
            "--allow-file-access-from-files",
        ] + list(args)
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        # Both pipes are close-on-exec (Python's default), so the browser
        # inherits only what the child puts on fds 3 and 4.
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        # The browser reads fd 3 and writes fd 4. Both ends are first moved
        # above them, so that neither dup2 overwrites the other's source. No
        # pass_fds: the child would have to find fds 3 and 4 open already,
        # which fails with EBADF when another browser starts at the same time
        # and the numbers belong to no open file in this process.
        def child_fds():
            reader = os.dup(to_browser_r)
            writer = os.dup(from_browser_w)
            while reader < 5 or writer < 5:
                reader, writer = os.dup(reader), os.dup(writer)
            os.dup2(reader, 3, inheritable=True)
            os.dup2(writer, 4, inheritable=True)

        env = dict(os.environ, DISPLAY=display) if display else None
        self.process = subprocess.Popen(
            args + ["about:blank"],
            env=env,
            close_fds=False,
            preexec_fn=child_fds,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        self.session = None

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _read_message(self):
        while b"\0" not in self._buffer:
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=None, **params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read_message()
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def open_page(self):
        """Attaches to the first page target; later calls go to it."""
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=page["targetId"],
                                 flatten=True)["sessionId"]
        self.page("Page.enable")
        self.page("Runtime.enable")

    def page(self, method, **params):
        return self.call(method, session=self.session, **params)

    def navigate(self, url):
        self.page("Page.navigate", url=url)

    def evaluate(self, expression):
        reply = self.page("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in reply:
            raise RuntimeError("page: %s" % reply["exceptionDetails"].get("text"))
        return reply["result"].get("value")

    def evaluate_async(self, expression):
        """Evaluates an expression giving a promise; returns what it resolves to."""
        reply = self.page("Runtime.evaluate", expression=expression, returnByValue=True,
                          awaitPromise=True)
        if "exceptionDetails" in reply:
            raise RuntimeError("page: %s" % reply["exceptionDetails"].get("text"))
        return reply["result"].get("value")

    def wait_for(self, expression, timeout):
        """Evaluates `expression` until it is truthy; returns its value.

        A page that is still loading may throw (its document not there yet,
        its context replaced by a navigation): that is waited out too, and
        named if the time runs out."""
        end = time.monotonic() + timeout
        thrown = None
        while time.monotonic() < end:
            try:
                value = self.evaluate(expression)
            except RuntimeError as error:
                thrown, value = error, None
            if value:
                return value
            time.sleep(0.05)
        raise TimeoutError("waited %.0f s for %s%s" % (
            timeout, expression, "" if thrown is None else " (last: %s)" % thrown))

    def renderer_pids(self):
        """The renderer processes among the browser's descendants."""
        return [pid for pid in self.process_ids() if self._is_renderer(pid)]

    @staticmethod
    def _is_renderer(pid):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                # A process forked by the zygote rewrites its command line
                # into one string.
                return b"--type=renderer" in f.read()
        except OSError:
            return False

    def process_ids(self):
        """The browser's process and all its descendants."""
        parents = {}
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open("/proc/%s/stat" % entry) as f:
                        parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
                except OSError:
                    pass
        family = {self.process.pid}
        grew = True
        while grew:
            grew = False
            for pid, parent in parents.items():
                if parent in family and pid not in family:
                    family.add(pid)
                    grew = True
        return sorted(family)


def cpu_seconds(pid):
    """User and system CPU time of a process so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks
