"""Both programs given damaged, wrong or unwritable files: each run ends in one "Error: ..." report
with status 1 (or, for unreadable score data, NaN values in a run that succeeds), never in a signal,
a hang or a success; no temporary file is left behind and no output claims a success. Then the
same bytes at every thread count, and output permissions from the file-creation mask."""

import gzip
import json
import os
import pwd
import resource
import shutil
import signal
import struct
import subprocess
import unittest
import zlib

import pyBigWig

from test_orsimo_run import fetch_real_gtf
from bigwig_shapes import with_overlapping_chrom_tree, with_overlapping_index
from test_velkin_count import real_bam
from velkin_fixtures import (Read, make_bam, patch_record, read_bai, read_chunks, sort_bam,
                             write_bai, METADATA_BIN)
from scratch_dir import ScratchDirCase

VELKIN = os.environ["VELKIN"]
ORSIMO = os.environ["ORSIMO"]
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLE_SAM = os.path.join(REPO, "examples", "example.sam")
TIMEOUT = 300
IS_ROOT = os.geteuid() == 0
BIGWIG_MAGIC = struct.pack("<I", 0x888FFC26)


def bgzf_blocks(data):
    """(offset, size) of every BGZF block of a BAM file's bytes."""
    blocks, offset = [], 0
    while offset < len(data):
        size = struct.unpack_from("<H", data, offset + 16)[0] + 1
        blocks.append((offset, size))
        offset += size
    return blocks


def bigwig_sections(data):
    """Offsets of the chromosome tree, the data and the data index of a bigWig file."""
    _, _, _, chrom_tree, data_offset, index_offset = struct.unpack_from("<IHHQQQ", data, 0)
    return chrom_tree, data_offset, index_offset


class Case(ScratchDirCase):
    """A private working directory with a private TMPDIR for the programs."""

    prefix = "damaged-"

    def setUp(self):
        super().setUp()
        self.tmp = self.path("tmp")
        os.mkdir(self.tmp)

    def reachable_copy(self, path):
        """A copy of `path` in the scratch folder (a program stays executable), for a run as
        another user, who may not reach the build or the sources: a checkout in a private folder,
        as mktemp -d makes one."""
        copy = self.path(os.path.basename(path))
        shutil.copy(path, copy)
        os.chmod(copy, 0o755)
        return copy

    def run_program(self, program, *args, umask=None, tmpdir=None, cpus=None, limits=(),
                    then=None):
        """Runs a program with a private TMPDIR, with `cpus` only on those processors and under
        the soft resource `limits` [(resource, value)]; returns (status, standard error as
        text)."""
        env = dict(os.environ, TMPDIR=tmpdir or self.tmp)

        def prepare():
            if umask is not None:
                os.umask(umask)
            if cpus is not None:
                os.sched_setaffinity(0, cpus)
            for which, value in limits:
                resource.setrlimit(which, (value, resource.getrlimit(which)[1]))
                if which == resource.RLIMIT_FSIZE:
                    # Writing beyond the limit fails with EFBIG, as a full device fails with
                    # ENOSPC, instead of the signal ending the process.
                    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            if then is not None:
                then()
        done = subprocess.run([program, *[str(a) for a in args]], capture_output=True, env=env,
                              timeout=TIMEOUT, preexec_fn=prepare)
        return done.returncode, done.stderr.decode("utf-8", "replace")

    def memory_cap(self, program):
        """A limit of 256 MiB of address space, or none where the build cannot start under it
        (the sanitizers reserve terabytes)."""
        limits = [(resource.RLIMIT_AS, 256 << 20)]
        return limits if self.run_program(program, "--version", limits=limits)[0] == 0 else []

    def assert_one_error(self, result, expected=None, last_line=None):
        """Status 1 and one error report ending standard error; `expected` is its whole text."""
        status, stderr = result
        self.assertEqual(status, 1, f"status {status}, standard error:\n{stderr}")
        lines = stderr.splitlines()
        self.assertEqual(sum(line.startswith("Error: ") for line in lines), 1, stderr)
        report = stderr[stderr.index("Error: "):]
        self.assertTrue(report.endswith("\n"), stderr)
        self.assertNotIn("panicked", stderr)
        if expected is not None:
            self.assertEqual(report, expected)
        if last_line is not None:
            self.assertEqual(lines[-1], last_line, stderr)
        self.assert_no_temporary_file()
        return report

    def mount_small_file_system(self, folder):
        """Mounts a 64 KiB file system on `folder` until the test ends, or skips the (sub)test
        where none can be mounted (root only)."""
        if not IS_ROOT or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs",
                                          folder], capture_output=True).returncode != 0:
            self.skipTest("no small file system can be mounted here (root only)")
        self.addCleanup(subprocess.run, ["umount", folder], check=True)

    def assert_no_temporary_file(self):
        self.assertEqual(os.listdir(self.tmp), [], "a temporary file was left behind")

    def assert_not_a_track(self, path):
        """An output left by a failed run must not read as a bigWig file: its header, written
        last, must not be there."""
        if not os.path.exists(path):
            return
        self.assertNotEqual(self.read(path)[:4], BIGWIG_MAGIC,
                            f"{path} looks like a bigWig file after a failed run")


