#!/usr/bin/env python3
# The board process on an SQLite file: kill -9 during a stream of submissions; a
# well-behaved client's latency while hostile clients do their worst; --verify and --remove
# on a fixture board built from the golden recordings.
# With RINGHUNT, also ringhunt --submit against the board.
#   board_sqlite_test.py RINGHUNT_BOARD SOURCE_DIR [RINGHUNT]
import http.client
import json
import os
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_lib import Board, check, kill9_during_submissions, percentile, recording  # noqa: E402

binary, source = sys.argv[1], sys.argv[2]
window_program = sys.argv[3] if len(sys.argv) > 3 else None
folder = tempfile.mkdtemp(prefix="board-sqlite-")


def good_client_latencies(board, first_tick, count, seconds=0.0):
    """At least `count` submissions, and for at least `seconds`."""
    connection = board.connection()
    samples = []
    until = time.monotonic() + seconds
    i = 0
    while i < count or time.monotonic() < until:
        i += 1
        start = time.monotonic()
        status, body = board.submit("good", recording(first_tick + i), connection=connection)
        samples.append(time.monotonic() - start)
        check(status == 201, f"the good client was refused: {status} {body}")
    connection.close()
    return samples


def hostile_clients(board, stop):
    """Each hostile kind in its own thread, from 127.0.0.2, until `stop` is set; returns the
    threads and a list that collects what went wrong."""
    problems = []
    source = "127.0.0.2"

    def raw(data=b"", wait=0.0):
        s = socket.create_connection(("127.0.0.1", board.port), timeout=10,
                                     source_address=(source, 0))
        if data:
            s.sendall(data)
        time.sleep(wait)
        return s

    def oversized():
        while not stop.is_set():
            body = json.dumps({"name": "big", "recording": "#" * (3 << 20)})
            try:
                status, _ = board.request("POST", "/api/games", body, source)
                if status != 413:
                    problems.append(f"an oversized body got {status}")
            except (OSError, http.client.HTTPException):
                pass  # the server may close before it has read the whole body

    def one_byte_a_second():
        # Slower than any real client: cut off once the request time (3 s) is out.
        s = raw()
        start = time.monotonic()
        request = b"POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n"
        cut = False
        try:
            for byte in request * 10:
                s.sendall(bytes([byte]))
                time.sleep(0.25)
                if time.monotonic() - start > 10:
                    break
        except OSError:
            cut = True
        finally:
            s.close()
        if not cut:
            problems.append("a slow client was not cut off")

    idle = []

    def idle_connections():
        for _ in range(2000):
            try:
                idle.append(raw())
            except OSError as error:
                problems.append(f"idle connection refused: {error}")
                return
        # Closed by the server once the request time is out.
        time.sleep(4)
        for s in idle[:20]:
            s.settimeout(5)
            try:
                if s.recv(1) != b"":
                    problems.append("an idle connection was sent something")
            except socket.timeout:
                problems.append("an idle connection was left open")
            except OSError:
                pass

    def malformed():
        for data in (b"GARBAGE\r\n\r\n", b"GET / HTTP/9.9\r\n\r\n",
                     b"POST /api/games HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
                     b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\n\r\n"):
            s = raw(data)
            try:
                reply = s.recv(200)
                if reply and not reply.startswith(b"HTTP/1.1 4"):
                    problems.append(f"malformed request answered {reply[:20]!r}")
            except OSError:
                pass
            s.close()
        for body in ("{", "[]", '{"name": "x", "recording": 7}', '{"name": "x"}', "\x00" * 50):
            status, _ = board.request("POST", "/api/games", body, source)
            if status != 400:
                problems.append(f"malformed JSON {body[:10]!r} got {status}")

    def never_ending():
        status, reply = board.submit("forever", "# ringhunt recording, start tick 3\n1 space\n",
                                     source)
        if status != 422:
            problems.append(f"a recording that never ends got {status} {reply}")

    def names_and_paths():
        for name in ("'; DROP TABLE entries;--", "<script>x()</script", "\" OR 1=1 --"):
            status, reply = board.submit(name, recording(900000 + len(name)), source)
            if status != 201 or reply["name"] != name.strip():
                problems.append(f"name {name!r}: {status} {reply}")
        for path in ("/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/..%2f..%2fetc/passwd",
                     "//etc/passwd", "/./../board.sqlite"):
            s = raw(f"GET {path} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n".encode())
            reply = b""
            while chunk := s.recv(65536):
                reply += chunk
            s.close()
            if b"root:" in reply or not reply.startswith(b"HTTP/1.1 404"):
                problems.append(f"path {path} answered {reply[:40]!r}")

    threads = [threading.Thread(target=f, daemon=True) for f in
               (oversized, one_byte_a_second, idle_connections, malformed, never_ending,
                names_and_paths)]
    for thread in threads:
        thread.start()
    return threads, problems, idle


def hostile_round(site, attempt):
    """One board under attack: what each hostile client got, and the good client's p99
    quiet and under attack."""
    board = Board(binary, os.path.join(folder, f"hostile{attempt}.sqlite"), "--site", site,
                  "--request-timeout", "3000", "--rate", "100000")
    try:
        good_client_latencies(board, 10000, 10)  # warm up
        quiet = percentile(good_client_latencies(board, 20000, 60), 0.99)
        stop = threading.Event()
        threads, problems, idle = hostile_clients(board, stop)
        time.sleep(0.5)
        busy = percentile(good_client_latencies(board, 30000, 60, seconds=6), 0.99)
        stop.set()
        for thread in threads:
            thread.join(timeout=20)
            check(not thread.is_alive(), "a hostile client hangs")
        for s in idle:
            s.close()
        check(not problems, "; ".join(problems))
        status, reply = board.request("GET", "/index.html")
        check(status == 200, "the site is still served")
        return quiet, busy
    finally:
        board.stop()


def hostile_input():
    site = os.path.join(folder, "site")
    os.makedirs(site)
    with open(os.path.join(site, "index.html"), "w") as page:
        page.write("<p>board</p>")
    # The latency is a figure of the whole machine, which the test shares with others: a
    # round over the limit is tried once more before it fails. The quiet figure has a floor
    # of 10 ms: loopback's few milliseconds make a ratio of the machine's other work.
    for attempt in range(2):
        quiet, busy = hostile_round(site, attempt)
        limit = 5 * max(quiet, 0.010)
        print(f"good client p99: quiet {quiet * 1000:.1f} ms, under attack {busy * 1000:.1f} ms")
        if busy <= limit:
            return
    check(False, f"p99 under attack {busy * 1000:.1f} ms > {limit * 1000:.1f} ms, twice")


def client_addresses():
    """The rate limit counts by address: the connection's own, or with --trusted-proxy the last
    address of X-Forwarded-For on the proxy's connections, never what a client claims."""
    def submit_from(board, forwarded, tick):
        connection = board.connection()
        try:
            connection.request("POST", "/api/games",
                               json.dumps({"name": "r", "recording": recording(tick)}),
                               {"Content-Type": "application/json",
                                "X-Forwarded-For": forwarded})
            response = connection.getresponse()
            response.read()
            return response.status
        finally:
            connection.close()

    proxied = Board(binary, os.path.join(folder, "proxy.sqlite"), "--rate", "1",
                    "--trusted-proxy", "127.0.0.1")
    try:
        # A burst of 10 from one client; its claims before the proxy's entry change nothing.
        statuses = [submit_from(proxied, f"10.0.0.{i}, 192.0.2.1", 80000 + i) for i in range(11)]
        check(statuses == [201] * 10 + [429], f"one client behind the proxy: {statuses}")
        check(submit_from(proxied, "192.0.2.2", 80100) == 201, "another client behind the proxy")
    finally:
        proxied.stop()
    direct = Board(binary, os.path.join(folder, "direct.sqlite"), "--rate", "1")
    try:
        statuses = [submit_from(direct, f"192.0.2.{i}", 81000 + i) for i in range(11)]
        check(statuses == [201] * 10 + [429], f"X-Forwarded-For believed from anyone: {statuses}")
    finally:
        direct.stop()


def fixture_board():
    """The golden recordings with their figures as stored when the fixture was made: --verify
    replays them with this build and must find every one the same."""
    db = os.path.join(folder, "fixture.sqlite")
    subprocess.run([binary, "--db", db, "--verify"], check=True, capture_output=True, timeout=60)
    connection = sqlite3.connect(db)
    with open(os.path.join(source, "tests/board/fixture_board.txt")) as fixture:
        rows = [line.split() for line in fixture if line.strip() and not line.startswith("#")]
    import hashlib
    for id_, (file, cut, score, ticks, start) in enumerate(rows, 1):
        with open(os.path.join(source, file), "rb") as f:
            text = f.read()
        if cut != "-":
            text += f"# cut short at tick {cut}\n".encode()
        connection.execute(
            "INSERT INTO entries VALUES (?, ?, ?, ?, ?, ?, NULL, ?, ?)",
            (id_, hashlib.sha256(text).hexdigest(), file, int(score), int(ticks), int(start),
             id_, text))
    connection.commit()
    verified = subprocess.run([binary, "--db", db, "--verify"], capture_output=True, text=True,
                              timeout=120)
    check(verified.returncode == 0, f"the fixture board differs:\n{verified.stdout}")
    check(f"{len(rows)} games replayed, 0 differ" in verified.stdout, verified.stdout)
    # A stored figure that the replay does not give is found and named.
    connection.execute("UPDATE entries SET score = score + 1 WHERE id = 1")
    connection.commit()
    tampered = subprocess.run([binary, "--db", db, "--verify"], capture_output=True, text=True,
                              timeout=120)
    check(tampered.returncode == 1 and "1 differ" in tampered.stdout, tampered.stdout)
    hash_ = connection.execute("SELECT hash FROM entries WHERE id = 1").fetchone()[0]
    check(hash_ in tampered.stdout, tampered.stdout)
    removed = subprocess.run([binary, "--db", db, "--remove", hash_], capture_output=True,
                             timeout=60)
    check(removed.returncode == 0, "--remove")
    again = subprocess.run([binary, "--db", db, "--remove", hash_], capture_output=True,
                           text=True, timeout=60)
    check(again.returncode == 1 and "no entry" in again.stderr, again.stderr)
    connection.close()


def window_submits():
    """ringhunt --submit: the verdict on standard output, a refusal or no board in one line
    on standard error, and no window either way."""
    board = Board(binary, os.path.join(folder, "submit.sqlite"))
    game = os.path.join(source, "tests/data/midnight.script")
    bad = os.path.join(folder, "bad.txt")
    with open(bad, "w") as f:
        f.write("1 space\n")
    url = f"http://127.0.0.1:{board.port}/"
    env = dict(os.environ, DISPLAY="", WAYLAND_DISPLAY="", SDL_VIDEODRIVER="offscreen",
               XDG_DATA_HOME=os.path.join(folder, "data"))
    try:
        for args, status, stream, says in (
                ([url, "--name", "win", game], 0, "stdout", "verified: 1 point in 1400 ticks"),
                ([url, "--name", "win", game], 0, "stdout", "already on the board"),
                ([url, "--name", "win", bad], 1, "stderr", "the board refused the game: not a"),
                ([url, "--name", "w\x01", game], 1, "stderr", "a name is"),
                (["http://127.0.0.1:1/", "--name", "win", game], 1, "stderr", "cannot submit"),
                (["file:///etc/passwd", "--name", "win", game], 1, "stderr", "--submit takes"),
                ([url, "--name", "win", "best"], 1, "stderr", "--submit best: no game kept yet")):
            run = subprocess.run([window_program, "--submit", *args], capture_output=True,
                                 text=True, timeout=60, env=env)
            text = getattr(run, stream)
            check(run.returncode == status and says in text and text.count("\n") == 1,
                  f"ringhunt --submit {args}: {run.returncode} {run.stdout!r} {run.stderr!r}")
        status, entry = board.request("GET", "/api/board")
        check(entry["entries"][0]["name"] == "win", "the submitted game is on the board")
        untrusted_certificate(game, env)
        behind_tls(board, env)
    finally:
        board.stop()


def self_signed(name):
    """A key and a certificate for 127.0.0.1 that no authority signed, or None without the
    openssl program."""
    import shutil
    if not shutil.which("openssl"):
        print("skipping the TLS cases: no openssl program")
        return None
    key, cert = os.path.join(folder, f"{name}-key.pem"), os.path.join(folder, f"{name}.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"], check=True,
                   capture_output=True, timeout=60)
    return key, cert


