#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Symbols per second from one thread and from several, each symbol encoded and drawn as a
PNG: the work hexolan does without the interpreter's lock. For each resolution it prints the
two rates and their ratio, the median of a few rounds (a busy machine moves single rounds).

    PYTHONPATH=build-python/python python3 python/bench/threads.py [--threads 4] [--dpi 200,600]
"""
import argparse
import statistics
import threading
import time

import hexolan


def rate(threads, seconds, dpi):
    counts = [0] * threads
    stop = time.perf_counter() + seconds

    def work(k):
        n = 0
        while time.perf_counter() < stop:
            hexolan.Symbol(f"PARCEL {k}-{n} FOR KÖLN, 12 RUE DE LA PAIX").png(dpi=dpi)
            n += 1
        counts[k] = n

    pool = [threading.Thread(target=work, args=(k,)) for k in range(threads)]
    start = time.perf_counter()
    for t in pool:
        t.start()
    for t in pool:
        t.join()
    return sum(counts) / (time.perf_counter() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--seconds", type=float, default=1.5, help="of each round")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--dpi", default="200,600", help="resolutions, comma-separated")
    args = parser.parse_args()
    for dpi in (int(d) for d in args.dpi.split(",")):
        rounds = [(rate(1, args.seconds, dpi), rate(args.threads, args.seconds, dpi)) for _ in range(args.rounds)]
        one, many = rounds[[m / o for o, m in rounds].index(statistics.median_low([m / o for o, m in rounds]))]
        print(f"PNG at {dpi} dpi: 1 thread {one:.0f} symbols/s, {args.threads} threads {many:.0f} symbols/s: "
              f"{many / one:.2f}x (median of {args.rounds} rounds)")


if __name__ == "__main__":
    main()
