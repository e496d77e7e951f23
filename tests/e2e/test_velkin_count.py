"""velkin from a BAM file to a bedGraph track: chunks, read tests, fragments, normalisation, the
run's messages and errors, and one real BAM checked against counts derived here."""

import os
import random
import shutil
import subprocess
import tempfile
import unittest

from velkin_fixtures import (METADATA_BIN, Read, bedgraph, make_bam, patch_record,
                             read_bai, rename_references, run_velkin, write_bai)
from scratch_dir import ScratchDirCase

PAIR_FORWARD = 0x1 | 0x2 | 0x20  # proper pair, mate on the reverse strand
PAIR_REVERSE = 0x1 | 0x2 | 0x10
REVERSE = 0x10


class VelkinCase(ScratchDirCase):
    prefix = "velkin-count-"

    def setUp(self):
        super().setUp()
        self.out = self.path("out.bedgraph")

    def bam(self, reads, refs=(("chr1", 10000),), **kwargs):
        return make_bam(self.dir, list(refs), reads, **kwargs)

    def track(self, bam, *args, out=None):
        """Runs velkin to a bedGraph file; expects success with nothing on standard error."""
        out = out or self.out
        status, stderr = run_velkin("-b", bam, "-o", out, "--outFileFormat", "bedgraph", *args)
        self.assertEqual((status, stderr), (0, ""))
        with open(out) as f:
            return f.read()

    def count(self, reads, *args, refs=(("chr1", 10000),)):
        return self.track(self.bam(reads, refs), *args)

    def assert_fails(self, args, stderr):
        """A failed run: exit status 1, exactly `stderr`, no output file."""
        if os.path.exists(self.out):
            os.remove(self.out)
        status, err = run_velkin(*args)
        self.assertEqual((status, err), (1, stderr))
        self.assertFalse(os.path.exists(self.out), "no output file after a failed run")


