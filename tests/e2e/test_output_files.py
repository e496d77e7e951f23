"""Output files of both programs: an output that would overwrite an input or another output is
refused before any work; outputs appear whole or not at all, so a run that fails while writing
leaves a file that was there as it was and no temporary file, while standard output, pipes and
the targets of links are written as before; SIGINT, SIGTERM, SIGHUP or SIGPIPE (a reader that
goes away) during a run removes every temporary file and ends the run by that signal, which a
shell shows as status 128 + signal (Python's return code is minus the signal), and even SIGKILL
leaves nothing, the files being written having no names; a replaced file keeps its owner, and
another user's file in a sticky folder is written in place; a bigWig output that cannot seek is
refused before any work."""

import os
import pty
import pwd
import random
import resource
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import threading
import time
import unittest

import pyBigWig

from test_damaged_inputs import Case, bgzf_blocks, write_bigwig
from velkin_fixtures import Read, make_bam

VELKIN = os.environ["VELKIN"]
ORSIMO = os.environ["ORSIMO"]
TIMEOUT = 300
CLEANUP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE)


def default_signals():
    """In the child: the four signals as a shell leaves them for a foreground command, whatever
    the test runner ignores."""
    for sig in CLEANUP_SIGNALS:
        signal.signal(sig, signal.SIG_DFL)


class OutputCase(Case):
    prefix = "outputs-"

    def snapshot(self):
        """Every file of the scratch directory (links as links) with its bytes."""
        files = {}
        for root, _, names in os.walk(self.dir):
            for name in names:
                path = os.path.join(root, name)
                files[path] = (f"-> {os.readlink(path)}" if os.path.islink(path)
                               else self.read(path))
        return files

    def assert_refused(self, result, expected_line, before):
        """Status 1, exactly one error line on standard error, and every file as it was."""
        self.assertEqual(result, (1, expected_line + "\n"))
        self.assertEqual(self.snapshot(), before)


class OutputsNeverOverwriteInputs(OutputCase):
    def setUp(self):
        super().setUp()
        self.bam = make_bam(self.dir, [("chr1", 5000)], [Read(100), Read(1200, "30M")])
        self.blacklist = self.write("black.bed", "chr1\t1\t2\n")
        os.link(self.bam, self.path("hard.bam"))
        os.symlink("reads.bam.bai", self.path("soft.bai"))
        os.symlink("black.bed", self.path("soft.bed"))
        self.score = self.path("x.bw")
        write_bigwig(self.score, [("chr1", 5000)], [("chr1", 0, [1.0] * 5000)])
        self.regions = self.write("genes.bed", "chr1\t1000\t2000\tg1\t0\t+\n")

    def test_velkin_output_naming_an_input(self):
        csi_bam = make_bam(self.dir, [("chr1", 1000)], [Read(10)], name="indexed", index="csi")
        rows = [
            ("the BAM", self.bam, self.bam, self.bam),
            ("the BAM index", self.bam, f"{self.bam}.bai", f"{self.bam}.bai"),
            ("the index used when there is no .bai", csi_bam, f"{csi_bam}.csi", f"{csi_bam}.csi"),
            ("the blacklist", self.bam, self.blacklist, self.blacklist),
            ("a hard link to the BAM", self.bam, self.path("hard.bam"), self.bam),
            ("a symbolic link to the index", self.bam, self.path("soft.bai"), f"{self.bam}.bai"),
            ("a symbolic link to the blacklist", self.bam, self.path("soft.bed"), self.blacklist),
            ("the BAM through a dot", self.bam, os.path.join(self.dir, ".", "reads.bam"),
             self.bam),
        ]
        before = self.snapshot()
        for name, bam, out, clashing in rows:
            for form in ("bedgraph", "bigwig"):
                with self.subTest(name, form=form):
                    self.assert_refused(
                        self.run_program(VELKIN, "-b", bam, "-o", out, "--outFileFormat", form,
                                         "-L", self.blacklist),
                        f"Error: output file {out} is the same file as input file {clashing}",
                        before)
        self.assert_no_temporary_file()

    def test_orsimo_output_naming_an_input_or_another_output(self):
        values, sorted_regions = self.path("values.tab"), self.path("sorted.bed")
        matrix = self.path("m.gz")
        rows = [
            ("matrix onto its score file", ["-o", self.score], self.score, self.score),
            ("plain-text matrix onto the region file",
             ["-o", matrix, "--outFileNameMatrix", self.regions], self.regions, self.regions),
            ("sorted regions onto the blacklist",
             ["-o", matrix, "--outFileSortedRegions", self.path("soft.bed")],
             self.path("soft.bed"), self.blacklist),
        ]
        before = self.snapshot()
        for name, outputs, out, clashing in rows:
            with self.subTest(name):
                self.assert_refused(
                    self.run_program(ORSIMO, "reference-point", "-S", self.score, "-R",
                                     self.regions, "--blackListFileName", self.blacklist,
                                     *outputs),
                    f"Error: output file {out} is the same file as input file {clashing}",
                    before)
        pairs = [
            ("matrix and plain-text matrix", ["-o", matrix, "--outFileNameMatrix", matrix],
             matrix, matrix),
            ("plain-text matrix and sorted regions through a dot",
             ["-o", matrix, "--outFileNameMatrix", values, "--outFileSortedRegions",
              os.path.join(self.dir, ".", "values.tab")],
             values, os.path.join(self.dir, ".", "values.tab")),
        ]
        for name, outputs, first, second in pairs:
            with self.subTest(name):
                self.assert_refused(
                    self.run_program(ORSIMO, "reference-point", "-S", self.score, "-R",
                                     self.regions, *outputs),
                    f"Error: output files {first} and {second} are the same file", before)
        self.assertFalse(os.path.exists(sorted_regions))
        self.assert_no_temporary_file()


