"""Small BAM fixtures for velkin end-to-end tests: SAM text written here, sorted and indexed with
samtools; the number text of track values; a runner for the velkin binary."""

import os
import struct
import subprocess
import zlib

VELKIN = os.environ["VELKIN"]


class Read:
    """One SAM record. Positions are 0-based here and written 1-based into the SAM text."""

    def __init__(self, start, cigar="50M", flag=0, chrom="chr1", mapq=60, mate_chrom=None,
                 mate_start=None, tlen=0, name=None):
        self.start = start
        self.cigar = cigar
        self.flag = flag
        self.chrom = chrom
        self.mapq = mapq
        self.mate_chrom = mate_chrom
        self.mate_start = mate_start
        self.tlen = tlen
        self.name = name

    def sam(self, default_name):
        if self.mate_chrom is None:
            rnext = "*"
        elif self.mate_chrom == self.chrom:
            rnext = "="
        else:
            rnext = self.mate_chrom
        pnext = 0 if self.mate_start is None else self.mate_start + 1
        pos = 0 if self.start is None else self.start + 1
        # SEQ and QUAL '*': the CIGAR alone decides what the read covers.
        fields = [self.name or default_name, self.flag, self.chrom, pos, self.mapq, self.cigar,
                  rnext, pnext, self.tlen, "*", "*"]
        return "\t".join(str(f) for f in fields)


def write_sam(path, refs, reads):
    lines = ["@HD\tVN:1.6\tSO:unsorted"]
    lines += [f"@SQ\tSN:{name}\tLN:{length}" for name, length in refs]
    lines += [read.sam(f"r{i}") for i, read in enumerate(reads)]
    # Lone surrogates stand for bytes that are not UTF-8 (names such as "chr\udcff1").
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write("\n".join(lines) + "\n")


def make_bam(directory, refs, reads, name="reads", index="bai", uncompressed=False):
    """A coordinate-sorted BAM of `reads` over `refs` [(name, length)], with its index
    (index: "bai", "csi" or None). `uncompressed` writes stored deflate blocks, whose bytes
    patch_record can change in place. Returns the BAM path."""
    sam = os.path.join(directory, name + ".sam")
    bam = os.path.join(directory, name + ".bam")
    write_sam(sam, refs, reads)
    return sort_bam(sam, bam, *(["-l", "0"] if uncompressed else []), index=index)


def sort_bam(sam, bam, *sort_options, index="bai"):
    """`sam` sorted by coordinate into `bam` by `samtools sort` with `sort_options`, then indexed
    beside it (index: "bai", "csi" or None). Returns the BAM path."""
    subprocess.run(["samtools", "sort", *sort_options, "-o", bam, sam], check=True,
                   capture_output=True)
    if index is not None:
        kind = {"bai": [], "csi": ["-c"]}[index]
        subprocess.run(["samtools", "index", *kind, bam], check=True, capture_output=True)
    return bam


# Offsets of record fields from the start of the read name (BAM record layout).
RECORD_FIELDS = {"ref_id": -32, "pos": -28, "next_ref_id": -12, "next_pos": -8}


def stored_blocks(data):
    """(begin, end) of the deflate data of every BGZF block of a BAM's bytes."""
    offset = 0
    while offset < len(data):
        block_size = struct.unpack_from("<H", data, offset + 16)[0] + 1
        yield offset + 18, offset + block_size - 8
        offset += block_size


def refresh_crc(data, begin, end):
    """Writes the CRC of the changed stored block data[begin:end] into its trailer."""
    struct.pack_into("<I", data, end, zlib.crc32(zlib.decompress(bytes(data[begin:end]), -15)))


