#!/usr/bin/env python3
# The board's figures, measured on whole processes: the server pinned to two cores with two
# workers, 64 clients (on the other cores) submitting distinct two-minute games over kept-alive
# connections; a board query on a board of 100,000 entries; the memory an idle connection
# costs. Each figure is printed with its target; nothing here is a test.
#   board_load.py RINGHUNT_BOARD [SECONDS]
import http.client
import json
import multiprocessing
import os
import random
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "board"))
from board_lib import percentile  # noqa: E402

binary = os.path.abspath(sys.argv[1])
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10
cores = os.cpu_count() or 1
server_cores = "0,1"
client_cores = f"2-{cores - 1}" if cores > 3 else "0-{0}".format(cores - 1)
TWO_MINUTES = 2184


def two_minute_game(start_tick):
    """A key ends the opening, the ring turns every 60 ticks or so, Esc at two minutes."""
    lines = [f"# ringhunt recording, start tick {start_tick}, version 1.0.0", "1 space"]
    turns = "8426"
    for i, tick in enumerate(range(40, TWO_MINUTES - 20, 61)):
        lines.append(f"{tick} {turns[i % 4]}")
    lines.append(f"{TWO_MINUTES} esc")
    return "\n".join(lines) + "\n"


def start_board(db, *extra):
    process = subprocess.Popen(["taskset", "-c", server_cores, binary, "--db", db, "--listen",
                                "127.0.0.1:0", "--workers", "2", "--rate", "0", *extra],
                               stdout=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    return process, int(line.split("http://127.0.0.1:")[1].split("/")[0])


def client(port, first_tick, until, interval, results):
    """Submits until `until`: back to back (interval 0), or one every `interval` seconds, each
    latency counted from when it was due, so that a late answer also delays the next."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    latencies, tick = [], first_tick
    # Spread over the interval, as independent players would be.
    due = time.monotonic() + random.random() * interval
    while time.time() < until:
        body = json.dumps({"name": "bench", "recording": two_minute_game(tick)})
        tick += 1
        if interval:
            time.sleep(max(0.0, due - time.monotonic()))
        start = due if interval else time.monotonic()
        connection.request("POST", "/api/games", body, {"Content-Type": "application/json"})
        response = connection.getresponse()
        response.read()
        latencies.append(time.monotonic() - start)
        due += interval
        if response.status != 201:
            raise RuntimeError(f"refused: {response.status}")
    results.put(latencies)


def client_process(port, first, count, until, interval, results):
    os.sched_setaffinity(0, set(range(2, cores)) if cores > 3 else {0})
    import threading
    threads = [threading.Thread(target=client,
                                args=(port, first + i * 20000, until, interval, results))
               for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def run_clients(port, first, interval):
    """64 clients in 8 processes; every latency."""
    results = multiprocessing.Queue()
    until = time.time() + seconds
    workers = [multiprocessing.Process(target=client_process,
                                       args=(port, first + p * 8 * 20000, 8, until,
                                             interval, results))
               for p in range(8)]
    for w in workers:
        w.start()
    latencies = []
    for _ in range(64):
        latencies += results.get(timeout=seconds + 120)
    for w in workers:
        w.join()
    return latencies


def submissions(folder):
    process, port = start_board(os.path.join(folder, "load.sqlite"))
    try:
        # As fast as the board answers: its throughput (and, 64 waiting at once, a latency
        # that is the queue's).
        latencies = run_clients(port, 0, 0)
        rate = len(latencies) / seconds
        print(f"  verified submissions, 64 clients   {rate:8.0f} /s    target >= 150: "
              f"{'met' if rate >= 150 else 'MISSED'}")
        # At 150 a second in all, as players would send them.
        latencies = run_clients(port, 10000, 64 / 150)
        p50, p99 = percentile(latencies, 0.5), percentile(latencies, 0.99)
        print(f"  latency at 150 a second, p50 / p99 {p50 * 1000:6.1f} / {p99 * 1000:.1f} ms"
              f"   target p99 < 100 ms: {'met' if p99 < 0.1 else 'MISSED'}")
    finally:
        process.terminate()
        process.wait()


def board_query(folder):
    db = os.path.join(folder, "large.sqlite")
    subprocess.run([binary, "--db", db, "--verify"], check=True, capture_output=True)
    connection = sqlite3.connect(db)
    rows = ((i, f"{i:064x}", f"player{i % 977}", (i * 7919) % 1000, 2184, 5, 20812 + i % 30,
             1700000000000 + i, b"# a stand-in recording\n") for i in range(1, 100001))
    connection.executemany("INSERT INTO entries VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)
    connection.commit()
    connection.close()
    process, port = start_board(db)
    try:
        client = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        figures = {}
        for path in ("/api/board?list=all&limit=20", "/api/board?list=daily&day=2026-12-30"):
            latencies = []
            for _ in range(2000):
                start = time.monotonic()
                client.request("GET", path)
                client.getresponse().read()
                latencies.append(time.monotonic() - start)
            figures[path] = percentile(latencies, 0.99)
        worst = max(figures.values())
        print(f"  board query, 100,000 entries, p99  {worst * 1000:8.2f} ms   target < 5 ms: "
              f"{'met' if worst < 0.005 else 'MISSED'}")
    finally:
        process.terminate()
        process.wait()


def idle_memory(folder):
    import socket
    process, port = start_board(os.path.join(folder, "idle.sqlite"))

    def rss():
        with open(f"/proc/{process.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
    try:
        time.sleep(0.3)
        before = rss()
        sockets = []
        for _ in range(5000):
            s = socket.create_connection(("127.0.0.1", port))
            sockets.append(s)
        time.sleep(1)
        after = rss()
        print(f"  memory per idle connection         {(after - before) / 5000 / 1024:8.1f} KiB"
              " (5,000 connections)")
        for s in sockets:
            s.close()
    finally:
        process.terminate()
        process.wait()


if __name__ == "__main__":
    folder = tempfile.mkdtemp(prefix="board-bench-")
    print(f"the board on two cores of {cores}:")
    try:
        submissions(folder)
        board_query(folder)
        idle_memory(folder)
    finally:
        subprocess.run(["rm", "-rf", folder])
