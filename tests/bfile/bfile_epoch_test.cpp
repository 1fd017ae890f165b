#include "bfile/bfile_epoch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "support/test_files.h"
#include "tools/bfile_gen.h"

namespace {

using bfile_gen::EncodeEpoch;
using bfile_gen::GenEpoch;
using bfile_gen::GenHeader;
using bfile_gen::GenMeasurement;

GPSBHeader HeaderFor(int capability, int measPerSat) {
  GenHeader h;
  h.capability = capability;
  h.measPerSat = measPerSat;
  const std::string bytes = bfile_gen::EncodeHeader(h);
  GPSBHeader header;
  EXPECT_TRUE(header.Decode(reinterpret_cast<const unsigned char*>(bytes.data())));
  return header;
}

EpochRead Decode(GPSBEpoch& epoch, const std::string& bytes, const GPSBLayout& layout, int64_t* used = nullptr) {
  return epoch.Decode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int64_t>(bytes.size()),
                      layout, used);
}

std::string Encode(const GPSBEpoch& epoch, const GPSBLayout& layout) {
  unsigned char out[BEPOCH_MAX_SIZE];
  const int64_t size = epoch.Encode(layout, out);
  EXPECT_GE(size, 0);
  return size < 0 ? std::string() : std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(size));
}

TEST(GPSBEpochRoundTrip, EveryCapabilityComesBackByteForByte) {
  bfile_gen::Rng rng(7);
  for (int code = 0; code <= 7; ++code) {
    const int r = bfile_gen::MeasurementsFor(code);
    const GPSBLayout layout(HeaderFor(code, r));
    GPSBEpoch epoch;
    for (int sats : {12, 0, 5, 1}) {
      const std::string stored = EncodeEpoch(bfile_gen::RandomEpoch(rng, 1000.0 + sats, sats, r));
      int64_t used = 0;
      ASSERT_EQ(Decode(epoch, stored, layout, &used), EPOCH_COMPLETE) << "code " << code;
      EXPECT_EQ(used, 67 + sats * (4 + 31 * r));
      EXPECT_EQ(epoch.header.satCount, sats);
      EXPECT_EQ(Encode(epoch, layout), stored) << "code " << code << ", " << sats << " satellites";
    }
  }
}

TEST(GPSBEpochSlots, L1CL2PRecordsGoToSlotsZeroAndTwo) {
  const GPSBLayout layout(HeaderFor(6, 2));
  GenEpoch e;
  e.sats.resize(1);
  e.sats[0].meas.resize(2);
  e.sats[0].meas[0].value0 = 11.0;
  e.sats[0].meas[1].value0 = 22.0;
  GPSBEpoch epoch;
  ASSERT_EQ(Decode(epoch, EncodeEpoch(e), layout), EPOCH_COMPLETE);
  EXPECT_EQ(epoch.sats[0].meas[0].value0, 11.0);
  EXPECT_EQ(epoch.sats[0].meas[1].value0, 0.0);  // slot 1 stays empty
  EXPECT_EQ(epoch.sats[0].meas[2].value0, 22.0);
  EXPECT_EQ(Encode(epoch, layout), EncodeEpoch(e));
}

TEST(GPSBEpochSlots, RecordsAreWrittenAsReadWhateverTheCapabilitySays) {
  struct Case {
    int capability;
    int measPerSat;  // differs from what the capability implies
    int slots[3];
  };
  const Case cases[] = {{1, 3, {0, 1, 2}}, {6, 3, {0, 2, 1}}, {3, 1, {0, -1, -1}}, {2, 0, {-1, -1, -1}}};
  for (const Case& c : cases) {
    const GPSBLayout layout(HeaderFor(c.capability, c.measPerSat));
    GenEpoch e;
    e.sats.resize(2);
    for (auto& sat : e.sats) {
      sat.meas.resize(static_cast<size_t>(c.measPerSat));
      for (int i = 0; i < c.measPerSat; ++i) sat.meas[static_cast<size_t>(i)].value0 = 100.0 + i;
    }
    GPSBEpoch epoch;
    ASSERT_EQ(Decode(epoch, EncodeEpoch(e), layout), EPOCH_COMPLETE);
    for (int i = 0; i < c.measPerSat; ++i) EXPECT_EQ(epoch.sats[1].meas[c.slots[i]].value0, 100.0 + i);
    EXPECT_EQ(Encode(epoch, layout), EncodeEpoch(e)) << "capability " << c.capability;
  }
}

