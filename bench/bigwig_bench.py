"""Benchmark of our bigWig writer and reader against pyBigWig on the same data.

Usage: /usr/bin/python3 bench/bigwig_bench.py BUILD_DIR [WORK_DIR]

BUILD_DIR is a build made with -DBUILD_BENCH=ON (it holds bench/bigwig_bench). The data are
generated deterministically in WORK_DIR (default /tmp/bigwig-bench) unless already there: a
whole-genome bedGraph of 50-base bins over the human chromosome sizes, with runs of equal counts
merged the way coverage tracks merge them (about 5 million lines), and 50,000 regions of 2 kb.

Writer: our writer converts the bedGraph file; the pyBigWig writer reads the same lines in
Python, batches them per chromosome into arrays and hands them to addEntries. Reader: the values
of the 50,000 regions, one query at a time on one thread, against a loop over pyBigWig's
values(..., numpy=True). Both are timed without process start-up; each is run 3 times and the
best time is reported. Checksums of the values show that both read the same numbers.
"""
import os
import random
import subprocess
import sys
import time

import numpy
import pyBigWig

HG38 = [("chr1", 248956422), ("chr2", 242193529), ("chr3", 198295559), ("chr4", 190214555),
        ("chr5", 181538259), ("chr6", 170805979), ("chr7", 159345973), ("chr8", 145138636),
        ("chr9", 138394717), ("chr10", 133797422), ("chr11", 135086622), ("chr12", 133275309),
        ("chr13", 114364328), ("chr14", 107043718), ("chr15", 101991189), ("chr16", 90338345),
        ("chr17", 83257441), ("chr18", 80373285), ("chr19", 58617616), ("chr20", 64444167),
        ("chr21", 46709983), ("chr22", 50818468), ("chrX", 156040895), ("chrY", 57227415)]
BIN = 50
RUNS = 3


def generate(work):
    sizes = os.path.join(work, "sizes.txt")
    bedgraph = os.path.join(work, "genome.bedGraph")
    regions = os.path.join(work, "regions.txt")
    if all(os.path.exists(p) for p in (sizes, bedgraph, regions)):
        return sizes, bedgraph, regions
    os.makedirs(work, exist_ok=True)
    ordered = sorted(HG38, key=lambda c: c[0].encode())  # the writer needs byte order
    with open(sizes, "w") as f:
        f.writelines(f"{n}\t{l}\n" for n, l in ordered)
    rng = numpy.random.default_rng(42)
    scale = 0.0371
    with open(bedgraph + ".part", "w") as out:
        for name, length in ordered:
            bins = (length + BIN - 1) // BIN
            # A slowly varying depth with noise: mostly low counts in patches, long zero stretches.
            depth = numpy.repeat(rng.gamma(0.3, 3.0, bins // 400 + 1), 400)[:bins]
            counts = rng.poisson(depth * 0.06)
            change = numpy.flatnonzero(numpy.diff(counts)) + 1
            starts = numpy.concatenate(([0], change)) * BIN
            ends = numpy.concatenate((change * BIN, [length]))
            values = counts[numpy.concatenate(([0], change))]
            texts = {v: f"{v * scale:.6g}" if v else "0" for v in numpy.unique(values)}
            out.writelines(f"{name}\t{s}\t{e}\t{texts[v]}\n" for s, e, v in zip(starts.tolist(), ends.tolist(), values.tolist()))
    os.rename(bedgraph + ".part", bedgraph)
    pick = random.Random(7)
    rows = []
    for _ in range(50_000):
        name, length = pick.choice(HG38)
        start = pick.randrange(length - 2000)
        rows.append((name, start, start + 2000))
    rows.sort(key=lambda r: (r[0].encode(), r[1]))
    with open(regions, "w") as f:
        f.writelines(f"{n}\t{s}\t{e}\n" for n, s, e in rows)
    return sizes, bedgraph, regions


def pybigwig_write(sizes, bedgraph, out):
    start = time.perf_counter()
    chroms = []
    with open(sizes) as f:
        for line in f:
            name, length = line.split()
            chroms.append((name, int(length)))
    bw = pyBigWig.open(out, "w")
    bw.addHeader(chroms, maxZooms=10)

    def flush(name, starts, ends, values):
        if starts:
            bw.addEntries([name] * len(starts), starts, ends=ends, values=values)

    current, starts, ends, values = None, [], [], []
    with open(bedgraph) as f:
        for line in f:
            name, s, e, v = line.split("\t")
            if name != current or len(starts) >= 100_000:
                flush(current, starts, ends, values)
                current, starts, ends, values = name, [], [], []
            starts.append(int(s))
            ends.append(int(e))
            values.append(float(v))
    flush(current, starts, ends, values)
    bw.close()
    return time.perf_counter() - start


def pybigwig_read(path, regions):
    rows = []
    with open(regions) as f:
        for line in f:
            n, s, e = line.split()
            rows.append((n, int(s), int(e)))
    bw = pyBigWig.open(path)
    # The timed loop only queries; the checksum is a second, untimed pass.
    start = time.perf_counter()
    for n, s, e in rows:
        bw.values(n, s, e, numpy=True)
    elapsed = time.perf_counter() - start
    checksum = 0.0
    for n, s, e in rows:
        checksum += float(numpy.nansum(bw.values(n, s, e, numpy=True).astype(numpy.float64)))
    return elapsed, checksum


def ours(build, *args):
    done = subprocess.run([os.path.join(build, "bench", "bigwig_bench"), *args], check=True,
                          capture_output=True, text=True)
    return done.stdout.split()


def main():
    build = sys.argv[1]
    work = sys.argv[2] if len(sys.argv) > 2 else "/tmp/bigwig-bench"
    sizes, bedgraph, regions = generate(work)
    with open(bedgraph) as f:
        lines = sum(1 for _ in f)
    print(f"bedGraph: {lines:,} lines, {os.path.getsize(bedgraph) / 1e6:.1f} MB")
    our_bw = os.path.join(work, "ours.bw")
    their_bw = os.path.join(work, "pybigwig.bw")
    t_ours = min(float(ours(build, "write", sizes, bedgraph, our_bw)[0]) for _ in range(RUNS))
    t_theirs = min(pybigwig_write(sizes, bedgraph, their_bw) for _ in range(RUNS))
    s_ours, s_theirs = os.path.getsize(our_bw), os.path.getsize(their_bw)
    print(f"write: ours {t_ours:.2f} s, pyBigWig {t_theirs:.2f} s, speed-up {t_theirs / t_ours:.1f}x")
    print(f"size:  ours {s_ours / 1e6:.1f} MB, pyBigWig {s_theirs / 1e6:.1f} MB, ratio {s_ours / s_theirs:.3f}")
    reads = [ours(build, "read", our_bw, regions) for _ in range(RUNS)]
    r_ours = min(float(r[0]) for r in reads)
    c_ours, failed = float(reads[0][1]), int(reads[0][2])
    theirs = [pybigwig_read(our_bw, regions) for _ in range(RUNS)]
    r_theirs = min(t for t, _ in theirs)
    c_theirs = theirs[0][1]
    print(f"read 50,000 x 2 kb: ours {r_ours:.3f} s, pyBigWig {r_theirs:.3f} s, "
          f"speed-up {r_theirs / r_ours:.1f}x (checksums {c_ours:.4f} / {c_theirs:.4f}, {failed} failed)")


main()