def patch_record(bam, name, **fields):
    """Overwrites fields of the record named `name` in a BAM made with uncompressed=True and
    refreshes its block's CRC, so that the index stays valid. Fields: ref_id, pos, next_ref_id,
    next_pos (signed 32-bit) and cigar_op (the code of the first CIGAR operation)."""
    with open(bam, "rb") as f:
        data = bytearray(f.read())
    key = name.encode() + b"\0"
    for begin, end in stored_blocks(data):
        at = data.find(key, begin, end)
        if at >= 0 and data[at - 24] == len(key):
            for field, value in fields.items():
                if field == "cigar_op":
                    op = struct.unpack_from("<I", data, at + len(key))[0]
                    struct.pack_into("<I", data, at + len(key), (op & ~0xF) | value)
                else:
                    struct.pack_into("<i", data, at + RECORD_FIELDS[field], value)
            refresh_crc(data, begin, end)
            with open(bam, "wb") as f:
                f.write(data)
            return
    raise ValueError(f"no record named {name}")


def rename_references(bam, placeholder, name):
    """Writes the bytes `name` over the reference `placeholder` (text of the same length) in the
    reference list of a BAM made with uncompressed=True; the index stays valid. The SAM text of
    the header keeps the placeholder, as it could not hold a name with a tab or a line break;
    readers take the names from the list."""
    assert len(placeholder.encode()) == len(name)
    with open(bam, "rb") as f:
        data = bytearray(f.read())
    begin, end = next(stored_blocks(data))
    header = bytes(data[begin:end])
    listed = placeholder.encode() + b"\0"
    assert listed in header
    data[begin:end] = header.replace(listed, name + b"\0")
    refresh_crc(data, begin, end)
    with open(bam, "wb") as f:
        f.write(data)


def run_velkin(*args, timeout=300):
    """Runs velkin; returns (exit status, standard error as text)."""
    done = subprocess.run([VELKIN, *[str(a) for a in args]], capture_output=True, timeout=timeout)
    return done.returncode, done.stderr.decode("utf-8", "replace")


def bedgraph(*rows):
    """bedGraph text of (chrom, start, end, value text) rows."""
    return "".join(f"{c}\t{s}\t{e}\t{v}\n" for c, s, e, v in rows)


METADATA_BIN = 37450


def read_bai(data):
    """The references of a BAI index's bytes, each {"bins": [[bin, [[begin, end], ...]], ...],
    "linear": [offset, ...]} in file order, and the bytes after them."""
    assert data[:4] == b"BAI\1"
    (count,), at = struct.unpack_from("<i", data, 4), 8
    references = []
    for _ in range(count):
        (n_bin,), at = struct.unpack_from("<i", data, at), at + 4
        bins = []
        for _ in range(n_bin):
            number, n_chunk = struct.unpack_from("<Ii", data, at)
            at += 8
            chunks = [list(struct.unpack_from("<QQ", data, at + 16 * i)) for i in range(n_chunk)]
            at += 16 * n_chunk
            bins.append([number, chunks])
        (n_linear,), at = struct.unpack_from("<i", data, at), at + 4
        linear = list(struct.unpack_from(f"<{n_linear}Q", data, at))
        at += 8 * n_linear
        references.append({"bins": bins, "linear": linear})
    return references, data[at:]


def write_bai(references, tail=b""):
    """The bytes of a BAI index of `references` as read_bai gives them."""
    out = bytearray(b"BAI\1" + struct.pack("<i", len(references)))
    for reference in references:
        out += struct.pack("<i", len(reference["bins"]))
        for number, chunks in reference["bins"]:
            out += struct.pack("<Ii", number, len(chunks))
            for begin, end in chunks:
                out += struct.pack("<QQ", begin, end)
        out += struct.pack("<i", len(reference["linear"]))
        out += struct.pack(f"<{len(reference['linear'])}Q", *reference["linear"])
    return bytes(out + tail)


def read_chunks(reference):
    """The [begin, end] pairs of a reference's read bins (its metadata pseudo-bin aside)."""
    return [chunk for number, chunks in reference["bins"] if number != METADATA_BIN
            for chunk in chunks]
