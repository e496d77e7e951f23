"""The three output files of orsimo runs compared whole against values worked out here.

The score files hold per-base values; the expected bin values follow the run's arithmetic step by
step in 32-bit floats (numpy), and the expected files are formatted here independently: the
matrix values as the shortest digits of the 32-bit float, the plain-text values as the exact value
rounded to four decimals with ties to even.
"""

import gzip
import json
import math
import os
import shutil
import subprocess
import tempfile
import unittest
from decimal import ROUND_HALF_EVEN, Decimal

import numpy as np
import pyBigWig

ORSIMO = os.environ["ORSIMO"]
GZIP_HEADER = bytes([0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF])
CHROMS = [("chr1", 3000), ("chr2", 2000)]
NAN = float("nan")


# Score files: per-base values of every sample, NaN where the file has no data.

def base_values(sample, chrom, length):
    """Values with many distinct 32-bit sums; sample 1 has gaps and a stretch of zeros."""
    values = []
    for pos in range(length):
        if chrom == "chr2" and 1200 <= pos < 1400:
            values.append(0.0)  # a stretch where every sample is zero
            continue
        if sample == 1 and (pos // 100) % 7 == 3:
            values.append(NAN)  # a gap in the second track
            continue
        v = ((pos * (37 + sample * 6)) % 23) * 0.37 - 1.5 + sample * 0.125
        values.append(float(np.float32(v)))
    return values


def write_bigwig(path, sample):
    bw = pyBigWig.open(path, "w")
    bw.addHeader(CHROMS, maxZooms=0)
    for chrom, length in CHROMS:
        values = base_values(sample, chrom, length)
        pos = 0
        while pos < length:  # one fixed-step run per stretch with data
            if math.isnan(values[pos]):
                pos += 1
                continue
            end = pos
            while end < length and not math.isnan(values[end]):
                end += 1
            bw.addEntries(chrom, pos, values=values[pos:end], span=1, step=1)
            pos = end
    bw.close()


# The run's arithmetic.

def f32(x):
    return np.float32(x)


def bin_mean(values):
    """Mean of the non-NaN values in 32-bit floats, summed one at a time from -0.0."""
    present = [f32(v) for v in values if not math.isnan(v)]
    if not present:
        return NAN
    total = f32(-0.0)
    for v in present:
        total = f32(total + v)
    return float(f32(total / f32(len(present))))


def sample_row(per_base, zones):
    """Bin values of zones [(intervals, bins)] laid over the per-base values of one chromosome."""
    bases = []
    for intervals, _ in zones:
        for start, end in intervals:
            bases.extend(per_base[p] if 0 <= p < len(per_base) else NAN for p in range(start, end))
    total = len(bases)
    out = []
    offset = 0
    for intervals, bins in zones:
        length = sum(end - start for start, end in intervals)
        if bins > 0:
            width = length / bins
            edges = [int(width * i + offset) for i in range(bins)] + [offset + length]
            for i in range(bins):
                a = edges[i]
                end = min(max(edges[i + 1], a + 1), total)
                out.append(NAN if a >= total else bin_mean(bases[a:end]))
        offset += length
    return out


class Region:
    def __init__(self, chrom, blocks, name, strand, group, score="0"):
        self.chrom, self.blocks, self.name = chrom, blocks, name
        self.strand, self.group, self.score = strand, group, score

    @property
    def start(self):
        return self.blocks[0][0]

    @property
    def end(self):
        return self.blocks[-1][1]


def tss_zones(region, up, down, n):
    """Reference point at the TSS, for regions longer than `down` bases."""
    if region.strand == "-":
        return [([(region.end - down, region.end)], down // n), ([(region.end, region.end + up)], up // n)]
    return [([(region.start - up, region.start)], up // n), ([(region.start, region.start + down)], down // n)]


def scaled_zones(region, up, down, body, n):
    """scale-regions without unscaled ends."""
    before, after = (down, up) if region.strand == "-" else (up, down)
    return [([(region.start - before, region.start)], before // n), ([], 0),
            (list(region.blocks), body // n), ([], 0), ([(region.end, region.end + after)], after // n)]


def matrix_rows(regions, samples, zones_of):
    rows = []
    for region in regions:
        row = []
        for sample in samples:
            values = sample_row(sample[region.chrom], zones_of(region))
            row.extend(reversed(values) if region.strand == "-" else values)
        rows.append(row)
    return rows


def finish_matrix(regions, rows, skip_zeros=False, sort=None):
    """Group order, the zero-row filter and a stable sort by the row maximum within each group."""
    order = sorted(range(len(regions)), key=lambda i: regions[i].group)
    pairs = [(regions[i], rows[i]) for i in order]
    if skip_zeros:
        def mean_is_zero(row):
            present = [float(v) for v in row if not math.isnan(v)]
            total = 0.0
            for v in present:
                total += v
            return not present or total / len(present) == 0.0
        pairs = [(r, row) for r, row in pairs if not mean_is_zero(row)]
    if sort == "descend-max":
        def key(row):
            present = [float(v) for v in row if not math.isnan(v)]
            return -max(present) if present else math.inf
        groups = {}
        for pair in pairs:
            groups.setdefault(pair[0].group, []).append(pair)
        pairs = [p for g in sorted(groups) for p in sorted(groups[g], key=lambda p: key(p[1]))]
    return [p[0] for p in pairs], [p[1] for p in pairs]


# The texts of the three files.

def shortest(v):
    return np.format_float_positional(f32(v), unique=True, trim="-")


def four_decimals(v):
    if math.isnan(v):
        return "nan"
    if math.isinf(v):
        return "inf" if v > 0 else "-inf"
    text = format(Decimal(float(f32(v))).quantize(Decimal("0.0001"), rounding=ROUND_HALF_EVEN), "f")
    if math.copysign(1.0, v) < 0 and not text.startswith("-"):
        text = "-" + text
    return text


def row_mean(row):
    present = [float(f32(v)) for v in row if not math.isnan(v)]
    if not present:
        return NAN
    total = 0.0
    for v in present:
        total += v
    return float(f32(total / len(present)))


def group_labels(regions, labels):
    out = []
    for i, region in enumerate(regions):
        if i == 0 or region.group != regions[i - 1].group:
            out.append(labels[region.group])
    return out


def boundaries(regions):
    if not regions:
        return [0, 0]
    out = [0]
    out.extend(i for i in range(1, len(regions)) if regions[i].group != regions[i - 1].group)
    out.append(len(regions))
    return out


def header_line(settings, regions, labels, samples, k):
    s = len(samples)
    header = {
        "bin avg type": "mean", "bin size": [settings["bin"]] * s, "body": [settings["body"]] * s,
        "downstream": [settings["down"]] * s, "group_boundaries": boundaries(regions),
        "group_labels": group_labels(regions, labels), "max threshold": None,
        "min threshold": None, "missing data as zero": False, "nan after end": False,
        "proc number": settings["threads"], "ref point": [settings["ref"]] * s,
        "sample_boundaries": [i * k for i in range(s + 1)], "sample_labels": samples,
        "scale": 1.0, "skip zeros": settings.get("skip_zeros", False),
        "sort regions": settings.get("sort_regions", "keep"),
        "sort using": settings.get("sort_using", "mean"), "unscaled 3 prime": [0] * s,
        "unscaled 5 prime": [0] * s, "upstream": [settings["up"]] * s, "verbose": False,
    }
    return "@" + json.dumps(header, sort_keys=True, separators=(",", ":"), ensure_ascii=False) + "\n"


def matrix_text(header, regions, rows):
    lines = [header]
    for region, row in zip(regions, rows):
        fields = [region.chrom, ",".join(str(b[0]) for b in region.blocks),
                  ",".join(str(b[1]) for b in region.blocks), region.name,
                  shortest(row_mean(row)), region.strand]
        fields.extend(shortest(v) for v in row)
        lines.append("\t".join(fields) + "\n")
    return "".join(lines)


def values_text(samples, k, rows):
    header = "#" + "\t".join(label for label in samples for _ in range(k)) + "\n"
    return header + "".join("\t".join(four_decimals(v) for v in row) + "\n" for row in rows)


def sorted_regions_text(regions, labels):
    lines = ["#chrom\tstart\tend\tname\tscore\tstrand\tthickStart\tthickEnd\titemRgb\tblockCount\t"
             "blockSizes\tblockStarts\tQuarnel_group\n"]
    for region in regions:
        start, end = region.start, region.end
        lines.append("\t".join(str(x) for x in [
            region.chrom, start, end, region.name, region.score, region.strand, start, end, 0,
            len(region.blocks), ",".join(str(e - s) for s, e in region.blocks),
            ",".join(str(s - start) for s, _ in region.blocks), labels[region.group]]) + "\n")
    return "".join(lines)


class OrsimoOutputs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="orsimo-outputs-")
        cls.score_files = []
        cls.per_base = []
        for sample in range(2):
            path = os.path.join(cls.dir, f"s{sample + 1}.bw")
            write_bigwig(path, sample)
            cls.score_files.append(path)
            cls.per_base.append({c: base_values(sample, c, n) for c, n in CHROMS})

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, True)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def run_outputs(self, command, args, tag):
        paths = [os.path.join(self.dir, f"{tag}.{ext}") for ext in ("gz", "tab", "bed")]
        done = subprocess.run(
            [ORSIMO, command, *args, "-o", paths[0], "--outFileNameMatrix", paths[1],
             "--outFileSortedRegions", paths[2], "--quiet"], capture_output=True, timeout=300)
        self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))
        with open(paths[0], "rb") as f:
            raw = f.read()
        self.assertEqual(raw[:10], GZIP_HEADER)
        texts = [gzip.decompress(raw).decode()]
        for path in paths[1:]:
            with open(path) as f:
                texts.append(f.read())
        return raw, texts

    def check_reference_point(self, threads, extra=(), settings=None, finish=None):
        bed = self.write("genes.bed", "\n".join([
            "chr1\t500\t900\tup1\t0\t+",
            "chr1\t1500\t1800\tdown1\t7\t-",
            "# extra",
            "chr2\t1300\t1500\tzeros\t0\t+",
            "chr2\t600\t700\tnarrow\t1.5\t-",
            "chr1\t2205\t2407\toffset\t0\t.",
        ]) + "\n")
        regions = [
            Region("chr1", [(500, 900)], "up1", "+", 0),
            Region("chr1", [(1500, 1800)], "down1", "-", 0, "7"),
            Region("chr2", [(1300, 1500)], "zeros", "+", 1),
            Region("chr2", [(600, 700)], "narrow", "-", 1, "1.5"),
            Region("chr1", [(2205, 2407)], "offset", ".", 1),
        ]
        labels = ["genes", "extra"]
        up, down, n = 30, 50, 10
        k = (up + down) // n
        rows = matrix_rows(regions, self.per_base, lambda r: tss_zones(r, up, down, n))
        regions, rows = finish_matrix(regions, rows, **(finish or {}))
        samples = ["s1", "s2"]
        settings = dict(settings or {}, bin=n, body=0, up=up, down=down, ref="TSS", threads=threads)
        raw, texts = self.run_outputs(
            "reference-point",
            ["-S", *self.score_files, "-R", bed, "-b", str(up), "-a", str(down), "--binSize",
             str(n), "-p", str(threads), *extra], f"rp{threads}")
        self.assertEqual(texts[0], matrix_text(header_line(settings, regions, labels, samples, k),
                                               regions, rows))
        self.assertEqual(texts[1], values_text(samples, k, rows))
        self.assertEqual(texts[2], sorted_regions_text(regions, labels))
        return raw, texts

    def test_reference_point_outputs(self):
        self.check_reference_point(1)

    def test_reference_point_with_skip_zeros_and_sorting(self):
        _, texts = self.check_reference_point(
            2, ["--skipZeros", "--sortRegions", "Descend", "--sortUsing", "MAX"],
            {"skip_zeros": True, "sort_regions": "Descend", "sort_using": "MAX"},
            {"skip_zeros": True, "sort": "descend-max"})
        self.assertNotIn("\tzeros\t", texts[2])

    def test_scale_regions_from_a_gtf_file(self):
        gtf = self.write("tx.gtf", "".join(
            f"{chrom}\tsrc\texon\t{start + 1}\t{end}\t.\t{strand}\t.\t"
            f'gene_id "g"; transcript_id "{tid}";\n'
            for chrom, start, end, strand, tid in [
                ("chr1", 400, 430, "+", "t1"), ("chr1", 300, 350, "+", "t1"),
                ("chr2", 800, 877, "-", "t2"),
                ("chr1", 1000, 1003, "+", "t3"), ("chr1", 1100, 1197, "+", "t3"),
            ]))
        regions = [
            Region("chr1", [(300, 350), (400, 430)], "t1", "+", 0),
            Region("chr2", [(800, 877)], "t2", "-", 0),
            Region("chr1", [(1000, 1003), (1100, 1197)], "t3", "+", 0),
        ]
        up, down, body, n = 20, 40, 50, 10
        k = (up + down + body) // n
        per_base = self.per_base[:1]
        rows = matrix_rows(regions, per_base, lambda r: scaled_zones(r, up, down, body, n))
        _, texts = self.run_outputs(
            "scale-regions",
            ["-S", self.score_files[0], "-R", gtf, "-b", str(up), "-a", str(down), "-m", str(body),
             "--binSize", str(n), "-p", "3"], "sr")
        settings = {"bin": n, "body": body, "up": up, "down": down, "ref": None, "threads": 3}
        self.assertEqual(texts[0], matrix_text(
            header_line(settings, regions, ["genes"], ["s1"], k), regions, rows))
        self.assertEqual(texts[1], values_text(["s1"], k, rows))
        self.assertEqual(texts[2], sorted_regions_text(regions, ["genes"]))

    def test_outputs_are_the_same_with_one_and_eight_threads(self):
        raw1, texts1 = self.check_reference_point(1)
        raw8, texts8 = self.check_reference_point(8)
        header1, body1 = texts1[0].split("\n", 1)
        header8, body8 = texts8[0].split("\n", 1)
        self.assertEqual(header1.replace('"proc number":1', '"proc number":8'), header8)
        self.assertEqual(body1, body8)
        self.assertEqual(texts1[1:], texts8[1:])

    def test_a_large_matrix_is_the_same_at_any_thread_count(self):
        # Enough rows for many compressed blocks, so several threads compress the matrix file.
        bed = self.write("many.bed", "".join(
            f"chr{1 + i % 2}\t{100 + (i * 7) % 1500}\t{700 + (i * 7) % 1500}\tr{i}\t0\t{'+-'[i % 2]}\n"
            for i in range(3000)))
        outputs = []
        for threads in (1, 8):
            raw, texts = self.run_outputs(
                "reference-point", ["-S", *self.score_files, "-R", bed, "-b", "100", "-a", "300",
                                    "--binSize", "1", "-p", str(threads)], f"many{threads}")
            self.assertGreater(len(texts[0]), 4 * 256 * 1024)
            outputs.append((raw, texts))
        (raw1, texts1), (raw8, texts8) = outputs
        self.assertEqual(texts1[0].replace('"proc number":1', '"proc number":8', 1), texts8[0])
        self.assertEqual(texts1[1:], texts8[1:])
        for raw in (raw1, raw8):  # the system's gzip reads the joined blocks as one member
            self.assertEqual(subprocess.run(["gzip", "-t"], input=raw).returncode, 0)

    def test_a_missing_output_directory_reports_the_systems_error_before_the_work(self):
        bed = self.write("one.bed", "chr1\t500\t900\tg\t0\t+\n")
        missing = os.path.join(self.dir, "nowhere", "out.gz")
        done = subprocess.run([ORSIMO, "reference-point", "-S", self.score_files[0], "-R", bed,
                               "-o", missing], capture_output=True, timeout=60)
        self.assertEqual((done.returncode, done.stderr.decode()),
                         (1, f"Error: creating {missing}\n\nCaused by:\n"
                             "    No such file or directory (os error 2)\n"))

    def test_only_sorted_regions_requested(self):
        bed = self.write("one.bed", "chr1\t500\t900\tg\t0\t+\n")
        out = os.path.join(self.dir, "only.gz")
        regions_path = os.path.join(self.dir, "only.bed")
        values_path = os.path.join(self.dir, "only.tab")
        done = subprocess.run([ORSIMO, "reference-point", "-S", self.score_files[0], "-R", bed,
                               "-o", out, "--outFileSortedRegions", regions_path],
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(os.path.exists(regions_path))
        self.assertFalse(os.path.exists(values_path))
        self.assertEqual(done.stderr.decode().splitlines()[-1], f"[orsimo] Wrote {out} (1 rows)")


if __name__ == "__main__":
    unittest.main()
