// The BAI reader: the layout read in one pass, the mapped-read counts of its metadata pseudo-bins,
// and the faults that no index of the BAM file could hold.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/temp_dir.hpp"
#include "../common/velkin_fixtures.hpp"
#include "velkin/src/input/bai_index.hpp"
#include "velkin/src/input/chrom_list.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::chroms_of;
using test_support::run;
using velkin::ChromList;

// Builds BAI bytes in the published little-endian layout.
class BaiBytes {
 public:
  // The default is the four-byte BAI magic; other values let tests check that a wrong version or a
  // BAM magic is refused.
  BaiBytes& magic(std::string m = std::string("BAI\1", 4)) {
    bytes_ += m;
    return *this;
  }
  BaiBytes& u32(std::uint32_t v) {
    // Little-endian: byte i holds bits 8i to 8i+7, so 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
  }
  BaiBytes& u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
  }
  // An ordinary bin with `chunks` pairs of offsets.
  BaiBytes& bin(std::uint32_t id, std::uint32_t chunks) {
    u32(id).u32(chunks);
    // The offsets are filler, distinct per chunk (0x1000+i and 0x2000+i); these tests look only at
    // counts, bin ids and sizes.
    for (std::uint32_t i = 0; i < chunks; ++i) u64(0x1000 + i).u64(0x2000 + i);
    return *this;
  }
  BaiBytes& metadata(std::uint64_t mapped, std::uint64_t unmapped) {
    // The metadata pseudo-bin as this builder writes it: bin 37450 with two chunks, the first a
    // pair of offsets and the second the mapped and unmapped counts.
    return u32(37450).u32(2).u64(0x10000).u64(0x20000).u64(mapped).u64(unmapped);
  }
  BaiBytes& linear(std::uint32_t n) {
    u32(n);
    // Entry i is i*0x100, so the entries rise in steady steps.
    for (std::uint32_t i = 0; i < n; ++i) u64(i * 0x100);
    return *this;
  }
  const std::string& str() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

// Two references: the first with ordinary bins, metadata and a long linear index (longer than
// one read buffer), the second without metadata.
BaiBytes two_references() {
  BaiBytes b;
  b.magic().u32(2);
  // Reference 0 takes 4 + 56 + 40 + 11,208 + 24,004 = 35,312 bytes, most of them the 3000-entry
  // linear index. With the 8-byte header and reference 1 the whole index is 35,352 bytes, well
  // past the 8192 and 16384 cut points tested below.
  b.u32(3).bin(4681, 3).metadata(12345, 67).bin(4682, 700).linear(3000);
  // Reference 1 has one bin with id 0 and no metadata, so its count comes out as 0.
  b.u32(1).bin(0, 1).linear(0);
  return b;
}

// The mapped counts of the index beside `bam`, as a run reads them.
platform::Result<std::vector<std::uint64_t>> read_mapped_counts(const std::string& bam,
                                                                const ChromList& chroms) {
  auto index = velkin::read_bai(bam);
  if (!index) return platform::fail(std::move(index.error()));
  // Per header reference: its count, 0 where the index holds none.
  std::vector<std::uint64_t> counts(chroms.size(), 0);
  // Only positions present in both lists are filled: extra index references are dropped, and
  // header references the index lacks stay 0.
  for (std::size_t i = 0; i < std::min(chroms.size(), index->references.size()); ++i) {
    if (index->references[i].has_metadata) counts[i] = index->references[i].mapped;
  }
  return counts;
}

// Reads the index written as `bytes` next to a BAM path; returns the counts or the error report.
std::string read_counts_text(const std::string& bytes, std::size_t n_chroms) {
  test_support::TempDir dir;
  const std::string bam = dir.path("reads.bam");
  test_support::write_file(bam + ".bai", bytes);
  auto counts = read_mapped_counts(bam, chroms_of(n_chroms));
  // Counts come back as comma-joined text and failures as their full report, so each test compares
  // a single string.
  if (!counts) {
    std::string report = counts.error().report();
    // The directory differs per run; show the path relative to it.
    const std::string prefix = dir.folder() + "/";
    // Every occurrence of the folder prefix is removed, so expected reports can name just
    // reads.bam.bai.
    for (std::size_t at; (at = report.find(prefix)) != std::string::npos;) {
      report.erase(at, prefix.size());
    }
    return report;
  }
  std::string text;
  // e.g. {12345, 0} gives "12345,0", and no counts give the empty string.
  for (std::uint64_t c : *counts) text += (text.empty() ? "" : ",") + std::to_string(c);
  return text;
}