def tls_listener(key, cert, serve):
    """A loopback TLS port whose first connection, once its handshake is done, is given to
    serve(tls); the port and the thread, which ends by itself within 30 s."""
    import ssl
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = socket.create_server(("127.0.0.1", 0))

    def serve_one():
        listener.settimeout(30)
        try:
            connection, _ = listener.accept()
            connection.settimeout(30)
            with context.wrap_socket(connection, server_side=True) as tls:
                serve(tls)
        except (OSError, ssl.SSLError):
            pass
        finally:
            listener.close()

    thread = threading.Thread(target=serve_one, daemon=True)
    thread.start()
    return listener.getsockname()[1], thread


def untrusted_certificate(game, env):
    """A TLS server whose certificate no authority signed is refused before anything is sent."""
    made = self_signed("untrusted")
    if not made:
        return
    received = []
    port, server = tls_listener(*made, lambda tls: received.append(tls.recv(100)))
    run = subprocess.run([window_program, "--submit", f"https://127.0.0.1:{port}/", "--name",
                          "win", game], capture_output=True, text=True, timeout=60, env=env)
    server.join(timeout=30)
    check(run.returncode == 1 and "certificate verify failed" in run.stderr and not received,
          f"an untrusted certificate: {run.returncode} {run.stderr!r} {received!r}")


