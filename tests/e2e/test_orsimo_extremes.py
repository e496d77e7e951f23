"""Regions at the edge of the 64-bit coordinate range, in BED, BED12 and GTF files, under every
option that shifts coordinates: each gives its row, NaN where no data lies, or an error naming the
file and line. Run in the sanitizer build, the table also shows that no coordinate arithmetic
overflows on the way (the sanitizers end the run at the first overflow).

The score file holds a value at every base of chr1 (1000 bases); the expected values are its
means over the bases of each bin, worked out here in 32-bit floats, position by position."""

import math
import os
import subprocess
import unittest

import numpy as np
from scratch_dir import ScratchDirCase
from test_damaged_inputs import read_matrix, write_bigwig

ORSIMO = os.environ["ORSIMO"]
MIN, MAX = -2**63, 2**63 - 1
LENGTH = 1000
NAN = float("nan")


def value(p):
    return float(np.float32((p % 13) * 0.25 + 1.0))


def mean(first, last, zeros=0):
    """The mean of the values of bases [first, last) of chr1 after `zeros` zeros, as a bin sums
    them: in 32-bit floats from -0.0, one after the other."""
    total = np.float32(-0.0)
    if zeros:
        total = np.float32(total + np.float32(0.0))
    for p in range(first, last):
        total = np.float32(total + np.float32(value(p)))
    return float(total / np.float32(zeros + last - first))


def means(first, last, width):
    return [mean(a, a + width) for a in range(first, last, width)]


def bed(*lines):
    return "".join("\t".join(str(f) for f in line) + "\n" for line in lines)


def gtf_exon(start, end, strand="+", transcript="t1"):
    return f'chr1\tx\texon\t{start}\t{end}\t.\t{strand}\t.\ttranscript_id "{transcript}";\n'


