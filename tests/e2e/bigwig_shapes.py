"""Crafted bigWig files whose tree nodes overlap: read node by node as they point, a few hundred
kilobytes of such a tree stand for gigabytes of entries."""

import struct


def with_overlapping_index(data, children):
    """The file with a new data index: a root whose `children` point one byte apart into a run of
    0x01 bytes, where every offset reads as a leaf of 257 items."""
    data = bytearray(data)
    at = len(data)
    run = at + 48 + 4 + children * 24
    data += struct.pack("<IIQIIIIQII", 0x2468ACE0, 256, 1, 0, 0, 0, 0, at, 1, 0)
    data += struct.pack("<BBH", 0, 0, children)
    for k in range(children):
        data += struct.pack("<IIIIQ", 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, run + k)
    data += b"\x01" * (4 + 257 * 32 + children)
    struct.pack_into("<Q", data, 24, at)
    return bytes(data)


def with_overlapping_chrom_tree(data, children):
    """The file with a new chromosome tree of one-byte keys: a root whose `children` point one byte
    apart into a run of 0x01 bytes, where every offset reads as a leaf of 257 items."""
    data = bytearray(data)
    at = len(data)
    run = at + 32 + 4 + children * 9
    data += struct.pack("<IIIIQQ", 0x78CA8C91, 256, 1, 8, 2, 0)
    data += struct.pack("<BBH", 0, 0, children)
    for k in range(children):
        data += b"c" + struct.pack("<Q", run + k)
    data += b"\x01" * (4 + 257 * 9 + children)
    struct.pack_into("<Q", data, 8, at)
    return bytes(data)
