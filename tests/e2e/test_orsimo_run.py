"""The orsimo run from end to end: progress lines, run errors and what reaches the disk."""

import gzip
import os
import resource
import subprocess
import tempfile
import unittest

import pyBigWig
from scratch_dir import ScratchDirCase

ORSIMO = os.environ["ORSIMO"]
GTF_PACKAGE = "r-bioc-degnorm"
GTF_MEMBER = "usr/lib/R/site-library/DegNorm/extdata/genes_chr21.gtf"


def ucsc_gtf_lines(chrom, gene, transcript, exons):
    """A transcript as UCSC's genePredToGtf writes it: a transcript line, then its exons."""
    attributes = f'gene_id "{gene}"; transcript_id "{transcript}";'
    lines = [f"{chrom}\thg38_refGene\ttranscript\t{exons[0][0]}\t{exons[-1][1]}\t.\t+\t.\t"
             f'{attributes} gene_name "{gene}";\n']
    for number, (start, end) in enumerate(exons, 1):
        lines.append(f"{chrom}\thg38_refGene\texon\t{start}\t{end}\t.\t+\t.\t{attributes} "
                     f'exon_number "{number}"; exon_id "{transcript}.{number}"; '
                     f'gene_name "{gene}";\n')
    return "".join(lines)


# A gene of the pseudoautosomal region, listed on chrX and again on chrY with the same
# transcript_id, with another transcript between the two copies.
SHOX_EXONS = [(624344, 625039), (630646, 630854), (659156, 659411)]
PAR_GTF = (ucsc_gtf_lines("chrX", "SHOX", "NM_000451", SHOX_EXONS)
           + ucsc_gtf_lines("chrX", "CSF2RA", "NM_006140",
                            [(1268800, 1268911), (1309212, 1310381)])
           + ucsc_gtf_lines("chrY", "SHOX", "NM_000451", SHOX_EXONS))


def write_bigwig(path, chroms):
    bw = pyBigWig.open(path, "w")
    bw.addHeader(chroms, maxZooms=0)
    name, length = chroms[0]
    bw.addEntries(name, 0, values=[float(i % 7) for i in range(length)], span=1, step=1)
    bw.close()