class OutputsWholeOrNotAtAll(OutputCase):
    """A device that fills up while an output is written: the run fails with the system's error,
    an output file that was there keeps its bytes, and no output or temporary file is left."""

    def setUp(self):
        super().setUp()
        self.score = self.path("x.bw")
        write_bigwig(self.score, [("chr1", 50000)],
                     [("chr1", 0, [float(i % 13) for i in range(50000)])])
        self.regions = self.write("genes.bed", "".join(
            f"chr1\t{s}\t{s + 100}\tg{s}\t0\t+\n" for s in range(1000, 49000, 100)))
        self.outputs = {name: self.path(name) for name in ("m.gz", "values.tab", "sorted.bed")}
        self.old = {path: f"the {name} of an earlier run\n".encode()
                    for name, path in self.outputs.items()}

    def orsimo(self, *args, limits=()):
        return self.run_program(ORSIMO, "reference-point", "-S", self.score, "-R", self.regions,
                                "-a", 1000, "-b", 1000, "--binSize", 1, "-q", *args,
                                limits=limits)

    def test_every_output_on_a_full_device(self):
        options = {"m.gz": ["-o"], "values.tab": ["--outFileNameMatrix"],
                   "sorted.bed": ["--outFileSortedRegions"]}
        for name, option in options.items():
            for existing in (True, False):
                with self.subTest(name, existing=existing):
                    path = self.outputs[name]
                    if existing:
                        self.write(name, self.old[path])
                    # The outputs before this one go to /dev/null, which the limit leaves alone.
                    args = [] if name == "m.gz" else ["-o", "/dev/null"]
                    self.assertEqual(self.orsimo(*args, *option, path,
                                                 limits=[(resource.RLIMIT_FSIZE, 4096)]),
                                     (1, f"Error: writing {path}\n\nCaused by:\n"
                                         "    File too large (os error 27)\n"))
                    if existing:
                        self.assertEqual(self.read(path), self.old[path])
                        os.remove(path)
                    self.assertEqual(sorted(os.listdir(self.dir)), ["genes.bed", "tmp", "x.bw"])
        self.assert_no_temporary_file()


