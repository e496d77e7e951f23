"""velkin to a bigWig track: the file pyBigWig reads back equals the bedGraph output of the same
run, chromosomes in byte order of their names, zoom levels that agree with the data, the error
reports of the bigWig writer, and no temporary file left behind."""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy
import pyBigWig

from velkin_fixtures import Read, make_bam

PYCHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform", "bigwig_pycheck.py")
REFS = [(f"chr{i}", 200_000 + 7_919 * i) for i in range(1, 11)]


def parse_bedgraph(text):
    rows = []
    for line in text.splitlines():
        chrom, start, end, value = line.split("\t")
        rows.append((chrom, int(start), int(end), numpy.float32(value)))
    return rows


class BigWigTrack(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="velkin-bigwig-")
        rng = random.Random(17)
        reads = []
        for name, length in REFS:
            for _ in range(rng.randrange(200, 2000)):
                start = rng.randrange(length - 200)
                reads.append(Read(start, f"{rng.randrange(30, 150)}M", chrom=name,
                                  flag=rng.choice([0, 16]), mapq=rng.choice([0, 10, 60])))
        cls.bam = make_bam(cls.dir, REFS, reads)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, True)

    def setUp(self):
        # A private temporary folder: whatever velkin leaves there is seen.
        self.tmp = tempfile.mkdtemp(prefix="tmpdir-", dir=self.dir)
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def velkin(self, *args):
        env = dict(os.environ, TMPDIR=self.tmp)
        done = subprocess.run([os.environ["VELKIN"], *map(str, args)], capture_output=True, env=env,
                              timeout=300)
        return done.returncode, done.stderr.decode("utf-8", "replace")

    def tracks(self, *args):
        bedgraph = os.path.join(self.dir, f"out{len(args)}.bedgraph")
        bigwig = os.path.join(self.dir, "out.bw")
        self.assertEqual(self.velkin("-b", self.bam, "-o", bedgraph, "--outFileFormat", "bedgraph", *args),
                         (0, ""))
        self.assertEqual(self.velkin("-b", self.bam, "-o", bigwig, "--outFileFormat", "bigwig", *args),
                         (0, ""))
        self.assertEqual(os.listdir(self.tmp), [], "no temporary file remains")
        with open(bedgraph) as f:
            return f.read(), bigwig

    def check_same(self, text, bigwig):
        rows = parse_bedgraph(text)
        bw = pyBigWig.open(bigwig)
        header_order = [name for name, _ in REFS]
        with_data = [c for c in header_order if any(r[0] == c for r in rows)]
        # The file lists the chromosomes in byte order of their names, not in header order.
        self.assertEqual(list(bw.chroms().keys()), sorted(with_data))
        self.assertEqual(sorted(with_data)[:3], ["chr1", "chr10", "chr2"])
        for chrom, length in REFS:
            if chrom not in with_data:
                continue
            self.assertEqual(bw.chroms()[chrom], length)
            want = numpy.full(length, numpy.nan, dtype=numpy.float32)
            for c, s, e, v in rows:
                if c == chrom:
                    want[s:e] = v
            got = bw.values(chrom, 0, length, numpy=True).astype(numpy.float32)
            same = (numpy.isnan(want) & numpy.isnan(got)) | (want.view(numpy.uint32) == got.view(numpy.uint32))
            self.assertTrue(same.all(), f"{chrom}: first difference at {int(numpy.argmin(same))}")

    def pycheck(self, text, bigwig):
        """The full check of the writer's output (layout, zoom records, summaries)."""
        lines = text.splitlines(keepends=True)
        ordered = sorted(lines, key=lambda line: line.split("\t", 1)[0].encode())
        bedgraph = os.path.join(self.dir, "sorted.bedgraph")
        sizes = os.path.join(self.dir, "sizes.txt")
        with open(bedgraph, "w") as f:
            f.writelines(ordered)
        with open(sizes, "w") as f:
            f.writelines(f"{n}\t{l}\n" for n, l in REFS)
        done = subprocess.run([sys.executable, PYCHECK, bedgraph, sizes, bigwig], capture_output=True,
                              text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_values_equal_the_bedgraph_output(self):
        text, bigwig = self.tracks("-p", 3)
        self.check_same(text, bigwig)
        self.pycheck(text, bigwig)

    def test_normalised_small_bins_and_skipped_regions(self):
        text, bigwig = self.tracks("--binSize", 10, "--normalizeUsing", "CPM", "--skipNonCoveredRegions",
                                   "-p", 2)
        self.check_same(text, bigwig)
        self.pycheck(text, bigwig)

    def test_same_bytes_with_any_number_of_threads(self):
        _, bigwig = self.tracks("-p", 1)
        with open(bigwig, "rb") as f:
            one = f.read()
        _, bigwig = self.tracks("-p", 4)
        with open(bigwig, "rb") as f:
            self.assertEqual(f.read(), one)

    def test_no_lines_fails_with_the_writer_message_and_leaves_no_file(self):
        out = os.path.join(self.dir, "empty.bw")
        status, stderr = self.velkin("-b", self.bam, "-o", out, "--region", "chrNone")
        self.assertEqual((status, stderr),
                         (1, 'Error: Failed to write the bigWig file: InvalidInput("Input bedGraph is empty.")\n'))
        self.assertFalse(os.path.exists(out))
        self.assertEqual(os.listdir(self.tmp), [])

    def test_output_in_a_missing_folder(self):
        out = os.path.join(self.dir, "missing", "out.bw")
        status, stderr = self.velkin("-b", self.bam, "-o", out)
        self.assertEqual((status, stderr),
                         (1, 'Error: Failed to create the bigWig file: Os { code: 2, kind: NotFound, '
                             'message: "No such file or directory" }\n'))
        self.assertEqual(os.listdir(self.tmp), [])



class ManyReferences(unittest.TestCase):
    """Hundreds of small references named s1 .. s600: the writer takes them in name order (s1,
    s10, s100, ...), far from the order of the file, and counting goes that way too. References
    named like the header lines of a bedGraph file are references like any other."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="velkin-many-refs-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def assert_bigwig_holds_the_bedgraph(self, bedgraph, bigwig):
        """The bigWig file has every chromosome of the bedGraph text, in byte order, and every
        line of it as one interval."""
        with open(bedgraph) as f:
            rows = parse_bedgraph(f.read())
        bw = pyBigWig.open(bigwig)
        names = sorted({r[0] for r in rows}, key=str.encode)
        self.assertEqual(list(bw.chroms()), names)
        for chrom, start, end, value in rows:
            self.assertEqual(bw.intervals(chrom, start, end)[0], (start, end, value), chrom)
        self.assertEqual(sum(len(bw.intervals(c)) for c in names), len(rows))
        return names

    def test_references_named_like_header_lines(self):
        refs = [("#1", 3000), ("track", 2000), ("browser", 2500), ("#", 1000), ("chr1", 4000)]
        reads = [Read(p, "50M", chrom=name) for name, length in refs
                 for p in range(0, length - 100, 37)]
        bam = make_bam(self.work, refs, reads)
        outputs = {}
        for form in ("bedgraph", "bigwig"):
            outputs[form] = os.path.join(self.work, f"out.{form}")
            done = subprocess.run([os.environ["VELKIN"], "-b", bam, "-o", outputs[form],
                                   "--outFileFormat", form], capture_output=True)
            self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(self.assert_bigwig_holds_the_bedgraph(outputs["bedgraph"],
                                                               outputs["bigwig"]),
                         ["#", "#1", "browser", "chr1", "track"])

    def test_same_bytes_at_every_thread_count_and_values_of_the_bedgraph(self):
        work = self.work
        rng = random.Random(23)
        refs = [(f"s{i}", rng.randrange(500, 4000)) for i in range(1, 601)]
        reads = [Read(rng.randrange(0, length - 100), f"{rng.randrange(20, 100)}M", chrom=name)
                 for name, length in refs for _ in range(rng.randrange(0, 8))]
        bam = make_bam(work, refs, reads)
        bedgraph = os.path.join(work, "out.bedgraph")
        done = subprocess.run([os.environ["VELKIN"], "-b", bam, "-o", bedgraph,
                               "--outFileFormat", "bedgraph", "--binSize", "10"], capture_output=True)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        tracks = []
        for threads in (1, 8):
            out = os.path.join(work, f"p{threads}.bw")
            done = subprocess.run([os.environ["VELKIN"], "-b", bam, "-o", out, "--binSize", "10",
                                   "-p", str(threads)], capture_output=True)
            self.assertEqual((done.returncode, done.stderr), (0, b""))
            with open(out, "rb") as f:
                tracks.append(f.read())
        self.assertEqual(tracks[0], tracks[1])
        names = self.assert_bigwig_holds_the_bedgraph(bedgraph, os.path.join(work, "p8.bw"))
        self.assertEqual(names[:3], ["s1", "s10", "s100"])


if __name__ == "__main__":
    unittest.main()
