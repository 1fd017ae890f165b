// splicer-fuzz-seeds FOLDER [DATA]: writes the seed corpus of every fuzz
// target into FOLDER/<target>/, from the RINEX and B-file generators in many
// variants, each in the input layout its target reads. DATA, when given, is
// a folder of real RINEX files (*.??o / *.obs with their navigation files):
// the start of each is added as well. Exit status 0, or 1 when a seed cannot
// be written.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "io/codec/open_stream.h"
#include "tools/bfile_gen.h"
#include "tools/rinex_gen.h"

namespace fs = std::filesystem;

namespace {

// Seeds are kept small: the fuzzers mutate them many times a second.
constexpr size_t kMaxSeed = 6000;

class SeedWriter {
 public:
  explicit SeedWriter(const std::string& folder) : m_folder(folder) {}
  void Add(const std::string& target, const std::string& bytes) {
    const fs::path dir = fs::path(m_folder) / target;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string path = (dir / ("seed-" + std::to_string(m_count++))).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr;
    if (ok) ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr && std::fclose(file) != 0) ok = false;
    if (!ok) {
      std::fprintf(stderr, "splicer-fuzz-seeds: cannot write %s\n", path.c_str());
      m_ok = false;
    }
  }
  bool Ok() const { return m_ok; }

 private:
  std::string m_folder;
  int m_count = 0;
  bool m_ok = true;
};

// Offset just past the line holding "END OF HEADER", or the text's size.
size_t HeaderEnd(const std::string& text) {
  const size_t at = text.find("END OF HEADER");
  if (at == std::string::npos) return text.size();
  const size_t end = text.find('\n', at);
  return end == std::string::npos ? text.size() : end + 1;
}

// tailBytes: 1 to 4096, the size of the part searched from the end.
std::string ScanSeed(const std::string& text, size_t tailBytes, bool firstKnown, bool smallBlocks) {
  const size_t code = (tailBytes - 1) & 0x0FFF;
  std::string seed;
  seed += static_cast<char>(code & 0xFF);
  seed += static_cast<char>((code >> 8) & 0xFF);
  seed += static_cast<char>((firstKnown ? 1 : 0) | (smallBlocks ? 2 : 0));
  return seed + text;
}

// record_check_fuzz: the version and number of types in one byte, then the
// data section.
std::string RecordCheckSeed(const std::string& obs) {
  const bool rinex3 = obs.compare(0, 9, "     3.0") == 0 || obs.compare(0, 9, "     4.0") == 0;
  int types = 1;
  const size_t label = obs.find(rinex3 ? "SYS / # / OBS TYPES" : "# / TYPES OF OBSERV");
  if (label != std::string::npos) {
    const size_t line = obs.rfind('\n', label) + 1;
    types = std::atoi(obs.substr(line + (rinex3 ? 3 : 0), rinex3 ? 3 : 6).c_str());
  }
  types = std::min(std::max(types, 1), 32);
  const char head = static_cast<char>((rinex3 ? 1 : 0) | ((types - 1) << 1));
  return std::string(1, head) + obs.substr(std::min(HeaderEnd(obs), obs.size()));
}

void AddObservation(SeedWriter& seeds, const std::string& text) {
  const std::string obs = text.substr(0, kMaxSeed);
  seeds.Add("record_check_fuzz", RecordCheckSeed(obs));
  seeds.Add("rinex_header_fuzz", obs);
  // The part searched from the end: a few epochs' worth, or just short of
  // half the data.
  const size_t data = obs.size() - std::min(HeaderEnd(obs), obs.size());
  seeds.Add("rinex_scan_fuzz", ScanSeed(obs, 200, false, false));
  seeds.Add("rinex_scan_fuzz", ScanSeed(obs, std::max<size_t>(1, std::min<size_t>(data / 2, 4096)), true, true));
}

// nav_join_fuzz: a version byte (2.11, 3.04, 4.00 by its value modulo 3)
// and two data sections of navigation records, the second repeating part
// of the first as hourly files do.
void AddNavRecords(const RinexGenOptions& base, SeedWriter& seeds) {
  auto section = [](const std::string& text, bool rinex4) {
    std::string data;
    for (const std::string& line : DataLines(text)) {
      if (rinex4 && line[0] != ' ') data += "> EPH " + line.substr(0, 3) + " LNAV\n";
      data += line + "\n";
    }
    return data.substr(0, kMaxSeed / 2);
  };
  RinexGenOptions v3 = base;
  v3.version = 3.04;
  v3.systems = "GRE";
  v3.satellitesPerSystem = 2;
  v3.epochs = 40;
  const RinexGenOptions next = FollowingFile(v3, v3.interval);
  for (int version = 0; version < 3; ++version) {
    const bool rinex2 = version == 0, rinex4 = version == 2;
    const std::string a = rinex2 ? section(MakeRinexNav(base), false) : section(MakeRinexNav(v3), rinex4);
    const std::string b = rinex2 ? section(MakeRinexNav(FollowingFile(base, base.interval)), false)
                                 : section(MakeRinexNav(next), rinex4);
    seeds.Add("nav_join_fuzz", std::string(1, static_cast<char>(version)) + fuzz::JoinTwoFiles(a, b));
  }
  seeds.Add("nav_join_fuzz", std::string(1, '\2') + fuzz::JoinTwoFiles("> STO C21 CNVX\n    2024 05 06 00 20 00 BDGA\n",
                                                                         "> ION G12 LNAV\n     1.3e+05\n> STO C21 CNVX\n"
                                                                         "    2024 05 06 00 20 00 BDGA\n"));
}