class OrsimoOutputsAsASet(OutputCase):
    """orsimo's outputs are created before the work and put in place together once all are
    written: an output that cannot be created or written fails the run with an error naming it,
    and every output of an earlier run stays as it was, with no temporary file left beside it."""

    def setUp(self):
        super().setUp()
        self.score = self.path("x.bw")
        write_bigwig(self.score, [("chr1", 5000)],
                     [("chr1", 0, [float(i % 11) for i in range(5000)])])
        self.regions = self.write("genes.bed", "".join(
            f"chr1\t{s}\t{s + 300}\tg{s}\t0\t{'+-'[s % 2]}\n" for s in range(500, 4500, 97)))
        self.out = self.path("out")
        os.mkdir(self.out)
        self.outputs = [os.path.join(self.out, name) for name in ("m.gz", "values.tab",
                                                                  "sorted.bed")]

    def orsimo(self, matrix, values, sorted_regions):
        return self.run_program(ORSIMO, "reference-point", "-S", self.score, "-R", self.regions,
                                "-o", matrix, "--outFileNameMatrix", values,
                                "--outFileSortedRegions", sorted_regions)

    def test_a_failing_output_leaves_every_earlier_output_as_it_was(self):
        self.assertEqual(self.orsimo(*self.outputs)[0], 0)
        earlier = {path: self.read(path) for path in self.outputs}
        matrix, values, sorted_regions = self.outputs
        missing = os.path.join(self.out, "missing", "values.tab")
        cases = [
            ("the plain-text matrix in a missing folder", [matrix, missing, sorted_regions],
             f"Error: creating {missing}\n\nCaused by:\n"
             "    No such file or directory (os error 2)\n"),
            ("the sorted regions on a full device", [matrix, values, "/dev/full"],
             "Error: writing /dev/full\n\nCaused by:\n"
             "    No space left on device (os error 28)\n"),
            ("the matrix in a missing folder", [os.path.join(self.out, "no", "m.gz"), values,
                                                sorted_regions],
             f"Error: creating {os.path.join(self.out, 'no', 'm.gz')}\n\nCaused by:\n"
             "    No such file or directory (os error 2)\n"),
        ]
        for name, paths, error in cases:
            with self.subTest(name):
                # The whole standard error: the progress lines of the work when the failure
                # comes after it, then the report.
                progress = ("[orsimo] Loading 1 BED file(s) and 1 bigWig file(s)\n"
                            "[orsimo] Parsed 42 region(s) in 1 group(s)\n"
                            "[orsimo] Built matrix: 42 rows x 200 cols (0 dropped due to no data)\n")
                self.assertEqual(self.orsimo(*paths),
                                 (1, (progress if "writing" in error else "") + error))
                self.assertEqual({path: self.read(path) for path in self.outputs}, earlier)
                self.assertEqual(sorted(os.listdir(self.out)),
                                 ["m.gz", "sorted.bed", "values.tab"])
                self.assertEqual(os.listdir(self.tmp), [])
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".")], [])


class OutputsThatAreNotPlainFiles(OutputCase):
    def test_orsimo_writes_through_standard_output_pipes_and_links(self):
        score = self.path("x.bw")
        write_bigwig(score, [("chr1", 5000)], [("chr1", 0, [float(i % 7) for i in range(5000)])])
        regions = self.write("genes.bed",
                             "chr1\t1000\t2000\tg1\t0\t+\nchr1\t3000\t3100\tg2\t0\t-\n")
        run = [ORSIMO, "reference-point", "-S", score, "-R", regions, "-q"]
        expected = {name: self.path(f"expected.{name}") for name in ("gz", "tab", "bed")}
        subprocess.run([*run, "-o", expected["gz"], "--outFileNameMatrix", expected["tab"],
                        "--outFileSortedRegions", expected["bed"]], check=True, timeout=TIMEOUT)

        os.mkdir(self.path("data"))
        target = self.write("data/sorted.bed", "the regions of an earlier run\n")
        os.symlink("data/sorted.bed", self.path("sorted_link.bed"))
        fifo = self.path("values.pipe")
        os.mkfifo(fifo)
        received = []
        reader = threading.Thread(target=lambda: received.append(self.read(fifo)))
        reader.start()
        with open(self.path("stdout.gz"), "wb") as stdout:
            done = subprocess.run([*run, "-o", "/dev/stdout", "--outFileNameMatrix", fifo,
                                   "--outFileSortedRegions", self.path("sorted_link.bed")],
                                  stdout=stdout, stderr=subprocess.PIPE, timeout=TIMEOUT)
        reader.join()
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(self.read(self.path("stdout.gz")), self.read(expected["gz"]))
        self.assertEqual(received, [self.read(expected["tab"])])
        self.assertEqual(self.read(target), self.read(expected["bed"]))
        self.assertEqual(os.readlink(self.path("sorted_link.bed")), "data/sorted.bed")
        self.assertEqual(sorted(os.listdir(self.path("data"))), ["sorted.bed"])
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".")], [])


