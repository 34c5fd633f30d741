/*
 * Checks that STL data are recognised as little-endian binary, big-endian binary or ASCII, and
 * then turned into facets or refused. Most inputs are byte strings built in memory and sent
 * through the detector, whose answer goes on to the parser. The last test reads shared sample
 * files by path, which adds the opening of the file to the same two steps.
 */
#include "workpiece/stl_read.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using Tri = std::array<float, 12>;  // normal, then three vertices

// Builds an 80-byte header, a 4-byte count and 50 bytes for each facet, so two facets make 84 +
// 100 = 184 bytes. The default 0xFFFFFFFF stands for the true count; another value writes a count
// that need not match the facets.
std::string binary_stl(const std::string& header, const std::vector<Tri>& tris, bool big_endian,
                       std::uint32_t count_override = 0xFFFFFFFF) {
  std::string out(80, ' ');
  out.replace(0, std::min<std::size_t>(80, header.size()), header.substr(0, 80));
  auto put = [&](std::uint32_t v) {
    // Shifting the value makes the byte order independent of the machine: 1 becomes 00 00 00 01 in
    // big-endian and 01 00 00 00 in little-endian.
    for (int i = 0; i < 4; ++i) out += static_cast<char>(big_endian ? v >> (24 - 8 * i) : v >> (8 * i));
  };
  put(count_override != 0xFFFFFFFF ? count_override : static_cast<std::uint32_t>(tris.size()));
  for (const auto& t : tris) {
    for (float f : t) {
      std::uint32_t u;
      std::memcpy(&u, &f, 4);
      put(u);
    }
    // The two bytes that end each facet; without them a record would be 48 bytes and the size
    // would not fit the count.
    out += std::string(2, '\0');
  }
  return out;
}

const std::vector<Tri> kTwo = {{0, 0, 1, 0, 0, 1, 10, 0, 1, 0, 10, 1},
                               {0, 0, 1, 10, 0, 2, 10, 10, 2, 0, 10, 2}};

std::vector<std::uint8_t> bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

int detect(const std::string& s) {
  auto b = bytes(s);
  return stl_detect_format_bytes(b.data(), b.size());
}

// Detection comes first, so a broken result covers both data of no known form and data that fail
// in the parser.
StlReadStatus parse(const std::string& s, std::vector<StlFacet>& f) {
  auto b = bytes(s);
  return stl_parse(b.data(), b.size(), stl_detect_format_bytes(b.data(), b.size()), f);
}

// Holds one facet only. The CRLF line ends and the number 1e1 are there to be parsed as well.
const char* kAsciiCube =
    "solid t\r\n facet normal 0 0 1\r\n  outer loop\r\n   vertex 0 0 5\r\n   vertex 1e1 0 5\r\n"
    "   vertex 0 10 5\r\n  endloop\r\n endfacet\r\nendsolid t\r\n";

}  // namespace

TEST(StlRead, BinaryWithSolidHeaderIsBinary) {
  const std::string s = binary_stl("solid looks like text", kTwo, false);
  // ASCII files begin with "solid" too, so the word alone cannot decide. Here the count of 2 fits
  // the size of 184 bytes exactly.
  EXPECT_EQ(detect(s), kStlBinaryLe);
  std::vector<StlFacet> f;
  ASSERT_EQ(parse(s, f), StlReadStatus::ok);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[1].v[1][0], 10.0);
  EXPECT_EQ(f[1].v[1][2], 2.0);
  EXPECT_EQ(f[0].normal[2], 1.0);
}

TEST(StlRead, BigEndianIsRecognisedAndSwapped) {
  const std::string s = binary_stl("part", kTwo, true);
  // Read in little-endian order the count 2 would be 33554432, far more than the file can hold.
  EXPECT_EQ(detect(s), kStlBinaryBe);
  std::vector<StlFacet> f;
  ASSERT_EQ(parse(s, f), StlReadStatus::ok);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].v[1][0], 10.0);
  EXPECT_EQ(f[1].v[2][1], 10.0);
}