# name, file name, file text, subcommand and options, then either the expected rows
# [(start field, end field, values)] or the expected error (with {path} for the region file).
CASES = [
    ("BED start -2^63, TSS: the flank has no room below the range, the body no data",
     "a.bed", bed(("chr1", MIN, 100, "a", 0, "+")),
     ["reference-point", "-b", 100, "-a", 100],
     [(MIN, 100, [NAN] * 20)]),
    ("BED start -2^63, TES: the flanks of its end read the chromosome",
     "a.bed", bed(("chr1", MIN, 100, "a", 0, "+")),
     ["reference-point", "-b", 100, "-a", 100, "--referencePoint", "TES"],
     [(MIN, 100, means(0, 100, 10) + means(100, 200, 10))]),
    ("BED start -2^63, center, minus strand",
     "a.bed", bed(("chr1", MIN, 100, "a", 0, "-")),
     ["reference-point", "-b", 100, "-a", 100, "--referencePoint", "center"],
     [(MIN, 100, [NAN] * 20)]),
    ("BED start -2^63, scale-regions: only the last body bin and the flank after it hold data",
     "a.bed", bed(("chr1", MIN, 100, "a", 0, "+")),
     ["scale-regions", "-b", 100, "-a", 100, "-m", 100],
     [(MIN, 100, [NAN] * 19 + [mean(0, 100)] + means(100, 200, 10))]),
    ("BED end 2^63 - 1, TSS on the minus strand: everything lies past the chromosome",
     "a.bed", bed(("chr1", 500, MAX, "a", 0, "-")),
     ["reference-point", "-b", 100, "-a", 100],
     [(500, MAX, [NAN] * 20)]),
    ("BED end 2^63 - 1, scale-regions: the body is cut at the chromosome end",
     "a.bed", bed(("chr1", 900, MAX, "a", 0, "+")),
     ["scale-regions", "-b", 50, "-a", 50, "-m", 100],
     [(900, MAX, means(850, 1000, 10) + [NAN] * 5)]),
    ("BED the whole range, scale-regions with unscaled ends",
     "a.bed", bed(("chr1", MIN, MAX, "a", 0, "+")),
     ["scale-regions", "-b", 20, "-a", 20, "-m", 30, "--unscaled5prime", 20,
      "--unscaled3prime", 20],
     [(MIN, MAX, [NAN] * 11)]),
    ("BED starts near both edges, both strands",
     "a.bed", bed(("chr1", MIN + 1, MIN + 2, "a", 0, "+"), ("chr1", MAX - 2, MAX - 1, "b", 0, "-"),
                  ("chr1", -5, MAX, "c", 0, "+")),
     ["reference-point", "-b", 10, "-a", 10],
     [(MIN + 1, MIN + 2, [NAN] * 2), (MAX - 2, MAX - 1, [NAN] * 2),
      (-5, MAX, [NAN, mean(0, 5)])]),
    ("a flank of 2^63 - 1 bases before a region at 100 reads no more than the chromosome",
     "a.bed", bed(("chr1", 100, 200, "a", 0, "+")),
     ["reference-point", "-b", MAX, "-a", 0, "--binSize", 2**62],
     [(100, 200, [mean(0, 100)])]),
    ("the same flank with --missingDataAsZero: 2^63 - 101 zeros below position 0",
     "a.bed", bed(("chr1", 100, 200, "a", 0, "+")),
     ["reference-point", "-b", MAX, "-a", 0, "--binSize", 2**62, "--missingDataAsZero"],
     [(100, 200, [mean(0, 100, zeros=MAX - 100)])]),
    ("the same flank's median with --missingDataAsZero is one of those zeros",
     "a.bed", bed(("chr1", 100, 200, "a", 0, "+")),
     ["reference-point", "-b", MAX, "-a", 0, "--binSize", 2**62, "--missingDataAsZero",
      "--averageTypeBins", "median"],
     [(100, 200, [0.0])]),
    ("2^62 bases after the TSS on the minus strand: the region and 2^62 - 100 bases before it",
     "a.bed", bed(("chr1", 100, 200, "a", 0, "-")),
     ["reference-point", "-b", 100, "-a", 2**62, "--binSize", 2**61],
     [(100, 200, [mean(0, 200), NAN])]),
    ("2^62 bases before the TSS on the minus strand run past the chromosome end",
     "a.bed", bed(("chr1", 100, 200, "a", 0, "-")),
     ["reference-point", "-b", 2**62, "-a", 100, "--binSize", 2**61],
     [(100, 200, [NAN, NAN])]),
    ("a bin size of 2^64 - 1 gives rows without columns",
     "a.bed", bed(("chr1", MIN, MAX, "a", 0, "+"), ("chr1", 10, 20, "b", 0, "-")),
     ["scale-regions", "--binSize", 2**64 - 1, "-m", 1000],
     [(MIN, MAX, []), (10, 20, [])]),
    ("BED12 blocks at -2^63 and at -1 form one body of 150 bases, 51 of them below 0",
     "a.bed", bed(("chr1", MIN, MIN + 1, "a", 0, "+", 0, 0, 0, 2, "100,50", f"0,{MAX}")),
     ["scale-regions", "--metagene", "-b", 0, "-a", 0, "-m", 100],
     [(f"{MIN},-1", f"{MIN + 100},49",
       [NAN] * 6 + [mean(0, 4), mean(4, 19), mean(19, 34), mean(34, 49)])]),
    ("GTF exons at both edges: a start of -2^63 + 1 is 0-based -2^63",
     "a.gtf", gtf_exon(MIN + 1, 100) + gtf_exon(MAX, MAX, "-", "t2"),
     ["reference-point", "-b", 100, "-a", 100, "--referencePoint", "TES"],
     [(MIN, 100, means(0, 100, 10) + means(100, 200, 10)), (MAX - 1, MAX, [NAN] * 20)]),
    ("a blacklist over the whole range keeps nothing",
     "a.bed", bed(("chr1", MIN, MAX, "a", 0, "+"), ("chr1", 10, 20, "b", 0, "+")),
     ["reference-point", "--blackListFileName", "{blacklist}"],
     "Error: All regions filtered by blacklist.\n"),
    ("BED start above its end",
     "a.bed", bed(("chr1", MAX, MIN, "a", 0, "+")),
     ["reference-point"],
     f"Error: parsing {{path}} line 1: chr1\t{MAX}\t{MIN}\ta\t0\t+\n\nCaused by:\n"
     f"    BED end <= start ({MAX} >= {MIN})\n"),
    ("GTF start -2^63 has no 0-based position",
     "a.gtf", gtf_exon(10, 20) + gtf_exon(MIN, 100),
     ["reference-point"],
     "Error: bad start at {path}:2\n\nCaused by:\n    number too small to fit in target type\n"),
]


