"""Writes pyBigWig's answers to a fixed set of values queries on one bigWig file.

Usage: bigwig_pyvalues.py OUTDIR FILE...

OUTDIR/<i>.bin gets, for the i-th FILE (from 0), little-endian: u8 opened; then per query u32 name length, name bytes, u32 start,
u32 end, u8 ok, and when ok (end - start) float32 values. The queries are the first
3,000,000 bases of every chromosome and 100 random intervals per chromosome (seeded).
"""
import random
import struct
import sys

import numpy
import pyBigWig


def answer(path, out_path):
    with open(out_path, "wb") as out:
        try:
            bw = pyBigWig.open(path)
        except RuntimeError:
            bw = None
        if bw is None:
            out.write(b"\0")
            return
        out.write(b"\1")
        rng = random.Random(1234)
        for name, length in bw.chroms().items():
            queries = [(0, min(length, 3_000_000))]
            for _ in range(100):
                start = rng.randrange(length)
                end = min(length, start + 1 + rng.randrange(10_000))
                queries.append((start, end))
            for start, end in queries:
                encoded = name.encode()
                out.write(struct.pack("<I", len(encoded)) + encoded + struct.pack("<II", start, end))
                try:
                    values = bw.values(name, start, end, numpy=True).astype(numpy.float32)
                except RuntimeError:
                    out.write(b"\0")
                    continue
                out.write(b"\1" + values.tobytes())


def main():
    out_dir = sys.argv[1]
    for i, path in enumerate(sys.argv[2:]):
        answer(path, f"{out_dir}/{i}.bin")


main()
