/*
 * Tests Writer by feeding it bedGraph text through TextSource and a ThreadPool, then reading the
 * output back with Reader and, through a Python checker script, with pyBigWig. Round trips cover
 * random data, a two-level index, very long items and thousands of chromosomes. Other tests demand
 * byte-identical files across thread counts and queue bounds, check header fields of a small file,
 * and pin the exact debug text of each input, write and source error.
 */
#include <fcntl.h>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "bigwig_fixture.hpp"
#include "platform/bigwig/reader.hpp"
#include "platform/bigwig/writer.hpp"
#include "platform/fs/unique_fd.hpp"
#include "platform/pool/thread_pool.hpp"

namespace {

namespace fs = std::filesystem;
using namespace platform::bigwig;
using bigwig_fixture::TempDir;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class TextSource final : public LineSource {
 public:
  explicit TextSource(std::string text) : text_(std::move(text)) {}
  // Returns one line per call, without its newline. A last line without a newline is still
  // returned, and a trailing newline ends the input without an extra empty line: "a\n\nb" gives
  // "a", "", "b".
  platform::Result<bool> next(std::string& line) override {
    if (at_ >= text_.size()) return false;
    const std::size_t nl = text_.find('\n', at_);
    const std::size_t end = nl == std::string::npos ? text_.size() : nl;
    line.assign(text_, at_, end - at_);
    // at_ may step one past the end, which the size check above treats as finished.
    at_ = end + 1;
    return true;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

WriteResult<> write_bigwig(const std::string& path, const ChromSizes& sizes,
                           const std::string& text, WriterSettings settings = {},
                           std::size_t threads = 3) {
  // Truncates any existing file, so repeated runs in one folder start from an empty output.
  const platform::UniqueFd file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  EXPECT_TRUE(file);
  auto pool = platform::ThreadPool::create(threads);
  EXPECT_TRUE(pool);
  TextSource source(text);
  // Writer gets the raw descriptor, which the UniqueFd keeps open until this function returns.
  return Writer(file.get(), std::move(settings)).write(sizes, source, *pool);
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Item {
  std::string chrom;
  std::uint32_t start, end;
  float value;
};

// A deterministic bedGraph: per chromosome runs of items with gaps, values with few digits.
std::vector<Item> random_items(std::mt19937& rng,
                               const std::vector<std::pair<std::string, std::uint32_t>>& chroms,
                               std::size_t per_chrom) {
  std::vector<Item> items;
  for (const auto& [name, length] : chroms) {
    // Each chromosome starts below base 100. A quarter of the items follow a gap of up to 499
    // bases, the rest touch the previous item, and a chromosome stops at the first item that would
    // pass its length.
    std::uint32_t pos = rng() % 100;
    for (std::size_t i = 0; i < per_chrom; ++i) {
      pos += (rng() % 4 == 0) ? rng() % 500 : 0;
      const std::uint32_t len = 1 + rng() % 120;
      if (pos + len > length) break;
      // Values are k/64 for k in [−10000, 10000], which float holds exactly.
      const float value = static_cast<float>(static_cast<int>(rng() % 20001) - 10000) / 64.0f;
      items.push_back({name, pos, pos + len, value});
      pos += len;
    }
  }
  return items;
}

std::string bedgraph_text(const std::vector<Item>& items) {
  // Tab-separated chrom, start, end and value per line; fmt prints the shortest text that reads
  // back to the same float.
  std::string text;
  for (const Item& i : items)
    text += fmt::format("{}\t{}\t{}\t{}\n", i.chrom, i.start, i.end, i.value);
  return text;
}

std::string sizes_text(const ChromSizes& sizes) {
  std::string text;
  for (const auto& [name, length] : sizes) text += fmt::format("{}\t{}\n", name, length);
  return text;
}

// Runs the pyBigWig checker; returns its output when it fails.
std::string pycheck(const TempDir& dir, const std::string& bedgraph, const ChromSizes& sizes,
                    const std::string& bigwig) {
  // Writes the bedGraph and sizes into the folder and runs bigwig_pycheck.py from beside this
  // source. Its combined output is kept only when it exits nonzero.
  const std::string bg = dir.file("in.bedGraph"), sz = dir.file("sizes.txt"),
                    out = dir.file("check.txt");
  std::ofstream(bg) << bedgraph;
  std::ofstream(sz) << sizes_text(sizes);
  const char* py = std::getenv("PYTHON");
  const std::string script = (fs::path(__FILE__).parent_path() / "bigwig_pycheck.py").string();
  const std::string command = std::string(py && *py ? py : "/usr/bin/python3") + " '" + script +
                              "' '" + bg + "' '" + sz + "' '" + bigwig + "' >'" + out + "' 2>&1";
  const int status = std::system(command.c_str());
  return status == 0 ? std::string() : read_all(out);
}

void expect_reader_values(const std::string& path, const std::vector<Item>& items,
                          const ChromSizes& sizes) {
  auto reader = Reader::open(path);
  ASSERT_TRUE(reader);
  std::map<std::string, std::vector<float>> want;
  for (const Item& i : items) {
    // Grows each chromosome's expected vector up to the furthest end seen, filling gaps with NaN,
    // then paints the item.
    auto& v = want[i.chrom];
    if (v.size() < i.end) v.resize(i.end, kNaN);
    std::fill(v.begin() + i.start, v.begin() + i.end, i.value);
  }
  // std::map orders names by bytes, the order the writer requires, so the k-th reader chromosome
  // must be the k-th name here. Chromosomes in the sizes with no items are expected to be absent.
  ASSERT_EQ(reader->chroms().size(), want.size());
  std::size_t k = 0;
  for (const auto& [name, values] : want) {
    EXPECT_EQ(reader->chroms()[k].name, name);
    EXPECT_EQ(reader->chroms()[k].length, sizes.at(name));
    ++k;
    // Values are checked only up to the last item's end.
    std::vector<float> got(values.size());
    ASSERT_TRUE(reader->values(name, 0, static_cast<std::uint32_t>(values.size()), got));
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Uses plain == here, so 0.0 and -0.0 count as equal; NaN must stay NaN.
      const bool ok = std::isnan(values[i]) ? std::isnan(got[i]) : values[i] == got[i];
      ASSERT_TRUE(ok) << name << ":" << i << " want " << values[i] << " got " << got[i];
    }
  }
}

TEST(BigWigWriter, RoundTripThroughOurReaderAndPyBigWig) {
  std::mt19937 rng(3);
  const std::vector<std::pair<std::string, std::uint32_t>> chroms{{"chr1", 2'000'000},
                                                                  {"chr10", 900'000},
                                                                  {"chr2", 3'000'000},
                                                                  {"chrX", 150'000},
                                                                  {"chr_tiny", 300}};
  ChromSizes sizes;
  for (const auto& [name, length] : chroms) sizes[name] = length;
  // chrUnused has a size but no lines, so the reader must not list it.
  sizes["chrUnused"] = 1000;
  const std::vector<Item> items = random_items(rng, chroms, 20'000);
  TempDir dir;
  const std::string path = dir.file("out.bw");
  const std::string text = bedgraph_text(items);
  auto result = write_bigwig(path, sizes, text);
  ASSERT_TRUE(result) << result.error().debug();
  expect_reader_values(path, items, sizes);
  EXPECT_EQ(pycheck(dir, text, sizes, path), "");
  auto reader = Reader::open(path);
  ASSERT_TRUE(reader);
  std::vector<std::uint32_t> reductions;
  for (const ZoomLevel& z : reader->zoom_levels()) reductions.push_back(z.reduction);
  // 160 and 640 take more than half the data's bytes; at 2,560 every chromosome fits in one
  // block, so no later level can have fewer blocks.
  EXPECT_EQ(reductions, (std::vector<std::uint32_t>{2560}));
}

TEST(BigWigWriter, TwoLevelIndexAndLongItems) {
  // More than 256 sections of one chromosome makes a two-level data index; items far longer
  // than the zoom sizes split into many records.
  std::vector<Item> items;
  std::uint32_t pos = 0;
  // 300,000 touching 50-base items end at 15,000,000, where the 4,000,000-base item starts.
  for (std::uint32_t i = 0; i < 300'000; ++i, pos += 50)
    items.push_back({"c", pos, pos + 50, static_cast<float>(i % 7)});
  items.push_back({"c", pos, pos + 4'000'000, 2.5f});
  items.push_back({"d", 0, 20'000'000, -1.0f});
  const ChromSizes sizes{{"c", pos + 4'000'000}, {"d", 20'000'000}};
  TempDir dir;
  const std::string path = dir.file("out.bw");
  const std::string text = bedgraph_text(items);
  auto result = write_bigwig(path, sizes, text);
  ASSERT_TRUE(result) << result.error().debug();
  auto reader = Reader::open(path);
  ASSERT_TRUE(reader);
  std::vector<float> got(100);
  // The window straddles the join: got[0] is the last short item, i = 299,999, and got[50] is base
  // 15,000,000, inside the long item.
  ASSERT_TRUE(reader->values("c", 14'999'950, 15'000'050, got));
  EXPECT_EQ(got[0], 299'999 % 7);
  EXPECT_EQ(got[50], 2.5f);
  ASSERT_TRUE(reader->values("d", 19'999'900, 20'000'000, got));
  // got[99] is base 19,999,999, the last base of d.
  EXPECT_EQ(got[99], -1.0f);
  EXPECT_EQ(pycheck(dir, text, sizes, path), "");
}

TEST(BigWigWriter, BytesDoNotDependOnScheduling) {
  // Long items with varied values: the finest zoom candidates outweigh the data and are
  // abandoned on the way, which must not depend on how many blocks are in work either.
  std::mt19937 rng(5);
  std::string text;
  for (const char* chrom : {"a", "b"}) {
    for (std::uint32_t i = 0; i < 150'000; ++i) {
      text += fmt::format("{}\t{}\t{}\t{}\n", chrom, i * 1000, i * 1000 + 1000,
                          (rng() % 100000) / 16.0);
    }
  }
  const ChromSizes sizes{{"a", 150'000'000}, {"b", 150'000'000}};
  TempDir dir;
  std::string first;
  // Bound 100 runs twice, so the same settings must also reproduce the first file; the second run
  // overwrites out100.bw.
  for (std::size_t bound : {100, 1, 7, 100}) {
    WriterSettings settings;
    settings.queue_bound = bound;
    const std::string path = dir.file(fmt::format("out{}.bw", bound));
    ASSERT_TRUE(write_bigwig(path, sizes, text, settings));
    const std::string bytes = read_all(path);
    if (first.empty()) first = bytes;
    EXPECT_TRUE(bytes == first) << "queue bound " << bound;
  }
  auto reader = Reader::open(dir.file("out1.bw"));
  ASSERT_TRUE(reader);
  ASSERT_FALSE(reader->zoom_levels().empty());
  // Zoom levels at 640 and finer must have been dropped.
  EXPECT_GT(reader->zoom_levels()[0].reduction, 640u);
}

TEST(BigWigWriter, ManyChromosomesGiveTheSameBytesAtEveryThreadCount) {
  // Thousands of short chromosomes put the blocks of many chromosomes into one batch and give
  // coarse zoom levels one and the same record; a few long items and long chromosomes make full
  // blocks and items that span many zoom blocks; some chromosomes in the sizes have no data.
  std::mt19937 rng(9);
  std::vector<std::pair<std::string, std::uint32_t>> chroms;
  ChromSizes sizes;
  for (std::uint32_t c = 0; c < 3000; ++c) {
    // Every 500th chromosome, starting at index 7, is 3,000,000 bases long; the rest are 200 to
    // 30,199.
    const std::uint32_t length = c % 500 == 7 ? 3'000'000 : 200 + rng() % 30'000;
    // Zero-padded names make byte order equal numeric order, so the chromosomes follow in the
    // order they are generated.
    const std::string name = fmt::format("s{:05}", c);
    sizes[name] = length;
    // One chromosome in eleven is in the sizes but gets no lines.
    if (c % 11 != 3) chroms.emplace_back(name, length);
  }
  std::vector<Item> items = random_items(rng, chroms, 40);
  // Every 997th item that is the last of its chromosome is stretched to the chromosome's end;
  // being last, it cannot overlap a later item.
  for (std::size_t i = 0; i < items.size(); i += 997) {
    Item& item = items[i];
    const bool last_of_chrom = i + 1 == items.size() || items[i + 1].chrom != item.chrom;
    if (last_of_chrom) item.end = sizes.at(item.chrom);  // a long item up to the chromosome's end
  }
  std::vector<Item> long_chrom;
  for (std::uint32_t i = 0; i < 5000; ++i) {
    long_chrom.push_back({"z", i * 600, i * 600 + 500, static_cast<float>(i % 13)});
  }
  // "z" sorts after every "s" name, so its lines may come last. Its 5000 items of 500 bases every
  // 600 end at 2,999,900, and the long item covers 3,000,000 to 9,000,000.
  long_chrom.push_back({"z", 3'000'000, 9'000'000, 0.5f});
  sizes["z"] = 9'000'000;
  items.insert(items.end(), long_chrom.begin(), long_chrom.end());
  const std::string text = bedgraph_text(items);
  TempDir dir;
  std::string first;
  // Thread counts from 1 to 8, with queue bounds as low as 1, must all give the first run's bytes.
  for (const auto& [threads, bound] : std::vector<std::pair<std::size_t, std::size_t>>{
           {3, 100}, {1, 100}, {2, 1}, {8, 100}, {8, 13}}) {
    WriterSettings settings;
    settings.queue_bound = bound;
    const std::string path = dir.file(fmt::format("out{}-{}.bw", threads, bound));
    auto result = write_bigwig(path, sizes, text, settings, threads);
    ASSERT_TRUE(result) << result.error().debug();
    const std::string bytes = read_all(path);
    if (first.empty()) first = bytes;
    EXPECT_TRUE(bytes == first) << threads << " threads, queue bound " << bound;
  }
  expect_reader_values(dir.file("out3-100.bw"), items, sizes);
  EXPECT_EQ(pycheck(dir, text, sizes, dir.file("out3-100.bw")), "");
}

TEST(BigWigWriter, SmallFileLayout) {
  TempDir dir;
  const std::string path = dir.file("out.bw");
  const ChromSizes sizes{{"1", 195'471'971}, {"10", 130'694'993}};
  const std::string text =
      "1\t0\t1\t0.1\n1\t1\t2\t0.2\n1\t2\t3\t0.3\n1\t100\t150\t1.4\n1\t150\t151\t1."
      "5\n10\t200\t300\t2\n";
  ASSERT_TRUE(write_bigwig(path, sizes, text));
  const std::string bytes = read_all(path);
  auto u16 = [&](std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
  };
  auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto u64 = [&](std::size_t at) {
    std::uint64_t v;
    std::memcpy(&v, bytes.data() + at, 8);
    return v;
  };
  EXPECT_EQ(u32(0), 0x888FFC26u);
  EXPECT_EQ(u16(4), 4);
  // 64 header bytes plus 10 slots of 24 bytes end at 304, where the 40-byte summary starts, so the
  // data follows at 344.
  EXPECT_EQ(u64(0x10), 344u);  // data right after 10 zoom slots and the summary
  EXPECT_EQ(u64(0x2C), 304u);  // total summary
  EXPECT_EQ(u64(344), 2u);     // two sections
  // The file ends with the same word as byte 0.
  EXPECT_EQ(u32(bytes.size() - 4), 0x888FFC26u);
  // Covered bases: 1 + 1 + 1 + 50 + 1 + 100 = 154.
  EXPECT_EQ(u64(304), 154u);  // bases covered
  EXPECT_EQ(pycheck(dir, text, sizes, path), "");
  // Any zoom level would take more bytes than half the data, so none is kept.
  auto reader = Reader::open(path);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->zoom_levels().size(), 0u);
  // The header's zoom count at byte 6 agrees with the reader.
  EXPECT_EQ(u16(6), 0);
}

TEST(BigWigWriter, ValuesAreRoundedOnceToFloat) {
  // 0.1 + tiny: a decimal that rounds differently through a double than straight to float.
  const std::string value = "1.00000005960464477539062500001";
  float direct;
  // from_chars rounds the decimal once, straight to float. The writer must give these bits, not
  // those from rounding through a double first.
  std::from_chars(value.data(), value.data() + value.size(), direct);
  TempDir dir;
  const std::string path = dir.file("out.bw");
  // A leading plus, nan, -inf, and 1e39 beyond float's range must all parse; 1e39 becomes
  // +infinity.
  ASSERT_TRUE(write_bigwig(
      path, {{"c", 100}},
      "c\t0\t1\t" + value + "\nc\t1\t2\t+3e2\nc\t2\t3\tnan\nc\t3\t4\t-inf\nc\t4\t5\t1e39\n"));
  auto reader = Reader::open(path);
  ASSERT_TRUE(reader);
  std::vector<float> got(5);
  ASSERT_TRUE(reader->values("c", 0, 5, got));
  EXPECT_EQ(std::memcmp(&got[0], &direct, 4), 0);
  EXPECT_NE(direct, static_cast<float>(1.00000005960464477539062500001));
  EXPECT_EQ(got[1], 300.0f);
  EXPECT_TRUE(std::isnan(got[2]));
  EXPECT_EQ(got[3], -std::numeric_limits<float>::infinity());
  EXPECT_EQ(got[4], std::numeric_limits<float>::infinity());
}

TEST(BigWigWriter, SkipsHeaderCommentAndEmptyLinesAndAcceptsSpaces) {
  TempDir dir;
  const std::string path = dir.file("out.bw");
  // track, browser, # and empty lines are skipped. A double space and a tab both separate fields,
  // so the item covers bases 0 to 4.
  ASSERT_TRUE(write_bigwig(
      path, {{"c", 100}}, "track type=bedGraph\nbrowser position c:1-10\n# note\n\nc 0  5\t1.5\n"));
  auto reader = Reader::open(path);
  ASSERT_TRUE(reader);
  std::vector<float> got(6);
  ASSERT_TRUE(reader->values("c", 0, 6, got));
  EXPECT_EQ(got[4], 1.5f);
  EXPECT_TRUE(std::isnan(got[5]));
}

struct BadInput {
  const char* name;
  std::string text;
  std::string debug;
};

TEST(BigWigWriter, InputErrors) {
  const ChromSizes sizes{{"chr1", 1000}, {"chr2", 1000}, {"chr10", 1000}};
  // chr10 after chr2 is rejected because "chr10" sorts before "chr2" by bytes.
  const std::vector<BadInput> cases{
      {"empty", "", "InvalidInput(\"Input bedGraph is empty.\")"},
      {"only headers", "track x\n# c\n\n", "InvalidInput(\"Input bedGraph is empty.\")"},
      {"chromosome order", "chr2\t0\t10\t1\nchr10\t0\t10\t1\n",
       "InvalidInput(\"Chromosome chr10 at line 2 comes after chr2: the lines of each chromosome "
       "must come together, the chromosomes in increasing byte order of their names.\")"},
      {"chromosome again", "chr1\t0\t10\t1\nchr2\t0\t10\t1\nchr1\t20\t30\t1\n",
       "InvalidInput(\"Chromosome chr1 at line 3 comes after chr2: the lines of each chromosome "
       "must come together, the chromosomes in increasing byte order of their names.\")"},
      {"unknown chromosome", "chr1\t0\t10\t1\nchrM\t0\t10\t1\n",
       "InvalidChromosome(\"Chromosome chrM at line 2 is not in the chromosome sizes.\")"},
      {"overlap", "chr1\t0\t10\t1\nchr1\t5\t20\t1\n",
       "InvalidInput(\"Interval chr1:5-20 at line 2 starts before the end 10 of the previous one: "
       "the lines of a chromosome must be ascending and not overlapping.\")"},
      {"descending", "chr1\t50\t60\t1\nchr1\t0\t10\t1\n",
       "InvalidInput(\"Interval chr1:0-10 at line 2 starts before the end 60 of the previous one: "
       "the lines of a chromosome must be ascending and not overlapping.\")"},
      {"empty interval", "chr1\t5\t5\t1\n",
       "InvalidInput(\"Invalid interval chr1:5-5 at line 1: the start must be below the end.\")"},
      {"past the end", "chr1\t990\t1001\t1\n",
       "InvalidInput(\"Interval chr1:990-1001 at line 1 ends past the chromosome's length "
       "1000.\")"},
      {"bad start", "chr1\tx\t10\t1\n",
       "InvalidInput(\"Invalid bedGraph line 1: invalid start (invalid digit found in string).\")"},
      {"negative end", "chr1\t0\t-10\t1\n",
       "InvalidInput(\"Invalid bedGraph line 1: invalid end (invalid digit found in string).\")"},
      {"bad value", "chr1\t0\t10\tabc\n",
       "InvalidInput(\"Invalid bedGraph line 1: invalid value (invalid float literal).\")"},
      {"three fields", "chr1\t0\t10\n",
       "InvalidInput(\"Invalid bedGraph line 1: it has fewer than 4 fields.\")"},
      {"five fields", "chr1\t0\t10\t1\t2\n",
       "InvalidInput(\"Invalid bedGraph line 1: it has more than 4 fields.\")"},
  };
  TempDir dir;
  for (const BadInput& c : cases) {
    // Every case writes to the same path, which is truncated each time.
    auto result = write_bigwig(dir.file("out.bw"), sizes, c.text);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().debug(), c.debug) << c.name;
  }
}

TEST(BigWigWriter, WriteFailureIsAnIoError) {
  // Writes to /dev/full fail with errno 28, which must come back as an IoError.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const platform::UniqueFd file(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(file);
  auto pool = platform::ThreadPool::create(3);
  ASSERT_TRUE(pool);
  TextSource source("c\t0\t10\t1\n");
  auto result = Writer(file.get(), {}).write({{"c", 100}}, source, *pool);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().debug(),
            "IoError(Os { code: 28, kind: StorageFull, message: \"No space left on device\" })");
}

TEST(BigWigWriter, SourceErrorsAreIoErrors) {
  TempDir dir;
  const std::string input = dir.file("in.bedGraph");
  // The byte 0xff makes the second line invalid UTF-8. LineReaderSource reports it, and the writer
  // returns it as an IoError.
  std::ofstream(input) << "c\t0\t10\t1\nc\t10\t20\t\xff\n";
  auto lines = platform::LineReader::open(input);
  ASSERT_TRUE(lines);
  LineReaderSource source(*lines);
  const platform::UniqueFd file(
      ::open(dir.file("out.bw").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
  auto pool = platform::ThreadPool::create(3);
  auto result = Writer(file.get(), {}).write({{"c", 100}}, source, *pool);
  ASSERT_FALSE(result);
  EXPECT_EQ(
      result.error().debug(),
      "IoError(Error { kind: InvalidData, message: \"stream did not contain valid UTF-8\" })");
}

TEST(BigWigWriteError, DebugTexts) {
  // OS errors map the code to a kind and text. The plain "failed to fill whole buffer" message
  // shows as UnexpectedEof, context prefixes the OS text under kind Other, and invalid_input
  // escapes the quotes in its text.
  EXPECT_EQ(WriteError::io(platform::Error::os(20)).debug(),
            "IoError(Os { code: 20, kind: NotADirectory, message: \"Not a directory\" })");
  EXPECT_EQ(WriteError::io(platform::Error("failed to fill whole buffer")).debug(),
            "IoError(Error { kind: UnexpectedEof, message: \"failed to fill whole buffer\" })");
  EXPECT_EQ(WriteError::io(platform::Error::os(28).context("writing a scratch file in /t")).debug(),
            "IoError(Custom { kind: Other, error: \"writing a scratch file in /t: No space left on "
            "device (os error 28)\" })");
  EXPECT_EQ(WriteError::invalid_input("a \"b\"").debug(), "InvalidInput(\"a \\\"b\\\"\")");
}

}  // namespace