def behind_tls(board, env):
    """The board behind a TLS front, as it is deployed: with the front's certificate trusted,
    a game submitted over https:// is verified and listed."""
    made = self_signed("front")
    if not made:
        return
    game = os.path.join(folder, "tls-game.txt")
    with open(game, "w") as f:
        f.write(recording(4242))

    def whole_message(stream):
        """One HTTP message as it came: its head and a body of its Content-Length."""
        message = b""
        while b"\r\n\r\n" not in message:
            more = stream.recv(65536)
            if not more:
                return message
            message += more
        head, _, body = message.partition(b"\r\n\r\n")
        length = next((int(line.split(b":")[1]) for line in head.split(b"\r\n")
                       if line.lower().startswith(b"content-length:")), 0)
        while len(body) < length:
            more = stream.recv(65536)
            if not more:
                break
            body += more
        return head + b"\r\n\r\n" + body

    def relay(tls):
        with socket.create_connection(("127.0.0.1", board.port), timeout=30) as plain:
            plain.sendall(whole_message(tls))
            tls.sendall(whole_message(plain))

    port, front = tls_listener(*made, relay)
    run = subprocess.run([window_program, "--submit", f"https://127.0.0.1:{port}/", "--name",
                          "tls", game], capture_output=True, text=True, timeout=60,
                         env=dict(env, SSL_CERT_FILE=made[1]))
    front.join(timeout=30)
    check(run.returncode == 0 and run.stdout.startswith("verified: ") and not run.stderr,
          f"a submission over TLS: {run.returncode} {run.stdout!r} {run.stderr!r}")
    status, entries = board.request("GET", "/api/board")
    check(any(entry["name"] == "tls" for entry in entries["entries"]),
          "the game submitted over TLS is on the board")


def bad_command_lines():
    """Each refused in one line on standard error, with the status of its kind."""
    missing = os.path.join(folder, "no", "such", "folder", "b.sqlite")
    for args, status in ((["--listen", "nonsense"], 2), (["--listen", "127.0.0.1:99999"], 2),
                         (["--db", missing, "--verify"], 1),
                         (["--db", "postgresql:///x?host=/nonexistent", "--verify"], 1),
                         (["--verify", "--remove", "x"], 2), (["--site"], 2), (["extra"], 2)):
        run = subprocess.run([binary, *args], capture_output=True, text=True, timeout=30,
                             env=dict(os.environ, XDG_DATA_HOME=folder))
        check(run.returncode == status and run.stderr.count("\n") == 1 and
              run.stderr.startswith("ringhunt-board: "),
              f"ringhunt-board {args}: {run.returncode} {run.stderr!r}")


try:
    bad_command_lines()
    if window_program:
        window_submits()
    answered = kill9_during_submissions(binary, os.path.join(folder, "kill.sqlite"), 40000)
    print(f"kill -9: all {answered} answered submissions kept")
    hostile_input()
    client_addresses()
    fixture_board()
    print("PASS")
finally:
    subprocess.run(["rm", "-rf", folder])