TEST(GPSBEpochSlots, UnfilledSlotsKeepWhatTheyHeld) {
  const GPSBLayout three(HeaderFor(3, 3));
  const GPSBLayout l1cl2p(HeaderFor(6, 2));
  GenEpoch e;
  e.sats.resize(1);
  e.sats[0].meas.resize(3);
  e.sats[0].meas[1].value0 = 5.5;
  GPSBEpoch epoch;
  ASSERT_EQ(Decode(epoch, EncodeEpoch(e), three), EPOCH_COMPLETE);
  e.sats[0].meas.resize(2);
  ASSERT_EQ(Decode(epoch, EncodeEpoch(e), l1cl2p), EPOCH_COMPLETE);
  EXPECT_EQ(epoch.sats[0].meas[1].value0, 5.5);
}

TEST(GPSBEpochWrite, SatelliteNotReadIsWrittenByTheCapabilityRule) {
  const GPSBLayout layout(HeaderFor(6, 2));  // "L1CL2P": slots 0 then 2
  GPSBEpoch epoch;
  epoch.header.satCount = 1;
  epoch.sats[0].prn = 7;
  for (int slot = 0; slot < 3; ++slot) epoch.sats[0].meas[slot].value0 = 1.0 + slot;
  const std::string bytes = Encode(epoch, layout);
  ASSERT_EQ(bytes.size(), 67u + 4 + 2 * 31);
  double first, second;
  std::memcpy(&first, bytes.data() + 71, 8);
  std::memcpy(&second, bytes.data() + 71 + 31, 8);
  EXPECT_EQ(first, 1.0);
  EXPECT_EQ(second, 3.0);
  EXPECT_EQ(Encode(GPSBEpoch(), layout).substr(0, 4), "____");  // fresh site
}

TEST(GPSBEpochFields, ScaledAndPackedFieldsAreHeldAndWrittenBack) {
  const GPSBLayout layout(HeaderFor(1, 1));
  GenEpoch e;
  e.site = std::string("AB\0Z", 4);
  e.raw64 = 1234;
  e.sats.resize(1);
  e.sats[0].head[2] = 179;
  GenMeasurement& m = e.sats[0].meas.emplace_back();
  m.raw18 = -5;
  m.raw19 = -20;
  m.flags = 0x47;
  const std::string stored = EncodeEpoch(e);
  GPSBEpoch epoch;
  ASSERT_EQ(Decode(epoch, stored, layout), EPOCH_COMPLETE);
  EXPECT_STREQ(epoch.header.Site().GetName().GetText(), "AB");
  EXPECT_EQ(epoch.header.value64, 12);
  EXPECT_EQ(epoch.sats[0].value2, 358);
  const GPSBMeasurement& held = epoch.sats[0].meas[0];
  EXPECT_DOUBLE_EQ(held.value18, -0.005);
  EXPECT_DOUBLE_EQ(held.value19, -0.002);
  EXPECT_TRUE(held.flag0 && held.flag1 && held.flag2 && held.flag6);
  EXPECT_EQ(Encode(epoch, layout), stored);  // value64 1234, not 1200; "Z" after the NUL

  epoch.header.value64 = 5;
  epoch.header.SetSiteId(GPSString("XY"));
  std::string expected = stored;
  expected.replace(0, 4, std::string("XY\0\0", 4));
  expected[64] = static_cast<char>(500 & 0xFF);
  expected[65] = static_cast<char>(500 >> 8);
  EXPECT_EQ(Encode(epoch, layout), expected);
}