TEST(StlRead, AsciiIsParsed) {
  EXPECT_EQ(detect(kAsciiCube), kStlAscii);
  std::vector<StlFacet> f;
  ASSERT_EQ(parse(kAsciiCube, f), StlReadStatus::ok);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].v[1][0], 10.0);
  EXPECT_EQ(f[0].v[2][1], 10.0);
  EXPECT_EQ(f[0].v[2][2], 5.0);
}

TEST(StlRead, BrokenInputIsRefused) {
  const std::string good = binary_stl("x", kTwo, false);
  std::string ascii_cut = kAsciiCube;
  // The cut leaves three complete vertices in a loop that is never closed.
  ascii_cut.resize(ascii_cut.find("endloop"));
  std::string nan_vertex = good;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first facet starts at byte 84 and its normal takes 12 bytes, so this replaces X of its
  // first vertex.
  std::memcpy(&nan_vertex[84 + 12], &nan, 4);
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"short", "solid x\n"},
      {"truncated binary", good.substr(0, good.size() - 10)},
      {"count larger than the file", binary_stl("x", kTwo, false, 1000)},
      {"zero facets", binary_stl("x", {}, false)},
      {"ascii cut inside a loop", ascii_cut},
      {"ascii without facets", "solid Empty\nendsolid Empty"},
      {"ascii loop of two vertices", "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nendloop\n"},
      {"non-finite vertex", nan_vertex},
  };
  for (const auto& c : cases) {
    std::vector<StlFacet> f;
    EXPECT_EQ(parse(c.data, f), StlReadStatus::broken) << c.what;
    // The truncated binary still holds one whole facet of 50 bytes, yet nothing of it may be
    // handed out.
    EXPECT_TRUE(f.empty()) << c.what;
  }
}

TEST(StlRead, CountsComeBeforeTheFacetSearch) {
  // An ASCII text whose bytes 80 to 83 equal (size - 84) / 50 is taken as binary.
  std::string s = std::string("solid a\nfacet normal 0 0 1\n") + std::string(53, ' ');
  // The explicit length 4 keeps the zero bytes, which would otherwise end the string. The text
  // before is 80 bytes long, so the count of 1 lands on bytes 80 to 83, and (134 - 84) / 50 is 1.
  s += std::string("\x01\0\0\0", 4) + std::string(50, ' ');
  ASSERT_EQ(s.size(), 134u);
  EXPECT_EQ(detect(s), kStlBinaryLe);
}

TEST(StlRead, SharedSamplesByForm) {
  MORVEX_SKIP_WITHOUT_SHARED_DATA();
  const auto dir = test_support::shared_data_dir() / "stl";
  struct Case {
    const char* file;
    int form;
    StlReadStatus status;
  } cases[] = {
      {"plate_holes.STL", kStlBinaryLe, StlReadStatus::ok},
      {"octagonal_pocket.stl", kStlBinaryLe, StlReadStatus::ok},
      {"20mm-xyz-cube.stl", kStlBinaryLe, StlReadStatus::ok},
      {"SampleScene3.stl", kStlAscii, StlReadStatus::ok},
      {"cube_ascii.stl", kStlAscii, StlReadStatus::ok},
      {"empty.stl", kStlUnknown, StlReadStatus::broken},
  };
  for (const auto& c : cases) {
    std::vector<StlFacet> f;
    int form = -1;
    EXPECT_EQ(stl_read_file((dir / c.file).string(), &form, f), c.status) << c.file;
    // The form is checked for the refused file too, so the reader has to report it even when the
    // status is broken.
    EXPECT_EQ(form, c.form) << c.file;
  }
  std::vector<StlFacet> f;
  int form;
  ASSERT_EQ(stl_read_file((dir / "SampleScene3.stl").string(), &form, f), StlReadStatus::ok);
  EXPECT_EQ(f.size(), 1098u);
  EXPECT_EQ(stl_read_file((dir / "no-such-file.stl").string(), &form, f), StlReadStatus::cannot_open);
  // On Linux a folder can be opened for reading and fails only when it is read, but the answer
  // must be the same as for a missing file.
  EXPECT_EQ(stl_read_file(dir.string(), &form, f), StlReadStatus::cannot_open);  // a folder
}
