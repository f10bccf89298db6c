#!/usr/bin/env python3
"""Peak resident memory of the headless player over N and 10N rounds or taps, from a script
file and from standard input. A player whose memory stays flat shows a ratio near 1.0
between the two; the N run is the floor the 10N run is read against.

Usage: player_memory.py PLAYER [--rounds N] [--taps N] [--runs R]
Rounds: the result screen's Share and Retry, then the whole round run out (80 s of game
time). Taps: on the board of one round, which runs out early; the rest land on the result
screen's background."""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

BOARD = [(77, 145), (132, 200), (187, 255), (242, 310), (297, 365), (352, 420), (407, 475)]


# Written a line at a time: a forked child starts with this process's memory, which must
# stay below the player's own.
def rounds_script(n, f):
    f.write("start\nadvance 7.1\ntap 240 362\nadvance 80\n")
    for _ in range(n):
        f.write("tap 120 230\ntap 360 230\nadvance 80\n")


def taps_script(n, f):
    f.write("start\nadvance 7.1\ntap 240 362\nadvance 6\n")
    for i in range(n):
        f.write(f"tap {BOARD[i % 7][0]} {BOARD[i % 7][1]}\n")


def peak_kib(player, script, stdin):
    """One run's peak resident set in KiB, as the kernel accounts the finished child."""
    with tempfile.TemporaryDirectory() as data, open(os.devnull, "wb") as null, open(script, "rb") as text:
        args = [player, "--headless", "--data", data] + ([] if stdin else ["--script", script])
        proc = subprocess.Popen(args, stdin=text if stdin else subprocess.DEVNULL, stdout=null, stderr=null)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            raise SystemExit(f"{' '.join(args)}: exit {proc.returncode}")
        return usage.ru_maxrss


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("player")
    p.add_argument("--rounds", type=int, default=200)
    p.add_argument("--taps", type=int, default=200000)
    p.add_argument("--runs", type=int, default=3)
    a = p.parse_args()
    print(f"{'case':<22}{'N':>10}{'peak N MiB':>13}{'peak 10N MiB':>15}{'10N/N':>8}  (medians of {a.runs})")
    with tempfile.TemporaryDirectory() as tmp:
        for kind, make, n in [("rounds", rounds_script, a.rounds), ("taps", taps_script, a.taps)]:
            files = {}
            for count in (n, 10 * n):
                files[count] = os.path.join(tmp, f"{kind}-{count}.script")
                with open(files[count], "w") as f:
                    make(count, f)
            for stdin in (False, True):
                peaks = [statistics.median(peak_kib(a.player, files[c], stdin) for _ in range(a.runs)) / 1024
                         for c in (n, 10 * n)]
                case = f"{kind} {'stdin' if stdin else '--script'}"
                print(f"{case:<22}{n:>10}{peaks[0]:>13.1f}{peaks[1]:>15.1f}{peaks[1] / peaks[0]:>8.2f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
