"""Checks a bigWig file written from a bedGraph file, with pyBigWig and by parsing its bytes.

Usage: bigwig_pycheck.py BEDGRAPH SIZES BIGWIG

SIZES holds "name<TAB>length" lines. Checks: pyBigWig opens the file; its chromosomes are those
of the bedGraph, in order, with their lengths; per-base values over each chromosome's data extent
and the intervals equal the bedGraph items as 32-bit floats (bit for bit); the header's summary
matches the items; the layout is sound (section count, index counts, inflated sizes at most
uncompressBufSize, end magic); every zoom record agrees with the items it summarises; pyBigWig's
zoom-based statistics agree with its exact ones. Prints what failed and exits 1 on any failure.
"""
import bisect
import math
import struct
import sys
import zlib

import numpy
import pyBigWig

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        if len(failures) > 20:
            report()


def report():
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)


def read_bedgraph(path):
    items = {}
    order = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if not fields or fields[0].startswith("#") or fields[0] in ("track", "browser"):
                continue
            chrom, start, end, value = fields[0], int(fields[1]), int(fields[2]), fields[3]
            if chrom not in items:
                items[chrom] = []
                order.append(chrom)
            items[chrom].append((start, end, numpy.float32(value)))
    return order, items


def same(a, b):
    return (math.isnan(a) and math.isnan(b)) or numpy.float32(a).tobytes() == numpy.float32(b).tobytes()


class File:
    def __init__(self, path):
        self.data = open(path, "rb").read()

    def u(self, fmt, at):
        return struct.unpack_from("<" + fmt, self.data, at)

    def rtree_leaves(self, at):
        magic, = self.u("I", at)
        check(magic == 0x2468ACE0, f"R-tree magic at {at}")
        item_count, = self.u("Q", at + 8)
        leaves = []

        def node(off):
            leaf, _, count = self.u("BBH", off)
            for i in range(count):
                if leaf:
                    leaves.append(self.u("IIIIQQ", off + 4 + 32 * i))
                else:
                    node(self.u("IIIIQ", off + 4 + 24 * i)[4])

        node(at + 48)
        check(len(leaves) == item_count, f"R-tree at {at}: item count {item_count} vs {len(leaves)} leaves")
        return leaves

    def block(self, offset, size, buf_size):
        raw = self.data[offset:offset + size]
        inflated = zlib.decompress(raw) if buf_size else raw
        check(len(inflated) <= buf_size or not buf_size, f"block at {offset} inflates past uncompressBufSize")
        return inflated


