#!/usr/bin/env python3
"""Plays the autoplay bot over several seeds and prints what a change to the game's results is judged by:
levels won, mean level time, mean horde and mean zombies lost (per level played), and a digest of every
line so that two builds can be compared for identical play.

  tools/bot_stats.py [--horde PATH] [--assets DIR] [--seeds 1-10] [--levels 10] [--jobs 8]
                     [--lines FILE] [--per-level]

Each seed runs in a fresh data folder (no saved progress, no warm navigation cache). --per-level adds a
table by level number: levels won, mean and median time of the won levels, and the means of horde, shots
and zombies lost over the levels played."""
import argparse
import os
import concurrent.futures
import hashlib
import re
import statistics
import subprocess
import sys
import tempfile

# A level the bot gave up on ("abandoned after") counts as played and not won, with no shots or losses.
LINE = re.compile(r"^level (\d+): (won|lost|abandoned) (?:in|after) ([\d.]+) s, horde (\d+), cops (\d+)/(\d+)"
                  r"(?:, shots (\d+), zombies lost (\d+))?")


def seeds(text):
    out = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-")
            out.extend(range(int(a), int(b) + 1))
        else:
            out.append(int(part))
    return out


def default_horde():
    """The checkout's test build (scripts/test) if there is one, else its Release build (scripts/play)."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    builds = [os.path.join(root, b, "bin", "horde") for b in ("build", "build-release")]
    return next((b for b in builds if os.path.exists(b)), builds[0])


def play(horde, assets, seed, levels):
    with tempfile.TemporaryDirectory(prefix="bot-stats-") as data:
        command = [horde, "--headless", "--autoplay", "--levels", str(levels), "--seed", str(seed), "--data-dir", data]
        if assets:
            command += ["--assets", assets]
        run = subprocess.run(command, capture_output=True, text=True, timeout=levels * 300)
    return seed, [l for l in run.stdout.splitlines() if l.startswith("level ")]


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--horde", default=default_horde(),
                   help="the program (default: the test build's build/bin/horde, else the player's build-release/bin/horde)")
    p.add_argument("--seeds", default="1-10")
    p.add_argument("--levels", type=int, default=10)
    p.add_argument("--jobs", type=int, default=8)
    p.add_argument("--assets", help="the content folder the game plays (default: the game's own choice)")
    p.add_argument("--lines", help="write every seed's lines to this file")
    p.add_argument("--per-level", action="store_true", help="also print the figures of each level number")
    a = p.parse_args()

    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        results = sorted(pool.map(lambda s: play(a.horde, a.assets, s, a.levels), seeds(a.seeds)))

    played = won = 0
    time = horde = lost = 0.0
    digest = hashlib.sha256()
    text = []
    by_level = {}
    won_times = []
    for seed, lines in results:
        for line in lines:
            text.append(f"seed {seed}: {line}")
            digest.update(f"{seed}:{line}\n".encode())
            m = LINE.match(line)
            if not m:
                continue
            played += 1
            won += m.group(2) == "won"
            time += float(m.group(3))
            horde += int(m.group(4))
            lost += int(m.group(8) or 0)
            by_level.setdefault(int(m.group(1)), []).append(m)
            if m.group(2) == "won":
                won_times.append(float(m.group(3)))
    if a.lines:
        with open(a.lines, "w") as f:
            f.write("\n".join(text) + "\n")
    if not played:
        print("no level lines (did the game run?)", file=sys.stderr)
        return 1
    print(f"seeds {a.seeds}, {a.levels} levels: won {won}/{played}, mean level time {time / played:.1f} s, "
          f"horde {horde / played:.2f}, zombies lost {lost / played:.2f}, lines digest {digest.hexdigest()[:12]}")
    if a.per_level:
        print_levels(by_level, won_times)
    return 0


def print_levels(by_level, won_times):
    """One row per level number: won, time of the won levels (mean, median), then means over all played."""
    print(f"median time of won levels {statistics.median(won_times) if won_times else 0:.1f} s")
    print("level  won    time mean  median   horde   shots  zombies lost")
    for level in sorted(by_level):
        rows = by_level[level]
        times = [float(m.group(3)) for m in rows if m.group(2) == "won"]
        mean = lambda group: sum(int(m.group(group) or 0) for m in rows) / len(rows)
        print(f"{level:5d}  {len(times):2d}/{len(rows):<2d} {statistics.mean(times) if times else 0:9.1f} "
              f"{statistics.median(times) if times else 0:7.1f} {mean(4):7.1f} {mean(7):7.1f} {mean(8):13.1f}")


if __name__ == "__main__":
    sys.exit(main())
