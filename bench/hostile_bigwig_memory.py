"""Peak memory of orsimo reading bigWig files whose tree nodes overlap.

Usage: /usr/bin/python3 bench/hostile_bigwig_memory.py ORSIMO [THREADS...]

Writes a small bigWig file with pyBigWig, and two copies of it given a crafted tree: a data index
(1.6 MB) and a chromosome tree (0.66 MB) whose 65,535 root children point one byte apart into the
same bytes. Runs `orsimo reference-point` with the good file and each crafted one as score files,
at each thread count (default 1 and the processors available), and prints the exit status, the
wall time and the peak resident memory of every run. A damaged file should give NaN (index) or a
failure (chromosome tree) within a few MB. Every run is held to 32 GiB of address space.
"""
import os
import resource
import subprocess
import sys
import tempfile
import time

import pyBigWig

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from bigwig_shapes import with_overlapping_chrom_tree, with_overlapping_index  # noqa: E402

CAP = 32 << 30


def main():
    orsimo = sys.argv[1]
    threads = [int(t) for t in sys.argv[2:]] or [1, len(os.sched_getaffinity(0))]
    work = tempfile.mkdtemp(prefix="hostile-bigwig-")
    good = os.path.join(work, "good.bw")
    bw = pyBigWig.open(good, "w")
    bw.addHeader([("chr1", 5000), ("chr2", 3000)], maxZooms=0)
    bw.addEntries("chr1", 0, values=[float(i % 7) + 0.5 for i in range(5000)], span=1, step=1)
    bw.close()
    with open(good, "rb") as f:
        data = f.read()
    files = {"good": good}
    for name, craft in (("overlapping index", with_overlapping_index),
                        ("overlapping chromosome tree", with_overlapping_chrom_tree)):
        path = os.path.join(work, name.replace(" ", "_") + ".bw")
        with open(path, "wb") as f:
            f.write(craft(data, 65535))
        files[name] = path
    regions = os.path.join(work, "regions.bed")
    with open(regions, "w") as f:
        f.write("".join(f"chr1\t{s}\t{s + 500}\tg{s}\t0\t+\n" for s in range(1000, 4000, 100)))

    # Inherited by the runs.
    resource.setrlimit(resource.RLIMIT_AS, (CAP, resource.getrlimit(resource.RLIMIT_AS)[1]))
    peak = os.path.join(work, "peak")
    print(f"{'file':<30}{'size':>10}{'threads':>9}{'status':>8}{'seconds':>9}{'peak MB':>9}")
    for name, path in files.items():
        for n in threads:
            start = time.monotonic()
            done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak, orsimo,
                                   "reference-point", "-S", good, path, "-R", regions, "-o",
                                   os.path.join(work, "m.gz"), "-q", "-p", str(n)],
                                  stderr=subprocess.DEVNULL)
            seconds = time.monotonic() - start
            with open(peak) as f:
                kilobytes = int(f.read().split()[-1])
            print(f"{name:<30}{os.path.getsize(path):>10}{n:>9}{done.returncode:>8}"
                  f"{seconds:>9.2f}{kilobytes / 1024:>9.1f}")

if __name__ == "__main__":
    main()