def check_layout_and_zooms(path, order, items):
    f = File(path)
    (magic, version, zoom_levels, tree_at, data_at, index_at, _, _, _, summary_at, buf_size,
     _) = f.u("IHHQQQHHQQIQ", 0)
    check(magic == 0x888FFC26 and version == 4, "header magic/version")
    check(f.data[-4:] == struct.pack("<I", 0x888FFC26), "end magic")
    check(buf_size > 0, "compressed file has uncompressBufSize > 0")
    sections, = f.u("Q", data_at)
    leaves = f.rtree_leaves(index_at)
    check(sections == len(leaves), f"section count {sections} vs {len(leaves)} index leaves")
    check(leaves and leaves[0][4] == data_at + 8, "first block right after the section count")
    for leaf in leaves:
        f.block(leaf[4], leaf[5], buf_size)
    bases, vmin, vmax, vsum, vsq = f.u("Qdddd", summary_at)
    all_items = [it for c in order for it in items[c]]
    check(bases == sum(e - s for s, e, _ in all_items), "summary bases covered")
    check(vmin == min(float(v) for _, _, v in all_items), "summary min")
    check(vmax == max(float(v) for _, _, v in all_items), "summary max")
    want_sum = sum(float(v) * (e - s) for s, e, v in all_items)
    check(math.isclose(vsum, want_sum, rel_tol=1e-9, abs_tol=1e-6), f"summary sum {vsum} vs {want_sum}")
    chrom_id = {c: i for i, c in enumerate(order)}
    starts = {c: [s for s, _, _ in items[c]] for c in order}
    previous_reduction = 0
    for z in range(zoom_levels):
        reduction, _, zdata, zindex = f.u("IIQQ", 64 + 24 * z)
        check(reduction > previous_reduction, "zoom levels in increasing reduction")
        previous_reduction = reduction
        zleaves = f.rtree_leaves(zindex)
        check(zleaves[0][4] == zdata + 4, f"zoom {reduction}: first block after the count")
        count = 0
        for leaf in zleaves:
            raw = f.block(leaf[4], leaf[5], buf_size)
            check(len(raw) % 32 == 0, "zoom block a multiple of 32 bytes")
            for k in range(len(raw) // 32):
                cid, s, e, valid, rmin, rmax, rsum, rsq = struct.unpack_from("<IIIIffff", raw, 32 * k)
                count += 1
                chrom = order[cid]
                check(e - s <= reduction, f"zoom {reduction}: record {s}-{e} wider than its reduction")
                lo = max(0, bisect.bisect_right(starts[chrom], s) - 1)
                n = 0
                lo_v, hi_v, total, squares = math.inf, -math.inf, 0.0, 0.0
                chrom_items = items[chrom]
                for i in range(lo, len(chrom_items)):
                    a, b, v = chrom_items[i]
                    if a >= e:
                        break
                    overlap = min(b, e) - max(a, s)
                    if overlap <= 0:
                        continue
                    n += overlap
                    lo_v, hi_v = min(lo_v, float(v)), max(hi_v, float(v))
                    total += float(v) * overlap
                    squares += float(v) * float(v) * overlap
                where = f"zoom {reduction} record {chrom}:{s}-{e}"
                check(valid == n and n > 0, f"{where}: validCount {valid} vs {n}")
                check(rmin == numpy.float32(lo_v) and rmax == numpy.float32(hi_v), f"{where}: min/max")
                check(math.isclose(rsum, total, rel_tol=1e-6, abs_tol=1e-3), f"{where}: sum {rsum} vs {total}")
                check(math.isclose(rsq, squares, rel_tol=1e-6, abs_tol=1e-3), f"{where}: sumSquares")
        records_field, = f.u("I", zdata)
        check(records_field == count, f"zoom {reduction}: record count field")
    return zoom_levels


def main():
    bedgraph, sizes_path, bw_path = sys.argv[1:4]
    sizes = {}
    with open(sizes_path) as f:
        for line in f:
            name, length = line.rstrip("\n").split("\t")
            sizes[name] = int(length)
    order, items = read_bedgraph(bedgraph)
    bw = pyBigWig.open(bw_path)
    check(bw is not None, "pyBigWig opens the file")
    report() if failures else None
    chroms = bw.chroms()
    check(list(chroms.keys()) == order, f"chromosomes {list(chroms.keys())[:5]} vs {order[:5]}")
    for c in order:
        check(chroms.get(c) == sizes[c], f"length of {c}")
        extent = items[c][-1][1]
        want = numpy.full(extent, numpy.nan, dtype=numpy.float32)
        for s, e, v in items[c]:
            want[s:e] = v
        got = bw.values(c, 0, extent, numpy=True).astype(numpy.float32)
        equal = (numpy.isnan(want) & numpy.isnan(got)) | (want.view(numpy.uint32) == got.view(numpy.uint32))
        check(bool(equal.all()), f"values of {c} (first difference at {int(numpy.argmin(equal))})")
        intervals = bw.intervals(c)
        check(len(intervals) == len(items[c]), f"interval count of {c}")
        for (a, b, v), (s, e, w) in zip(intervals, items[c]):
            if (a, b) != (s, e) or not same(v, w):
                check(False, f"interval {c}:{a}-{b} {v} vs {s}-{e} {w}")
                break
        # Zoom-based statistics against exact ones, over the whole data extent in a few bins.
        for kind in ("min", "max"):
            zoomed = bw.stats(c, 0, extent, type=kind, nBins=1)[0]
            exact = bw.stats(c, 0, extent, type=kind, nBins=1, exact=True)[0]
            check(zoomed == exact, f"{kind} of {c}: zoom {zoomed} vs exact {exact}")
        zoomed = bw.stats(c, 0, extent, type="mean", nBins=1)[0]
        exact = bw.stats(c, 0, extent, type="mean", nBins=1, exact=True)[0]
        check(math.isclose(zoomed, exact, rel_tol=1e-3, abs_tol=1e-6), f"mean of {c}: zoom {zoomed} vs exact {exact}")
    header = bw.header()
    check(header["nBasesCovered"] == sum(e - s for c in order for s, e, _ in items[c]), "nBasesCovered")
    levels = check_layout_and_zooms(bw_path, order, items)
    print(f"zoom levels: {levels}")
    report()


main()