class OrsimoRun(ScratchDirCase):
    prefix = "orsimo-run-"

    def setUp(self):
        super().setUp()
        self.bw = self.path("s1.bw")
        write_bigwig(self.bw, [("chr1", 5000), ("chr2", 3000)])
        self.bed = self.write("genes.bed", "chr1\t1000\t2000\tg1\t0\t+\nchr1\t3000\t3500\tg2\t0\t-\n")
        self.out = self.path("out.gz")

    def run_orsimo(self, *args, command="reference-point", open_files=None):
        def limit_open_files():
            # Soft and hard limit alike, so that the program cannot raise it again.
            resource.setrlimit(resource.RLIMIT_NOFILE, (open_files, open_files))

        done = subprocess.run([ORSIMO, command, *args], capture_output=True, timeout=300,
                              preexec_fn=limit_open_files if open_files else None)
        return done.returncode, done.stderr.decode("utf-8", "replace")

    def run_matrix(self, regions, scores=None, *extra, command="reference-point", open_files=None):
        args = ["-S", *(scores or [self.bw]), "-R", *regions, "-o", self.out, *extra]
        return self.run_orsimo(*args, command=command, open_files=open_files)

    def assert_failed(self, result, stderr):
        self.assertEqual(result, (1, stderr))
        self.assertFalse(os.path.exists(self.out), "no output before the outputs stage")

    # Successful runs.

    def test_progress_lines_of_a_run(self):
        matrix = self.path("values.tab")
        sorted_regions = self.path("sorted.bed")
        status, stderr = self.run_matrix(
            [self.bed], None, "--outFileNameMatrix", matrix, "--outFileSortedRegions",
            sorted_regions, "-p", "8")
        self.assertEqual(status, 0, stderr)
        self.assertEqual(
            stderr,
            "[orsimo] Loading 1 BED file(s) and 1 bigWig file(s)\n"
            "[orsimo] Parsed 2 region(s) in 1 group(s)\n"
            "[orsimo] Built matrix: 2 rows x 200 cols (0 dropped due to no data)\n"
            f"[orsimo] Wrote {self.out} (2 rows)\n")
        with gzip.open(self.out, "rt") as f:
            lines = f.read().splitlines()
        self.assertTrue(lines[0].startswith("@{"))
        self.assertEqual([line.split("\t")[3] for line in lines[1:]], ["g1", "g2"])
        self.assertTrue(os.path.exists(matrix))
        with open(sorted_regions) as f:
            self.assertEqual([line.split("\t")[3] for line in f if not line.startswith("#")],
                             ["g1", "g2"])

    def test_quiet_writes_nothing(self):
        self.assertEqual(self.run_matrix([self.bed], None, "--quiet"), (0, ""))
        self.assertTrue(os.path.exists(self.out))

    def test_progress_lines_of_rows_without_data_and_of_the_zero_row_filter(self):
        # chr2 has no values in the score file and chr9 is not in it: their rows have no data.
        with_data = "chr1\t1000\t2000\tg1\t0\t+\n"
        without_data = "chr2\t100\t200\tg2\t0\t-\nchr9\t1\t5\tg3\t0\t+\n"
        loading = "[orsimo] Loading 1 BED file(s) and 1 bigWig file(s)\n"
        runs = [
            ("rows without data are kept", with_data + without_data, [],
             loading + "[orsimo] Parsed 3 region(s) in 1 group(s)\n"
             "[orsimo] Built matrix: 3 rows x 200 cols (2 dropped due to no data)\n"
             f"[orsimo] Wrote {self.out} (3 rows)\n"),
            ("--skipZeros drops them", with_data + without_data, ["--skipZeros"],
             loading + "[orsimo] Parsed 3 region(s) in 1 group(s)\n"
             "[orsimo] Built matrix: 3 rows x 200 cols (2 dropped due to no data)\n"
             "[orsimo] After --skipZeros: 1 row(s)\n"
             f"[orsimo] Wrote {self.out} (1 rows)\n"),
            ("--skipZeros leaves no row", without_data, ["--skipZeros"],
             loading + "[orsimo] Parsed 2 region(s) in 1 group(s)\n"
             "[orsimo] Built matrix: 2 rows x 200 cols (2 dropped due to no data)\n"
             "[orsimo] After --skipZeros: 0 row(s)\n"
             f"[orsimo] Wrote {self.out} (0 rows)\n"),
            ("--quiet", with_data + without_data, ["--skipZeros", "--quiet"], ""),
        ]
        for name, regions, extra, stderr in runs:
            with self.subTest(name):
                bed = self.write("regions.bed", regions)
                self.assertEqual(self.run_matrix([bed], None, *extra), (0, stderr))

    def test_a_standard_error_that_takes_no_line_does_not_fail_the_run(self):
        status, stderr = self.run_matrix([self.bed], None, "--skipZeros")
        self.assertEqual(status, 0, stderr)
        expected = self.read("out.gz")
        with open("/dev/full", "wb") as full:
            # A closed descriptor 2 must not become an output's, which the progress lines would
            # fill.
            for name, how in [("full", {"stderr": full}),
                              ("closed", {"preexec_fn": lambda: os.close(2)})]:
                with self.subTest(name):
                    os.remove(self.out)
                    done = subprocess.run([ORSIMO, "reference-point", "-S", self.bw, "-R",
                                           self.bed, "-o", self.out, "--skipZeros"],
                                          timeout=300, **how)
                    self.assertEqual(done.returncode, 0)
                    self.assertEqual(self.read("out.gz"), expected)

    def test_groups_count_every_label(self):
        bed = self.write("a.bed", "# A\nchr1\t10\t20\nchr2\t10\t20\n")
        status, stderr = self.run_matrix([bed], None, "--numberOfProcessors", "0")
        self.assertEqual(status, 0, stderr)
        self.assertIn("[orsimo] Parsed 2 region(s) in 2 group(s)\n", stderr)

    def test_blacklist_line_counts_merged_intervals(self):
        black = self.write("black.bed", "chr1\t900\t950\nchr1\t950\t1001\n#x\t1\t2\n")
        status, stderr = self.run_matrix([self.bed], None, "--blackListFileName", black)
        self.assertEqual(status, 0, stderr)
        self.assertEqual(stderr.splitlines()[:3], [
            "[orsimo] Loading 1 BED file(s) and 1 bigWig file(s)",
            "[orsimo] Blacklist (1 intervals): kept 1/2 regions",
            "[orsimo] Parsed 1 region(s) in 1 group(s)"])

    def test_scale_regions_with_gtf_files(self):
        gtf = self.write("a.GTF", 'chr1\ts\texon\t101\t600\t.\t+\t.\ttranscript_id "t1";\n')
        gff = self.write("b.gff3", 'chr2\ts\texon\t101\t600\t.\t+\t.\ttranscript_id "t1";\n')
        status, stderr = self.run_matrix([gtf, gff], None, "-m", "100", command="scale-regions")
        self.assertEqual(status, 0, stderr)
        self.assertEqual(stderr.splitlines()[:2], [
            "[orsimo] Loading 2 BED file(s) and 1 bigWig file(s)",
            "[orsimo] Parsed 2 region(s) in 2 group(s)"])

    def test_a_real_gtf_file_reads_into_its_transcripts(self):
        gtf = fetch_real_gtf()
        if gtf is None:
            self.skipTest(f"{GTF_PACKAGE} could not be downloaded")
        transcripts = set()
        with open(gtf) as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if len(fields) >= 9 and fields[2].lower() == "exon":
                    for piece in fields[8].split(";"):
                        key, _, value = piece.strip().partition(" ")
                        if key == "transcript_id":
                            transcripts.add(value.strip().strip('"'))
        self.assertGreater(len(transcripts), 100)
        bw = self.path("chr21.bw")
        write_bigwig(bw, [("chr21", 50000000)])
        sorted_regions = self.path("sorted.bed")
        status, stderr = self.run_matrix([gtf], [bw], "--outFileSortedRegions", sorted_regions,
                                         "-p", "4")
        self.assertEqual(status, 0, stderr)
        self.assertIn(f"[orsimo] Parsed {len(transcripts)} region(s) in 1 group(s)\n", stderr)
        self.assertIn(f"[orsimo] Wrote {self.out} ({len(transcripts)} rows)\n", stderr)

    def test_a_transcript_on_two_chromosomes_gives_a_region_on_each(self):
        gtf = self.write("par.gtf", PAR_GTF)
        bw = self.path("xy.bw")
        writer = pyBigWig.open(bw, "w")
        writer.addHeader([("chrX", 2781479), ("chrY", 2781479)], maxZooms=0)
        writer.addEntries(["chrX", "chrX", "chrY"], [600000, 1260000, 600000],
                          ends=[700000, 1320000, 700000], values=[1.0, 2.0, 3.0])
        writer.close()
        values = self.path("values.tab")
        sorted_regions = self.path("sorted.bed")
        status, stderr = self.run_matrix(
            [gtf], [bw], "--metagene", "-m", "100", "-b", "0", "-a", "0", "--binSize", "50",
            "--outFileNameMatrix", values, "--outFileSortedRegions", sorted_regions,
            command="scale-regions")
        self.assertEqual((status, stderr), (0,
                         "[orsimo] Loading 1 BED file(s) and 1 bigWig file(s)\n"
                         "[orsimo] Parsed 3 region(s) in 1 group(s)\n"
                         "[orsimo] Built matrix: 3 rows x 2 cols (0 dropped due to no data)\n"
                         f"[orsimo] Wrote {self.out} (3 rows)\n"))
        with open(sorted_regions) as f:
            self.assertEqual(f.read(), (
                "#chrom\tstart\tend\tname\tscore\tstrand\tthickStart\tthickEnd\titemRgb\t"
                "blockCount\tblockSizes\tblockStarts\tQuarnel_group\n"
                "chrX\t624343\t659411\tSHOX\t0\t+\t624343\t659411\t0\t3\t696,209,256\t"
                "0,6302,34812\tgenes\n"
                "chrX\t1268799\t1310381\tCSF2RA\t0\t+\t1268799\t1310381\t0\t2\t112,1170\t"
                "0,40412\tgenes\n"
                "chrY\t624343\t659411\tSHOX\t0\t+\t624343\t659411\t0\t3\t696,209,256\t"
                "0,6302,34812\tgenes\n"))
        with open(values) as f:
            self.assertEqual(f.read(), "#xy\txy\n1.0000\t1.0000\n2.0000\t2.0000\n3.0000\t3.0000\n")

    def test_more_threads_than_regions(self):
        # The pool never outgrows the two regions: any thread count runs and writes what one
        # thread writes; the matrix header records the count asked for.
        values = self.path("values.tab")
        sorted_regions = self.path("sorted.bed")
        outputs = []
        for threads in ("1", "4294967295", "18446744073709551615"):
            status, stderr = self.run_matrix(
                [self.bed], None, "--outFileNameMatrix", values, "--outFileSortedRegions",
                sorted_regions, "--binSize", "1", "-p", threads)
            self.assertEqual(status, 0, stderr)
            with gzip.open(self.out, "rt") as f:
                header, rows = f.read().split("\n", 1)
            recorded = f'"proc number":{threads},'
            self.assertIn(recorded, header)
            with open(values) as f, open(sorted_regions) as g:
                outputs.append((stderr, header.replace(recorded, ""), rows, f.read(), g.read()))
        self.assertEqual(outputs[1], outputs[0])
        self.assertEqual(outputs[2], outputs[0])

    # Run errors: report text, status 1, no output.

    def test_mixing_gtf_and_bed_fails_before_opening_any_file(self):
        regions = [self.path("a.bed"), self.path("b.gtf")]  # neither exists
        self.assert_failed(self.run_matrix(regions, [self.path("none.bw")]),
                           "[orsimo] Loading 2 BED file(s) and 1 bigWig file(s)\n"
                           "Error: Mixing GTF and BED inputs is not supported.\n")
        self.assert_failed(self.run_matrix(regions, None, "-q"),
                           "Error: Mixing GTF and BED inputs is not supported.\n")

    def test_region_files_without_regions(self):
        empty = self.write("empty.bed", "")
        comments = self.write("comments.bed", "# only\n\ntrack name=x\nbrowser x\n#\n")
        missing_bw = self.path("missing.bw")
        self.assert_failed(self.run_matrix([empty, comments], [missing_bw]),
                           "[orsimo] Loading 2 BED file(s) and 1 bigWig file(s)\n"
                           "Error: No regions parsed from input region file(s).\n")
        gtf = self.write("t.gtf", 'chr1\ts\ttranscript\t1\t9\t.\t+\t.\ttranscript_id "t";\n')
        self.assert_failed(self.run_matrix([gtf], [missing_bw], "--quiet"),
                           "Error: No regions parsed from input region file(s).\n")

    def test_blacklist_removing_every_region(self):
        black = self.write("black.bed", "chr1\t0\t10000\n")
        self.assert_failed(
            self.run_matrix([self.bed], None, "--blackListFileName", black),
            "[orsimo] Loading 1 BED file(s) and 1 bigWig file(s)\n"
            "[orsimo] Blacklist (1 intervals): kept 0/2 regions\n"
            "Error: All regions filtered by blacklist.\n")
        self.assert_failed(self.run_matrix([self.bed], None, "--blackListFileName", black, "-q"),
                           "Error: All regions filtered by blacklist.\n")

    def test_blacklist_errors(self):
        black = self.write("black.bed", "chr1\tx\t20\n")
        self.assert_failed(
            self.run_matrix([self.bed], None, "--blackListFileName", black, "-q"),
            f"Error: Loading blacklist {black}\n\nCaused by:\n"
            "    0: bad blacklist start\n    1: invalid digit found in string\n")
        missing = self.path("none.bed")
        self.assert_failed(
            self.run_matrix([self.bed], None, "--blackListFileName", missing, "-q"),
            f"Error: Loading blacklist {missing}\n\nCaused by:\n"
            f"    0: opening blacklist {missing}\n    1: No such file or directory (os error 2)\n")

    def test_unreadable_score_files(self):
        text = self.write("text.bw", "not a bigWig\n")
        missing = self.path("missing.bw")
        loading = "[orsimo] Loading 1 BED file(s) and 2 bigWig file(s)\n"
        parsed = "[orsimo] Parsed 2 region(s) in 1 group(s)\n"
        self.assert_failed(
            self.run_matrix([self.bed], [text, missing]),
            loading + parsed + f'Error when opening: "{text}"\n'
            f"Error: Opening {text}\n\nCaused by:\n    0: opening bigwig {text}\n    1: NotABigWig\n")
        self.assert_failed(
            self.run_matrix([self.bed], [text, missing], "--quiet"),
            f'Error when opening: "{text}"\n'
            f"Error: Opening {text}\n\nCaused by:\n    0: opening bigwig {text}\n    1: NotABigWig\n")
        self.assert_failed(
            self.run_matrix([self.bed], [self.bw, missing], "--quiet"),
            f"Error: Opening {missing}\n\nCaused by:\n    0: opening bigwig {missing}\n"
            "    1: No such file or directory (os error 2)\n")

    def test_score_files_that_a_worker_cannot_open(self):
        # The main thread opens the score files one at a time; the pool thread that computes the
        # one row keeps a reader of each open. With 10 descriptors the main thread gets through
        # and the pool thread does not: the run fails at every thread count, instead of filling
        # the columns of the files it could not open with NaN.
        bed = self.write("one.bed", "chr1\t1000\t2000\tg1\t0\t+\n")
        scores = [self.bw] * 12
        for threads in ["1", "2", "8"]:
            with self.subTest(threads=threads):
                self.assert_failed(
                    self.run_matrix([bed], scores, "-p", threads, open_files=10),
                    "[orsimo] Loading 1 BED file(s) and 12 bigWig file(s)\n"
                    "[orsimo] Parsed 1 region(s) in 1 group(s)\n"
                    f"Error: Opening {self.bw}\n\nCaused by:\n    0: opening bigwig {self.bw}\n"
                    "    1: Too many open files (os error 24)\n")
        # With descriptors enough for every pool thread the same files give the matrix.
        self.assertEqual(self.run_matrix([bed], scores, "-p", "8", "-q", open_files=128), (0, ""))

    def test_region_file_errors(self):
        bed = self.write("bad.bed", "chr1\t10\t20\n\nchr1\t30\t30\n")
        self.assert_failed(
            self.run_matrix([bed], None, "-q"),
            f"Error: parsing {bed} line 3: chr1\t30\t30\n\nCaused by:\n"
            "    BED end <= start (30 >= 30)\n")
        bed12 = self.write("b12.bed", "c\t1\t9\tn\t0\t+\t1\t9\t0\t2\t1,x\t0,5\n")
        self.assert_failed(
            self.run_matrix([bed12], None, "-q", "--metagene"),
            f"Error: parsing {bed12} line 1: c\t1\t9\tn\t0\t+\t1\t9\t0\t2\t1,x\t0,5\n\nCaused by:\n"
            "    0: bad blockSizes\n    1: invalid digit found in string\n")
        far = "chr1\t9223372036854775800\t9223372036854775807\tn\t0\t+\t0\t0\t0\t2\t"
        for name, line, cause in [
                ("end_too_far.bed", far + "1,10\t0,0", "9223372036854775800 + 0 + 10"),
                ("start_too_far.bed", far + "1,-9\t0,8", "9223372036854775800 + 8 + -9"),
                ("below.bed", "c\t-9\t9\tn\t0\t+\t0\t0\t0\t1\t-9223372036854775800\t-9",
                 "-9 + -9 + -9223372036854775800")]:
            with self.subTest(name):
                path = self.write(name, f"chr1\t10\t20\n{line}\n")
                self.assert_failed(
                    self.run_matrix([path], None, "-q", "--metagene"),
                    f"Error: parsing {path} line 2: {line}\n\nCaused by:\n"
                    f"    BED block out of range ({cause})\n")
        gtf = self.write("bad.gtf", "#!x\nchr1\ts\texon\t1\t-\t.\t+\t.\ttranscript_id \"t\";\n")
        self.assert_failed(
            self.run_matrix([gtf], None, "-q"),
            f"Error: bad end at {gtf}:2\n\nCaused by:\n    invalid digit found in string\n")
        missing = self.path("none.gff")
        self.assert_failed(
            self.run_matrix([missing], None, "-q"),
            f"Error: opening GTF {missing}\n\nCaused by:\n    No such file or directory (os error 2)\n")

    def test_bytes_that_are_not_utf8(self):
        cases = {
            "latin1.bed": b"chr1\t1\t20\tok\nchr1\t1\t20\tna\xefve\n",
            "binary.bed": b"chr1\t1\t20\n\x00\x01" + bytes(range(11, 256)) * 64,
            "gzipped.gtf": b"# x\n" + gzip.compress(b"chr1\t1\t20\n" * 1000),
        }
        for name, content in cases.items():
            path = self.write(name, content)
            self.assert_failed(
                self.run_matrix([path], None, "-q"),
                f"Error: reading {path} line 2\n\nCaused by:\n"
                "    stream did not contain valid UTF-8\n")
        # A path that is not UTF-8 is shown with replacement characters.
        odd = self.write(b"odd\xff.bed".decode("utf-8", "surrogateescape"), b"\xff\n")
        status, stderr = self.run_matrix([odd], None, "-q")
        self.assertEqual(status, 1)
        self.assertEqual(stderr, f"Error: reading {self.path('odd')}\ufffd.bed line 1\n\n"
                         "Caused by:\n    stream did not contain valid UTF-8\n")

    def test_entry_errors_come_before_the_run(self):
        args = [self.bed]
        self.assert_failed(self.run_matrix(args, None, "--referencePoint", "foo"),
                           "Error: Unknown reference point: FOO\n")
        self.assert_failed(self.run_matrix(args, None, "--referencePoint", ""),
                           "Error: Unknown reference point: \n")
        self.assert_failed(self.run_matrix(args, None, "--referencePoint", "x",
                                           "--averageTypeBins", "y"),
                           "Error: Unknown reference point: X\n")
        self.assert_failed(
            self.run_matrix(args, None, "--averageTypeBins", "Mean", command="scale-regions"),
            "Error: Invalid --averageTypeBins: Mean\n\nCaused by:\n"
            "    unknown average type: Mean\n")
        self.assert_failed(self.run_matrix(args, None, "--binSize", "0"),
                           "Error: --binSize must be at least 1\n")
        self.assert_failed(
            self.run_matrix(args, None, "-m", "18446744073709551615", "-a", "1",
                            command="scale-regions"),
            "Error: the upstream, downstream, body and unscaled lengths add up to more than "
            "9223372036854775807 bases\n")

    def test_output_failure_ends_the_run(self):
        self.out = self.path("no/such/dir/out.gz")
        status, stderr = self.run_matrix([self.bed], None, "-q")
        self.assertEqual(status, 1)
        self.assertTrue(stderr.startswith("Error: "), stderr)
        self.assertNotIn("[orsimo] Wrote", stderr)


def fetch_real_gtf():
    """A GTF file from a Debian package, cached outside the repository; None when unavailable."""
    cache = os.path.join(tempfile.gettempdir(), "orsimo-test-cache", GTF_PACKAGE)
    member = os.path.join(cache, "root", GTF_MEMBER)
    if os.path.exists(member):
        return member
    os.makedirs(cache, exist_ok=True)
    try:
        subprocess.run(["apt-get", "download", GTF_PACKAGE], cwd=cache, check=True,
                       capture_output=True, timeout=300)
        debs = [f for f in os.listdir(cache) if f.endswith(".deb")]
        if not debs:
            return None
        subprocess.run(["dpkg", "-x", os.path.join(cache, debs[0]), os.path.join(cache, "root")],
                       check=True, capture_output=True, timeout=300)
    except (OSError, subprocess.SubprocessError):
        return None
    return member if os.path.exists(member) else None


if __name__ == "__main__":
    unittest.main(verbosity=2)