class VelkinDamagedInputs(Case):
    def setUp(self):
        super().setUp()
        self.bam = sort_bam(EXAMPLE_SAM, self.path("reads.bam"))
        self.bam_bytes = self.read(self.bam)
        self.bai_bytes = self.read(self.bam + ".bai")
        self.blocks = bgzf_blocks(self.bam_bytes)
        self.assertGreaterEqual(len(self.blocks), 4, "the example BAM needs several data blocks")

    def damaged_bam(self, name, data, bai=None):
        path = self.write(name + ".bam", data)
        self.write(name + ".bam.bai", self.bai_bytes if bai is None else bai)
        return path

    def velkin(self, bam, out, *args, **kwargs):
        return self.run_program(VELKIN, "-b", bam, "-o", out, *args, **kwargs)

    def assert_fails_before_output(self, bam, expected=None, *args):
        """Both output formats: one error report, and no output file at all."""
        for form in ("bedgraph", "bigwig"):
            with self.subTest(form=form):
                out = self.path(f"out.{form}")
                report = self.assert_one_error(
                    self.velkin(bam, out, "--outFileFormat", form, "-p", 4, *args), expected)
                self.assertFalse(os.path.exists(out), "output file of a run that failed early")
        return report

    def test_bam_truncated_inside_a_block(self):
        offset, size = self.blocks[2]
        bam = self.damaged_bam("cut_in_block", self.bam_bytes[:offset + size // 2])
        self.assert_fails_before_output(bam)

    def test_bam_truncated_between_blocks(self):
        offset, _ = self.blocks[2]
        bam = self.damaged_bam("cut_between_blocks", self.bam_bytes[:offset])
        self.assert_fails_before_output(bam)

    def test_bgzf_block_with_a_bad_checksum(self):
        offset, size = self.blocks[2]
        data = bytearray(self.bam_bytes)
        crc = offset + size - 8
        data[crc:crc + 4] = struct.pack("<I", zlib.crc32(b"not the data") & 0xFFFFFFFF)
        bam = self.damaged_bam("bad_crc", bytes(data))
        report = self.assert_fails_before_output(bam)
        self.assertIn("checksum", report)

    def test_bai_cut_short(self):
        for length in (2, 12, len(self.bai_bytes) // 2):
            with self.subTest(length=length):
                bam = self.damaged_bam(f"short_bai_{length}", self.bam_bytes,
                                       self.bai_bytes[:length])
                self.assert_fails_before_output(
                    bam, f"Error: reading BAI {bam}.bai\n\nCaused by:\n"
                    "    failed to fill whole buffer\n")

    def test_bai_with_a_bad_magic(self):
        bam = self.damaged_bam("bad_magic", self.bam_bytes, b"BAJ\1" + self.bai_bytes[4:])
        self.assert_fails_before_output(
            bam, f"Error: reading BAI {bam}.bai\n\nCaused by:\n    invalid BAI header\n")

    def test_index_of_the_same_reads_compressed_otherwise(self):
        # The same records at another compression level: every offset of the index is wrong.
        other = sort_bam(EXAMPLE_SAM, self.path("other_level.bam"), "-l", "1", index=None)
        self.write("other_level.bam.bai", self.bai_bytes)
        self.assert_fails_before_output(other)

    def test_index_of_a_bam_with_other_references(self):
        # The index of a BAM with one reference, beside a BAM with two: its queries would find
        # nothing and the run would report a track of zeros. An index whose reference count
        # differs from the header's cannot belong to this BAM file.
        empty = self.write("one_ref.sam", "@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:c\tLN:10\n")
        sort_bam(empty, self.path("one_ref.bam"))
        bam = self.damaged_bam("foreign_index", self.bam_bytes, self.read("one_ref.bam.bai"))
        self.assert_fails_before_output(
            bam, f"Error: index {bam}.bai does not belong to this BAM file: it lists 1 reference "
            "sequences, the header 2\n")

    def index_with(self, change, bai=None):
        """The index's bytes after `change(references)` edits its parsed references in place."""
        references, tail = read_bai(self.bai_bytes if bai is None else bai)
        change(references)
        return write_bai(references, tail)

    def test_bam_or_index_that_do_not_describe_the_same_file(self):
        # Each index lists the records of the two references (chr1, chr2) of the example BAM in
        # one chunk each, and one linear index entry each.
        eof_block = self.bam_bytes[-28:]
        cut = self.blocks[2][0]

        references, _ = read_bai(self.bai_bytes)
        chr1_begin, chr1_end = read_chunks(references[0])[0]
        chr2_begin, chr2_end = read_chunks(references[1])[0]

        def reversed_chunk(refs):
            read_chunks(refs[1])[0].reverse()

        def linear_past_the_chunks(refs):
            refs[0]["linear"][0] = chr1_end

        def chr1_over_chr2(refs):
            read_chunks(refs[0])[0][1] = chr2_end

        def inside_a_block(refs):
            # One byte into the block where chr2's records start: no block starts there.
            moved = ((chr2_begin >> 16) + 1) << 16
            read_chunks(refs[1])[0][0] = moved
            refs[1]["linear"][0] = moved

        def mismatch(bam, reason):
            return (f"Error: index {bam}.bai does not match the BAM file {bam}: {reason}; "
                    "re-index it with `samtools index`\n")

        cases = [
            ("cut at a block boundary", self.bam_bytes[:cut], self.bai_bytes,
             lambda bam: f"Error: BAM file {bam} is truncated: its index lists records past its "
             "end\n"),
            ("cut, with an end-of-file block", self.bam_bytes[:cut] + eof_block, self.bai_bytes,
             lambda bam: mismatch(bam, "it lists records past the end of the file")),
            ("a chunk that ends before it begins", self.bam_bytes,
             self.index_with(reversed_chunk),
             lambda bam: mismatch(bam, "it lists a chunk of chr2 that ends before it begins")),
            ("a linear index entry past the chunks", self.bam_bytes,
             self.index_with(linear_past_the_chunks),
             lambda bam: mismatch(bam, "its linear index for chr1 points past the records it "
                                  "lists")),
            ("chr1's chunk over chr2's records", self.bam_bytes, self.index_with(chr1_over_chr2),
             lambda bam: mismatch(bam, "a record of another reference lies among the records it "
                                  "lists for one")),
            ("chr2's records said to start inside a block", self.bam_bytes,
             self.index_with(inside_a_block),
             lambda bam: mismatch(bam, "no record starts where it points")),
        ]
        self.assertLess(chr1_begin, chr1_end)
        for name, bam_bytes, bai_bytes, expected in cases:
            with self.subTest(name):
                bam = self.damaged_bam(name.replace(" ", "_").replace("'", ""), bam_bytes,
                                       bai_bytes)
                self.assert_fails_before_output(bam, expected(bam))

    def test_index_of_a_rewritten_bam_with_the_same_header(self):
        # The BAM was written again with more chr2 records after it was indexed: its header and
        # chr1's records, and so their offsets, are the same, but chr2's records go on past the
        # last chunk of the old index. (Only chr2's count fails, whatever the thread order.)
        with open(EXAMPLE_SAM) as f:
            lines = f.read().splitlines()
        header = [line for line in lines if line.startswith("@")]
        records = [line for line in lines if not line.startswith("@")]
        chr1 = [r for r in records if r.split("\t")[2] == "chr1"]
        chr2 = [r for r in records if r.split("\t")[2] == "chr2"]
        paths = {}
        for name, kept in (("old", chr1 + chr2[:150]), ("new", chr1 + chr2)):
            sam = self.write(name + ".sam", "\n".join(header + kept) + "\n")
            paths[name] = sort_bam(sam, self.path(name + ".bam"), "--no-PG",
                                   index="bai" if name == "old" else None)
        shutil.copy(paths["old"] + ".bai", paths["new"] + ".bai")
        bam = paths["new"]
        self.assert_fails_before_output(
            bam, f"Error: index {bam}.bai does not match the BAM file {bam}: mapped records of a "
            "reference follow the last one it lists; re-index it with `samtools index`\n")

    def test_linear_index_going_backwards(self):
        # Sorted records over several 16 kb windows, and two linear index entries swapped.
        reads = [Read(i * 5000, name=f"read{i}") for i in range(1, 40)]
        bam = make_bam(self.dir, [("chr1", 300_000)], reads, name="windows")
        bai = self.read(bam + ".bai")

        def swap(refs):
            linear = refs[0]["linear"]
            self.assertGreater(len(linear), 5)
            self.assertLess(linear[2], linear[3])
            linear[2], linear[3] = linear[3], linear[2]
        self.write(bam + ".bai", self.index_with(swap, bai))
        self.assert_fails_before_output(
            bam, f"Error: index {bam}.bai does not match the BAM file {bam}: its linear index for "
            "chr1 goes backwards; re-index it with `samtools index`\n")

    def test_records_out_of_coordinate_order(self):
        # Indexed while sorted, then a record changed to lie before the one it follows: every
        # offset of the index still holds.
        reads = [Read(100, "10M", name="first"), Read(200, "10M", name="second"),
                 Read(300, "10M", name="third"), Read(50, "10M", chrom="chr2", name="other"),
                 Read(80, "10M", chrom="chr2", name="last")]
        refs = [("chr1", 1000), ("chr2", 1000)]
        cases = [
            ("position", "third", {"pos": 150},
             'record "third" at position 151 follows one at position 201'),
            ("reference", "last", {"ref_id": 0, "pos": 500},
             'record "last" of an earlier reference follows one of a later reference'),
        ]
        for name, record, fields, reason in cases:
            with self.subTest(name):
                bam = make_bam(self.dir, refs, reads, name=f"unsorted_{name}", uncompressed=True)
                patch_record(bam, record, **fields)
                self.assert_fails_before_output(
                    bam, f"Error: BAM file {bam} is not sorted by coordinate: {reason}; sort it "
                    "with `samtools sort`\n")

    @unittest.skipIf(shutil.which("PicardCommandLine") is None, "Picard is not installed")
    def test_unsorted_bam_indexed_by_picard(self):
        # Picard indexes a BAM whose positions go back within a reference without complaint;
        # its linear index then goes backwards too.
        reads = [Read(100, name="r0"), Read(6_000_000, name="r1"), Read(20_000, name="r2"),
                 Read(200, name="r3"), Read(9_000_000, name="r4"), Read(500, chrom="chr2")]
        sam = self.write("unsorted.sam", "".join(
            ["@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:12000000\n@SQ\tSN:chr2\tLN:1000\n"]
            + [read.sam(f"s{i}") + "\n" for i, read in enumerate(reads)]))
        bam = self.path("unsorted.bam")
        subprocess.run(["samtools", "view", "-b", "-o", bam, sam], check=True, capture_output=True)
        subprocess.run(["PicardCommandLine", "BuildBamIndex", f"I={bam}", f"O={bam}.bai"],
                       check=True, capture_output=True)
        self.assert_fails_before_output(
            bam, f"Error: BAM file {bam} is not sorted by coordinate: record \"r2\" at position "
            "20001 follows one at position 6000001; sort it with `samtools sort`\n")

    def test_index_without_mapped_read_counts(self):
        # As bamtools writes it: no metadata pseudo-bins. Counting needs none; a normalisation
        # by the mapped total cannot do without them.
        def strip(refs):
            for reference in refs:
                reference["bins"] = [b for b in reference["bins"] if b[0] != METADATA_BIN]
        bam = self.damaged_bam("no_counts", self.bam_bytes, self.index_with(strip))
        for method in ("CPM", "RPKM", "BPM", "RPGC"):
            with self.subTest(method):
                self.assert_fails_before_output(
                    bam, f"Error: index {bam}.bai holds no mapped-read counts (needed by "
                    f"--normalizeUsing {method}); re-index it with `samtools index`\n",
                    "--normalizeUsing", method, "--effectiveGenomeSize", 1000)
        expected = self.path("expected.bedgraph")
        self.assertEqual(self.velkin(self.bam, expected, "--outFileFormat", "bedgraph"), (0, ""))
        for args in ([], ["--normalizeUsing", "None"],
                     ["--normalizeUsing", "CPM", "--ignoreForNormalization", "chr1", "chr2"]):
            with self.subTest(args=args):
                out = self.path("no_counts.bedgraph")
                self.assertEqual(self.velkin(bam, out, "--outFileFormat", "bedgraph", *args),
                                 (0, ""))
                if not args[2:]:
                    self.assertEqual(self.read(out), self.read(expected))

    def test_bam_without_its_end_of_file_block(self):
        # Possibly cut short, possibly from an old writer: one warning, and the same track.
        bam = self.damaged_bam("no_eof", self.bam_bytes[:-28])
        for form in ("bedgraph", "bigwig"):
            with self.subTest(form=form):
                expected, out = self.path(f"expected.{form}"), self.path(f"no_eof.{form}")
                self.assertEqual(self.velkin(self.bam, expected, "--outFileFormat", form), (0, ""))
                self.assertEqual(
                    self.velkin(bam, out, "--outFileFormat", form, "-p", 4),
                    (0, f"Warning: BAM file {bam} has no end-of-file marker: it may be "
                     "truncated\n"))
                self.assertEqual(self.read(out), self.read(expected))
        self.assert_no_temporary_file()

    def test_directories_given_for_files(self):
        directory = self.path("a_dir")
        os.mkdir(directory)
        bam_dir = self.path("dir.bam")
        os.mkdir(bam_dir)
        self.write("dir.bam.bai", self.bai_bytes)
        self.assert_fails_before_output(
            bam_dir,
            f"Error: opening BAM {bam_dir}\n\nCaused by:\n    Is a directory (os error 21)\n")

        bai_dir_bam = self.write("bai_dir.bam", self.bam_bytes)
        os.mkdir(bai_dir_bam + ".bai")
        self.assert_fails_before_output(
            bai_dir_bam,
            f"Error: reading BAI {bai_dir_bam}.bai\n\nCaused by:\n"
            "    Is a directory (os error 21)\n")

        self.assert_fails_before_output(self.bam, "Error: Is a directory (os error 21)\n",
                                        "--blackListFileName", directory)

        self.assert_one_error(self.velkin(self.bam, directory, "--outFileFormat", "bedgraph"),
                              f"Error: creating {directory}\n\nCaused by:\n"
                              "    Is a directory (os error 21)\n")
        report = self.assert_one_error(self.velkin(self.bam, directory))
        self.assertTrue(report.endswith(
            'Os { code: 21, kind: IsADirectory, message: "Is a directory" }\n'), report)
        self.assertEqual(os.listdir(directory), [])

    def test_blacklist_that_is_not_text(self):
        blacklist = self.write("binary.bed", b"chr1\t1\t2\n\x89PNG\r\n\x1a\n\xff\xfe\x00\n")
        self.assert_fails_before_output(self.bam, "Error: stream did not contain valid UTF-8\n",
                                        "-L", blacklist)

    def test_output_in_a_missing_directory(self):
        out = self.path("missing/out.bedgraph")
        self.assert_one_error(self.velkin(self.bam, out, "--outFileFormat", "bedgraph"),
                              f"Error: creating {out}\n\nCaused by:\n"
                              "    No such file or directory (os error 2)\n")
        report = self.assert_one_error(self.velkin(self.bam, self.path("missing/out.bw")))
        self.assertTrue(report.endswith(
            'Os { code: 2, kind: NotFound, message: "No such file or directory" }\n'), report)
        self.assertFalse(os.path.exists(self.path("missing")))

    def test_output_on_a_full_device(self):
        self.assert_one_error(self.velkin(self.bam, "/dev/full", "--outFileFormat", "bedgraph"),
                              "Error: No space left on device (os error 28)\n")
        # bigWig output goes through a temporary file, which must be gone after the failure.
        report = self.assert_one_error(self.velkin(self.bam, "/dev/full", "-p", 4))
        self.assertIn("StorageFull", report)

    def test_bigwig_filling_its_file_system(self):
        """The bigWig output's file system fills up, or the scratch text's (every file limited in
        size): the run stops, counting too, with one report, and leaves no temporary file and an
        earlier output as it was."""
        bam = make_bam(self.dir, [("chr1", 1_000_000)],
                       [Read(p, f"{20 + p % 31}M") for p in range(0, 990_000, 7)], name="many")
        full_output = ("Error: Failed to write the bigWig file: IoError(Os { code: 28, kind: "
                       'StorageFull, message: "No space left on device" })\n')
        rows = [
            ("the output's file system is full", "small_fs", [], full_output),
            ("files may grow no larger", "limited", [(resource.RLIMIT_FSIZE, 256 << 10)],
             f"Error: writing a scratch file in {self.tmp} (from TMPDIR)\n\nCaused by:\n"
             "    File too large (os error 27)\n"),
        ]
        for name, folder, limits, expected in rows:
            with self.subTest(name):
                folder = self.path(folder)
                os.mkdir(folder)
                if folder.endswith("small_fs"):
                    self.mount_small_file_system(folder)
                out = os.path.join(folder, "track.bw")
                self.write(out, b"an earlier track\n")
                self.assert_one_error(self.velkin(bam, out, "--binSize", 1, "-p", 4,
                                                  limits=limits), expected)
                self.assertEqual(os.listdir(folder), ["track.bw"])
                self.assertEqual(self.read(out), b"an earlier track\n")

    def test_empty_track_is_not_a_bigwig(self):
        out = self.path("empty.bw")
        report = self.assert_one_error(self.velkin(self.bam, out, "--skipNonCoveredRegions",
                                                   "--minMappingQuality", 255))
        self.assertIn('InvalidInput("Input bedGraph is empty.")', report)
        self.assert_not_a_track(out)

    def test_temporary_folder_missing_or_full(self):
        """The bigWig run's scratch text cannot be kept: the report names the temporary folder
        and where it comes from, and no output appears."""
        full = self.path("full_tmp")
        os.mkdir(full)
        rows = [("missing", self.path("no_such_tmp"), "creating",
                 "No such file or directory (os error 2)"),
                ("full", full, "writing", "No space left on device (os error 28)")]
        bam = make_bam(self.dir, [("chr1", 1_000_000)],
                       [Read(p, f"{20 + p % 31}M") for p in range(0, 990_000, 7)], name="many")
        for name, tmpdir, doing, cause in rows:
            with self.subTest(name):
                if name == "full":
                    self.mount_small_file_system(full)
                out = self.path("out.bw")
                self.assert_one_error(
                    self.velkin(bam, out, "--binSize", 1, tmpdir=tmpdir),
                    f"Error: {doing} a scratch file in {tmpdir} (from TMPDIR)\n\nCaused by:\n"
                    f"    {cause}\n")
                self.assertFalse(os.path.exists(out), "no bigWig output after a failed run")

    def test_failed_runs_leave_an_earlier_output_as_it_was(self):
        offset, _ = self.blocks[2]
        truncated = self.damaged_bam("truncated", self.bam_bytes[:offset])
        cases = [
            ("counting fails", truncated, "bedgraph", []),
            ("counting fails", truncated, "bigwig", []),
            ("the writer fails", self.bam, "bigwig", ["--region", "no_such_chrom"]),
            ("no temporary folder", self.bam, "bigwig", []),
        ]
        folder = self.path("outputs")
        os.mkdir(folder)
        for name, bam, form, options in cases:
            with self.subTest(name, form=form):
                out = os.path.join(folder, f"out.{form}")
                self.write(out, b"an earlier track\n")
                tmpdir = self.path("no_such_tmp") if name == "no temporary folder" else None
                self.assert_one_error(self.velkin(bam, out, "--outFileFormat", form, "-p", 2,
                                                  *options, tmpdir=tmpdir))
                self.assertEqual(self.read(out), b"an earlier track\n")
                self.assertEqual(os.listdir(folder), [f"out.{form}"], "no temporary output left")
                os.remove(out)


def write_bigwig(path, chroms, entries):
    bw = pyBigWig.open(path, "w")
    bw.addHeader(chroms, maxZooms=0)
    for name, start, values in entries:
        bw.addEntries(name, start, values=values, span=1, step=1)
    bw.close()


def read_matrix(path):
    """The JSON header and the rows (fields as texts) of a gzipped matrix file."""
    with gzip.open(path, "rt") as f:
        lines = f.read().splitlines()
    assert lines[0].startswith("@")
    return json.loads(lines[0][1:]), [line.split("\t") for line in lines[1:]]


class OrsimoDamagedInputs(Case):
    def setUp(self):
        super().setUp()
        self.good = self.path("good.bw")
        write_bigwig(self.good, [("chr1", 5000), ("chr2", 3000)],
                     [("chr1", 0, [float(i % 7) + 0.5 for i in range(5000)])])
        self.good_bytes = self.read(self.good)
        self.bed = self.write("genes.bed",
                              "chr1\t1000\t2000\tg1\t0\t+\nchr1\t3000\t3500\tg2\t0\t-\n")
        self.out = self.path("matrix.gz")

    def orsimo(self, *args, scores=None, regions=None, out=None, **kwargs):
        return self.run_program(ORSIMO, "reference-point", "-S", *(scores or [self.good]),
                                "-R", *(regions or [self.bed]), "-o", out or self.out,
                                "-a", 100, "-b", 100, "-q", *args, **kwargs)

    def assert_failed_early(self, result, expected=None):
        report = self.assert_one_error(result, expected)
        self.assertFalse(os.path.exists(self.out), "matrix file of a run that failed early")
        return report

    def damaged_bigwig(self, name, change):
        data = bytearray(self.good_bytes)
        change(data)
        return self.write(name, bytes(data))

    def sample_values(self, sample):
        """The values of one sample's columns in every row of the matrix file."""
        header, rows = read_matrix(self.out)
        bounds = header["sample_boundaries"]
        return [row[6 + bounds[sample]:6 + bounds[sample + 1]] for row in rows]

    def assert_sample_is_nan(self, damaged, limits=()):
        status, stderr = self.orsimo(scores=[self.good, damaged], out=self.out, limits=limits)
        self.assertEqual((status, stderr), (0, ""))
        good_values = self.sample_values(0)
        self.assertTrue(all(v != "nan" for row in good_values for v in row), good_values)
        self.assertEqual({v for row in self.sample_values(1) for v in row}, {"nan"})
        self.assert_no_temporary_file()

    def test_corrupted_data_block_reads_as_missing_values(self):
        _, data_offset, index_offset = bigwig_sections(self.good_bytes)
        middle = (data_offset + 8 + index_offset) // 2

        def flip(data):
            data[middle] ^= 0x55
        self.assert_sample_is_nan(self.damaged_bigwig("bad_block.bw", flip))

    def test_corrupted_data_index_reads_as_missing_values(self):
        _, _, index_offset = bigwig_sections(self.good_bytes)

        def flip(data):
            data[index_offset:index_offset + 4] = b"\0\0\0\0"
        self.assert_sample_is_nan(self.damaged_bigwig("bad_index.bw", flip))

    def test_index_whose_nodes_overlap_reads_as_missing_values(self):
        # Nodes that point backwards, repeat or share bytes are refused as damage. Read one by
        # one, these 1.6 MB would make gigabytes of block entries.
        damaged = self.write("overlapping_index.bw", with_overlapping_index(self.good_bytes, 65535))
        self.assert_sample_is_nan(damaged, limits=self.memory_cap(ORSIMO))

    def test_data_cut_off_reads_as_missing_values(self):
        _, data_offset, _ = bigwig_sections(self.good_bytes)
        self.assert_sample_is_nan(self.write("cut.bw", self.good_bytes[:data_offset + 20]))

    def test_unreadable_headers_end_the_run(self):
        chrom_tree, _, _ = bigwig_sections(self.good_bytes)
        # A chromosome tree whose nodes overlap is damage too, refused before it fills memory.
        memory = self.memory_cap(ORSIMO)

        def bad_magic(data):
            data[0] ^= 0xFF

        def bad_chrom_tree(data):
            data[chrom_tree] ^= 0xFF
        cases = [("bad_magic.bw", self.damaged_bigwig("bad_magic.bw", bad_magic), "NotABigWig"),
                 ("bad_tree.bw", self.damaged_bigwig("bad_tree.bw", bad_chrom_tree),
                  "InvalidChroms"),
                 ("overlapping_chroms.bw",
                  self.write("overlapping_chroms.bw",
                             with_overlapping_chrom_tree(self.good_bytes, 65535)),
                  "InvalidChroms"),
                 ("empty.bw", self.write("empty.bw", b""), None),
                 ("header_only.bw", self.write("header_only.bw", self.good_bytes[:40]), None)]
        for name, path, cause in cases:
            with self.subTest(name):
                status, stderr = self.orsimo(scores=[self.good, path], limits=memory)
                self.assertTrue(stderr.startswith(f'Error when opening: "{path}"\nError: '),
                                stderr)
                report = self.assert_failed_early((status, stderr))
                self.assertTrue(report.startswith(
                    f"Error: Opening {path}\n\nCaused by:\n    0: opening bigwig {path}\n    1: "),
                    report)
                if cause is not None:
                    self.assertTrue(report.endswith(f"    1: {cause}\n"), report)

    def test_empty_and_binary_region_files(self):
        empty_bed = self.write("empty.bed", b"")
        empty_gtf = self.write("empty.gtf", b"# nothing\n")
        binary = b"\x89PNG\r\n\x1a\n" + bytes(range(256))
        binary_bed = self.write("binary.bed", binary)
        binary_gtf = self.write("binary.gtf", binary)
        for path in (empty_bed, empty_gtf):
            with self.subTest(path):
                self.assert_failed_early(self.orsimo(regions=[path]),
                                         "Error: No regions parsed from input region file(s).\n")
        for path in (binary_bed, binary_gtf):
            with self.subTest(path):
                self.assert_failed_early(
                    self.orsimo(regions=[path]),
                    f"Error: reading {path} line 1\n\nCaused by:\n"
                    "    stream did not contain valid UTF-8\n")

    def test_directories_given_for_files(self):
        directory = self.path("a_dir")
        os.mkdir(directory)
        self.assert_failed_early(
            self.orsimo(regions=[directory]),
            f"Error: reading {directory} line 1\n\nCaused by:\n    Is a directory (os error 21)\n")
        gtf_dir = self.path("a_dir.gtf")
        os.mkdir(gtf_dir)
        self.assert_failed_early(
            self.orsimo(regions=[gtf_dir]),
            f"Error: reading {gtf_dir} line 1\n\nCaused by:\n    Is a directory (os error 21)\n")
        status, stderr = self.orsimo(scores=[directory])
        self.assertTrue(stderr.startswith(f'Error when opening: "{directory}"\n'), stderr)
        self.assert_failed_early(
            (status, stderr), f"Error: Opening {directory}\n\nCaused by:\n"
            f"    0: opening bigwig {directory}\n    1: Is a directory (os error 21)\n")
        self.assert_failed_early(
            self.orsimo("--blackListFileName", directory),
            f"Error: Loading blacklist {directory}\n\nCaused by:\n    0: blacklist line 1\n"
            "    1: Is a directory (os error 21)\n")
        self.assert_one_error(self.orsimo(out=directory),
                              f"Error: creating {directory}\n\nCaused by:\n"
                              "    Is a directory (os error 21)\n")
        self.assertEqual(os.listdir(directory), [])

    def test_later_outputs_failing(self):
        """A later output that cannot be created or written fails the run without any output
        in place: the outputs are put in place together once all are complete."""
        directory = self.path("a_dir")
        os.mkdir(directory)
        sorted_regions = self.path("sorted.bed")
        self.assert_failed_early(
            self.orsimo("--outFileNameMatrix", directory, "--outFileSortedRegions",
                        sorted_regions),
            f"Error: creating {directory}\n\nCaused by:\n    Is a directory (os error 21)\n")
        self.assertFalse(os.path.exists(sorted_regions))

        values = self.path("values.tab")
        self.assert_failed_early(
            self.orsimo("--outFileNameMatrix", values, "--outFileSortedRegions", "/dev/full"),
            "Error: writing /dev/full\n\nCaused by:\n"
            "    No space left on device (os error 28)\n")
        self.assertFalse(os.path.exists(values))
        self.assert_no_temporary_file()

    def test_output_in_a_missing_directory_or_on_a_full_device(self):
        out = self.path("missing/matrix.gz")
        self.assert_one_error(self.orsimo(out=out),
                              f"Error: creating {out}\n\nCaused by:\n"
                              "    No such file or directory (os error 2)\n")
        self.assertFalse(os.path.exists(self.path("missing")))
        self.assert_one_error(self.orsimo(out="/dev/full"),
                              "Error: writing /dev/full\n\nCaused by:\n"
                              "    No space left on device (os error 28)\n")

class OutputsWithoutWritePermission(Case):
    """An output in a folder the run may not write ends the run before any work, naming the
    output, and leaves nothing in the folder. Permissions do not stop root: root runs the
    programs as nobody."""

    def test_each_program_and_format(self):
        as_user = None
        if IS_ROOT:
            nobody = pwd.getpwnam("nobody")
            os.chmod(self.dir, 0o755)
            os.chmod(self.tmp, 0o1777)

            def as_user():
                os.setgroups([])
                os.setgid(nobody.pw_gid)
                os.setuid(nobody.pw_uid)
        velkin, orsimo = self.reachable_copy(VELKIN), self.reachable_copy(ORSIMO)
        bam = make_bam(self.dir, [("chr1", 5000)], [Read(100)])
        score = self.path("x.bw")
        write_bigwig(score, [("chr1", 5000)], [("chr1", 0, [1.0] * 5000)])
        bed = self.write("genes.bed", "chr1\t1000\t2000\tg1\t0\t+\n")
        locked = self.path("locked")
        os.mkdir(locked, 0o500)
        self.addCleanup(os.chmod, locked, 0o700)
        denied = "Permission denied (os error 13)"
        outputs = {name: os.path.join(locked, name) for name in ("out.bedgraph", "out.bw", "m.gz")}
        rows = [
            ("velkin, bedGraph", [velkin, "-b", bam, "-o", outputs["out.bedgraph"],
                                  "--outFileFormat", "bedgraph"],
             f"Error: creating {outputs['out.bedgraph']}\n\nCaused by:\n    {denied}\n"),
            ("velkin, bigWig", [velkin, "-b", bam, "-o", outputs["out.bw"]],
             "Error: Failed to create the bigWig file: Os { code: 13, kind: PermissionDenied, "
             'message: "Permission denied" }\n'),
            ("orsimo", [orsimo, "reference-point", "-S", score, "-R", bed, "-o", outputs["m.gz"],
                        "-q"],
             f"Error: creating {outputs['m.gz']}\n\nCaused by:\n    {denied}\n"),
        ]
        for name, command, expected in rows:
            with self.subTest(name):
                self.assert_one_error(self.run_program(*command, then=as_user), expected)
                self.assertEqual(os.listdir(locked), [])


class SameBytesAtEveryThreadCount(Case):
    THREADS = (1, 2, 8)

    def outputs_at(self, threads, run):
        """Runs `run(threads, directory)` in a fresh directory; returns {file name: bytes}."""
        directory = self.path(f"p{threads}")
        os.mkdir(directory)
        status, stderr = run(threads, directory)
        self.assertEqual(status, 0, stderr)
        self.assert_no_temporary_file()
        return {name: self.read(os.path.join(directory, name))
                for name in sorted(os.listdir(directory))}

    def assert_same_at_every_thread_count(self, run, normalise=lambda name, data: data):
        first = None
        for threads in self.THREADS:
            outputs = {name: normalise(name, data)
                       for name, data in self.outputs_at(threads, run).items()}
            self.assertTrue(outputs and all(outputs.values()), "every output has content")
            if first is None:
                first = outputs
            else:
                self.assertEqual(sorted(outputs), sorted(first))
                for name in first:
                    self.assertEqual(outputs[name], first[name], f"{name} at -p {threads}")

    def test_velkin_tracks(self):
        bam = real_bam()
        if bam is None:
            self.skipTest("the ataqv package could not be fetched")
        option_sets = [
            ("bedgraph",),
            ("bedgraph", "--binSize", 10, "--extendReads", 150, "--normalizeUsing", "CPM"),
            ("bedgraph", "--binSize", 7, "--normalizeUsing", "RPGC", "--effectiveGenomeSize",
             2700000000, "--centerReads", "--ignoreDuplicates", "--minMappingQuality", 10),
            ("bedgraph", "--fixedStep", "--binSize", 1000, "--normalizeUsing", "BPM",
             "--scaleFactor", 0.3, "--ignoreForNormalization", "chrM,chrX"),
            ("bedgraph", "--region", "chrM:100:16000", "--binSize", 1, "--normalizeUsing", "RPKM"),
            ("bigwig",),
            ("bigwig", "--binSize", 20, "--normalizeUsing", "CPM", "--skipNonCoveredRegions"),
        ]

        def run(threads, directory):
            for i, (form, *options) in enumerate(option_sets):
                out = os.path.join(directory, f"track{i}.{form}")
                status, stderr = self.run_program(VELKIN, "-b", bam, "-o", out, "-p", threads,
                                                  "--outFileFormat", form, *options)
                if status != 0:
                    return status, f"{options}: {stderr}"
            return 0, ""
        self.assert_same_at_every_thread_count(run)

    def test_orsimo_matrices(self):
        gtf = fetch_real_gtf()
        if gtf is None:
            self.skipTest("the GTF package could not be downloaded")
        length = 48129895
        smooth = self.path("smooth.bw")
        bw = pyBigWig.open(smooth, "w")
        bw.addHeader([("chr21", length)], maxZooms=0)
        bw.addEntries("chr21", 0, values=[((i * 2654435761) % 1000003) / 997.0
                                          for i in range(length // 25)], span=25, step=25)
        bw.close()
        gaps = self.path("gaps.bw")
        bw = pyBigWig.open(gaps, "w")
        bw.addHeader([("chr21", length), ("chrM", 16571)], maxZooms=2)
        starts = list(range(9000000, 48000000, 997))
        bw.addEntries(["chr21"] * len(starts), starts, ends=[s + 300 + s % 400 for s in starts],
                      values=[((s * 40503) % 65521) / 65521.0 - 0.25 for s in starts])
        bw.close()
        runs = [
            ("reference-point", "--sortRegions", "descend", "--averageTypeBins", "median",
             "--referencePoint", "center", "--nanAfterEnd"),
            ("scale-regions", "--metagene", "-m", 2000, "--unscaled5prime", 100,
             "--unscaled3prime", 50, "--averageTypeBins", "std", "--skipZeros",
             "--sortRegions", "ascend", "--sortUsing", "max", "--minThreshold=-0.1"),
            ("scale-regions", "--missingDataAsZero", "--binSize", 50, "--averageTypeBins", "sum",
             "--scale", 0.7, "--sortRegions", "keep"),
        ]

        def run(threads, directory):
            for i, (command, *options) in enumerate(runs):
                files = {"o": f"m{i}.gz", "m": f"m{i}.tab", "s": f"m{i}.bed"}
                files = {k: os.path.join(directory, v) for k, v in files.items()}
                status, stderr = self.run_program(
                    ORSIMO, command, "-S", smooth, gaps, "-R", gtf, "-o", files["o"],
                    "--outFileNameMatrix", files["m"], "--outFileSortedRegions", files["s"],
                    "-p", threads, "-q", *options)
                if status != 0:
                    return status, f"{command} {options}: {stderr}"
            return 0, ""

        def normalise(name, data):
            # The header line records the thread count; everything else must match.
            if not name.endswith(".gz"):
                return data
            text = gzip.decompress(data).decode()
            header, rest = text.split("\n", 1)
            fields = json.loads(header[1:])
            self.assertIn("proc number", fields)
            fields["proc number"] = None
            return json.dumps(fields) + "\n" + rest
        self.assert_same_at_every_thread_count(run, normalise)


class NothingButOwnMessages(Case):
    """More threads than usable processors, or than the thread library can hold: it says nothing
    on standard error, and the run succeeds."""

    def test_more_threads_than_processors(self):
        bam = sort_bam(EXAMPLE_SAM, self.path("reads.bam"))
        track = self.path("track.bw")
        self.assertEqual(self.run_program(VELKIN, "-b", bam, "-o", track), (0, ""))
        genes = os.path.join(REPO, "examples", "genes.bed")
        runs = [
            (VELKIN, "-b", bam, "-o", self.path("t.bw"), "-p", 8),
            (VELKIN, "-b", bam, "-o", self.path("t.bedgraph"), "--outFileFormat", "bedgraph",
             "-p", 100),
            (ORSIMO, "reference-point", "-S", track, "-R", genes, "-o", self.path("m.gz"),
             "--outFileNameMatrix", self.path("m.tab"), "-q", "-p", 8),
            (ORSIMO, "scale-regions", "-S", track, track, "-R", genes, "-o", self.path("s.gz"),
             "--outFileNameMatrix", self.path("s.tab"), "-q", "-p", 100),
            # More threads than a oneTBB task arena can hold.
            (ORSIMO, "reference-point", "-S", track, "-R", genes, "-o", self.path("b.gz"),
             "--outFileNameMatrix", self.path("b.tab"), "-q", "-p", 70000),
        ]
        for cpus in ({0}, {0, 1}):
            for run in runs:
                with self.subTest(cpus=cpus, run=run[1:]):
                    self.assertEqual(self.run_program(*run, cpus=cpus), (0, ""))


class ProcessLimits(Case):
    """A low soft limit on open files is raised to the hard limit, so a run at many threads
    gives what it gives at one; a run out of memory ends in one report."""

    OPEN_FILES = 24  # enough for a run at one thread, far too few for one at 32

    def setUp(self):
        super().setUp()
        reads = [Read(i * 1_000_000 + j) for i in range(300) for j in range(0, 3000, 50)]
        self.bam = make_bam(self.dir, [("chr1", 300_000_000)], reads)
        self.track = self.path("track.bw")
        write_bigwig(self.track, [("chr1", 300_000_000)],
                     [("chr1", i * 1_000_000, [float(i % 5 + 1)] * 3000) for i in range(300)])
        self.regions = self.write("regions.bed", "".join(
            f"chr1\t{i * 1_000_000 + 1000}\t{i * 1_000_000 + 2000}\tg{i}\t0\t+\n"
            for i in range(0, 300, 3)))

    def test_many_threads_under_a_low_open_file_limit(self):
        if resource.getrlimit(resource.RLIMIT_NOFILE)[1] < 4096:
            self.skipTest("the hard limit on open files is too low to raise the soft one")
        runs = {
            "t.bedgraph": lambda out, p: (VELKIN, "-b", self.bam, "-o", out, "--outFileFormat",
                                          "bedgraph", "--binSize", 10, "-p", p),
            "t.bw": lambda out, p: (VELKIN, "-b", self.bam, "-o", out, "--binSize", 10, "-p", p),
            "m.tab": lambda out, p: (ORSIMO, "reference-point", "-S", *[self.track] * 20, "-R",
                                     self.regions, "-o", self.path(f"m{p}.gz"),
                                     "--outFileNameMatrix", out, "-a", 100, "-b", 100, "-q",
                                     "-p", p),
        }
        for name, command in runs.items():
            with self.subTest(name):
                one, many = self.path(f"p1_{name}"), self.path(f"p32_{name}")
                self.assertEqual(self.run_program(*command(one, 1)), (0, ""))
                self.assertEqual(self.run_program(
                    *command(many, 32), limits=[(resource.RLIMIT_NOFILE, self.OPEN_FILES)]),
                    (0, ""))
                self.assertEqual(self.read(many), self.read(one))
        self.assertFalse(b"nan" in self.read(self.path("p1_m.tab")), "a region without values")

    def test_out_of_memory(self):
        memory = self.memory_cap(VELKIN)
        if not memory:
            self.skipTest("this build cannot start within the memory limit (sanitizers)")
        runs = [
            (VELKIN, "-b", self.bam, "-o", self.path("t.bw"), "-L", "/dev/zero"),
            (VELKIN, "-b", self.bam, "-o", self.path("t.bedgraph"), "--outFileFormat",
             "bedgraph", "-L", "/dev/zero", "-p", 4),
            (ORSIMO, "reference-point", "-S", self.track, "-R", "/dev/zero", "-o",
             self.path("m.gz")),
            (ORSIMO, "scale-regions", "-S", self.track, "-R", self.regions,
             "--blackListFileName", "/dev/zero", "-o", self.path("m.gz"), "-q"),
        ]
        for run in runs:
            with self.subTest(run[1:]):
                self.assert_one_error(self.run_program(*run, limits=memory),
                                      "Error: out of memory\n")
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ["reads.bam", "reads.bam.bai", "reads.sam", "regions.bed", "tmp",
                          "track.bw"])


@unittest.skipUnless(IS_ROOT, "needs root to run as a user of its own")
class ThreadLimits(Case):
    """A run never starts more threads than there are usable processors, whatever -p asks; a
    thread that cannot be started ends the run in one report, leaving no file behind. The programs
    run as a user of their own, whose thread count the kernel limits (RLIMIT_NPROC)."""

    def setUp(self):
        super().setUp()
        # A user no other process runs as, so that its count of threads is the program's own.
        self.uid = 61000 + os.getpid() % 1000
        self.out = self.path("out")
        for folder in (self.dir, self.tmp):
            os.chmod(folder, 0o777)
        os.mkdir(self.out)
        os.chmod(self.out, 0o777)
        self.bam = sort_bam(EXAMPLE_SAM, self.path("reads.bam"))
        self.track = self.path("track.bw")
        self.assertEqual(self.run_program(VELKIN, "-b", self.bam, "-o", self.track), (0, ""))
        self.genes = self.reachable_copy(os.path.join(REPO, "examples", "genes.bed"))
        self.velkin = self.reachable_copy(VELKIN)
        self.orsimo = self.reachable_copy(ORSIMO)

    def runs(self, threads):
        """Both output formats of velkin and orsimo's three outputs, at -p `threads`."""
        out = lambda name: os.path.join(self.out, name)
        return [
            (self.velkin, "-b", self.bam, "-o", out("t.bw"), "-p", threads),
            (self.velkin, "-b", self.bam, "-o", out("t.bedgraph"), "--outFileFormat", "bedgraph",
             "-p", threads),
            (self.orsimo, "reference-point", "-S", self.track, "-R", self.genes, "-o", out("m.gz"),
             "--outFileNameMatrix", out("m.tab"), "--outFileSortedRegions", out("m.bed"), "-q",
             "-p", threads),
        ]

    def run_limited(self, run, cpus, threads):
        """Runs as the test's user, on `cpus`, allowed `threads` threads in all."""
        env = dict(os.environ, TMPDIR=self.tmp)

        def preexec():
            os.sched_setaffinity(0, cpus)
            os.setgid(self.uid)
            os.setuid(self.uid)
            resource.setrlimit(resource.RLIMIT_NPROC, (threads, threads))
        done = subprocess.run([str(a) for a in run], capture_output=True, env=env,
                              timeout=TIMEOUT, preexec_fn=preexec)
        return done.returncode, done.stderr.decode("utf-8", "replace")

    def test_no_more_threads_than_processors(self):
        expected = {}
        for run in self.runs(65535):
            self.assertEqual(self.run_program(*run), (0, ""))
        for name in sorted(os.listdir(self.out)):
            expected[name] = self.read(os.path.join(self.out, name))
            os.remove(os.path.join(self.out, name))
        # One processor: the main thread, and the thread that writes the bigWig file.
        for run in self.runs(65535):
            with self.subTest(run[1:]):
                self.assertEqual(self.run_limited(run, {0}, 2), (0, ""))
        self.assertEqual({name: self.read(os.path.join(self.out, name))
                          for name in sorted(os.listdir(self.out))}, expected)

    def test_a_thread_that_cannot_start(self):
        expected = "Error: pthread_create has failed: Resource temporarily unavailable\n"
        for run in self.runs(2):
            with self.subTest(run[1:]):
                self.assert_one_error(self.run_limited(run, {0, 1}, 1), expected)
                self.assertEqual(os.listdir(self.out), [], "an output or temporary was left")


class OutputPermissions(Case):
    """Outputs are created with 0666 less the file-creation mask; one that replaces a file keeps
    that file's modes."""

    def setUp(self):
        super().setUp()
        self.bam = sort_bam(EXAMPLE_SAM, self.path("reads.bam"))

    def mode(self, path):
        return os.stat(path).st_mode & 0o777

    def test_modes_follow_the_mask(self):
        for mask in (0o022, 0o077, 0o000):
            with self.subTest(umask=oct(mask)):
                directory = self.path(f"mask{mask:o}")
                os.mkdir(directory)
                out = {name: os.path.join(directory, name)
                       for name in ("t.bedgraph", "t.bw", "m.gz", "m.tab", "m.bed")}
                self.assertEqual(self.run_program(VELKIN, "-b", self.bam, "-o", out["t.bedgraph"],
                                                  "--outFileFormat", "bedgraph", umask=mask),
                                 (0, ""))
                self.assertEqual(self.run_program(VELKIN, "-b", self.bam, "-o", out["t.bw"],
                                                  umask=mask), (0, ""))
                status, stderr = self.run_program(
                    ORSIMO, "reference-point", "-S", out["t.bw"], "-R",
                    os.path.join(REPO, "examples", "genes.bed"), "-o", out["m.gz"],
                    "--outFileNameMatrix", out["m.tab"], "--outFileSortedRegions", out["m.bed"],
                    "-q", umask=mask)
                self.assertEqual((status, stderr), (0, ""))
                for name, path in out.items():
                    self.assertEqual(oct(self.mode(path)), oct(0o666 & ~mask), name)
                self.assert_no_temporary_file()

    def test_a_replaced_output_keeps_its_modes(self):
        # As emptying the file in place would: a private file stays private.
        out = {name: self.write(name, "an earlier run\n") for name in ("t.bedgraph", "t.bw")}
        for path in out.values():
            os.chmod(path, 0o600)
        self.assertEqual(self.run_program(VELKIN, "-b", self.bam, "-o", out["t.bedgraph"],
                                          "--outFileFormat", "bedgraph", umask=0o022), (0, ""))
        self.assertEqual(self.run_program(VELKIN, "-b", self.bam, "-o", out["t.bw"],
                                          umask=0o022), (0, ""))
        for name, path in out.items():
            self.assertEqual(oct(self.mode(path)), oct(0o600), name)
            self.assertNotEqual(self.read(path), b"an earlier run\n", name)


if __name__ == "__main__":
    unittest.main(verbosity=2)
