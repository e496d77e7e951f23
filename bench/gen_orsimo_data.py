#!/usr/bin/python3
"""Writes the input data of the orsimo benchmarks into a cache directory.

Four bigWig score files over five chromosomes of about 50 Mbp each, shaped like the coverage tracks
velkin writes (runs of 50-base bins, merged where neighbouring bins have the same value, with gaps
where there is no coverage), a BED6 file of 50,000 genes on both strands, and a BED6 catalogue of
1,000,000 elements of 500 bases (like a catalogue of candidate regulatory elements). The output
depends only on the seeds, so every run of the benchmark reads the same data.

Usage: gen_orsimo_data.py [CACHE_DIR]   (default /tmp/orsimo-bench)
Needs pyBigWig and numpy (run with /usr/bin/python3).
"""

import os
import sys
import time

import numpy as np
import pyBigWig

SEED = 20240611
BIN = 50
SAMPLES = 4
GENES = 50_000
ELEMENTS = 1_000_000
ELEMENT_LEN = 500
CHROMS = [
    ("chr1", 52_437_811),
    ("chr2", 49_873_209),
    ("chr3", 51_006_457),
    ("chr4", 47_712_938),
    ("chr5", 50_391_274),
]
# Sequencing depth of each sample: mean reads per 50-base bin and the normalisation factor that
# turns counts into the written values (CPM-like, so the values are not integers).
DEPTHS = [2.5, 3.5, 1.8, 4.5]
SCALES = [0.0372, 0.0291, 0.0517, 0.0204]


def place_regions(rng, count, draw_lengths):
    """`count` regions as (chrom index, start, end, strand), sorted by chromosome and start: each
    on a chromosome drawn by length, with a length from draw_lengths(count), placed uniformly."""
    lengths = np.array([length for _, length in CHROMS], dtype=np.int64)
    chrom_of = rng.choice(len(CHROMS), size=count, p=lengths / lengths.sum())
    region_len = draw_lengths(count)
    start = (rng.random(count) * (lengths[chrom_of] - region_len)).astype(np.int64)
    end = start + region_len
    strand = np.where(rng.random(count) < 0.5, "+", "-")
    order = np.lexsort((start, chrom_of))
    return chrom_of[order], start[order], end[order], strand[order]


def make_genes(rng):
    """Genes with lengths log-normal around 15 kb, from a few hundred bases to about 2 Mbp."""
    return place_regions(rng, GENES, lambda n: np.clip(
        np.exp(rng.normal(np.log(15_000), 1.3, size=n)).astype(np.int64), 300, 2_000_000))


def make_elements(rng):
    """Elements of ELEMENT_LEN bases; they may overlap, as the elements of a real catalogue from
    several cell types do."""
    return place_regions(rng, ELEMENTS, lambda n: np.full(n, ELEMENT_LEN, dtype=np.int64))


def shared_profile(rng, n_bins, tss_bins):
    """Log-intensity along one chromosome, common to all samples: a slowly wandering background,
    enrichment around part of the TSSs, and stretches without any coverage."""
    # AR(1) over 1-kb blocks gives domains of higher and lower signal.
    blocks = n_bins // 20 + 1
    noise = rng.normal(0.0, 0.35, size=blocks)
    walk = np.empty(blocks)
    acc = 0.0
    for i in range(0, blocks, 4096):
        chunk = noise[i:i + 4096]
        out = np.empty(len(chunk))
        for j, x in enumerate(chunk):
            acc = 0.9 * acc + x
            out[j] = acc
        walk[i:i + len(chunk)] = out
    profile = np.repeat(walk, 20)[:n_bins]
    # Promoter peaks: a 2-kb window around 60 % of the TSSs.
    boost = np.zeros(n_bins)
    marked = tss_bins[rng.random(len(tss_bins)) < 0.6]
    height = rng.gamma(2.0, 0.6, size=len(marked))
    for offset in range(-20, 21):
        idx = np.clip(marked + offset, 0, n_bins - 1)
        np.add.at(boost, idx, height * np.exp(-(offset / 8.0) ** 2))
    # Capped so that a cluster of overlapping peaks stays within a plausible range.
    profile = profile + np.minimum(boost, 3.0)
    # Unmappable stretches: one of 1 to 3 Mbp near the middle and a few hundred of 1 to 20 kb.
    dead = np.zeros(n_bins, dtype=bool)
    mid = int(n_bins * rng.uniform(0.35, 0.6))
    dead[mid:mid + int(rng.uniform(20_000, 60_000))] = True
    for s in rng.integers(0, n_bins, size=300):
        dead[s:s + int(rng.integers(20, 400))] = True
    return profile, dead


