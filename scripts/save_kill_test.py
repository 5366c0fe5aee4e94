#!/usr/bin/env python3
"""Kills the game at random moments of bot play, many times over one data folder, and
checks after every run that the save was neither lost nor torn.

Each run is `zorelle --headless --bot` on the saved level; most are SIGKILLed at a random
time, some run to their end. After each run the save must open with SQLite's integrity
check passing, nothing may have been moved aside, and the record must be whole: a level's
end moves the level number, the reported level, the attempt counter and the coins in one
commit, so
  - the reported level and the attempt counter never go back (nothing lost),
  - the level number follows the reported level round the loop of 5,
  - the coins change only together with a won level,
  - every analytics line but a torn last one is whole JSON.
Prints: runs, kills tried, commits confirmed (level ends found saved), lost, torn.

  scripts/save_kill_test.py --runs 300 [--game build/release/zorelle] [--seed 1]
                            [--content-dir content]
"""
import argparse
import json
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

LOOP = 5


def record(path):
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        verdict = db.execute("PRAGMA integrity_check").fetchone()[0]
        rows = {k: v for k, t, v in db.execute("SELECT key, type, value FROM prefs")}
    finally:
        db.close()
    return verdict, rows


def outbox_problems(folder):
    bad = 0
    torn = 0
    for name in ("report.jsonl", "app.jsonl"):
        path = os.path.join(folder, "analytics", name)
        if not os.path.exists(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
        lines = data.split(b"\n")
        tail = lines.pop()  # after the last line break: empty unless torn
        if tail:
            torn += 1
        for line in lines:
            try:
                json.loads(line)
            except ValueError:
                bad += 1
    return bad, torn


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=300)
    ap.add_argument("--game", default="build/release/zorelle")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--data-dir", default="")
    ap.add_argument("--content-dir", default="content")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    folder = args.data_dir or tempfile.mkdtemp(prefix="zr-kill-")
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    prefs = os.path.join(folder, "prefs.db")

    kills = confirmed = lost = torn_records = bad_lines = torn_tails = 0
    last = None
    for run in range(args.runs):
        cmd = [args.game, "--headless", "--bot", "--data-dir", folder,
               "--content-dir", args.content_dir,
               "--seed", str(rng.randrange(1, 1000))]
        p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        killed = rng.random() < 0.85
        if killed:
            time.sleep(rng.uniform(0.02, 0.9))
            if p.poll() is None:
                p.send_signal(signal.SIGKILL)
                kills += 1
            else:
                killed = False
        p.wait()
        if not killed and p.returncode != 0:
            print(f"run {run}: exit {p.returncode}", file=sys.stderr)

        damaged = [n for n in os.listdir(folder) if "damaged" in n]
        if not os.path.exists(prefs):
            if last is not None:
                lost += 1
                print(f"run {run}: prefs.db is gone", file=sys.stderr)
            continue
        verdict, rows = record(prefs)
        if verdict != "ok" or damaged:
            lost += 1
            print(f"run {run}: integrity {verdict!r}, moved aside {damaged}", file=sys.stderr)
            continue
        if not all(k in rows for k in ("0", "1", "2", "3")):
            if last is not None:
                torn_records += 1
                print(f"run {run}: keys missing {sorted(rows)}", file=sys.stderr)
            continue
        now = {"level": rows["0"], "reported": rows["1"], "attempts": rows["2"],
               "coins": rows["3"]}
        if (now["level"] - 1) % LOOP != (now["reported"] - 1) % LOOP:
            torn_records += 1
            print(f"run {run}: level {now['level']} apart from reported {now['reported']}",
                  file=sys.stderr)
        if last is not None:
            if now["reported"] < last["reported"] or now["attempts"] < last["attempts"]:
                lost += 1
                print(f"run {run}: went back from {last} to {now}", file=sys.stderr)
            won = now["reported"] - last["reported"]
            if won == 0 and now["coins"] != last["coins"]:
                torn_records += 1
                print(f"run {run}: coins moved without a level end: {last} -> {now}",
                      file=sys.stderr)
            if now["attempts"] - last["attempts"] < won:
                torn_records += 1
                print(f"run {run}: reported level ahead of attempts: {last} -> {now}",
                      file=sys.stderr)
            confirmed += now["attempts"] - last["attempts"]
        else:
            confirmed += now["attempts"] - 1
        last = now
        bad, torn = outbox_problems(folder)
        bad_lines = max(bad_lines, bad)
        torn_tails += torn

    print(json.dumps({"runs": args.runs, "killsTried": kills, "commitsConfirmed": confirmed,
                      "lost": lost, "tornRecords": torn_records,
                      "badOutboxLines": bad_lines, "runsEndingInATornOutboxLine": torn_tails,
                      "final": last, "dataDir": folder}))
    return 0 if lost == 0 and torn_records == 0 and bad_lines == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