// text written in form (no pipe thread: seeds are small).
std::string Written(const std::string& text, codec::Compression compression, bool crx) {
  codec::StreamForm form;
  form.compression = compression;
  form.crxVersion = crx ? 3 : 0;
  codec::SinkOptions options;
  options.pipe = false;
  options.crx.date = "01-Jan-24 00:00";
  auto memory = std::make_unique<codec::MemorySink>();
  codec::MemorySink* out = memory.get();
  auto sink = codec::StackSink(std::move(memory), form, options);
  if (!sink->Write(text.data(), text.size()) || !sink->Finish()) return std::string();
  return out->Data();
}

// Seeds of the byte stream targets from one RINEX observation file.
void AddCodec(SeedWriter& seeds, const std::string& text) {
  const std::string rinex = text.substr(0, kMaxSeed);
  seeds.Add("crx_roundtrip_fuzz", rinex);
  const std::string compact = Written(text, codec::Compression::kNone, true).substr(0, kMaxSeed);
  if (compact.empty()) return;
  seeds.Add("crx_decode_fuzz", std::string(1, '\xff') + compact);
  seeds.Add("crx_decode_fuzz", std::string(1, '\x06') + compact);
  const codec::Compression forms[] = {codec::Compression::kNone, codec::Compression::kGzip,
                                      codec::Compression::kCompress, codec::Compression::kBzip2};
  for (unsigned i = 0; i < 4; ++i) {
    const std::string packed = Written(text.substr(0, kMaxSeed), forms[i], i % 2 == 1);
    seeds.Add("compressed_source_fuzz", std::string(1, static_cast<char>(i | 0x38)) + packed.substr(0, kMaxSeed));
  }
}

// A small RINEX 3 file for the compact RINEX 3.0 seeds.
const char* const kRinex3 =
    "     3.04           OBSERVATION DATA    M                   RINEX VERSION / TYPE\n"
    "G    4 C1C L1C D1C S1C                                      SYS / # / OBS TYPES\n"
    "E    2 C1C L1C                                              SYS / # / OBS TYPES\n"
    "                                                            END OF HEADER\n"
    "> 2024 05 06 00 00  0.0000000  0  2       -.000123456789\n"
    "G05  21000000.125   110000000.25017     -1234.500          41.000\n"
    "E11  24000000.500 1 126000000.750 6\n"
    "> 2024 05 06 00 00 30.0000000  0  1\n"
    "G05  21000100.125   110000500.25017     -1234.000          41.250\n"
    ">                              4  1\n"
    "A COMMENT                                                   COMMENT\n"
    "> 2024 05 06 00 01  0.0000000  0  2\n"
    "G05  21000200.125   110001000.25017     -1233.500          41.500\n"
    "E11  24000400.500   126002000.750 6\n";

void AddRinex(SeedWriter& seeds) {
  AddCodec(seeds, kRinex3);
  std::vector<RinexGenOptions> variants;
  RinexGenOptions base;
  base.epochs = 4;
  base.satellites = 5;
  variants.push_back(base);
  RinexGenOptions o = base;
  o.timeOfLastObs = false;
  variants.push_back(o);
  o.timeOfFirstObs = false;
  o.crlf = true;
  variants.push_back(o);
  o = base;
  o.types = {"C1", "L1", "D1", "S1", "P1", "P2", "L2", "D2", "S2", "C2", "L5"};  // a continuation line
  o.system = 'M';
  o.timeOfLastObs = false;
  variants.push_back(o);
  o = base;
  o.blankSatelliteLetters = true;
  o.system = ' ';
  o.timeOfLastObs = false;
  o.satellites = 14;  // epoch lines continued
  variants.push_back(o);
  o = base;
  o.types = {"D1", "S1"};  // no usable type
  variants.push_back(o);
  o = base;
  o.intervalLine = false;
  o.extraHeaderLines = {std::string(60, ' ') + "LEAP SECONDS        ",
                        "a comment" + std::string(51, ' ') + "COMMENT             "};
  variants.push_back(o);
  o = base;
  o.year = 1980;
  o.month = 12;
  o.day = 31;
  o.hour = 23;
  o.minute = 59;
  o.second = 58.0;
  o.interval = 1.0;
  o.timeOfLastObs = false;
  variants.push_back(o);

  for (const RinexGenOptions& v : variants) {
    const std::string obs = MakeRinexObs(v);
    AddObservation(seeds, obs);
    AddCodec(seeds, obs);
    const RinexGenOptions next = FollowingFile(v, v.interval);
    const std::string nav = MakeRinexNav(v).substr(0, kMaxSeed / 2);
    const std::string nextNav = MakeRinexNav(next).substr(0, kMaxSeed / 2);
    seeds.Add("nav_copy_fuzz", fuzz::JoinTwoFiles(nav, nextNav));
    // The observation data pass through the same copy.
    const std::string nextObs = MakeRinexObs(next);
    seeds.Add("nav_copy_fuzz", fuzz::JoinTwoFiles(obs.substr(0, kMaxSeed / 2), nextObs.substr(0, kMaxSeed / 2)));
  }
  seeds.Add("nav_copy_fuzz", fuzz::JoinTwoFiles("", "no header end\nline\r\nlast"));
  AddNavRecords(base, seeds);
}