def runs(values, chrom_len):
    """bedGraph runs of the non-zero bins: (starts, ends, values) with equal neighbours merged."""
    n = len(values)
    nonzero = values != 0
    change = np.empty(n, dtype=bool)
    change[0] = True
    change[1:] = (values[1:] != values[:-1]) | (nonzero[1:] != nonzero[:-1])
    first = np.flatnonzero(change)
    last = np.append(first[1:], n)
    keep = nonzero[first]
    first, last = first[keep], last[keep]
    starts = first.astype(np.int64) * BIN
    ends = np.minimum(last.astype(np.int64) * BIN, chrom_len)
    return starts, ends, values[first].astype(np.float64)


def write_bed(path, regions, name):
    """BED6 lines; `name` formats the 1-based index of a region into its name."""
    chrom_of, start, end, strand = regions
    tmp = path + ".tmp"
    with open(tmp, "w") as out:
        for i in range(len(start)):
            out.write(f"{CHROMS[chrom_of[i]][0]}\t{start[i]}\t{end[i]}\t{name(i + 1)}\t0\t{strand[i]}\n")
    os.replace(tmp, path)


def main():
    cache = sys.argv[1] if len(sys.argv) > 1 else "/tmp/orsimo-bench"
    os.makedirs(cache, exist_ok=True)
    began = time.time()
    rng = np.random.default_rng(SEED)
    genes = make_genes(rng)
    write_bed(os.path.join(cache, "regions.bed"), genes, lambda i: f"gene{i:05d}")
    # A generator of its own, so that the genes and the tracks stay as they were without it.
    write_bed(os.path.join(cache, "elements.bed"), make_elements(np.random.default_rng(SEED + 1)),
              lambda i: f"element{i:07d}")

    writers, tmp_paths = [], []
    for s in range(SAMPLES):
        tmp = os.path.join(cache, f"sample{s + 1}.bw.tmp")
        bw = pyBigWig.open(tmp, "w")
        bw.addHeader(CHROMS, maxZooms=10)
        writers.append(bw)
        tmp_paths.append(tmp)

    chrom_of, start, end, strand = genes
    entries = [0] * SAMPLES
    for c, (name, length) in enumerate(CHROMS):
        n_bins = (length + BIN - 1) // BIN
        on_chrom = chrom_of == c
        tss = np.where(strand[on_chrom] == "+", start[on_chrom], end[on_chrom] - 1)
        profile, dead = shared_profile(rng, n_bins, tss // BIN)
        for s in range(SAMPLES):
            # Each sample follows the shared profile with its own depth and a little noise.
            own = profile + rng.normal(0.0, 0.15, size=n_bins)
            lam = DEPTHS[s] * np.exp(own - 0.5)
            counts = rng.poisson(lam)
            counts[dead] = 0
            values = (counts * SCALES[s]).astype(np.float32)
            starts, ends, vals = runs(values, length)
            writers[s].addEntries([name] * len(starts), starts, ends=ends, values=vals)
            entries[s] += len(starts)

    for s, bw in enumerate(writers):
        bw.close()
        os.replace(tmp_paths[s], os.path.join(cache, f"sample{s + 1}.bw"))
    print(f"wrote {cache}: {GENES} genes, {ELEMENTS} elements, {SAMPLES} bigWig files with {entries} entries "
          f"in {time.time() - began:.1f} s")


if __name__ == "__main__":
    main()