TEST(GPSBEpochFields, ExtremeStoredValuesSurviveTheRoundTrip) {
  const GPSBLayout layout(HeaderFor(1, 1));
  const float signallingNan = [] {
    const uint32_t bits = 0x7F800001u;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }();
  for (int32_t raw19 : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), -1, 99999}) {
    for (int raw18 : {-128, 127, -1}) {
      GenEpoch e;
      e.raw64 = -253;
      e.vecB[1] = signallingNan;
      e.vecB[2] = -0.0f;
      e.sats.resize(1);
      GenMeasurement& m = e.sats[0].meas.emplace_back();
      m.raw18 = static_cast<int8_t>(raw18);
      m.raw19 = raw19;
      m.value23 = std::numeric_limits<double>::quiet_NaN();
      const std::string stored = EncodeEpoch(e);
      GPSBEpoch epoch;
      ASSERT_EQ(Decode(epoch, stored, layout), EPOCH_COMPLETE);
      EXPECT_EQ(epoch.header.value64, -2);
      EXPECT_EQ(Encode(epoch, layout), stored) << raw19 << " " << raw18;
    }
  }
}

TEST(GPSBEpochRead, EpochsTheRecordsCannotHoldAreRefusedAndChangeNothing) {
  const GPSBLayout layout(HeaderFor(3, 3));
  GPSBEpoch epoch;
  bfile_gen::Rng rng(3);
  const std::string good = EncodeEpoch(bfile_gen::RandomEpoch(rng, 5.0, 2, 3));
  ASSERT_EQ(Decode(epoch, good, layout), EPOCH_COMPLETE);
  const std::string before = Encode(epoch, layout);

  for (int count : {13, 127, -1, -128}) {
    GenEpoch bad = bfile_gen::RandomEpoch(rng, 9.0, 12, 3);
    bad.satCount = count;
    EXPECT_EQ(Decode(epoch, EncodeEpoch(bad), layout), EPOCH_IMPOSSIBLE) << count;
  }
  GPSBLayout fourPerSat = layout;
  fourPerSat.measPerSat = 4;
  EXPECT_EQ(Decode(epoch, good, fourPerSat), EPOCH_IMPOSSIBLE);
  for (size_t cut : {size_t{0}, size_t{66}, size_t{67}, good.size() - 1})
    EXPECT_EQ(Decode(epoch, good.substr(0, cut), layout), EPOCH_SHORT) << cut;
  EXPECT_EQ(Encode(epoch, layout), before);
}

TEST(GPSBEpochFile, ReadsConsecutiveEpochsAndWritesEachWithOneRecord) {
  testing_support::TempDir dir;
  bfile_gen::Rng rng(11);
  const std::string a = EncodeEpoch(bfile_gen::RandomEpoch(rng, 1.0, 3, 2));
  const std::string b = EncodeEpoch(bfile_gen::RandomEpoch(rng, 2.0, 0, 2));
  const std::string c = EncodeEpoch(bfile_gen::RandomEpoch(rng, 3.0, 4, 2));
  testing_support::WriteFile(dir.File("in"), a + b + c.substr(0, 100));
  const GPSBHeader header = HeaderFor(2, 2);
  GPSFile in(GPSString(dir.File("in").c_str()), GPSString("rb"));
  GPSFile out(GPSString(dir.File("out").c_str()), GPSString("w+b"));
  ASSERT_TRUE(in.Open());
  ASSERT_TRUE(out.Open());
  GPSBEpoch epoch;
  ASSERT_EQ(epoch.ReadEpoch(in, header), EPOCH_COMPLETE);
  EXPECT_TRUE(epoch.WriteEpoch(out, header));
  ASSERT_EQ(epoch.ReadEpoch(in, header), EPOCH_COMPLETE);
  EXPECT_EQ(epoch.header.timeOfWeek, 2.0);
  EXPECT_TRUE(epoch.WriteEpoch(out, header));
  EXPECT_EQ(epoch.ReadEpoch(in, header), EPOCH_SHORT);
  EXPECT_EQ(epoch.header.timeOfWeek, 2.0);  // unchanged by the short read
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(testing_support::ReadFile(dir.File("out")), a + b);
}

}  // namespace