class VelkinOutputsThatCannotSeek(OutputCase):
    """A bigWig file is filled in out of order: an output that cannot seek is refused before any
    work (before the BAM is even read), naming it, without opening a named pipe (which would wait
    for a reader); bedGraph goes there as before."""

    def refusal(self, path):
        return (1, f"Error: bigWig output {path} cannot seek (a pipe, socket or terminal): write "
                   "the bigWig file to a regular file, or use --outFileFormat bedgraph\n")

    def test_bigwig_refused(self):
        never_read = self.path("never_read.bam")
        fifo = self.path("track.pipe")
        os.mkfifo(fifo)
        os.symlink("track.pipe", self.path("link.bw"))
        server = socket.socket(socket.AF_UNIX)
        self.addCleanup(server.close)
        server.bind(self.path("track.socket"))
        terminal, terminal_side = pty.openpty()
        self.addCleanup(os.close, terminal)
        self.addCleanup(os.close, terminal_side)
        rows = [("named pipe without a reader", fifo),
                ("link to a named pipe", self.path("link.bw")),
                ("socket", self.path("track.socket")),
                ("terminal", os.ttyname(terminal_side))]
        # Only listed: reading the pipe or the socket would wait or fail.
        before = sorted(os.listdir(self.dir))
        for name, path in rows:
            with self.subTest(name):
                # A run that opened the pipe would wait for a reader until the time-out.
                done = subprocess.run([VELKIN, "-b", never_read, "-o", path], capture_output=True,
                                      env=dict(os.environ, TMPDIR=self.tmp), timeout=60)
                self.assertEqual((done.returncode, done.stderr.decode()), self.refusal(path))
                self.assertEqual(done.stdout, b"")
        self.assertEqual(sorted(os.listdir(self.dir)), before)
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
        self.assertEqual(os.listdir(self.tmp), [])

        # Standard output a pipe, whether its reader is there or has gone.
        read_end, write_end = os.pipe()
        with os.fdopen(read_end, "rb") as reader, os.fdopen(write_end, "wb") as writer:
            done = subprocess.run([VELKIN, "-b", never_read, "-o", "/dev/stdout"], stdout=writer,
                                  stderr=subprocess.PIPE, timeout=60)
            writer.close()
            self.assertEqual((done.returncode, done.stderr.decode()), self.refusal("/dev/stdout"))
            self.assertEqual(reader.read(), b"")
        read_end, write_end = os.pipe()
        os.close(read_end)
        with os.fdopen(write_end, "wb") as closed_pipe:
            done = subprocess.run([VELKIN, "-b", never_read, "-o", "/dev/stdout"],
                                  stdout=closed_pipe, stderr=subprocess.PIPE, timeout=60,
                                  preexec_fn=default_signals)
        self.assertEqual((done.returncode, done.stderr.decode()), self.refusal("/dev/stdout"))

    def test_bedgraph_through_a_pipe_and_bigwig_to_devices_that_seek(self):
        bam = make_bam(self.dir, [("chr1", 50_000)], [Read(p) for p in range(0, 49_000, 13)])
        expected = self.path("expected.bedgraph")
        self.assertEqual(self.run_program(VELKIN, "-b", bam, "-o", expected, "--outFileFormat",
                                          "bedgraph"), (0, ""))
        fifo = self.path("track.pipe")
        os.mkfifo(fifo)
        received = []
        reader = threading.Thread(target=lambda: received.append(self.read(fifo)))
        reader.start()
        result = self.run_program(VELKIN, "-b", bam, "-o", fifo, "--outFileFormat", "bedgraph")
        reader.join()
        self.assertEqual(result, (0, ""))
        self.assertEqual(received, [self.read(expected)])
        self.assertEqual(self.run_program(VELKIN, "-b", bam, "-o", "/dev/null"), (0, ""))


