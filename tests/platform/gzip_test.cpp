/*
 * Checks that GzipWriter writes one gzip member: the same ten header bytes every time, the
 * compressed data, and a trailer of CRC-32 and length. Output is checked by decompressing it with
 * the test gunzip helper, against zlib's crc32, and in two tests with the system's gzip -t.
 * write_gzip opens the scratch file by path and hands it to a writer through write_member.
 * write_member either calls write for each piece and then finish(), or lets a thread pool's
 * pipeline ask for the pieces by index and finish the member. The tests require identical bytes
 * for every thread count and piece size, and require that a failed write is kept and returned by
 * later calls.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <zlib.h>

#include "../common/gunzip.hpp"
#include "platform/gzip/gzip_writer.hpp"

namespace {

// A scratch file removed at scope end.
struct ScratchFile {
  std::string path;
  ScratchFile() {
    char name[] = "/tmp/gzip_test_XXXXXX";
    // mkstemp replaces the XXXXXX in place and creates the file. The descriptor is closed at once
    // because write_gzip reopens the file by path.
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
  }
  ~ScratchFile() { std::remove(path.c_str()); }
  std::string bytes() const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // The whole file is read through its rdbuf in binary mode, so the bytes come back unchanged.
    out << in.rdbuf();
    return out.str();
  }
};

using test_support::gunzip;

// The pieces handed in one by one and the member finished, or with several threads, the pieces
// as the texts of a pool's pipeline that finishes the member.
platform::Result<> write_member(platform::GzipWriter& writer,
                                const std::vector<std::string>& pieces, std::size_t threads) {
  // With one thread the pieces go through write in order, then finish() closes the member.
  if (threads == 1) {
    for (const auto& piece : pieces) {
      if (auto written = writer.write(piece); !written) return written;
    }
    return writer.finish();
  }
  // With more threads, a pool failure is passed back as this call's error.
  auto pool = platform::ThreadPool::create(threads);
  if (!pool) return platform::fail(std::move(pool.error()));
  // This overload finishes the member itself. It gets the piece count, a bound of twice the thread
  // count, and a callback that returns a copy of piece i.
  return writer.finish(*pool, pieces.size(), 2 * threads,
                       [&](std::size_t i) -> platform::Result<std::string> { return pieces[i]; });
}

std::string write_gzip(const ScratchFile& file, const std::vector<std::string>& pieces,
                       std::size_t threads = 1) {
  // O_TRUNC matters because one ScratchFile is rewritten several times in a test, and each member
  // must start from an empty file.
  const int fd = open(file.path.c_str(), O_WRONLY | O_TRUNC);
  EXPECT_GE(fd, 0);
  {
    platform::GzipWriter writer(fd);
    EXPECT_TRUE(write_member(writer, pieces, threads).has_value());
  }
  close(fd);
  return file.bytes();
}

// Text that compresses like a matrix: repetitive but not constant.
std::string sample_text(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    // Each line has six fixed fields and forty numbers taken mod 997, which repeat often but not
    // exactly.
    text += "chr1\t" + std::to_string(i * 137) + "\t" + std::to_string(i * 137 + 2000) + "\tgene" +
            std::to_string(i) + "\t0.25\t+";
    for (std::size_t c = 0; c < 40; ++c) text += "\t" + std::to_string((i * 31 + c * 7) % 997);
    text += "\n";
  }
  return text;
}

TEST(GzipWriter, WritesOneMemberWithTheFixedHeaderAndATrailerOfCrcAndLength) {
  ScratchFile file;
  const std::string text = "@{\"a\":1}\nchr1\t0\t10\tx\t1\t+\t1\n";
  // Splitting after five bytes makes the member span two write calls.
  const std::string compressed = write_gzip(file, {text.substr(0, 5), text.substr(5)});
  // 18 bytes is the ten-byte header plus the eight-byte trailer, so a larger file holds compressed
  // data.
  ASSERT_GT(compressed.size(), 18u);
  const std::string header = compressed.substr(0, 10);
  EXPECT_EQ(header, std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10));
  EXPECT_EQ(gunzip(compressed), text);

  // The trailer is the last eight bytes.
  const auto* tail =
      reinterpret_cast<const unsigned char*>(compressed.data() + compressed.size() - 8);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), text.size());
  // The first four trailer bytes are the little-endian CRC-32 of the uncompressed text. The cast
  // before the 24-bit shift keeps a high byte of 0x80 or more from overflowing int.
  EXPECT_EQ(tail[0] | tail[1] << 8 | tail[2] << 16 | static_cast<uLong>(tail[3]) << 24, crc);
  // The next four bytes are the uncompressed length.
  EXPECT_EQ(tail[4] | tail[5] << 8 | tail[6] << 16 | static_cast<uLong>(tail[7]) << 24,
            text.size());
}

TEST(GzipWriter, AnEmptyTextIsAValidMember) {
  ScratchFile file;
  // With no pieces, only finish() runs, and the result must still be a complete member that
  // decompresses to nothing.
  const std::string compressed = write_gzip(file, {});
  EXPECT_EQ(compressed.substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10));
  EXPECT_EQ(gunzip(compressed), "");
}

TEST(GzipWriter, LargeTextsInSmallAndLargePiecesReadBackWhole) {
  ScratchFile file;
  const std::string text = sample_text(20000);  // several MB, many 32 KiB output buffers
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    // The position picks the size. At 0 through 6, (at / 7) % 3 is 0, giving 1-byte pieces. At 7
    // it is 1, and 7 % 5 is 2, giving 8192. So 1-byte, 8192-byte and 100000-byte pieces are mixed.
    const std::size_t size = (at / 7) % 3 == 0 ? 1 : (at % 5 == 0 ? 100000 : 8192);
    pieces.push_back(text.substr(at, size));
    at += size;
  }
  const std::string compressed = write_gzip(file, pieces);
  // At least three-to-one compression on this repetitive text.
  EXPECT_LT(compressed.size(), text.size() / 3);
  EXPECT_EQ(gunzip(compressed), text);
  // The system's gzip reads it as well.
  const std::string command = "gzip -t < " + file.path;
  // gzip -t exits with 0 only when it accepts the file.
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// Bytes that do not compress, so output buffers fill quickly.
std::string noise(std::size_t size) {
  std::string text(size, '\0');
  // A fixed starting state gives the same bytes on every run.
  std::uint32_t state = 12345;
  for (char& ch : text) {
    state = state * 1103515245u + 12345u;
    // Each byte is the top eight bits of the 32-bit state.
    ch = static_cast<char>(state >> 24);
  }
  return text;
}

TEST(GzipWriter, IncompressibleTextReadsBackWhole) {
  ScratchFile file;
  const std::string text = noise(300000);
  EXPECT_EQ(gunzip(write_gzip(file, {text})), text);
}

// The text cut into pieces of `size` bytes.
std::vector<std::string> pieces_of(const std::string& text, std::size_t size) {
  std::vector<std::string> pieces;
  // The last piece may be shorter, and an empty text gives no pieces.
  for (std::size_t at = 0; at < text.size(); at += size) pieces.push_back(text.substr(at, size));
  return pieces;
}

TEST(GzipWriter, TheBytesDependNeitherOnThreadsNorOnHowTheTextIsHandedIn) {
  // The sizes probe the block boundary: empty, one byte, one short of a block, exactly one block,
  // one over, whole multiples, a ragged tail, and the full text.
  constexpr std::size_t kBlock = platform::GzipWriter::kBlockSize;
  const std::string all = sample_text(15000);
  // This keeps the last case spanning more than eight blocks.
  ASSERT_GT(all.size(), 8 * kBlock);
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kBlock - 1, kBlock, kBlock + 1,
                                 2 * kBlock, 3 * kBlock + 5, all.size()}) {
    const std::string text = all.substr(0, size);
    ScratchFile file;
    // The single-thread output is the reference that every other thread count and piece size must
    // match byte for byte.
    const std::string one = write_gzip(file, {text}, 1);
    EXPECT_EQ(one.substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10));
    EXPECT_EQ(gunzip(one), text) << size;
    EXPECT_EQ(write_gzip(file, {text}, 2), one) << size;
    EXPECT_EQ(write_gzip(file, pieces_of(text, 8192), 8), one) << size;
    EXPECT_EQ(write_gzip(file, pieces_of(text, 1000), 3), one) << size;
  }
  // The system's gzip reads the joined blocks as one member.
  ScratchFile file;
  write_gzip(file, {all}, 4);
  EXPECT_EQ(gunzip(file.bytes()), all);
  EXPECT_EQ(std::system(("gzip -t < " + file.path).c_str()), 0);
}

TEST(GzipWriter, AFailingFileIsReportedWithTheSystemsErrorAndKept) {
  for (const std::size_t threads : {1, 4}) {
    ScratchFile file;
    // The file is opened read-only, so every write fails with EBADF, reported as os error 9.
    const int fd = open(file.path.c_str(), O_RDONLY);  // writes fail with EBADF
    ASSERT_GE(fd, 0);
    platform::GzipWriter writer(fd);
    const platform::Result<> result =
        write_member(writer, std::vector<std::string>(100, noise(100000)), threads);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "Bad file descriptor (os error 9)");
    // The later write and finish() both give back the same kept error.
    EXPECT_EQ(writer.write("more").error().message(), "Bad file descriptor (os error 9)");
    auto finished = writer.finish();
    ASSERT_FALSE(finished.has_value());
    EXPECT_EQ(finished.error().message(), "Bad file descriptor (os error 9)");
    close(fd);
  }
}

TEST(GzipWriter, AWriterDroppedBeforeItsFinishEndsCleanly) {
  ScratchFile file;
  const int fd = open(file.path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  {
    platform::GzipWriter writer(fd);
    // The writer goes out of scope with no finish() call. The test passes if destruction returns
    // normally.
    ASSERT_TRUE(writer.write(sample_text(20000)).has_value());
  }
  close(fd);
}

}  // namespace