// Real files: the start of each observation file, and of each navigation
// file paired with the next one.
void AddRealData(SeedWriter& seeds, const std::string& folder) {
  std::error_code ec;
  std::vector<std::string> navs;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string text = fuzz::ReadFile(it->path().string()).substr(0, kMaxSeed);
    const char last = name.empty() ? ' ' : static_cast<char>(name.back() | 0x20);
    const std::string ext = it->path().extension().string();
    if (last == 'o' || ext == ".obs" || ext == ".OBS" || ext == ".rnx") AddObservation(seeds, text);
    if (last == 'n' || ext == ".nav" || ext == ".NAV") navs.push_back(text.substr(0, kMaxSeed / 2));
  }
  for (size_t i = 0; i < navs.size(); ++i)
    seeds.Add("nav_copy_fuzz", fuzz::JoinTwoFiles(navs[i], navs[(i + 1) % navs.size()]));
}

bool AddBFiles(SeedWriter& seeds, const std::string& scratch) {
  struct Variant {
    int capability;
    int measPerSat;  // -1: as the capability has it
    bfile_gen::Damage damage;
    double start;
    bool zeroValue23;
  };
  const Variant variants[] = {
      {3, -1, bfile_gen::DAMAGE_NONE, 345600.0, false},
      {1, -1, bfile_gen::DAMAGE_NONE, 345600.0, true},
      {6, -1, bfile_gen::DAMAGE_NONE, 1000.0, false},
      {0, -1, bfile_gen::DAMAGE_NONE, 604795.0, false},  // a week roll-over
      {2, 3, bfile_gen::DAMAGE_NONE, 345600.0, false},   // records not matching the capability
      {7, 0, bfile_gen::DAMAGE_NONE, 345600.0, false},
      {5, -1, bfile_gen::DAMAGE_PARTIAL_LAST_EPOCH, 345600.0, false},
      {3, -1, bfile_gen::DAMAGE_IMPOSSIBLE_EPOCH, 345600.0, false},
      {3, -1, bfile_gen::DAMAGE_BAD_CAPABILITY, 345600.0, false},
      {3, -1, bfile_gen::DAMAGE_WRONG_VERSION, 345600.0, false},
      {4, -1, bfile_gen::DAMAGE_NO_EFILE, 345600.0, false},
  };
  int n = 0;
  for (const Variant& v : variants) {
    const std::string folder = scratch + "/b" + std::to_string(n++);
    std::error_code ec;
    fs::create_directories(folder, ec);
    bfile_gen::SetOptions o;
    o.folder = folder;
    o.files = 1;
    o.epochsPerFile = 4;
    o.minSats = 0;
    o.maxSats = 3;
    o.startSecondsOfWeek = v.start;
    o.header.capability = v.capability;
    o.header.measPerSat = v.measPerSat;
    o.zeroFirstValue23 = v.zeroValue23;
    o.eRecords = 3;
    o.damage = {v.damage};
    o.seed = static_cast<uint64_t>(n);
    std::vector<bfile_gen::GenFile> files;
    std::string error;
    if (!bfile_gen::WriteSet(o, &files, &error)) {
      std::fprintf(stderr, "splicer-fuzz-seeds: %s\n", error.c_str());
      return false;
    }
    const std::string e = fuzz::ReadFile(files[0].ePath);
    const std::string b = fuzz::ReadFile(files[0].bPath);
    seeds.Add("bfile_fuzz", fuzz::JoinTwoFiles(e, b));
    if (!e.empty()) seeds.Add("efile_fuzz", e + e.substr(0, 7));  // and a partial record
  }
  seeds.Add("efile_fuzz", "");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: splicer-fuzz-seeds FOLDER [DATA...]\n");
    return 64;
  }
  const std::string folder = argv[1];
  SeedWriter seeds(folder);
  AddRinex(seeds);
  for (int i = 2; i < argc; ++i) AddRealData(seeds, argv[i]);
  const std::string scratch = folder + "/.scratch";
  const bool bfiles = AddBFiles(seeds, scratch);
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return bfiles && seeds.Ok() ? 0 : 1;
}
