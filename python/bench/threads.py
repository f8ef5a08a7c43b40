#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Symbols per second from one thread and from several, each symbol encoded and drawn as a
PNG: the work hexolan does without the interpreter's lock. For each resolution it prints the
two rates and their ratio, the median of a few rounds (a busy machine moves single rounds).

    PYTHONPATH=build-python/python python3 python/bench/threads.py [--threads 4] [--dpi 200,600] [--batch 64]

Each symbol drawn by its own call hands the interpreter's lock back and forth twice; when the
symbol is small that hand-over, not the drawing, sets the pace. hexolan.files() draws a share
of a batch in one call, which the second table measures.
"""
import argparse
import statistics
import threading
import time

import hexolan


def rate(threads, seconds, dpi, batch):
    counts = [0] * threads
    stop = time.perf_counter() + seconds

    def message(k, n):
        return f"PARCEL {k}-{n} FOR KÖLN, 12 RUE DE LA PAIX"

    def work(k):
        n = 0
        while time.perf_counter() < stop:
            if batch:
                hexolan.files([hexolan.Symbol(message(k, n + j)) for j in range(batch)], "png", dpi=dpi)
                n += batch
            else:
                hexolan.Symbol(message(k, n)).png(dpi=dpi)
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
    parser.add_argument("--dpi", default="200,300,600", help="resolutions, comma-separated")
    parser.add_argument("--batch", type=int, default=64,
                        help="symbols drawn by each hexolan.files() call in the second table (0: none)")
    args = parser.parse_args()
    ways = [(0, "Symbol.png()")] + ([(args.batch, f"hexolan.files() of {args.batch}")] if args.batch else [])
    for batch, way in ways:
        for dpi in (int(d) for d in args.dpi.split(",")):
            rounds = [(rate(1, args.seconds, dpi, batch), rate(args.threads, args.seconds, dpi, batch))
                      for _ in range(args.rounds)]
            one, many = rounds[[m / o for o, m in rounds].index(statistics.median_low([m / o for o, m in rounds]))]
            print(f"{way}, PNG at {dpi} dpi: 1 thread {one:.0f} symbols/s, {args.threads} threads {many:.0f} "
                  f"symbols/s: {many / one:.2f}x (median of {args.rounds} rounds)")


if __name__ == "__main__":
    main()
