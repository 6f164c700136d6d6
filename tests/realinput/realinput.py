"""The windowed game under a private Xvfb, driven by real X events through XTest
(xdotool), so SDL's own event path, pointer capture and focus are what the game meets.

The game's state is read from its log: start it with watch=[names] and the log says
"watch: NAME shown at X Y W H" / "watch: NAME hidden" / "watch: NAME \"text\"", which
also tells where to click a button (click_object).

    with Game(binary, prefs={...}, watch=["showObjectiveDialogue"]) as g:
        g.click_object("showObjectiveDialogue")
        g.wait_for("Enemy Groups: 0 is been activated.")
        g.key("Escape")
        g.shot("paused")

A scenario that cannot run here (no Xvfb or xdotool) ends with SKIP (exit code 77).
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


class Failure(Exception):
    pass


def missing_tools():
    return [t for t in ("Xvfb", "xdotool") if shutil.which(t) is None]


class Game:
    def __init__(self, binary, args=(), prefs=None, watch=(), content=None, size=(1280, 720), artifacts=None):
        self.binary = binary
        self.args = list(args)
        self.prefs = prefs
        self.watch = list(watch)
        self.content = content
        self.size = size
        self.artifacts = artifacts
        self.dir = tempfile.mkdtemp(prefix="roarstrike-realinput-")
        self.log_path = os.path.join(self.dir, "log.txt")
        self.cursor = 0  # wait_for looks at lines from here on
        self.rects = {}
        self.xvfb = self.game = None
        self.display = None
        self.shots = 0

    # --- lifetime ---
    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        data = os.path.join(self.dir, "data")
        os.makedirs(data)
        if self.prefs is not None:
            with open(os.path.join(data, "prefs.json"), "w") as f:
                json.dump({"format": 1, "values": self.prefs}, f)
        # Xvfb picks a free display and says which: two runs at once never collide.
        read, write = os.pipe()
        w, h = self.size
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (w, h), "-nolisten", "tcp", "-noreset"],
                                     pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.time() + 15
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            raise Failure("Xvfb did not say which display it took")
        self.display = ":" + number.decode().strip()
        env = dict(os.environ, DISPLAY=self.display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                   ROARSTRIKE_ADS_ENABLED="false")
        cmd = [self.binary, "--size", "%dx%d" % (w, h), "--data-dir", data, "--config", os.path.join(self.dir, "settings.json"),
               "--log-file", self.log_path]
        if self.content:
            cmd += ["--content", self.content]
        for name in self.watch:
            cmd += ["--watch", name]
        cmd += self.args
        self.out = open(os.path.join(self.dir, "stdout.txt"), "w")
        self.game = subprocess.Popen(cmd, env=env, stdout=self.out, stderr=subprocess.STDOUT)
        self.x("mousemove", str(w // 2), str(h // 2))  # keys go to the window under the pointer

    def stop(self):
        if self.game and self.game.poll() is None:
            self.game.send_signal(signal.SIGTERM)
            try:
                self.game.wait(10)
            except subprocess.TimeoutExpired:
                self.game.kill()
                self.game.wait()
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
        if self.artifacts:  # the log beside the shots, for whoever reads a failure
            os.makedirs(self.artifacts, exist_ok=True)
            if os.path.exists(self.log_path):
                shutil.copy(self.log_path, os.path.join(self.artifacts, "log.txt"))
        shutil.rmtree(self.dir, ignore_errors=True)

    # --- real input ---
    def x(self, *args):
        r = subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=self.display), capture_output=True,
                           text=True)
        if r.returncode != 0:
            raise Failure("xdotool %s: %s" % (" ".join(args), r.stderr.strip()))

    def click(self, x, y, button=1):
        self.x("mousemove", str(int(x)), str(int(y)), "sleep", "0.05", "click", str(button))

    def click_object(self, name):
        """Clicks the centre of a watched interface object as it was last shown."""
        if name not in self.rects:
            self.wait_for(r"watch: %s shown at " % re.escape(name), since=0)
        x, y, w, h = self.rects[name]
        self.click(x + w / 2, y + h / 2)

    def press(self, x, y, button=1):
        """The button held down at X,Y until lift(): a finger staying on a touch control."""
        self.x("mousemove", str(int(x)), str(int(y)), "sleep", "0.05", "mousedown", str(button))

    def lift(self, button=1):
        self.x("mouseup", str(button))

    def key(self, *keys):
        for k in keys:
            self.x("key", k)

    def hold(self, key, seconds):
        self.x("keydown", key)
        time.sleep(seconds)
        self.x("keyup", key)

    def move(self, dx, dy):
        self.x("mousemove_relative", "--", str(dx), str(dy))

    # --- reading the game ---
    def lines(self):
        try:
            with open(self.log_path, errors="replace") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        for line in lines:
            m = re.match(r"watch: (.+) shown at (-?\d+) (-?\d+) (\d+) (\d+)$", line)
            if m:
                self.rects[m.group(1)] = tuple(int(v) for v in m.groups()[1:])
        return lines

    def mark(self):
        """From now on: wait_for and seen look only at later lines."""
        self.cursor = len(self.lines())
        return self.cursor

    def wait_for(self, pattern, timeout=20, since=None):
        """The first line from `since` (default: the mark) on that matches `pattern` (a regular
        expression, searched); moves the mark past it. Fails after `timeout` seconds."""
        start = self.cursor if since is None else since
        deadline = time.time() + timeout
        while True:
            lines = self.lines()
            for i in range(start, len(lines)):
                m = re.search(pattern, lines[i])
                if m:
                    self.cursor = i + 1
                    return m
            if self.game.poll() is not None:
                raise Failure("the game ended (exit %d) while waiting for %r; last lines:\n  %s" %
                              (self.game.returncode, pattern, "\n  ".join(lines[-15:])))
            if time.time() > deadline:
                raise Failure("no log line matched %r within %g s; last lines:\n  %s" %
                              (pattern, timeout, "\n  ".join(lines[-15:])))
            time.sleep(0.05)

    def seen(self, pattern, since=None):
        """Lines from `since` (default: the mark) on that match `pattern`."""
        start = self.cursor if since is None else since
        return [l for l in self.lines()[start:] if re.search(pattern, l)]

    def shot(self, name):
        """The game's own F12 picture of the screen; copied as NAME.png into the artifacts."""
        at = self.mark()
        self.key("F12")
        path = self.wait_for(r"screenshot saved: (.+)$", since=at).group(1)
        self.shots += 1
        if self.artifacts:
            os.makedirs(self.artifacts, exist_ok=True)
            shutil.copy(path, os.path.join(self.artifacts, name + ".png"))
        return path


def run(scenarios, argv):
    """Command line of a scenario file: --binary B [--content C] [--artifacts DIR] NAME."""
    import argparse
    p = argparse.ArgumentParser()
    p.add_argument("--binary", required=True)
    p.add_argument("--content", required=True)
    p.add_argument("--artifacts")
    p.add_argument("scenario", choices=sorted(scenarios))
    a = p.parse_args(argv)
    gone = missing_tools()
    if gone:
        print("SKIP: real-input tests need %s on PATH (Debian: xvfb, xdotool; tools/install-deps installs them)" %
              " and ".join(gone))
        return SKIP
    began = time.time()
    try:
        scenarios[a.scenario](a)
    except Failure as e:
        print("FAIL %s: %s" % (a.scenario, e))
        return 1
    print("ok %s in %.1f s" % (a.scenario, time.time() - began))
    return 0