class Chunks(VelkinCase):
    def test_read_across_a_chunk_border_counts_in_both_chunks(self):
        text = self.count([Read(4_999_980, "40M")], refs=[("chr1", 12_000_000)])
        self.assertEqual(text, bedgraph(("chr1", 0, 4_999_950, 0), ("chr1", 4_999_950, 5_000_000, 1),
                                        ("chr1", 5_000_000, 5_000_050, 1),
                                        ("chr1", 5_000_050, 10_000_000, 0),
                                        ("chr1", 10_000_000, 12_000_000, 0)))

    def test_chunks_of_whole_bins_with_bin_size_3(self):
        # Chunk length 3 * floor(5,000,000 / 3) = 4,999,998.
        text = self.count([Read(4_999_996, "4M")], "--binSize", 3, refs=[("chr1", 5_000_010)])
        self.assertEqual(text, bedgraph(("chr1", 0, 4_999_995, 0), ("chr1", 4_999_995, 4_999_998, 1),
                                        ("chr1", 4_999_998, 5_000_001, 1),
                                        ("chr1", 5_000_001, 5_000_010, 0)))

    def test_one_bin_per_chunk_when_bins_exceed_the_chunk_target(self):
        text = self.count([Read(100), Read(7_500_000)], "--binSize", 7_000_000, "--fixedStep",
                          refs=[("chr1", 15_000_000)])
        self.assertEqual(text, bedgraph(("chr1", 0, 7_000_000, 1), ("chr1", 7_000_000, 14_000_000, 1),
                                        ("chr1", 14_000_000, 15_000_000, 0)))

    def test_a_pair_counts_the_same_across_a_chunk_edge_as_away_from_it(self):
        # Both mates of a proper pair with a 1,500-base template stand for the same fragment:
        # every base of it counts 2, also where it crosses into the next chunk. With
        # --extendReads the next chunk examines reads as far back as the longest pair template
        # (2,000 bases), whatever the extension length.
        def pair(start, tlen):
            mate = start + tlen - 50
            return [Read(start, flag=PAIR_FORWARD, mate_chrom="chr1", mate_start=mate, tlen=tlen),
                    Read(mate, flag=PAIR_REVERSE, mate_chrom="chr1", mate_start=start,
                         tlen=-tlen)]

        bam = self.bam(pair(1_000_000, 1500) + pair(4_998_800, 1500),
                       refs=[("chr1", 12_000_000)])
        for extension in (200, 1500, 3000):
            with self.subTest(extension=extension):
                self.assertEqual(
                    self.track(bam, "--binSize", 100, "--skipNonCoveredRegions", "-e", extension),
                    bedgraph(("chr1", 1_000_000, 1_001_500, 2), ("chr1", 4_998_800, 5_000_000, 2),
                             ("chr1", 5_000_000, 5_000_300, 2)))
        # Without extension a read counts where it lies.
        self.assertEqual(self.track(bam, "--binSize", 100, "--skipNonCoveredRegions"),
                         bedgraph(("chr1", 1_000_000, 1_000_100, 1),
                                  ("chr1", 1_001_400, 1_001_500, 1),
                                  ("chr1", 4_998_800, 4_998_900, 1),
                                  ("chr1", 5_000_200, 5_000_300, 1)))

    def test_extension_reaches_the_next_chunk_from_within_the_window_pad(self):
        # The fragment [4,998,500, 5,000,300) reaches 300 bases into the second chunk from a read
        # 1,500 bases before it: inside the 2,000-base pad of --extendReads.
        reads = [Read(4_998_500, flag=PAIR_FORWARD, mate_chrom="chr1", mate_start=5_000_250,
                      tlen=1800)]
        bam = self.bam(reads, refs=[("chr1", 12_000_000)])
        args = ["--binSize", 100, "--skipNonCoveredRegions"]
        for extension in (200, 5000):
            self.assertEqual(self.track(bam, *args, "-e", extension),
                             bedgraph(("chr1", 4_998_500, 5_000_000, 1),
                                      ("chr1", 5_000_000, 5_000_300, 1)))
        # A template longer than 2,000 bases is no pair's: the read is extended by the length.
        reads = [Read(4_997_500, "1M", flag=PAIR_FORWARD, mate_chrom="chr1",
                      mate_start=5_000_250, tlen=2800)]
        bam = self.bam(reads, refs=[("chr1", 12_000_000)])
        self.assertEqual(self.track(bam, *args, "-e", 2600),
                         bedgraph(("chr1", 4_997_500, 5_000_000, 1),
                                  ("chr1", 5_000_000, 5_000_100, 1)))
        # A pad of 2,000 bases would not see it: the extension widens the window.
        self.assertEqual(self.track(bam, *args, "-e", 2400),
                         bedgraph(("chr1", 4_997_500, 4_999_900, 1)))

    def test_window_borders_with_reads_that_cover_one_base(self):
        # Pair reads without reference bases: each covers one base, so whether a chunk sees it
        # depends only on that base lying inside [start - 2000, end + 2000) (--extendReads).
        def pair(start, flag, mate_start, tlen):
            return Read(start, "5S", flag=flag, mate_chrom="chr1", mate_start=mate_start, tlen=tlen)

        reads = [pair(4_998_001, PAIR_FORWARD, 4_999_995, 2000),  # 1,999 before chunk 2: seen
                 pair(5_001_998, PAIR_REVERSE, 4_999_999, -2000),  # 1,998 after chunk 1: seen
                 # Mates further away than their templates say: only where the read lies counts.
                 pair(5_002_000, PAIR_REVERSE, 4_999_700, -1301),  # 2,000 after chunk 1: unseen
                 pair(5_001_999, PAIR_REVERSE, 4_999_800, -1200)]  # 1,999 after: seen
        text = self.count(reads, "-e", 100, "--binSize", 100, "--skipNonCoveredRegions",
                          refs=[("chr1", 12_000_000)])
        self.assertEqual(text, bedgraph(("chr1", 4_998_000, 4_999_800, 1),
                                        ("chr1", 4_999_800, 4_999_900, 2),
                                        ("chr1", 4_999_900, 5_000_000, 3),
                                        ("chr1", 5_000_000, 5_000_100, 4),
                                        ("chr1", 5_000_100, 5_002_000, 3),
                                        ("chr1", 5_002_000, 5_002_100, 1)))

    def test_references_of_length_zero_and_header_without_references(self):
        bam = self.bam([Read(10)], refs=[("chr0", 0), ("chr1", 100)])
        status, stderr = run_velkin("-b", bam, "-o", self.out, "--outFileFormat", "bedgraph", "-v")
        self.assertEqual(status, 0)
        lines = stderr.splitlines(keepends=True)
        self.assertEqual(lines[2:], ["[velkin] 1 chunks across 2 chroms\n",
                                     f"[velkin] wrote {self.out}\n"])
        with open(self.out) as f:
            self.assertEqual(f.read(), bedgraph(("chr1", 0, 100, 1)))

        empty = make_bam(self.dir, [], [], name="empty")
        status, stderr = run_velkin("-b", empty, "-o", self.out, "--outFileFormat", "bedgraph", "-v")
        self.assertEqual(status, 0)
        self.assertEqual(stderr.splitlines()[2:],
                         ["[velkin] 0 chunks across 0 chroms", f"[velkin] wrote {self.out}"])
        self.assertEqual(os.path.getsize(self.out), 0)

    def test_same_output_with_one_and_eight_threads(self):
        rng = random.Random(7)
        refs = [("chr1", 12_000_000), ("chr2", 6_000_000), ("chrM", 16_569)]
        reads = []
        for _ in range(3000):
            chrom, length = rng.choice(refs)
            start = rng.randrange(0, length - 200)
            flag = rng.choice([0, REVERSE, PAIR_FORWARD, PAIR_REVERSE, 0x400, 0x4])
            reads.append(Read(start, f"{rng.randrange(20, 150)}M", flag=flag, chrom=chrom,
                              mapq=rng.choice([0, 10, 60, 255]), mate_chrom=chrom,
                              mate_start=start + 100, tlen=rng.choice([-300, 0, 300, 2500])))
        bam = self.bam(reads, refs)
        for args in [[], ["--fixedStep"], ["-e", 150, "--ignoreDuplicates", "--centerReads"],
                     ["--normalizeUsing", "CPM", "--binSize", 10, "--skipNonCoveredRegions"]]:
            one = self.track(bam, *args, "-p", 1, out=self.path("one.bg"))
            eight = self.track(bam, *args, "-p", 8, out=self.path("eight.bg"))
            self.assertEqual(one, eight, args)
            self.assertGreater(len(one), 0)
        one = self.track(bam, "-p", 1, out=self.path("one.bg"))
        for threads in [0, 70000]:
            self.assertEqual(self.track(bam, "-p", threads, out=self.path("many.bg")), one, threads)


    def test_many_small_references_in_work_items_of_many_chunks(self):
        # 800 references, several to a work item and a BGZF block, the reads of neighbouring
        # references one after the other in the file: each chunk still sees exactly the reads of
        # its own reference, at every thread count.
        rng = random.Random(11)
        refs = [(f"s{i}", rng.randrange(300, 3000)) for i in range(1, 801)]
        reads = []
        for name, length in refs:
            for _ in range(rng.randrange(0, 12)):
                span = rng.randrange(20, 100)
                reads.append(Read(rng.randrange(0, length - span), f"{span}M", chrom=name))
        bam = self.bam(reads, refs)
        lines = []
        for name, length in refs:
            counts = [0] * ((length + 49) // 50)
            for read in (r for r in reads if r.chrom == name):
                end = read.start + int(read.cigar[:-1])
                for b in range(read.start // 50, (end - 1) // 50 + 1):
                    counts[b] += 1
            first = 0
            for b in range(1, len(counts) + 1):
                if b == len(counts) or counts[b] != counts[first]:
                    lines.append((name, first * 50, min(b * 50, length), counts[first]))
                    first = b
        expected = bedgraph(*lines)
        for threads in [1, 3, 8]:
            self.assertEqual(self.track(bam, "-p", threads), expected, threads)


class ReadTests(VelkinCase):
    def test_a_read_without_reference_bases_covers_one_base(self):
        reads = [Read(999, "5S"), Read(1003, "2S3I"), Read(1005, "3M")]
        text = self.count(reads, "--binSize", 1, "--region", "chr1:995:1010")
        self.assertEqual(text, bedgraph(("chr1", 995, 999, 0), ("chr1", 999, 1000, 1),
                                        ("chr1", 1000, 1003, 0), ("chr1", 1003, 1004, 1),
                                        ("chr1", 1004, 1005, 0), ("chr1", 1005, 1008, 1),
                                        ("chr1", 1008, 1010, 0)))

    def test_a_fragment_counts_once_in_every_bin_it_touches(self):
        reads = [Read(10, "1M"), Read(50, "100M"), Read(149, "2M"), Read(300, "10M5D5N10M")]
        text = self.count(reads, "--fixedStep", "--region", "chr1:0:400")
        self.assertEqual(text, bedgraph(("chr1", 0, 50, 1), ("chr1", 50, 100, 1),
                                        ("chr1", 100, 150, 2), ("chr1", 150, 200, 1),
                                        ("chr1", 200, 250, 0), ("chr1", 250, 300, 0),
                                        ("chr1", 300, 350, 1), ("chr1", 350, 400, 0)))

    def test_unmapped_reads_are_skipped(self):
        text = self.count([Read(100, flag=0x4), Read(200)], "--skipNonCoveredRegions")
        self.assertEqual(text, bedgraph(("chr1", 200, 250, 1)))

    def test_mapping_quality_255_counts_as_zero(self):
        reads = [Read(100, mapq=255), Read(200, mapq=5)]
        bam = self.bam(reads)
        skip = ["--skipNonCoveredRegions"]
        self.assertEqual(self.track(bam, *skip),
                         bedgraph(("chr1", 100, 150, 1), ("chr1", 200, 250, 1)))
        self.assertEqual(self.track(bam, *skip, "--minMappingQuality", 0),
                         bedgraph(("chr1", 100, 150, 1), ("chr1", 200, 250, 1)))
        self.assertEqual(self.track(bam, *skip, "--minMappingQuality", 1),
                         bedgraph(("chr1", 200, 250, 1)))
        self.assertEqual(self.track(bam, *skip, "--minMappingQuality", 5),
                         bedgraph(("chr1", 200, 250, 1)))
        self.assertEqual(self.track(bam, *skip, "--minMappingQuality", 6), "")

    def test_include_and_exclude_flags(self):
        reads = [Read(100), Read(200, flag=REVERSE), Read(300, flag=0x400),
                 Read(400, flag=REVERSE | 0x400)]
        bam = self.bam(reads)
        skip = ["--skipNonCoveredRegions"]
        self.assertEqual(self.track(bam, *skip, "--samFlagInclude", 16),
                         bedgraph(("chr1", 200, 250, 1), ("chr1", 400, 450, 1)))
        self.assertEqual(self.track(bam, *skip, "--samFlagInclude", 16 | 1024),
                         bedgraph(("chr1", 400, 450, 1)))
        self.assertEqual(self.track(bam, *skip, "--samFlagExclude", 1024),
                         bedgraph(("chr1", 100, 150, 1), ("chr1", 200, 250, 1)))
        self.assertEqual(self.track(bam, *skip, "--samFlagExclude", 16 | 1024),
                         bedgraph(("chr1", 100, 150, 1)))
        # An include bit above 0xfff can never be satisfied.
        self.assertEqual(self.track(bam, *skip, "--samFlagInclude", 4096), "")

    def test_fragment_length_limits(self):
        reads = [Read(100, tlen=0), Read(200, tlen=500), Read(300, tlen=-501), Read(400, tlen=-500)]
        bam = self.bam(reads)
        skip = ["--skipNonCoveredRegions"]
        self.assertEqual(self.track(bam, *skip, "--minFragmentLength", 1),
                         bedgraph(("chr1", 200, 250, 1), ("chr1", 300, 350, 1),
                                  ("chr1", 400, 450, 1)))
        self.assertEqual(self.track(bam, *skip, "--maxFragmentLength", 500),
                         bedgraph(("chr1", 100, 150, 1), ("chr1", 200, 250, 1),
                                  ("chr1", 400, 450, 1)))
        self.assertEqual(self.track(bam, *skip, "--maxFragmentLength", 0),
                         bedgraph(("chr1", 100, 150, 1), ("chr1", 200, 250, 1),
                                  ("chr1", 300, 350, 1), ("chr1", 400, 450, 1)))

    def test_duplicates_share_start_strand_and_mate(self):
        reads = [Read(100, "50M", name="a"), Read(100, "30M", name="b"),
                 Read(100, "50M", flag=REVERSE, name="c"),
                 Read(100, "40M", mate_chrom="chr2", mate_start=500, tlen=0, name="d"),
                 Read(100, "20M", name="e"), Read(200, "10M", flag=0x400, name="f")]
        bam = self.bam(reads, refs=[("chr1", 10000), ("chr2", 1000)])
        args = ["--binSize", 10, "--skipNonCoveredRegions", "--region", "chr1"]
        self.assertEqual(self.track(bam, *args),
                         bedgraph(("chr1", 100, 120, 5), ("chr1", 120, 130, 4),
                                  ("chr1", 130, 140, 3), ("chr1", 140, 150, 2),
                                  ("chr1", 200, 210, 1)))
        # b and e repeat a's key; flag 0x400 alone does not make a duplicate here.
        self.assertEqual(self.track(bam, *args, "--ignoreDuplicates"),
                         bedgraph(("chr1", 100, 140, 3), ("chr1", 140, 150, 2),
                                  ("chr1", 200, 210, 1)))
        self.assertEqual(self.track(bam, *args, "--ignoreDuplicates", "--samFlagExclude", 1024),
                         bedgraph(("chr1", 100, 140, 3), ("chr1", 140, 150, 2)))

    def test_paired_duplicates_use_the_far_end_of_the_template(self):
        reads = [Read(100, flag=PAIR_FORWARD, mate_chrom="chr1", mate_start=300, tlen=250),
                 Read(100, flag=PAIR_FORWARD, mate_chrom="chr1", mate_start=310, tlen=260),
                 Read(100, flag=PAIR_FORWARD, mate_chrom="chr1", mate_start=300, tlen=250)]
        text = self.count(reads, "--ignoreDuplicates", "--skipNonCoveredRegions")
        self.assertEqual(text, bedgraph(("chr1", 100, 150, 2)))


class Fragments(VelkinCase):
    def test_pairs_up_to_2000_use_their_template(self):
        reads = [
            Read(10000, flag=PAIR_FORWARD, mate_chrom="chr1", mate_start=11950, tlen=2000),
            Read(11950, flag=PAIR_REVERSE, mate_chrom="chr1", mate_start=10000, tlen=-2000),
            Read(20000, flag=PAIR_FORWARD, mate_chrom="chr1", mate_start=21951, tlen=2001),
            Read(21951, flag=PAIR_REVERSE, mate_chrom="chr1", mate_start=20000, tlen=-2001),
        ]
        text = self.count(reads, "-e", 300, "--binSize", 100, "--skipNonCoveredRegions",
                          refs=[("chr1", 30000)])
        self.assertEqual(text, bedgraph(("chr1", 10000, 12000, 2), ("chr1", 20000, 20300, 1),
                                        ("chr1", 21700, 22100, 1)))

    def test_mates_on_other_references_are_extended_alone(self):
        reads = [Read(5000, flag=PAIR_FORWARD, mate_chrom="chr2", mate_start=100, tlen=0),
                 Read(5950, flag=PAIR_REVERSE, mate_chrom="chr2", mate_start=100, tlen=0)]
        text = self.count(reads, "-e", 300, "--binSize", 100, "--skipNonCoveredRegions",
                          refs=[("chr1", 10000), ("chr2", 1000)])
        self.assertEqual(text, bedgraph(("chr1", 5000, 5300, 1), ("chr1", 5700, 6000, 1)))

    def test_extension_along_the_strand_clamped_at_zero(self):
        reads = [Read(50, flag=REVERSE), Read(1000), Read(1050, flag=REVERSE)]
        bam = self.bam(reads)
        self.assertEqual(self.track(bam, "-e", 200, "--skipNonCoveredRegions"),
                         bedgraph(("chr1", 0, 100, 1), ("chr1", 900, 1000, 1),
                                  ("chr1", 1000, 1100, 2), ("chr1", 1100, 1200, 1)))
        # Extension 0 leaves empty fragments: nothing is counted.
        self.assertEqual(self.track(bam, "-e", 0, "--skipNonCoveredRegions"), "")

    def test_extension_is_clamped_by_the_chunk_not_the_reference_end(self):
        text = self.count([Read(9900, "50M")], "-e", 500, "--skipNonCoveredRegions")
        self.assertEqual(text, bedgraph(("chr1", 9900, 10000, 1)))

    def test_centring(self):
        reads = [Read(0, "5M"), Read(100, "4M")]
        text = self.count(reads, "--centerReads", "--binSize", 1, "--skipNonCoveredRegions")
        self.assertEqual(text, bedgraph(("chr1", 1, 6, 1), ("chr1", 100, 104, 1)))
        text = self.count([Read(1000, "50M")], "--centerReads", "-e", 200,
                          "--binSize", 1, "--skipNonCoveredRegions")
        self.assertEqual(text, bedgraph(("chr1", 1075, 1125, 1)))
        # Extension 0 with centring still counts a read-length window.
        text = self.count([Read(1000, "50M")], "--centerReads", "-e", 0,
                          "--binSize", 1, "--skipNonCoveredRegions")
        self.assertEqual(text, bedgraph(("chr1", 975, 1025, 1)))


class Blacklists(VelkinCase):
    def test_fragments_overlapping_the_blacklist_are_dropped(self):
        blacklist = self.write("bl.bed", "# excluded\nchr1\t100\t200\tname\nchr2\t0\t10\n")
        reads = [Read(150, "100M"), Read(200, "100M"), Read(5000, "10M")]
        text = self.count(reads, "-L", blacklist, "--skipNonCoveredRegions")
        self.assertEqual(text, bedgraph(("chr1", 200, 300, 1), ("chr1", 5000, 5050, 1)))

    def test_the_extended_fragment_is_tested(self):
        blacklist = self.write("bl.bed", "chr1\t1100\t1101\n")
        reads = [Read(1000, "50M"), Read(2000, "50M")]
        text = self.count(reads, "-L", blacklist, "-e", 101, "--skipNonCoveredRegions")
        self.assertEqual(text, bedgraph(("chr1", 2000, 2150, 1)))

    def test_missing_blacklist_file_ends_the_run(self):
        bam = self.bam([Read(10)])
        missing = self.path("missing.bed")
        self.assert_fails(["-b", bam, "-o", self.out, "--outFileFormat", "bedgraph", "-L", missing],
                          f"Error: opening {missing}\n\nCaused by:\n"
                          "    No such file or directory (os error 2)\n")


class Regions(VelkinCase):
    def test_region_starts_on_the_bin_grid(self):
        text = self.count([Read(500)], "--region", "chr1:120:1000")
        self.assertEqual(text, bedgraph(("chr1", 100, 500, 0), ("chr1", 500, 550, 1),
                                        ("chr1", 550, 1000, 0)))

    def test_region_as_a_reference_name(self):
        bam = self.bam([Read(500), Read(10, chrom="chr2")], refs=[("chr1", 1000), ("chr2", 100)])
        self.assertEqual(self.track(bam, "--region", "chr2"), bedgraph(("chr2", 0, 100, 1)))
        self.assertEqual(self.track(bam, "--region", "chr1:+500:+550"),
                         bedgraph(("chr1", 500, 550, 1)))
        self.assertEqual(self.track(bam, "--region", "chr2:0:99999999", "--binSize", 10,
                                    "--skipNonCoveredRegions"), bedgraph(("chr2", 10, 60, 1)))

    def test_regions_selecting_nothing_give_an_empty_file(self):
        bam = self.bam([Read(500)])
        for region in ["chrX", "chr1:100:50", "Chr1"]:
            self.assertEqual(self.track(bam, "--region", region), "", region)

    def test_bad_regions(self):
        bam = self.bam([Read(500)])
        base = ["-b", bam, "-o", self.out, "--outFileFormat", "bedgraph", "--region"]
        self.assert_fails(base + ["chr1:5"], "Error: Bad --region: chr1:5\n")
        self.assert_fails(base + ["chr1:1:2:3"], "Error: Bad --region: chr1:1:2:3\n")
        self.assert_fails(base + ["chr1:x:10"], "Error: invalid digit found in string\n")
        self.assert_fails(base + ["chr1::10"], "Error: cannot parse integer from empty string\n")
        self.assert_fails(base + ["chr1:1:4294967296"],
                          "Error: number too large to fit in target type\n")


class Normalisation(VelkinCase):
    def setUp(self):
        super().setUp()
        # chr1: 4 mapped reads (one unmapped but placed), chr2: 1.
        reads = [Read(0, "100M"), Read(0, "100M"), Read(150, "10M"), Read(400, "10M"),
                 Read(500, flag=0x4), Read(20, chrom="chr2")]
        self.reads_bam = self.bam(reads, refs=[("chr1", 1000), ("chr2", 100)])

    @staticmethod
    def expected(two, one, zero=None):
        """The fixture's lines in 50-base bins: the value texts of bins of two reads, of one read
        and of none (those left out when `zero` is None). Two reads cover chr1 0-100, one read
        chr1 150-200, chr1 400-450 and chr2 0-100."""
        rows = [("chr1", 0, 100, two), ("chr1", 100, 150, zero), ("chr1", 150, 200, one),
                ("chr1", 200, 400, zero), ("chr1", 400, 450, one), ("chr1", 450, 1000, zero),
                ("chr2", 0, 100, one)]
        return bedgraph(*[row for row in rows if row[3] is not None])

    def test_each_method(self):
        # 5 mapped reads in 50-base bins: CPM 1 / (5 / 10^6) = 200,000 per read, and so is BPM;
        # RPKM 1 / (5 / 10^6 x 50 / 1,000) = 4,000,000.
        cases = [
            (["--normalizeUsing", "None"], "2", "1", "0"),
            (["--normalizeUsing", ""], "2", "1", "0"),
            (["--normalizeUsing", "CPM"], "400000", "200000", "0"),
            (["--normalizeUsing", "BPM"], "400000", "200000", "0"),
            (["--normalizeUsing", "RPKM"], "8e+06", "4e+06", "0"),
            (["--normalizeUsing", "CPM", "--scaleFactor", 0.5], "200000", "100000", "0"),
            (["--scaleFactor=-2.5"], "-5", "-2.5", "0"),
        ]
        for args, two, one, zero in cases:
            self.assertEqual(self.track(self.reads_bam, "--skipNonCoveredRegions", *args),
                             self.expected(two, one), args)
            self.assertEqual(self.track(self.reads_bam, *args), self.expected(two, one, zero),
                             args)

    def test_rpgc_uses_the_fragment_length(self):
        bam = self.bam([Read(0, "10M"), Read(100, "10M"), Read(500, "10M", chrom="chr2")],
                       refs=[("chr1", 1000), ("chr2", 1000)])
        # 1 / (150 x 3 / 2,000) per read.
        text = self.track(bam, "--normalizeUsing", "RPGC", "--effectiveGenomeSize", 2000,
                          "-e", 150, "--skipNonCoveredRegions", "--region", "chr1")
        self.assertEqual(text, bedgraph(("chr1", 0, 100, "4.44444"), ("chr1", 100, 150, "8.88889"),
                                        ("chr1", 150, 250, "4.44444")))

    def test_rpgc_estimates_the_read_length_with_a_warning(self):
        out = self.out
        status, stderr = run_velkin("-b", self.reads_bam, "-o", out, "--outFileFormat", "bedgraph",
                                    "--normalizeUsing", "RPGC", "--effectiveGenomeSize", 1000,
                                    "--skipNonCoveredRegions")
        self.assertEqual((status, stderr), (0, "[WARN] RPGC without --extendReads; using read "
                                               "length = 50 as estimate\n"))
        # 1 / (50 x 5 / 1,000) = 4 per read.
        with open(out) as f:
            self.assertEqual(f.read(), self.expected("8", "4"))

    def test_no_mapped_reads_gives_infinite_values(self):
        # Leaving both references out of the total makes it 0: the factor is infinite.
        ignore = ["--ignoreForNormalization", "chr1", "chr2"]
        self.assertEqual(self.track(self.reads_bam, "--normalizeUsing", "CPM", *ignore),
                         self.expected("inf", "inf"))
        self.assertEqual(self.track(self.reads_bam, "--normalizeUsing", "RPKM", *ignore,
                                    "--fixedStep"),
                         bedgraph(("chr1", 0, 50, "inf"), ("chr1", 50, 100, "inf"),
                                  ("chr1", 150, 200, "inf"), ("chr1", 400, 450, "inf"),
                                  ("chr2", 0, 50, "inf"), ("chr2", 50, 100, "inf")))
        self.assertEqual(self.track(self.reads_bam, "--normalizeUsing", "BPM", *ignore,
                                    "--scaleFactor=-1"),
                         self.expected("-inf", "-inf"))
        # 0 times infinity is NaN: nothing is written at all.
        self.assertEqual(self.track(self.reads_bam, "--normalizeUsing", "CPM", *ignore,
                                    "--scaleFactor", 0), "")
        # Only chr2 ignored: the total is chr1's 4, 250,000 per read.
        self.assertEqual(self.track(self.reads_bam, "--normalizeUsing", "CPM",
                                    "--ignoreForNormalization", "chr2", "--skipNonCoveredRegions"),
                         self.expected("500000", "250000"))

    def test_unknown_method_fails_before_counting(self):
        self.assert_fails(["-b", self.reads_bam, "-o", self.out, "--outFileFormat", "bedgraph",
                           "--normalizeUsing", "cpm"], "Error: Unknown --normalizeUsing: cpm\n")
        self.assert_fails(["-b", self.reads_bam, "-o", self.out, "--outFileFormat", "bedgraph",
                           "--normalizeUsing", "RPGC"],
                          "Error: --effectiveGenomeSize required for RPGC\n")


class RunMessages(VelkinCase):
    def test_verbose_lines(self):
        bam = self.bam([Read(10)], refs=[("chr1", 12_000_000), ("chr2", 100)])
        status, stderr = run_velkin("-b", bam, "-o", self.out, "--outFileFormat", "BedGraph",
                                    "--verbose")
        self.assertEqual(status, 0)
        lines = stderr.splitlines(keepends=True)
        self.assertEqual(len(lines), 4, stderr)
        self.assertEqual(lines[0], (
            f'[velkin] Cli {{ bam: "{bam}", out_file_name: "{self.out}", out_file_format: '
            '"BedGraph", bin_size: 50, number_of_processors: 1, scale_factor: 1.0, normalize_using: '
            '"None", effective_genome_size: None, extend_reads: None, min_mapping_quality: 0, '
            'sam_flag_include: 0, sam_flag_exclude: 0, ignore_duplicates: false, '
            'min_fragment_length: 0, max_fragment_length: 0, center_reads: false, '
            'skip_non_covered_regions: false, black_list_file_name: None, '
            'ignore_for_normalization: [], region: None, fixed_step: false, verbose: true }\n'))
        self.assertEqual(lines[1:], ["[velkin] mapped=1 normalize=None scale_factor=1.000000\n",
                                     "[velkin] 4 chunks across 2 chroms\n",
                                     f"[velkin] wrote {self.out}\n"])

    def test_a_standard_error_that_takes_no_line_does_not_change_the_track(self):
        bam = self.bam([Read(10), Read(500, "30M")], refs=[("chr1", 1000)])
        expected = self.track(bam)
        with open("/dev/full", "wb") as full:
            # A closed descriptor 2 must not become a file's, which the lines would fill.
            for name, how in [("full", {"stderr": full}),
                              ("closed", {"preexec_fn": lambda: os.close(2)})]:
                for form in ("bedgraph", "bigwig"):
                    with self.subTest(name, form=form):
                        out = self.path(f"quiet.{form}")
                        reference = self.path(f"reference.{form}")
                        self.assertEqual(run_velkin("-b", bam, "-o", reference,
                                                    "--outFileFormat", form), (0, ""))
                        done = subprocess.run([os.environ["VELKIN"], "-b", bam, "-o", out,
                                               "--outFileFormat", form, "--verbose"],
                                              timeout=300, **how)
                        self.assertEqual(done.returncode, 0)
                        self.assertEqual(self.read(out), self.read(reference))
        self.assertEqual(self.read(self.out).decode(), expected)

    def test_output_format_in_any_letter_case(self):
        bam = self.bam([Read(10)], refs=[("chr1", 100)])
        for fmt in ["bedgraph", "BEDGRAPH", "bedGraph"]:
            status, stderr = run_velkin("-b", bam, "-o", self.out, "--outFileFormat", fmt)
            self.assertEqual((status, stderr), (0, ""))
            with open(self.out) as f:
                self.assertEqual(f.read(), bedgraph(("chr1", 0, 100, 1)))

    def test_unsupported_format_fails_after_counting_without_output(self):
        bam = self.bam([Read(10)])
        self.assert_fails(["-b", bam, "-o", self.out, "--outFileFormat", "BW"],
                          "Error: Unsupported --outFileFormat: bw\n")

    def test_bin_size_zero_is_refused_before_any_work(self):
        missing = self.path("missing.bam")
        self.assert_fails(["-b", missing, "-o", self.out, "--outFileFormat", "bedgraph",
                           "--binSize", 0], "Error: --binSize must be at least 1\n")

    def test_an_existing_output_is_replaced(self):
        self.write("out.bedgraph", "old content that is longer than the new one\n" * 100)
        self.assertEqual(self.count([Read(10)], "--region", "chr1:0:100", "--fixedStep",
                                    "--binSize", 100), bedgraph(("chr1", 0, 100, 1)))

    def test_output_in_a_missing_directory(self):
        bam = self.bam([Read(10)])
        out = self.path("missing/out.bg")
        status, stderr = run_velkin("-b", bam, "-o", out, "--outFileFormat", "bedgraph")
        self.assertEqual((status, stderr), (1, f"Error: creating {out}\n\nCaused by:\n"
                                               "    No such file or directory (os error 2)\n"))


class ReferenceNames(VelkinCase):
    """A reference name that would split a track's lines, or that is not text, ends the run before
    any output; any other UTF-8 name is a track name."""

    REFUSED = [
        (b"a\n0\t5\t7", '"a\\n0\\t5\\t7"'),
        (b"chr1\r", '"chr1\\r"'),
        (b"chr 1", '"chr 1"'),
        (b"chr\x01", '"chr\\u{1}"'),
        (b"chr\x7f", '"chr\\u{7f}"'),
        ("chr\u0085".encode(), '"chr\\u{85}"'),
        (b"chr\xff1", '"chr\\xFF1"'),
        (b"chr\xc3", '"chr\\xC3"'),
    ]

    def bam_with_name(self, name):
        placeholder = "~" * len(name)
        bam = self.bam([Read(10), Read(20, chrom=placeholder)],
                       refs=[("chr1", 1000), (placeholder, 100)], uncompressed=True)
        rename_references(bam, placeholder, name)
        return bam

    def test_names_that_would_corrupt_a_track_are_refused(self):
        for name, quoted in self.REFUSED:
            with self.subTest(name=name):
                bam = self.bam_with_name(name)
                expected = (f"Error: invalid reference name {quoted} in the BAM header: a name "
                            "must be UTF-8 text without spaces or control characters\n")
                self.assert_fails(["-b", bam, "-o", self.out, "--outFileFormat", "bedgraph"],
                                  expected)
                bigwig = self.path("out.bw")
                self.assertEqual(run_velkin("-b", bam, "-o", bigwig), (1, expected))
                self.assertFalse(os.path.exists(bigwig))

    def test_a_name_given_twice_is_refused(self):
        bam = self.bam_with_name(b"chr1")
        expected = ('Error: reference name "chr1" appears twice in the BAM header: every '
                    "reference needs a name of its own\n")
        for form, out in (("bedgraph", self.out), ("bigwig", self.path("out.bw"))):
            with self.subTest(form):
                self.assertEqual(run_velkin("-b", bam, "-o", out, "--outFileFormat", form),
                                 (1, expected))
                self.assertFalse(os.path.exists(out))

    def test_other_utf8_names_are_track_names(self):
        for name in ["chrÜ", "HLA-A*01:01:01:01", "chr1_KI270706v1_random", "*"]:
            with self.subTest(name=name):
                bam = self.bam_with_name(name.encode())
                self.assertEqual(self.track(bam, "--binSize", 1),
                                 bedgraph(("chr1", 0, 10, 0), ("chr1", 10, 60, 1),
                                          ("chr1", 60, 1000, 0), (name, 0, 20, 0),
                                          (name, 20, 70, 1), (name, 70, 100, 0)))


class BadInput(VelkinCase):
    def run_bad(self, bam, stderr, *extra):
        self.assert_fails(["-b", bam, "-o", self.out, "--outFileFormat", "bedgraph", *extra], stderr)

    def test_missing_bam_and_missing_index(self):
        missing = self.path("missing.bam")
        self.run_bad(missing, f"Error: opening BAM {missing}\n\nCaused by:\n"
                              "    No such file or directory (os error 2)\n")
        bam = self.bam([Read(10)], index=None)
        self.run_bad(bam, f"Error: opening BAM {bam}\n\nCaused by:\n"
                          "    No such file or directory (os error 2)\n")

    def test_index_present_but_bam_missing(self):
        bam = self.bam([Read(10)])
        os.rename(bam, self.path("elsewhere.bam"))
        self.run_bad(bam, f"Error: opening BAM {bam}\n\nCaused by:\n"
                          "    No such file or directory (os error 2)\n")

    def test_truncated_index(self):
        # The header reader only opens the index; the BAI statistics read it first and report.
        for size in [2, 40]:
            bam = self.bam([Read(10)])
            with open(bam + ".bai", "r+b") as f:
                f.truncate(size)
            self.run_bad(bam, f"Error: reading BAI {bam}.bai\n\nCaused by:\n"
                              "    failed to fill whole buffer\n")

    def test_not_a_bam_file(self):
        bam = self.bam([Read(10)])
        sam = self.path("reads.sam")
        shutil.copy(bam + ".bai", sam + ".bai")
        self.run_bad(sam, f"Error: opening BAM {sam}\n\nCaused by:\n    not a BAM file\n")

    def damaged_bam(self, damage):
        """Three chunks of reads in many BGZF blocks, then damaged in the middle of the file."""
        reads = [Read(i * 2000, "100M", name=f"read{i:06d}_" + "x" * 100) for i in range(6000)]
        bam = self.bam(reads, refs=[("chr1", 12_000_000)])
        return self.write(bam, damage(bytearray(self.read(bam))))

    def test_truncated_bam(self):
        # Cut inside a block: the index lists records past the end of what is left.
        bam = self.damaged_bam(lambda data: data[: len(data) // 2])
        for threads in ["1", "4"]:
            self.run_bad(bam, f"Error: BAM file {bam} is truncated: its index lists records past "
                         "its end\n", "-p", threads)

    def test_bam_cut_inside_its_header(self):
        bam = self.bam([Read(10)])
        with open(bam, "r+b") as f:
            f.truncate(100)
        self.run_bad(bam, "Error: failed to fill whole buffer\n")

    def test_corrupt_bam_block(self):
        def corrupt(data):
            for k in range(200):
                data[len(data) // 2 + k] ^= 0x5A
            return data

        bam = self.damaged_bam(corrupt)
        for threads in ["1", "4"]:
            self.run_bad(bam, "Error: invalid BGZF block: corrupt deflate data\n", "-p", threads)

    def patched_bam(self, **fields):
        reads = [Read(100, "10M", name="good"), Read(200, "10M", name="bad"),
                 Read(300, "10M", name="after")]
        bam = make_bam(self.dir, [("chr1", 1000)], reads, uncompressed=True)
        patch_record(bam, "bad", **fields)
        return bam

    def test_invalid_record_fields(self):
        self.run_bad(self.patched_bam(ref_id=-5),
                     "Error: invalid record: reference sequence ID -5\n")
        self.run_bad(self.patched_bam(pos=-7), "Error: invalid record: position -7\n")
        self.run_bad(self.patched_bam(cigar_op=9), "Error: invalid CIGAR operation code: 9\n")

    def test_invalid_mate_fields_fail_only_where_they_are_read(self):
        bam = self.patched_bam(next_ref_id=-3)
        self.assertEqual(self.track(bam, "--skipNonCoveredRegions"),
                         bedgraph(("chr1", 100, 150, 1), ("chr1", 200, 250, 1),
                                  ("chr1", 300, 350, 1)))
        self.run_bad(bam, "Error: invalid mate reference sequence ID: -3\n", "--ignoreDuplicates")

    def test_invalid_cigar_of_a_skipped_read_is_not_examined(self):
        bam = self.patched_bam(cigar_op=9)
        self.assertEqual(self.track(bam, "--skipNonCoveredRegions", "--minMappingQuality", 61), "")

    def test_csi_index_opens_but_the_mapped_total_needs_a_bai(self):
        bam = self.bam([Read(10)], refs=[("chr1", 100)], index="csi")
        for normalisation in ["None", "CPM"]:
            self.run_bad(bam, f"Error: BAM index not found: {bam}.bai. Run `samtools index`.\n",
                         "--normalizeUsing", normalisation)


def index_writers():
    """{name: function(bam, index path) writing the BAI index of `bam`} for the indexers that
    scripts/bootstrap installs, and the names of those missing here."""
    def run(*command, stdin=None, stdout=subprocess.DEVNULL):
        subprocess.run([str(c) for c in command], check=True, stdin=stdin, stdout=stdout,
                       stderr=subprocess.DEVNULL)

    def bamtools(bam, out):
        # bamtools writes BAM.bai beside its input only.
        directory = tempfile.mkdtemp(dir=os.path.dirname(out))
        link = os.path.join(directory, "in.bam")
        os.symlink(bam, link)
        run("bamtools", "index", "-in", link)
        os.rename(link + ".bai", out)
        shutil.rmtree(directory)

    def biobambam2(bam, out):
        with open(bam, "rb") as source, open(out, "wb") as sink:
            run("bamindex", f"tmpfile={out}.tmp", stdin=source, stdout=sink)

    writers = {
        "samtools": ("samtools", lambda bam, out: run("samtools", "index", "-o", out, bam)),
        "sambamba": ("sambamba", lambda bam, out: run("sambamba", "index", bam, out)),
        "bamtools": ("bamtools", bamtools),
        "biobambam2": ("bamindex", biobambam2),
        "picard": ("PicardCommandLine", lambda bam, out: run(
            "PicardCommandLine", "BuildBamIndex", f"I={bam}", f"O={out}")),
    }
    present = {name: write for name, (program, write) in writers.items()
               if shutil.which(program)}
    return present, sorted(set(writers) - set(present))


class IndexWriters(VelkinCase):
    """The index of one BAM file as each indexer writes it, and with the two linear-index shapes
    that say nothing (all entries 0, no entries): the same tracks, byte for byte. Their bins
    differ (samtools merges chunks), their linear indexes too (0, the previous or the next entry
    in windows without reads; bamtools fills only windows that a read reaches into), and bamtools
    writes no mapped-read counts."""

    OPTIONS = [[], ["-e", 150], ["--binSize", 10, "-e", 300, "--centerReads"],
               ["--binSize", 1, "--region", "chr2:100000:160000", "--ignoreDuplicates"],
               ["--minMappingQuality", 10, "--samFlagExclude", 16, "--fixedStep", "--binSize",
                100_000]]

    def real_ish_bam(self):
        """Several references (one without reads, one shorter than a linear window), reads every
        few hundred bases with gaps of several windows, spliced reads across many windows, placed
        unmapped reads among the mapped ones, proper pairs, reads that lie wholly inside others."""
        rng = random.Random(3)
        refs = [("chr1", 7_000_000), ("chrEmpty", 5000), ("chr2", 400_000), ("chrM", 16_569),
                ("chr3", 90_000)]
        reads = []
        for chrom, length, step in (("chr1", 7_000_000, 900), ("chr2", 400_000, 300),
                                    ("chrM", 16_569, 15), ("chr3", 90_000, 4000)):
            position = 0
            while True:
                position += rng.randrange(1, step)
                if chrom == "chr1" and 2_000_000 <= position < 2_200_000:
                    position = 2_200_000  # a gap of a dozen windows
                if position >= length - 3000:
                    break
                kind = rng.randrange(20)
                if kind == 0 and position + 90_100 < length:
                    reads.append(Read(position, "25M90000N25M", chrom=chrom))
                elif kind == 1:
                    reads.append(Read(position, "*", flag=4, chrom=chrom, mapq=0))
                elif kind == 2:
                    tlen = rng.randrange(200, 2000)
                    reads.append(Read(position, "50M", flag=0x63, chrom=chrom, mate_chrom=chrom,
                                      mate_start=position + tlen - 50, tlen=tlen))
                    reads.append(Read(position + tlen - 50, "50M", flag=0x93, chrom=chrom,
                                      mate_chrom=chrom, mate_start=position, tlen=-tlen))
                else:
                    reads.append(Read(position, f"{rng.randrange(20, 150)}M",
                                      flag=rng.choice([0, 16, 1024]), chrom=chrom,
                                      mapq=rng.choice([0, 10, 60])))
        reads += [Read(None, "*", flag=4, chrom="*", mapq=0) for _ in range(20)]
        return self.bam(reads, refs)

    def tracks(self, bam, options):
        out = []
        for i, args in enumerate(options):
            out.append(self.track(bam, "-p", 4, *args, out=self.path(f"t{i}.bedgraph")))
        status, stderr = run_velkin("-b", bam, "-o", self.path("t.bw"), "-p", 4)
        self.assertEqual((status, stderr), (0, ""))
        out.append(self.read("t.bw"))
        return out

    def assert_same_tracks_from_every_index(self, bam):
        writers, missing = index_writers()
        if missing:
            print(f"\nindexers not installed, not compared: {', '.join(missing)}")
        samtools_index = self.read(bam + ".bai")
        references, tail = read_bai(samtools_index)
        shapes = {}
        for name, linear in (("zero linear index", lambda n: [0] * n),
                             ("empty linear index", lambda n: [])):
            shapes[name] = write_bai([dict(r, linear=linear(len(r["linear"])))
                                      for r in references], tail)
        for name, write in writers.items():
            out = self.path(f"{name}.bai")
            write(bam, out)
            shapes[name] = self.read(out)
        self.assertNotEqual(shapes.get("bamtools", samtools_index), samtools_index)
        expected = self.tracks(bam, self.OPTIONS + [["--normalizeUsing", "CPM"]])
        for name, index in shapes.items():
            with self.subTest(name):
                self.write(bam + ".bai", index)
                counted = all(METADATA_BIN in [b[0] for b in r["bins"]]
                              for r in read_bai(index)[0] if r["bins"])
                options = self.OPTIONS + ([["--normalizeUsing", "CPM"]] if counted else [])
                got = self.tracks(bam, options)
                self.assertEqual(got[:-1], expected[:len(got) - 1])
                self.assertEqual(got[-1], expected[-1], "bigWig")

    def test_crafted_bam(self):
        self.assert_same_tracks_from_every_index(self.real_ish_bam())

    def test_real_bam(self):
        real = real_bam()
        if real is None:
            self.skipTest("the ataqv package could not be fetched")
        bam = self.path("real.bam")
        shutil.copy(real, bam)
        shutil.copy(real + ".bai", bam + ".bai")
        self.assert_same_tracks_from_every_index(bam)


ATAQV_PACKAGE = "ataqv"
ATAQV_BAM = "usr/share/doc/ataqv/examples/testdata/SRR891275.bam"


def real_bam():
    """SRR891275.bam from the ataqv Debian package, fetched once into a cache directory; None when
    it cannot be had."""
    cache = os.environ.get("VELKIN_TEST_CACHE",
                           os.path.join(tempfile.gettempdir(), "velkin-test-cache"))
    bam = os.path.join(cache, ATAQV_BAM)
    if os.path.exists(bam) and os.path.exists(bam + ".bai"):
        return bam
    os.makedirs(cache, exist_ok=True)
    try:
        subprocess.run(["apt-get", "download", ATAQV_PACKAGE], cwd=cache, check=True,
                       capture_output=True, timeout=300)
        debs = [f for f in os.listdir(cache) if f.startswith(ATAQV_PACKAGE) and f.endswith(".deb")]
        if not debs:
            return None
        subprocess.run(["dpkg", "-x", os.path.join(cache, debs[0]), cache], check=True,
                       capture_output=True, timeout=300)
    except (OSError, subprocess.SubprocessError):
        return None
    return bam if os.path.exists(bam) and os.path.exists(bam + ".bai") else None


def samtools_records(bam):
    """(chrom, start, end, flag, mapq) of every record with a position, end from the CIGAR."""
    out = subprocess.run(["samtools", "view", bam], check=True, capture_output=True, text=True)
    records = []
    for line in out.stdout.splitlines():
        f = line.split("\t")
        if f[2] == "*" or f[3] == "0":
            continue
        start = int(f[3]) - 1
        span, number = 0, ""
        for ch in f[5]:
            if ch.isdigit():
                number += ch
                continue
            if ch in "MDN=X":
                span += int(number)
            number = ""
        records.append((f[2], start, start + max(span, 1), int(f[1]), int(f[4])))
    return records


class RealBam(VelkinCase):
    BIN = 100_000

    def setUp(self):
        super().setUp()
        self.real = real_bam()
        if self.real is None:
            self.skipTest("the ataqv package could not be fetched")

    def header_refs(self):
        out = subprocess.run(["samtools", "view", "-H", self.real], check=True,
                             capture_output=True, text=True).stdout
        refs = []
        for line in out.splitlines():
            if line.startswith("@SQ"):
                tags = dict(t.split(":", 1) for t in line.split("\t")[1:])
                refs.append((tags["SN"], int(tags["LN"])))
        return refs

    def expected_fixed_step(self, keep):
        counts = {}
        for chrom, start, end, flag, mapq in samtools_records(self.real):
            if flag & 0x4 or not keep(flag, mapq):
                continue
            for b in range(start // self.BIN, (end + self.BIN - 1) // self.BIN):
                counts[(chrom, b)] = counts.get((chrom, b), 0) + 1
        rows = []
        for chrom, length in self.header_refs():
            for b in range((length + self.BIN - 1) // self.BIN):
                rows.append((chrom, b * self.BIN, min(length, (b + 1) * self.BIN),
                             counts.get((chrom, b), 0)))
        return rows

    def test_fixed_step_counts_match_samtools(self):
        rows = self.expected_fixed_step(lambda flag, mapq: True)
        one = self.track(self.real, "--fixedStep", "--binSize", self.BIN, "-p", 1,
                         out=self.path("one.bg"))
        self.assertEqual(one, bedgraph(*rows))
        eight = self.track(self.real, "--fixedStep", "--binSize", self.BIN, "-p", 8,
                           out=self.path("eight.bg"))
        self.assertEqual(one, eight)
        # Every covered bin once more, counted by samtools' own region query.
        covered = [r for r in rows if r[3] > 0]
        self.assertGreater(len(covered), 10)
        for chrom, start, end, count in covered:
            region = f"{chrom}:{start + 1}-{end}"
            n = subprocess.run(["samtools", "view", "-c", "-F", "4", self.real, region],
                               check=True, capture_output=True, text=True).stdout.strip()
            self.assertEqual(int(n), count, region)

    def test_filters_match_samtools(self):
        rows = self.expected_fixed_step(lambda flag, mapq: mapq >= 30 and not flag & 0x400
                                        and mapq != 255)
        text = self.track(self.real, "--fixedStep", "--binSize", self.BIN, "-p", 4,
                          "--minMappingQuality", 30, "--samFlagExclude", 1024)
        self.assertEqual(text, bedgraph(*rows))


if __name__ == "__main__":
    unittest.main()
