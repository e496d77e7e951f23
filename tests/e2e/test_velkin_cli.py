"""velkin's command line as a user meets it: help, version and command-line errors, their streams
and exit statuses, styling only on terminals, and nothing written to disk by a bad command line."""

import os
import pty
import shutil
import subprocess
import tempfile
import unittest

VELKIN = os.environ["VELKIN"]

HINT = "\nFor more information, try '--help'.\n"
USAGE = "\nUsage: velkin [OPTIONS] --bam <BAM> --outFileName <OUT_FILE_NAME>\n"

HELP = """\
Coverage track (bedGraph or bigWig) of a BAM file, counted per bin

Usage: velkin [OPTIONS] --bam <BAM> --outFileName <OUT_FILE_NAME>

Options:
  -b, --bam <BAM>
  -o, --outFileName <OUT_FILE_NAME>
      --outFileFormat <OUT_FILE_FORMAT>
          [default: bigwig]
      --binSize <BIN_SIZE>
          [default: 50]
  -p, --numberOfProcessors <NUMBER_OF_PROCESSORS>
          [default: 1]
      --scaleFactor <SCALE_FACTOR>
          [default: 1]
      --normalizeUsing <NORMALIZE_USING>
          One of: None, RPKM, CPM, BPM, RPGC [default: None]
      --effectiveGenomeSize <EFFECTIVE_GENOME_SIZE>
  -e, --extendReads <EXTEND_READS>
          --extendReads <INT>; if not provided, no extension
      --minMappingQuality <MIN_MAPPING_QUALITY>
          [default: 0]
      --samFlagInclude <SAM_FLAG_INCLUDE>
          [default: 0]
      --samFlagExclude <SAM_FLAG_EXCLUDE>
          [default: 0]
      --ignoreDuplicates
      --minFragmentLength <MIN_FRAGMENT_LENGTH>
          [default: 0]
      --maxFragmentLength <MAX_FRAGMENT_LENGTH>
          [default: 0]
      --centerReads
      --skipNonCoveredRegions
  -L, --blackListFileName <BLACK_LIST_FILE_NAME>
      --ignoreForNormalization [<IGNORE_FOR_NORMALIZATION>...]
          Comma-separated list (or repeated) of chrom names to ignore for normalization
      --region <REGION>
          Restrict to one reference (CHROM) or one interval of it (CHROM:START:END)
      --fixedStep
  -v, --verbose
  -h, --help
          Print help
  -V, --version
          Print version
"""


class VelkinCommandLine(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="velkin-cli-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def run_velkin(self, *args):
        done = subprocess.run([VELKIN, *args], cwd=self.dir, capture_output=True, timeout=60)
        return done.returncode, done.stdout, done.stderr

    def assert_report(self, args, stderr):
        status, out, err = self.run_velkin(*args)
        self.assertEqual(err.decode(), stderr, args)
        self.assertEqual(out, b"", args)
        self.assertEqual(status, 2, args)

    def test_no_arguments(self):
        self.assert_report(
            [],
            "error: the following required arguments were not provided:\n"
            "  --bam <BAM>\n"
            "  --outFileName <OUT_FILE_NAME>\n"
            "\n"
            "Usage: velkin --bam <BAM> --outFileName <OUT_FILE_NAME>\n" + HINT,
        )

    def test_help_and_version_on_standard_output(self):
        for args, text in [
            (["--help"], HELP),
            (["-h"], HELP),
            (["-V"], "velkin 0.1.0\n"),
            (["--version"], "velkin 0.1.0\n"),
            (["--bam", "x.bam", "--version"], "velkin 0.1.0\n"),
        ]:
            status, out, err = self.run_velkin(*args)
            self.assertEqual(out.decode(), text, args)
            self.assertEqual(err, b"", args)
            self.assertEqual(status, 0, args)

    def test_help_to_a_closed_pipe_still_exits_with_status_0(self):
        reader, writer = os.pipe()
        os.close(reader)
        try:
            done = subprocess.run([VELKIN, "--help"], cwd=self.dir, stdout=writer,
                                  stderr=subprocess.PIPE, timeout=60)
        finally:
            os.close(writer)
        self.assertEqual(done.returncode, 0)

    def test_bad_command_lines(self):
        required = ["--bam", "in.bam", "--outFileName", "out.bw"]
        cases = [
            (
                required + ["--minMappingQuality", "300"],
                "error: invalid value '300' for '--minMappingQuality <MIN_MAPPING_QUALITY>': "
                "300 is not in 0..=255\n" + HINT,
            ),
            (
                required + ["--binsize", "10"],
                "error: unexpected argument '--binsize' found\n\n"
                "  tip: a similar argument exists: '--binSize'\n\n"
                "Usage: velkin --bam <BAM> --outFileName <OUT_FILE_NAME> --binSize <BIN_SIZE>\n"
                + HINT,
            ),
            (required + ["--binSize", "-5"], "error: unexpected argument '-5' found\n" + USAGE + HINT),
            (
                required + ["--scaleFactor", "x"],
                "error: invalid value 'x' for '--scaleFactor <SCALE_FACTOR>': invalid float literal\n"
                + HINT,
            ),
            (
                required + ["--verbose", "-v"],
                "error: the argument '--verbose' cannot be used multiple times\n" + USAGE + HINT,
            ),
            (
                required + ["--extendReads"],
                "error: a value is required for '--extendReads <EXTEND_READS>' but none was "
                "supplied\n" + HINT,
            ),
        ]
        for args, stderr in cases:
            self.assert_report(args, stderr)
        # A bad command line is refused before anything is opened or created.
        self.assertEqual(os.listdir(self.dir), [])

    def test_invalid_utf8_in_a_text_option(self):
        status, out, err = self.run_velkin(
            "--bam", "in.bam", "--outFileName", "out.bw", "--region", b"chr\xff"
        )
        self.assertEqual(
            err.decode(),
            "error: invalid UTF-8 was detected in one or more arguments\n" + USAGE + HINT,
        )
        self.assertEqual(status, 2)
        self.assertEqual(os.listdir(self.dir), [])

    def test_paths_take_any_bytes(self):
        # The parser accepts the path; the run then fails to open it (a run error, status 1).
        status, _, err = self.run_velkin("--bam", b"missing\xff.bam", "--outFileName", "out.bedgraph",
                                         "--outFileFormat", "bedgraph")
        self.assertEqual(status, 1)
        self.assertTrue(err.startswith(b"Error: "), err)

    def test_styled_only_on_a_terminal(self):
        primary, secondary = pty.openpty()
        try:
            done = subprocess.run([VELKIN, "--bogus"], cwd=self.dir, stdout=subprocess.PIPE,
                                  stderr=secondary, timeout=60)
            os.close(secondary)
            secondary = None
            chunks = []
            while True:
                try:
                    chunk = os.read(primary, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                chunks.append(chunk)
        finally:
            if secondary is not None:
                os.close(secondary)
            os.close(primary)
        text = b"".join(chunks)
        self.assertEqual(done.returncode, 2)
        self.assertIn(b"\x1b[", text)
        self.assertIn(b"--bogus", text)
        plain = subprocess.run([VELKIN, "--bogus"], cwd=self.dir, capture_output=True, timeout=60)
        self.assertNotIn(b"\x1b", plain.stderr)


if __name__ == "__main__":
    unittest.main()
