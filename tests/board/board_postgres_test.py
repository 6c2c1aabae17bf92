#!/usr/bin/env python3
# Two board processes on one PostgreSQL, a throwaway cluster made with initdb and pg_ctl in a
# temporary folder and reached by its Unix socket alone: both take the same submissions at
# once (no entry lost, none doubled, the two agree on the ranks), then kill -9 of one.
# Skipped (77) where PostgreSQL's server programs are missing.
#   board_postgres_test.py RINGHUNT_BOARD
import glob
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_lib import Board, check, kill9_during_submissions, recording  # noqa: E402

binary = os.path.abspath(sys.argv[1])


def server_programs():
    found = shutil.which("initdb")
    if found:
        return os.path.dirname(found)
    candidates = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
    return os.path.dirname(candidates[-1]) if candidates else None


bindir = server_programs()
if bindir is None:
    print("SKIPPED: no initdb (Debian: apt-get install postgresql; ./dev test installs it)")
    sys.exit(77)

# PostgreSQL refuses to run as root: as root, the cluster belongs to the postgres user.
as_user = []
if os.geteuid() == 0:
    try:
        pwd.getpwnam("postgres")
    except KeyError:
        print("SKIPPED: running as root, and there is no postgres user to own the cluster")
        sys.exit(77)
    as_user = ["runuser", "-u", "postgres", "--"]

folder = tempfile.mkdtemp(prefix="board-pg-")
data, sockets = os.path.join(folder, "data"), os.path.join(folder, "run")
os.makedirs(sockets)
if as_user:
    os.chmod(folder, 0o755)
    shutil.chown(sockets, "postgres")
    os.chown(folder, pwd.getpwnam("postgres").pw_uid, -1)


def pg(program, *args, **kwargs):
    return subprocess.run([*as_user, os.path.join(bindir, program), *args], check=True,
                          capture_output=True, text=True, timeout=120, **kwargs)


def step_restart(board):
    """The database restarted under a running board: a submission may be refused while it is
    down, and the board answers again once it is back."""
    pg("pg_ctl", "-D", data, "-w", "-l", os.path.join(folder, "log"), "-m", "fast", "restart")
    answered = []
    for i in range(40):
        status, _ = board.submit("after", recording(65000 + i))
        answered.append(status)
        if status == 201:
            break
        check(status == 503, f"a submission while the database restarted got {status}")
    check(answered[-1] == 201, f"the board never recovered its database: {answered}")


started = False
boards = []
try:
    pg("initdb", "-D", data, "-U", "postgres", "-A", "trust", "--no-sync", "-E", "UTF8")
    # No TCP at all: the socket in the temporary folder is the only way in.
    pg("pg_ctl", "-D", data, "-w", "-l", os.path.join(folder, "log"), "-o",
       f"-c listen_addresses='' -k {sockets} -c fsync=on", "start")
    started = True
    url = f"postgresql:///postgres?host={sockets}&user=postgres"

    a = Board(binary, url, "--rate", "0")
    b = Board(binary, url, "--rate", "0")
    boards += [a, b]
    texts = [recording(60000 + i) for i in range(60)]
    answers = {"a": [], "b": []}

    def submit_all(board, key, order):
        connection = board.connection()
        for i in order:
            answers[key].append(board.submit(f"p{i}", texts[i], connection=connection))
        connection.close()

    threads = [threading.Thread(target=submit_all, args=(a, "a", range(60))),
               threading.Thread(target=submit_all, args=(b, "b", reversed(range(60))))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=120)
    everything = answers["a"] + answers["b"]
    check(len(everything) == 120, "every submission answered")
    check(all(status in (200, 201) for status, _ in everything),
          [s for s in everything if s[0] not in (200, 201)][:3])
    created = [entry["hash"] for status, entry in everything if status == 201]
    check(len(created) == 60 and len(set(created)) == 60,
          f"each recording created once: {len(created)} created, {len(set(created))} distinct")
    _, board_a = a.request("GET", "/api/board?limit=100")
    _, board_b = b.request("GET", "/api/board?limit=100")
    check(board_a["entries"] == board_b["entries"], "the two boards list the same")
    check(len(board_a["entries"]) == 60, f"{len(board_a['entries'])} entries, not 60")
    ranks = {entry["hash"]: entry["rank"] for entry in board_a["entries"]}
    check(sorted(ranks.values()) == list(range(1, 61)), "ranks 1 to 60, each once")
    step_restart(a)
    for board in boards:
        board.stop()
    boards.clear()

    answered = kill9_during_submissions(binary, url, 70000)
    print(f"two boards, one database: 60 entries, ranks agree; kill -9: {answered} kept")
    print("PASS")
finally:
    for board in boards:
        board.stop()
    if started:
        pg("pg_ctl", "-D", data, "-m", "immediate", "stop")
    shutil.rmtree(folder, ignore_errors=True)