class OutputsOfOtherUsers(OutputCase):
    """Root replacing a user's output gives it back to the user, as emptying it in place would.
    An output that a rename cannot replace (another user's file in a sticky folder such as /tmp,
    a writable file in a folder that takes no new file) is written in place, but only at the end:
    a run that fails leaves its old bytes, and a run that succeeds writes it, same file."""

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest("only root runs a program as another user")
        nobody = pwd.getpwnam("nobody")
        self.uid, self.gid = nobody.pw_uid, nobody.pw_gid
        # The other user reads the inputs and writes TMPDIR.
        os.chmod(self.dir, 0o755)
        os.chmod(self.tmp, 0o1777)
        self.velkin = self.reachable_copy(VELKIN)
        self.orsimo = self.reachable_copy(ORSIMO)
        self.bam = make_bam(self.dir, [("chr1", 20_000), ("chr2", 20_000)],
                            [Read(p, chrom=c) for c in ("chr1", "chr2")
                             for p in range(0, 19_000, 11)])
        self.expected = {}
        for form in ("bedgraph", "bigwig"):
            path = self.path(f"expected.{form}")
            self.assertEqual(self.run_program(VELKIN, "-b", self.bam, "-o", path,
                                              "--outFileFormat", form), (0, ""))
            self.expected[form] = self.read(path)

    def as_nobody(self):
        os.setgroups([])
        os.setgid(self.gid)
        os.setuid(self.uid)

    def in_place_folders(self):
        """(name, folder, owner) of each kind of folder whose files are written in place by
        nobody: root's sticky folder holding root's files, and a folder of nobody's that takes no
        new file holding nobody's own files."""
        sticky = self.path("sticky")
        os.mkdir(sticky)
        os.chmod(sticky, 0o1777)
        closed = self.path("closed")
        os.mkdir(closed)
        os.chown(closed, self.uid, self.gid)
        os.chmod(closed, 0o555)
        return [("a sticky folder", sticky, 0), ("a folder that takes no new file", closed,
                                                 self.uid)]

    def earlier_file(self, path, owner):
        """An earlier output of `owner` that nobody may write; its inode."""
        with open(path, "wb") as f:
            f.write(b"an earlier output\n")
        os.chown(path, owner, self.gid if owner else 0)
        os.chmod(path, 0o666)
        return os.stat(path).st_ino

    def test_root_replacing_a_users_private_file(self):
        for form in ("bedgraph", "bigwig"):
            with self.subTest(form):
                out = self.write(f"users.{form}", "the user's\n")
                os.chown(out, self.uid, self.gid)
                os.chmod(out, 0o600)
                self.assertEqual(self.run_program(VELKIN, "-b", self.bam, "-o", out,
                                                  "--outFileFormat", form), (0, ""))
                st = os.stat(out)
                self.assertEqual((st.st_uid, st.st_gid, oct(st.st_mode & 0o7777)),
                                 (self.uid, self.gid, oct(0o600)))
                self.assertEqual(self.read(out), self.expected[form])

    def test_velkin_tracks_written_in_place(self):
        # The last data block (chr2's reads) no longer matches its checksum: the run fails while
        # counting, after chr1's text has gone out.
        data = bytearray(self.read(self.bam))
        offset, size = bgzf_blocks(bytes(data))[-2]
        data[offset + size - 8:offset + size - 4] = b"\0\0\0\0"
        damaged = self.write("damaged.bam", bytes(data))
        shutil.copy(self.bam + ".bai", damaged + ".bai")
        for kind, folder, owner in self.in_place_folders():
            for form in ("bedgraph", "bigwig"):
                with self.subTest(kind, form=form):
                    out = os.path.join(folder, f"track.{form}")
                    inode = self.earlier_file(out, owner)
                    self.assertEqual(
                        self.run_program(self.velkin, "-b", damaged, "-o", out, "-p", 2,
                                         "--outFileFormat", form, then=self.as_nobody),
                        (1, "Error: BGZF block checksum mismatch\n"))
                    self.assertEqual(self.read(out), b"an earlier output\n")
                    self.assertEqual(self.run_program(self.velkin, "-b", self.bam, "-o", out,
                                                      "--outFileFormat", form,
                                                      then=self.as_nobody), (0, ""))
                    self.assertEqual(self.read(out), self.expected[form])
                    st = os.stat(out)
                    self.assertEqual((st.st_ino, st.st_uid), (inode, owner), "written in place")
            self.assertEqual(sorted(os.listdir(folder)), ["track.bedgraph", "track.bigwig"])
        self.assertEqual(os.listdir(self.tmp), [])

    def test_in_place_outputs_with_a_full_temporary_folder(self):
        """The scratch file that keeps an output written in place cannot be written: the report
        names the temporary folder, and the output keeps its old bytes."""
        full = self.path("full")
        os.mkdir(full)
        self.mount_small_file_system(full)
        os.chmod(full, 0o1777)
        filler = os.open(os.path.join(full, "filler"), os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(filler, b"\0" * 4096):
                pass
        except OSError:
            pass
        os.close(filler)
        scratch = f"writing a scratch file in {full} (from TMPDIR)"
        full_disk = "No space left on device (os error 28)"
        score = self.path("x.bw")
        write_bigwig(score, [("chr1", 5000)], [("chr1", 0, [1.0] * 5000)])
        regions = self.write("genes.bed", "chr1\t1000\t2000\tg1\t0\t+\n")
        kind, folder, owner = self.in_place_folders()[0]
        track, matrix = os.path.join(folder, "track.bedgraph"), os.path.join(folder, "m.gz")
        rows = [
            ("velkin", track,
             [self.velkin, "-b", self.bam, "-o", track, "--outFileFormat", "bedgraph",
              "--binSize", 1, "--fixedStep"],
             f"Error: {scratch}\n\nCaused by:\n    {full_disk}\n"),
            ("orsimo", matrix,
             [self.orsimo, "reference-point", "-S", score, "-R", regions, "-o", matrix, "-q"],
             f"Error: writing {matrix}\n\nCaused by:\n    0: {scratch}\n    1: {full_disk}\n"),
        ]
        for name, out, command, expected in rows:
            with self.subTest(name, folder=kind):
                self.earlier_file(out, owner)
                self.assertEqual(self.run_program(*command, tmpdir=full, then=self.as_nobody),
                                 (1, expected))
                self.assertEqual(self.read(out), b"an earlier output\n")
        self.assertEqual(os.listdir(full), ["filler"])

    def test_orsimo_outputs_written_in_place(self):
        score = self.path("x.bw")
        write_bigwig(score, [("chr1", 5000)], [("chr1", 0, [float(i % 11) for i in range(5000)])])
        good = self.write("genes.bed", "chr1\t1000\t2000\tg1\t0\t+\n")
        bad = self.write("bad.bed", "chr1\t1000\t2000\tg1\t0\t+\nchr1\t3000\n")
        expected = self.path("expected.tab")
        self.assertEqual(self.run_program(ORSIMO, "reference-point", "-S", score, "-R", good,
                                          "-o", self.path("expected.gz"), "-q",
                                          "--outFileNameMatrix", expected), (0, ""))
        for kind, folder, owner in self.in_place_folders():
            with self.subTest(kind):
                outputs = [os.path.join(folder, name) for name in ("m.gz", "values.tab")]
                inodes = [self.earlier_file(path, owner) for path in outputs]

                def orsimo(regions):
                    return self.run_program(self.orsimo, "reference-point", "-S", score,
                                            "-R", regions, "-o", outputs[0], "-q",
                                            "--outFileNameMatrix", outputs[1],
                                            then=self.as_nobody)
                self.assertEqual(orsimo(bad), (1, f"Error: parsing {bad} line 2: chr1\t3000\n\n"
                                                  "Caused by:\n"
                                                  "    BED line has fewer than 3 columns\n"))
                self.assertEqual([self.read(p) for p in outputs], [b"an earlier output\n"] * 2)
                self.assertEqual(orsimo(good), (0, ""))
                self.assertEqual(self.read(outputs[1]), self.read(expected))
                self.assertTrue(self.read(outputs[0]).startswith(b"\x1f\x8b"))
                self.assertEqual([os.stat(p).st_ino for p in outputs], inodes, "written in place")
                self.assertEqual(sorted(os.listdir(folder)), ["m.gz", "values.tab"])
        self.assertEqual(os.listdir(self.tmp), [])


def wait_for_line(stream, prefix):
    for line in stream:
        if line.startswith(prefix):
            return
    raise AssertionError(f"the run ended before printing {prefix!r}")


def held_files(pid):
    """Where the open descriptors of process `pid` lead; a file without a name shows as its
    folder, a name of the kernel's and " (deleted)"."""
    fds = f"/proc/{pid}/fd"
    held = []
    try:
        names = os.listdir(fds)
    except OSError:
        return held
    for fd in names:
        try:
            held.append(os.readlink(os.path.join(fds, fd)))
        except OSError:
            pass
    return held


def unnamed_in(held, folder):
    """Whether one of the `held` files is a file without a name made in `folder`: its link reads
    as a name in the folder with " (deleted)" after it."""
    prefix = os.path.realpath(folder) + "/"
    return any(h.startswith(prefix) and "/" not in h[len(prefix):] and h.endswith(" (deleted)")
               for h in held)


def wait_for_temporary(process, *folders):
    """Waits until a temporary file appears in one of the folders while the run goes on: a
    temporary name there, or a file without a name made there that the run holds open."""
    while process.poll() is None:
        if any(name.startswith(".tmp") for folder in folders for name in os.listdir(folder)):
            return
        held = held_files(process.pid)
        if any(unnamed_in(held, folder) for folder in folders):
            return
        time.sleep(0.002)
    raise AssertionError("the run ended before a temporary file appeared")


def stop_while_holding(process, *folders):
    """Stops the run (SIGSTOP) at a moment when it holds open a file without a name in each of the
    folders and the folders show no temporary name (one lives for an instant: between the
    creation of a scratch file and the removal of its name, between the naming of a complete
    output and its rename), and leaves it stopped: what /proc and the folders show of a stopped
    process is what a kill finds, however fast the run. Fails if the run ends first."""
    while True:
        os.kill(process.pid, signal.SIGSTOP)
        _, status = os.waitpid(process.pid, os.WUNTRACED)
        if not os.WIFSTOPPED(status):
            raise AssertionError("the run ended before it held its files without names")
        held = held_files(process.pid)
        # A file without a name that was just linked for its rename still shows as one: the
        # folders, unchanging while the run is stopped, tell.
        if (all(unnamed_in(held, folder) for folder in folders)
                and not any(name.startswith(".tmp")
                            for folder in folders for name in os.listdir(folder))):
            return
        os.kill(process.pid, signal.SIGCONT)
        time.sleep(0.002)


class InterruptedRuns(OutputCase):
    @classmethod
    def setUpClass(cls):
        # 600,000 reads over 5 Mb: a run at -p 1 and --binSize 1 that lasts long enough to be
        # caught while it writes. Made once; the tests only read it.
        cls.bam_dir = tempfile.mkdtemp(prefix="interrupted-")
        cls.addClassCleanup(shutil.rmtree, cls.bam_dir, True)
        rng = random.Random(7)
        reads = [Read(p) for p in sorted(rng.randrange(0, 5_000_000 - 100)
                                         for _ in range(600_000))]
        cls.long_bam = make_bam(cls.bam_dir, [("chr1", 5_000_000)], reads)

    def temporaries(self, *folders):
        return [name for folder in (self.tmp, *folders) for name in os.listdir(folder)
                if name.startswith(".tmp")]

    def start(self, program, *args):
        env = dict(os.environ, TMPDIR=self.tmp)
        return subprocess.Popen([program, *[str(a) for a in args]], stderr=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, env=env, text=True,
                                preexec_fn=default_signals)

    def interrupt(self, process, sig):
        process.send_signal(sig)
        process.stderr.read()
        process.stderr.close()
        self.assertEqual(process.wait(timeout=TIMEOUT), -sig, "ended by the signal")

    def test_orsimo_interrupted_at_several_moments(self):
        length = 10_000_000
        score = self.path("x.bw")
        bw = pyBigWig.open(score, "w")
        bw.addHeader([("chr1", length)], maxZooms=0)
        starts = list(range(0, length, 50))
        bw.addEntries(["chr1"] * len(starts), starts, ends=[s + 50 for s in starts],
                      values=[float((s * 7919) % 1000) / 7.0 for s in starts])
        bw.close()
        regions = self.write("many.bed", "".join(
            f"chr1\t{s}\t{s + 500}\tr{s}\t0\t+\n" for s in range(10000, length - 10000, 990)))
        out = self.write("m.gz", "the matrix of an earlier run\n")
        # After start-up; while the rows are computed; while the matrix file is written.
        moments = [("starting", signal.SIGTERM), ("computing", signal.SIGINT),
                   ("computing", signal.SIGHUP), ("writing", signal.SIGINT),
                   ("writing", signal.SIGTERM), ("writing", signal.SIGHUP)]
        for moment, sig in moments:
            with self.subTest(moment, signal=sig.name):
                process = self.start(ORSIMO, "reference-point", "-S", score, "-R", regions,
                                     "-o", out, "--outFileNameMatrix", self.path("values.tab"),
                                     "-a", 5000, "-b", 5000, "--binSize", 10, "-p", 1)
                if moment in ("computing", "writing"):
                    wait_for_line(process.stderr, "[orsimo] Parsed")
                if moment == "writing":
                    wait_for_temporary(process, self.dir)
                self.interrupt(process, sig)
                self.assertEqual(self.temporaries(self.dir), [])
                self.assertEqual(self.read(out), b"the matrix of an earlier run\n")
                self.assertFalse(os.path.exists(self.path("values.tab")))

    def test_velkin_bigwig_interrupted_while_writing(self):
        bam = self.long_bam
        out_dir = self.path("out")
        os.mkdir(out_dir)
        for sig in CLEANUP_SIGNALS:
            with self.subTest(signal=sig.name):
                process = self.start(VELKIN, "-b", bam, "-o", os.path.join(out_dir, "t.bw"),
                                     "--binSize", 1, "-p", 1)
                wait_for_temporary(process, self.tmp, out_dir)
                self.interrupt(process, sig)
                self.assertEqual(self.temporaries(out_dir), [])

    def test_velkin_bedgraph_whose_reader_goes_away(self):
        # A bigWig output into a pipe is refused before any work (VelkinOutputsThatCannotSeek).
        bam = make_bam(self.dir, [("chr1", 100_000)], [Read(p) for p in range(0, 99_000, 7)])
        read_end, write_end = os.pipe()
        os.close(read_end)
        with os.fdopen(write_end, "wb") as closed_pipe:
            done = subprocess.run([VELKIN, "-b", bam, "-o", "/dev/stdout", "--binSize", "1",
                                   "--outFileFormat", "bedgraph"],
                                  stdout=closed_pipe, stderr=subprocess.PIPE, timeout=TIMEOUT,
                                  env=dict(os.environ, TMPDIR=self.tmp),
                                  preexec_fn=default_signals)
        self.assertEqual((done.returncode, done.stderr), (-signal.SIGPIPE, b""))
        self.assertEqual(self.temporaries(), [])

    def test_velkin_killed_mid_run_leaves_nothing(self):
        """SIGKILL (or the out-of-memory killer) cannot be handled: the files a run writes have no
        names until they are complete, so nothing of them is left, in the output's folder or in
        TMPDIR, and an earlier output stays as it was."""
        bam = self.long_bam
        out_dir = self.path("out")
        os.mkdir(out_dir)
        # The folders in which the run holds temporary files when killed: the bigWig output's
        # scratch text is in TMPDIR.
        cases = [("bigwig", "t.bw", [out_dir, self.tmp]), ("bedgraph", "t.bedgraph", [out_dir])]
        for form, name, folders in cases:
            with self.subTest(form):
                out = os.path.join(out_dir, name)
                self.write(out, b"an earlier track\n")
                process = self.start(VELKIN, "-b", bam, "-o", out, "--outFileFormat", form,
                                     "--binSize", 1, "-p", 1)
                stop_while_holding(process, *folders)
                process.kill()
                process.stderr.close()
                self.assertEqual(process.wait(timeout=TIMEOUT), -signal.SIGKILL)
                self.assertEqual(os.listdir(self.tmp), [])
                self.assertEqual(os.listdir(out_dir), [name])
                self.assertEqual(self.read(out), b"an earlier track\n")
                os.remove(out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