def parse_value(text):
    return NAN if text == "nan" else float(text)


def same_values(actual, expected):
    return len(actual) == len(expected) and all(
        (math.isnan(a) and math.isnan(e)) or np.float32(a) == np.float32(e)
        for a, e in zip(actual, expected))


class ExtremeRegions(ScratchDirCase):
    prefix = "orsimo-extremes-"

    def setUp(self):
        super().setUp()
        self.score = self.path("x.bw")
        write_bigwig(self.score, [("chr1", LENGTH)],
                     [("chr1", 0, [value(p) for p in range(LENGTH)])])
        self.blacklist = self.write("black.bed", f"chr1\t{MIN}\t{MAX}\n")

    def run_case(self, name, file_name, text, options):
        regions = self.write(file_name, text)
        out = self.path("m.gz")
        args = [str(a).replace("{blacklist}", self.blacklist) for a in options]
        if "--binSize" not in args:
            args += ["--binSize", "10"]
        done = subprocess.run(
            [ORSIMO, args[0], "-S", self.score, "-R", regions, "-o", out, "-q", *args[1:],
             "--outFileSortedRegions", self.path("sorted.bed")],
            capture_output=True, timeout=300)
        return regions, done.returncode, done.stderr.decode()

    def test_table_of_extreme_regions(self):
        for name, file_name, text, options, expected in CASES:
            with self.subTest(name):
                regions, status, stderr = self.run_case(name, file_name, text,
                                                        [str(o) for o in options])
                if isinstance(expected, str):
                    self.assertEqual((status, stderr), (1, expected.format(path=regions)))
                    continue
                self.assertEqual((status, stderr), (0, ""))
                header, rows = read_matrix(self.path("m.gz"))
                bin_size = options[options.index("--binSize") + 1] if "--binSize" in options else 10
                self.assertEqual(header["bin size"], [int(bin_size)])
                self.assertEqual(len(rows), len(expected))
                for row, (start, end, values) in zip(rows, expected):
                    self.assertEqual(row[1:3], [str(start), str(end)])
                    actual = [parse_value(v) for v in row[6:]]
                    self.assertTrue(same_values(actual, values), f"{actual}\n!=\n{values}")

    def test_sorted_regions_give_exact_block_sizes_and_starts(self):
        """Sizes and starts of blocks are differences of coordinates, which may lie outside the
        64-bit range."""
        regions = self.write("a.bed", bed(
            ("chr1", MIN, MAX, "whole", 0, "+"),
            ("chr1", 0, 1, "b12", 0, "-", 0, 0, 0, 2, "1,1", f"{MAX - 1},{MIN}")))
        done = subprocess.run(
            [ORSIMO, "scale-regions", "-S", self.score, "-R", regions, "--metagene", "-o",
             self.path("m.gz"), "--outFileSortedRegions", self.path("sorted.bed"), "-q"],
            capture_output=True, timeout=300)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        with open(self.path("sorted.bed")) as f:
            lines = f.read().splitlines()[1:]
        self.assertEqual(lines, [
            f"chr1\t{MIN}\t{MAX}\twhole\t0\t+\t{MIN}\t{MAX}\t0\t1\t{2**64 - 1}\t0\tgenes",
            f"chr1\t{MAX - 1}\t{MIN + 1}\tb12\t0\t-\t{MAX - 1}\t{MIN + 1}\t0\t2\t1,1\t"
            f"0,-{2**64 - 2}\tgenes",
        ])


if __name__ == "__main__":
    unittest.main(verbosity=2)
