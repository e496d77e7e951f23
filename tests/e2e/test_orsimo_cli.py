"""orsimo's command line as a user meets it: the top help without arguments, help and version,
command-line reports with their streams and statuses, and nothing written by a bad command line."""

import os
import shutil
import subprocess
import tempfile
import unittest

ORSIMO = os.environ["ORSIMO"]

HINT = "\nFor more information, try '--help'.\n"
TOP_USAGE = "\nUsage: orsimo <COMMAND>\n"

TOP_HELP = """\
Score matrix of bigWig tracks over BED/GTF regions, binned around each region

Usage: orsimo <COMMAND>

Commands:
  reference-point  Compute the score matrix relative to a reference point (TSS, TES, or center)
  scale-regions    Scale all regions to the same length and compute the score matrix
  help             Print this message or the help of the given subcommand(s)

Options:
  -h, --help     Print help
  -V, --version  Print version
"""


class OrsimoCommandLine(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="orsimo-cli-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def run_orsimo(self, *args):
        done = subprocess.run([ORSIMO, *args], cwd=self.dir, capture_output=True, timeout=60)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def test_no_arguments_prints_the_help_as_an_error(self):
        self.assertEqual(self.run_orsimo(), (2, "", TOP_HELP))

    def test_help_and_version(self):
        self.assertEqual(self.run_orsimo("--help"), (0, TOP_HELP, ""))
        self.assertEqual(self.run_orsimo("help"), (0, TOP_HELP, ""))
        self.assertEqual(self.run_orsimo("-V"), (0, "orsimo 0.1.0\n", ""))
        status, out, err = self.run_orsimo("help", "scale-regions")
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith(
            "Scale all regions to the same length and compute the score matrix\n\n"
            "Usage: orsimo scale-regions [OPTIONS] --scoreFileName <SCORE_FILE_NAME>... "
            "--regionsFileName <REGIONS_FILE_NAME>... --outFileName <OUT_FILE_NAME>\n\n"
            "Options:\n"
            "  -S, --scoreFileName <SCORE_FILE_NAME>...\n"), out)
        self.assertEqual(self.run_orsimo("reference-point", "--help")[1],
                         self.run_orsimo("help", "reference-point")[1])

    def test_reports(self):
        rp_usage = ("\nUsage: orsimo reference-point [OPTIONS] --scoreFileName <SCORE_FILE_NAME>... "
                    "--regionsFileName <REGIONS_FILE_NAME>... --outFileName <OUT_FILE_NAME>\n")
        required = ["reference-point", "-S", "a.bw", "-R", "r.bed", "-o", "out.gz"]
        cases = [
            (["reference-point"],
             "error: the following required arguments were not provided:\n"
             "  --scoreFileName <SCORE_FILE_NAME>...\n"
             "  --regionsFileName <REGIONS_FILE_NAME>...\n"
             "  --outFileName <OUT_FILE_NAME>\n\n"
             "Usage: orsimo reference-point --scoreFileName <SCORE_FILE_NAME>... "
             "--regionsFileName <REGIONS_FILE_NAME>... --outFileName <OUT_FILE_NAME>\n" + HINT),
            (["matrix"], "error: unrecognized subcommand 'matrix'\n" + TOP_USAGE + HINT),
            (["-S", "a.bw"], "error: unexpected argument '-S' found\n" + TOP_USAGE + HINT),
            (required + ["-V"], "error: unexpected argument '-V' found\n" + rp_usage + HINT),
            (required + ["--quiet", "--quiet"],
             "error: the argument '--quiet' cannot be used multiple times\n" + rp_usage + HINT),
            (required + ["--binSize=-1"],
             "error: invalid value '-1' for '--binSize <BIN_SIZE>': invalid digit found in string\n"
             + HINT),
        ]
        for args, stderr in cases:
            self.assertEqual(self.run_orsimo(*args), (2, "", stderr), args)
        # Reports come before any file is touched.
        self.assertEqual(os.listdir(self.dir), [])


if __name__ == "__main__":
    unittest.main()
