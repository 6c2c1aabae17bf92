# What the board's process tests share: a board process on loopback (its port read from the
# line it prints), recordings of short distinct games, and a client whose source address can
# be any loopback address, so that the rate limit tells the well-behaved client apart.
import http.client
import json
import signal
import subprocess
import threading
import time


def recording(start_tick, esc_tick=300):
    """A game that the Esc key ends during play, one per start tick."""
    keys = "1 space\n40 6\n90 2\n" if esc_tick > 100 else "1 space\n"
    return (f"# ringhunt recording, start tick {start_tick}, version 1.0.0\n"
            f"{keys}{esc_tick} esc\n")


class Board:
    """One ringhunt-board process; stopped (SIGTERM, then SIGKILL) by stop()."""

    def __init__(self, binary, db, *extra, env=None):
        self.binary, self.db, self.extra = binary, db, list(extra)
        self.process = subprocess.Popen(
            [binary, "--db", db, "--listen", "127.0.0.1:0", *self.extra],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        line = self.process.stdout.readline()
        if "serving http://" not in line:
            self.process.kill()
            raise RuntimeError(f"the board did not start: {line!r} {self.process.stderr.read()!r}")
        self.port = int(line.split("http://127.0.0.1:")[1].split("/")[0])

    def kill9(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait(timeout=10)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)

    def connection(self, source="127.0.0.1", timeout=30):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout,
                                          source_address=(source, 0))

    def request(self, method, path, body=None, source="127.0.0.1", connection=None):
        """(status, parsed JSON or text); a fresh connection unless one is given."""
        own = connection is None
        connection = connection or self.connection(source)
        try:
            headers = {"Content-Type": "application/json"} if body is not None else {}
            connection.request(method, path, body=body, headers=headers)
            response = connection.getresponse()
            data = response.read()
            kind = response.getheader("Content-Type", "")
            return response.status, json.loads(data) if kind.startswith("application/json") \
                else data.decode("utf-8", "replace")
        finally:
            if own:
                connection.close()

    def submit(self, name, text, source="127.0.0.1", connection=None):
        return self.request("POST", "/api/games", json.dumps({"name": name, "recording": text}),
                            source, connection)


def percentile(samples, fraction):
    ordered = sorted(samples)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def kill9_during_submissions(binary, db, first_tick, seconds=1.5):
    """Submissions stream to a board that is killed with SIGKILL mid-stream; after a restart
    every answered one is there, byte for byte, and the board replays clean."""
    board = Board(binary, db, "--rate", "0")
    answered = {}
    deadline = time.monotonic() + seconds
    tick = first_tick
    connection = board.connection()

    def killer():
        time.sleep(seconds)
        board.kill9()

    killing = threading.Thread(target=killer, daemon=True)
    killing.start()
    while time.monotonic() < deadline + 5:
        text = recording(tick)
        tick += 1
        try:
            status, entry = board.submit("k", text, connection=connection)
        except (OSError, http.client.HTTPException):
            break
        if 200 <= status < 300:
            answered[entry["hash"]] = text
    killing.join(timeout=15)
    check(board.process.poll() is not None, "the board was not killed")
    check(len(answered) >= 5, f"only {len(answered)} submissions before the kill")
    again = Board(binary, db)
    try:
        for hash_, text in answered.items():
            status, body = again.request("GET", f"/api/games/{hash_}")
            check(status == 200 and body == text, f"an answered submission is lost: {hash_}")
    finally:
        again.stop()
    verified = subprocess.run([binary, "--db", db, "--verify"], capture_output=True, text=True,
                              timeout=120)
    check(verified.returncode == 0, f"--verify after the kill: {verified.stdout}{verified.stderr}")
    return len(answered)