TEST(ReadMappedCounts, ReadsMetadataOfEveryReferenceByPosition) {
  const BaiBytes base = two_references();
  struct Row {
    const char* what;
    std::string bytes;
    std::size_t n_chroms;
    const char* expected;
  };
  // An optional trailing u64 after the last reference; the expected counts are the same with it,
  // without it, and with junk after it.
  const std::string no_coor = BaiBytes().u64(99).str();
  // Each row gives the index bytes, the header's reference count and the expected counts in header
  // order. Bin 9 in two different references is accepted, because duplicates are refused only
  // within a reference (see the faults test). Bytes past the references the index header declares
  // are not read at all.
  const Row rows[] = {
      {"no trailing count", base.str(), 2, "12345,0"},
      {"trailing count", base.str() + no_coor, 2, "12345,0"},
      {"bytes after the trailing count", base.str() + no_coor + "junk", 2, "12345,0"},
      {"fewer references than the header", base.str(), 4, "12345,0,0,0"},
      {"more references than the header", base.str(), 1, "12345"},
      {"no header references", base.str(), 0, ""},
      {"no references", BaiBytes().magic().u32(0).str(), 2, "0,0"},
      {"same bin in two references",
       BaiBytes()
           .magic()
           .u32(2)
           .u32(1)
           .bin(9, 1)
           .linear(1)
           .u32(2)
           .bin(9, 1)
           .metadata(5, 0)
           .linear(0)
           .str(),
       2, "0,5"},
      {"metadata first, large counts",
       BaiBytes().magic().u32(1).u32(1).metadata(~std::uint64_t{0}, 1).linear(0).str(), 1,
       "18446744073709551615"},
      {"header says fewer references: the rest is not read",
       BaiBytes().magic().u32(1).u32(1).metadata(7, 0).linear(0).u32(1).metadata(8, 0).str(), 2,
       "7,0"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(read_counts_text(row.bytes, row.n_chroms), row.expected) << row.what;
}

TEST(ReadMappedCounts, OneToSevenTrailingBytesAreAnAbsentCount) {
  const BaiBytes base = two_references();
  for (std::size_t extra = 1; extra <= 7; ++extra) {
    // A trailing count is a full eight bytes; one to seven leftover bytes are taken as no count,
    // not as a file cut short.
    EXPECT_EQ(read_counts_text(base.str() + std::string(extra, '\x01'), 2), "12345,0") << extra;
  }
}

TEST(ReadMappedCounts, EveryCutInsideTheReferencesFailsAsCutShort) {
  // A cut anywhere gives the same report: the index path as the heading and the short read as its
  // cause.
  const std::string expected =
      "Error: reading BAI reads.bam.bai\n\nCaused by:\n    failed to fill whole buffer\n";
  // Every cut of a compact index, magic and counts included.
  BaiBytes compact;
  // The compact index is 160 bytes, and every prefix from 0 bytes to 159 must fail the same way,
  // including cuts inside the magic and the reference count.
  compact.magic().u32(2).u32(2).bin(4681, 2).metadata(1, 2).linear(3).u32(1).bin(1, 1).linear(1);
  for (std::size_t len = 0; len < compact.size(); ++len) {
    ASSERT_EQ(read_counts_text(compact.str().substr(0, len), 2), expected) << "cut at " << len;
  }
  // Cuts around the read-buffer boundaries of a larger one.
  const std::string large = two_references().str();
  // Lengths just below, at and above multiples of 8192, plus one byte short of the end; the index
  // is 35,352 bytes, so each one is a true cut.
  for (std::size_t len : {std::size_t{8191}, std::size_t{8192}, std::size_t{8193},
                          std::size_t{16384}, std::size_t{16385}, large.size() - 1}) {
    ASSERT_LT(len, large.size());
    EXPECT_EQ(read_counts_text(large.substr(0, len), 2), expected) << "cut at " << len;
  }
}

TEST(ReadMappedCounts, BadContentNamesTheIndexOverTheReason) {
  struct Row {
    const char* what;
    std::string bytes;
    const char* cause;
  };
  // A version byte other than 1 and a BAM magic both fail as a bad header. A repeated bin id fails
  // naming the id, metadata included, and metadata must have exactly two chunks. Chunk counts of
  // 2^31 and up are refused at once, while 2^31 - 1 passes that check and fails only when the
  // bytes run out. Huge bin or linear counts also fail as cut short.
  const Row rows[] = {
      {"wrong version", BaiBytes().magic(std::string("BAI\2", 4)).u32(0).str(),
       "invalid BAI header"},
      {"BAM magic", BaiBytes().magic(std::string("BAM\1", 4)).u32(0).str(), "invalid BAI header"},
      {"duplicate ordinary bin",
       BaiBytes().magic().u32(1).u32(3).bin(4681, 1).bin(4682, 0).bin(4681, 2).linear(0).str(),
       "duplicate bin ID: 4681"},
      {"duplicate metadata",
       BaiBytes().magic().u32(1).u32(2).metadata(1, 2).metadata(3, 4).linear(0).str(),
       "duplicate bin ID: 37450"},
      {"duplicate in a later reference",
       BaiBytes().magic().u32(2).u32(0).linear(0).u32(2).bin(0, 0).bin(0, 0).linear(0).str(),
       "duplicate bin ID: 0"},
      {"metadata with three chunks", BaiBytes().magic().u32(1).u32(1).u32(37450).u32(3).str(),
       "invalid chunk count: expected 2, got 3"},
      {"metadata with no chunk", BaiBytes().magic().u32(1).u32(1).u32(37450).u32(0).str(),
       "invalid chunk count: expected 2, got 0"},
      {"chunk count of 2^31", BaiBytes().magic().u32(1).u32(1).u32(5).u32(0x80000000u).str(),
       "invalid chunk count"},
      {"chunk count of 2^32 - 1", BaiBytes().magic().u32(1).u32(1).u32(5).u32(0xFFFFFFFFu).str(),
       "invalid chunk count"},
      {"chunk count of 2^31 - 1 without the chunks",
       BaiBytes().magic().u32(1).u32(1).u32(5).u32(0x7FFFFFFFu).str(),
       "failed to fill whole buffer"},
      {"header says more references than present",
       BaiBytes().magic().u32(3).u32(1).metadata(1, 1).linear(0).u32(0).linear(0).str(),
       "failed to fill whole buffer"},
      {"huge bin count", BaiBytes().magic().u32(1).u32(0xFFFFFFFFu).str(),
       "failed to fill whole buffer"},
      {"huge linear index", BaiBytes().magic().u32(1).u32(0).u32(0xFFFFFFFFu).str(),
       "failed to fill whole buffer"},
  };
  for (const Row& row : rows) {
    // Every content fault has the same "reading BAI" heading with its own cause.
    EXPECT_EQ(
        read_counts_text(row.bytes, 2),
        std::string("Error: reading BAI reads.bam.bai\n\nCaused by:\n    ") + row.cause + "\n")
        << row.what;
  }
}

TEST(ReadMappedCounts, MissingIndexHasNoCause) {
  test_support::TempDir dir;
  const std::string bam = dir.path("reads.bam");
  test_support::write_file(bam, "not read");
  // Only the .bai beside the BAM is looked for; a .csi next to it does not count as an index.
  test_support::write_file(bam + ".csi", "a CSI index does not count");
  auto counts = read_mapped_counts(bam, chroms_of(1));
  ASSERT_FALSE(counts);
  EXPECT_EQ(counts.error().report(),
            "Error: BAM index not found: " + bam + ".bai. Run `samtools index`.\n");
}

TEST(ReadMappedCounts, PathThatIsNotUtf8ShowsReplacementButFindsItsIndex) {
  test_support::TempDir dir;
  // The path holds a raw 0xFF byte, which exists on disk but is not UTF-8.
  const std::string bam = dir.path("r\xff.bam");
  auto missing = read_mapped_counts(bam, chroms_of(1));
  ASSERT_FALSE(missing);
  // The message shows the byte as U+FFFD, but the lookup uses the raw bytes, as the successful
  // read after writing the index proves.
  EXPECT_EQ(missing.error().message(), "BAM index not found: " + dir.folder() +
                                           "/r\xEF\xBF\xBD.bam.bai. Run `samtools index`.");
  test_support::write_file(bam + ".bai",
                           BaiBytes().magic().u32(1).u32(1).metadata(3, 0).linear(0).str());
  auto counts = read_mapped_counts(bam, chroms_of(1));
  ASSERT_TRUE(counts) << counts.error().report();
  EXPECT_EQ(*counts, std::vector<std::uint64_t>{3});
}

TEST(ReadMappedCounts, OpenFailureIsTheBareSystemError) {
  // A socket has a status but cannot be opened, whoever runs the test.
  test_support::TempDir dir;
  const std::string bam = dir.path("s");
  const std::string index = bam + ".bai";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(index.size(), sizeof address.sun_path);
  // sun_path is zero-initialised and the path was checked to be shorter, so the copy stays
  // NUL-terminated.
  std::copy(index.begin(), index.end(), address.sun_path);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  auto counts = read_mapped_counts(bam, chroms_of(1));
  ::close(fd);
  ASSERT_FALSE(counts);
  // Opening a socket path fails with ENXIO, which is reported alone, without the "reading BAI"
  // heading that read failures get.
  EXPECT_EQ(counts.error().report(), "Error: No such device or address (os error 6)\n");
}

TEST(ReadMappedCounts, ReadFailureIsWrappedWithTheIndexPath) {
  test_support::TempDir dir;
  const std::string bam = dir.path("reads.bam");
  // A directory can be opened but not read, so the failure comes while reading and is wrapped with
  // the index path.
  fs::create_directory(bam + ".bai");
  auto counts = read_mapped_counts(bam, chroms_of(1));
  ASSERT_FALSE(counts);
  EXPECT_EQ(counts.error().report(),
            "Error: reading BAI " + bam + ".bai\n\nCaused by:\n    Is a directory (os error 21)\n");
}

TEST(ReadMappedCounts, AgreesWithSamtoolsOnARealIndex) {
  if (!run("samtools --version >/dev/null 2>&1")) GTEST_SKIP() << "samtools not available";
  test_support::TempDir dir;
  const fs::path sam = dir.path("reads.sam");
  const std::string bam = dir.path("reads.bam");
  {
    std::ofstream out(sam);
    // Three references: chr1 is long enough for a linear index of many entries, chrEmpty gets no
    // reads, and chr2 gets 40.
    out << "@HD\tVN:1.6\tSO:coordinate\n"
        << "@SQ\tSN:chr1\tLN:40000000\n@SQ\tSN:chrEmpty\tLN:5000\n@SQ\tSN:chr2\tLN:300000\n";
    const std::string seq(50, 'A');
    const std::string qual(50, 'I');
    // Spread over chr1 so that the linear index spans several read buffers.
    for (int i = 0; i < 3000; ++i) {
      // Every seventh read (i = 0, 7, 14, ...) is unmapped. That is 429 of the 3000 reads, leaving
      // the 2571 mapped reads asserted below.
      const int flag = i % 7 == 0 ? 4 : 0;  // placed but unmapped now and then
      // Reads start 12,000 apart, so the 3000 of them spread over about 36 Mb of chr1.
      out << "r" << i << '\t' << flag << "\tchr1\t" << 1 + i * 12000 << "\t" << (flag ? 0 : 60)
          << '\t' << (flag ? "*" : "50M") << "\t*\t0\t0\t" << seq << '\t' << qual << '\n';
    }
    for (int i = 0; i < 40; ++i) {
      out << "s" << i << "\t16\tchr2\t" << 100 + i * 50 << "\t30\t20M30S\t*\t0\t0\t" << seq << '\t'
          << qual << '\n';
    }
    for (int i = 0; i < 5; ++i) {
      // Reads with no reference at all; idxstats lists them under '*', which the parsing below
      // skips.
      out << "u" << i << "\t4\t*\t0\t0\t*\t*\t0\t0\t" << seq << '\t' << qual << '\n';
    }
  }
  ASSERT_TRUE(run("samtools view -b -o '" + bam + "' '" + sam.string() + "' && samtools index '" +
                  bam + "'"));
  ASSERT_TRUE(run("samtools idxstats '" + bam + "' > '" + bam + ".stats'"));
  ChromList chroms;
  std::vector<std::uint64_t> expected;
  {
    std::ifstream in(bam + ".stats");
    std::string name;
    std::uint64_t length, mapped, unmapped;
    while (in >> name >> length >> mapped >> unmapped) {
      // The '*' line counts reads without a reference, which has no header entry to compare
      // against.
      if (name == "*") continue;
      chroms.push_back({name, static_cast<std::uint32_t>(length)});
      expected.push_back(mapped);
    }
  }
  ASSERT_EQ(chroms.size(), 3u);
  // The fixture's own counts are asserted first, so a wrong fixture fails here rather than in the
  // comparison with read_mapped_counts.
  ASSERT_EQ(expected, (std::vector<std::uint64_t>{2571, 0, 40}));
  auto counts = read_mapped_counts(bam, chroms);
  ASSERT_TRUE(counts) << counts.error().report();
  EXPECT_EQ(*counts, expected);
}

// --- the index against the size of its BAM file ---

namespace index_checks {

using velkin::IndexFault;
using velkin::IndexFaultAt;

// Virtual offset of byte `within` of the block at `block`.
constexpr std::uint64_t at(std::uint64_t block, std::uint64_t within = 0) {
  // The block's file offset goes above the low 16 bits, which hold the offset inside the block;
  // at(300, 5) is 300 * 65536 + 5 = 19,660,805.
  return block << 16 | within;
}

struct Reference {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> chunks;
  std::vector<std::uint64_t> linear;
  // By default each reference carries metadata with 7 mapped reads, which fault detection is not
  // expected to look at.
  bool metadata = true;
  std::uint64_t mapped = 7;
};

std::string bai_of(const std::vector<Reference>& references) {
  BaiBytes b;
  b.magic().u32(static_cast<std::uint32_t>(references.size()));
  for (const Reference& reference : references) {
    // Bin count: one ordinary bin (4681) holding every chunk when there are any, plus the metadata
    // pseudo-bin when asked for.
    b.u32((reference.chunks.empty() ? 0 : 1) + (reference.metadata ? 1 : 0));
    if (!reference.chunks.empty()) {
      b.u32(4681).u32(static_cast<std::uint32_t>(reference.chunks.size()));
      for (const auto& [begin, end] : reference.chunks) b.u64(begin).u64(end);
    }
    if (reference.metadata) b.metadata(reference.mapped, 0);
    b.u32(static_cast<std::uint32_t>(reference.linear.size()));
    for (const std::uint64_t entry : reference.linear) b.u64(entry);
  }
  return b.str();
}

// Loads through read_bai, so find_index_fault sees the index as a run would; a read failure fails
// the test and yields an empty index.
velkin::BaiIndex load(const std::vector<Reference>& references) {
  test_support::TempDir dir;
  const std::string bam = dir.path("reads.bam");
  test_support::write_file(bam + ".bai", bai_of(references));
  auto index = velkin::read_bai(bam);
  EXPECT_TRUE(index) << index.error().report();
  return index ? std::move(*index) : velkin::BaiIndex{};
}

TEST(FindIndexFault, LegalShapesPassAndEachFaultIsFoundAtItsReference) {
  // The block part of at() is a file offset, so at(size) is the end of the file and at(size, 1)
  // lies one byte past it.
  constexpr std::uint64_t size = 1000;  // bytes of the BAM file
  // Two chunks from block 100 to byte 9 of block 400, and a linear index that repeats an entry and
  // stays below where the chunks end.
  const Reference good{{{at(100), at(300, 5)}, {at(300, 5), at(400, 9)}},
                       {at(100), at(150, 7), at(150, 7), at(390)}};
  struct Row {
    const char* what;
    std::vector<Reference> references;
    IndexFaultAt expected;
  };
  // The first ten rows are legal shapes and expect no fault. Each later row expects one fault kind
  // and the index of the reference holding it. For example, a linear entry equal to the chunks'
  // end at(400, 9) already counts as past them.
  const Row rows[] = {
      {"as samtools writes it", {good, {{}, {}}, good}, {}},
      {"linear index all 0", {{good.chunks, {0, 0, 0, 0}}}, {}},
      {"no linear index", {{good.chunks, {}}}, {}},
      {"0 between entries (bamtools)", {{good.chunks, {0, at(150), 0, at(200), 0}}}, {}},
      {"leading 0 (Picard, sambamba)", {{good.chunks, {0, 0, at(100), at(100), at(200)}}}, {}},
      {"entries below the first chunk", {{good.chunks, {at(50), at(150)}}}, {}},
      {"no metadata (bamtools)", {{good.chunks, good.linear, false}}, {}},
      {"chunks that end where they begin", {{{{at(200), at(200)}}, {at(5000)}}}, {}},
      {"a reference without chunks keeps any linear index", {{{}, {at(5000), 1}}}, {}},
      {"last chunk ending at the end of a file without its last block",
       {{{{at(100), at(size)}}, {at(100)}}},
       {}},
      {"chunk ending a byte past the end",
       {good, {{{at(400), at(size, 1)}}, {at(400)}}},
       {IndexFault::past_end, 1}},
      {"chunk in the block after the end",
       {{{{at(size + 1), at(size + 2)}}, {}}},
       {IndexFault::past_end, 0}},
      // Only the smallest begin of a reference is kept: a reversed chunk is told by its end.
      {"reversed chunk beginning past the end",
       {{{{at(100), at(200)}, {at(size + 5), at(150)}}, {}}},
       {IndexFault::reversed_chunk, 0}},
      {"chunk ending before it begins",
       {good, good, {{{at(300), at(100)}}, {}}},
       {IndexFault::reversed_chunk, 2}},
      {"reversed chunk among good ones",
       {{{{at(100), at(300)}, {at(250), at(200)}}, {at(100)}}},
       {IndexFault::reversed_chunk, 0}},
      {"linear entry at the end of the chunks",
       {good, {good.chunks, {at(100), at(400, 9)}}},
       {IndexFault::linear_past_chunks, 1}},
      {"linear entry past the file",
       {{good.chunks, {at(100), at(5000)}}},
       {IndexFault::linear_past_chunks, 0}},
      {"linear index going backwards",
       {{good.chunks, {at(100), at(200), 0, at(150)}}},
       {IndexFault::linear_out_of_order, 0}},
      {"the first kind wins over earlier references",
       {{good.chunks, {at(200), at(150)}},
        {{{at(300), at(100)}}, {}},
        good,
        {{{at(400), at(size + 3)}}, {}}},
       {IndexFault::past_end, 3}},
  };
  // The last row shows the ranking: a past_end fault in reference 3 is reported over a reversed
  // chunk in reference 1 and a backward linear index in reference 0, so the kind decides before
  // the position.
  for (const Row& row : rows) {
    EXPECT_EQ(velkin::find_index_fault(load(row.references), size), row.expected) << row.what;
  }
}

TEST(FindIndexFault, ScansOfACheckedIndexStartBeforeTheyEnd) {
  // Reference 0 has one chunk and a linear index with 0 gaps; reference 1 has no chunks and only a
  // linear entry.
  const velkin::BaiIndex index =
      load({{{{at(100), at(300, 5)}}, {0, at(150), 0, at(200)}}, {{}, {at(50)}}});
  ASSERT_EQ(velkin::find_index_fault(index, 1000), IndexFaultAt{});
  // Whatever the begin, a scan of the checked index must start before it ends and stop at the
  // chunk's end. Begin 16384 picks linear entry 1, at(150), as checked below, and 1 MiB lies past
  // the last entry.
  for (const std::int64_t begin : {std::int64_t{0}, std::int64_t{16384}, std::int64_t{1} << 20}) {
    const auto scan = index.scan(0, begin);
    ASSERT_TRUE(scan);
    EXPECT_LT(scan->from, scan->to);
    EXPECT_EQ(scan->to, at(300, 5));
  }
  EXPECT_EQ(index.scan(0, 16384)->from, at(150));
  EXPECT_EQ(index.scan(0, 0)->from, at(100));  // an entry of 0 says nothing
  EXPECT_FALSE(index.scan(1, 0));              // no records listed
  EXPECT_FALSE(index.scan(2, 0));              // no such reference
}

}  // namespace index_checks

}  // namespace
