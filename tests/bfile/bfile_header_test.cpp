#include "bfile/bfile_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_files.h"
#include "tools/bfile_gen.h"

namespace {

using bfile_gen::EncodeHeader;
using bfile_gen::GenHeader;

std::string Encoded(const GPSBHeader& header) {
  unsigned char bytes[BFILE_HEADER_SIZE];
  EXPECT_TRUE(header.Encode(bytes));
  return std::string(reinterpret_cast<const char*>(bytes), BFILE_HEADER_SIZE);
}

bool Decoded(GPSBHeader& header, const std::string& bytes, std::string* problem = nullptr) {
  return header.Decode(reinterpret_cast<const unsigned char*>(bytes.data()), problem);
}

TEST(GPSBHeaderWrite, FreshHeaderWritesTheDefaults) {
  const std::string bytes = Encoded(GPSBHeader());
  EXPECT_EQ(bytes.substr(0, 10), std::string("Version:\0\0", 10));
  EXPECT_EQ(bytes[10], 0);  // versionCode
  EXPECT_EQ(bytes.substr(11, 10), std::string("unknown\0\0\0", 10));
  EXPECT_EQ(bytes.substr(21, 10), std::string("Unknown\0\0\0", 10));
  EXPECT_EQ(bytes.substr(31, 10), std::string("Unknown\0\0\0", 10));
  EXPECT_EQ(bytes.substr(41, 2), std::string("\x07\x00", 2));  // empty set: code 7
  EXPECT_EQ(bytes.substr(43, 5), std::string(5, '\0'));       // value43, measPerSat
  EXPECT_EQ(bytes.substr(48), std::string(42, '\0'));
}

TEST(GPSBHeaderRoundTrip, StoredBytesComeBackUnchanged) {
  struct Case {
    const char* edge;
    GenHeader header;
  };
  std::vector<Case> cases;
  for (int code = 0; code <= 7; ++code) {
    GenHeader h;
    h.capability = code;
    h.measPerSat = bfile_gen::MeasurementsFor(code);
    cases.push_back({"each capability code, 0 included", h});
  }
  GenHeader unknownReceiver;
  unknownReceiver.receiver = "RCV-Z9";
  cases.push_back({"receiver name missing from the table", unknownReceiver});
  GenHeader afterNul;
  afterNul.navVersion = std::string("2.1\0junk!", 9);
  afterNul.chanVersion = std::string("\0\x01\x02", 3);
  afterNul.receiver = std::string("RCV-K\0xyz", 9);
  cases.push_back({"bytes after a NUL in text fields", afterNul});
  GenHeader full;
  full.receiver = "ABCDEFGHIJ";
  full.navVersion = "0123456789";
  cases.push_back({"text fields filled with no NUL", full});
  GenHeader reserved;
  reserved.reservedFill = 0xA5;
  reserved.value43 = -123456789;
  cases.push_back({"non-zero reserved bytes, negative value43", reserved});
  GenHeader tag;
  tag.tag = std::string("VERSION:\x01\x02", 10);
  cases.push_back({"tag in capitals with bytes after it", tag});
  GenHeader zeroMeas;
  zeroMeas.measPerSat = 0;
  cases.push_back({"measPerSat 0", zeroMeas});

  for (const Case& c : cases) {
    const std::string stored = EncodeHeader(c.header);
    GPSBHeader header;
    ASSERT_TRUE(Decoded(header, stored)) << c.edge;
    EXPECT_EQ(Encoded(header), stored) << c.edge;
    GPSBHeader copy = header;
    EXPECT_EQ(Encoded(copy), stored) << c.edge << " (copied header)";
  }
}

TEST(GPSBHeaderRead, FieldsAreDecoded) {
  GenHeader h;
  h.versionByte = 3;
  h.receiver = "RCV-K";
  h.chanVersion = std::string("1.23\0\0\0\0\0\0", 10);
  h.capability = 6;
  h.value43 = -7;
  h.measPerSat = 2;
  GPSBHeader header;
  ASSERT_TRUE(Decoded(header, EncodeHeader(h)));
  EXPECT_EQ(header.versionCode, 3);
  EXPECT_EQ(header.receiverType.GetIndex(), 9);
  EXPECT_STREQ(header.chanVersion.GetText(), "1.23");
  EXPECT_EQ(header.chanVersion.GetLength(), 10);
  EXPECT_STREQ(header.navVersion.GetText(), "2.10");
  EXPECT_EQ(header.capability.GetCapability(), 6);
  EXPECT_EQ(header.value43, -7);
  EXPECT_EQ(header.measPerSat, 2);

  h.receiver = "rcv-k";  // names match exactly, case included
  ASSERT_TRUE(Decoded(header, EncodeHeader(h)));
  EXPECT_EQ(header.receiverType.GetIndex(), 0);
  EXPECT_STREQ(header.receiverType.GetName().GetText(), "unknown");
}

TEST(GPSBHeaderWrite, ChangedFieldsAreWrittenFromTheHeldValues) {
  GenHeader h;
  h.capability = 1;
  h.measPerSat = 1;
  h.navVersion = std::string("2.1\0junk", 8);
  h.receiver = "RCV-Z9";
  GPSBHeader header;
  ASSERT_TRUE(Decoded(header, EncodeHeader(h)));

  header.capability.SetCapability(4);  // the reader's "CODEPHASE" correction
  std::string expected = EncodeHeader(h);
  expected[41] = 4;
  EXPECT_EQ(Encoded(header), expected);

  header.navVersion = GPSString("3.00");
  header.receiverType.SetName("RCV-A");
  const std::string bytes = Encoded(header);
  EXPECT_EQ(bytes.substr(31, 10), std::string("3.00\0\0\0\0\0\0", 10));
  EXPECT_EQ(bytes.substr(11, 10), std::string("RCV-A\0\0\0\0\0", 10));
}

TEST(GPSBHeaderRead, ValuesTheRecordsCannotHoldAreRefused) {
  struct Case {
    int capability;
    int measPerSat;
    const char* problem;
  };
  const Case cases[] = {
      {8, 3, "capability code 8"},   {9, 3, "capability code 9"},
      {-1, 3, "capability code -1"}, {32767, 3, "capability code 32767"},
      {3, 4, "measurements per satellite 4"}, {3, -1, "measurements per satellite -1"},
      {3, 127, "measurements per satellite 127"},
  };
  for (const Case& c : cases) {
    GenHeader bad;
    bad.capability = c.capability;
    bad.measPerSat = c.measPerSat;
    GPSBHeader header;
    const std::string before = Encoded(header);
    std::string problem;
    EXPECT_FALSE(Decoded(header, EncodeHeader(bad), &problem)) << c.problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_EQ(Encoded(header), before) << "header changed by a refused read: " << c.problem;
  }
}

TEST(GPSBHeaderFile, ReadsAndWritesThroughAFile) {
  testing_support::TempDir dir;
  const std::string stored = EncodeHeader(GenHeader());
  testing_support::WriteFile(dir.File("in"), stored + "rest");
  GPSFile in(GPSString(dir.File("in").c_str()), GPSString("rb"));
  ASSERT_TRUE(in.Open());
  GPSBHeader header;
  ASSERT_TRUE(header.ReadHeader(in));
  EXPECT_EQ(in.Tell(), BFILE_HEADER_SIZE);

  GPSFile out(GPSString(dir.File("out").c_str()), GPSString("w+b"));
  ASSERT_TRUE(out.Open());
  EXPECT_TRUE(header.WriteHeader(out));
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(testing_support::ReadFile(dir.File("out")), stored);
}

TEST(GPSBHeaderFile, ShortFileLeavesTheHeaderUnchanged) {
  testing_support::TempDir dir;
  GenHeader h;
  h.capability = 2;
  testing_support::WriteFile(dir.File("short"), EncodeHeader(h).substr(0, 89));
  GPSFile in(GPSString(dir.File("short").c_str()), GPSString("rb"));
  ASSERT_TRUE(in.Open());
  GPSBHeader header;
  std::string problem;
  EXPECT_FALSE(header.ReadHeader(in, &problem));
  EXPECT_FALSE(problem.empty());
  EXPECT_EQ(header.capability.GetCapability(), 7);
  EXPECT_EQ(Encoded(header), Encoded(GPSBHeader()));
}

}  // namespace
