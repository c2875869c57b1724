// The table of addresses (addresses.txt), which the page's test reads as
// well: each address replayed by the native program is taken or refused
// with the table's words, says what the table says of it once, and names
// the run so far with what the table says it holds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/names.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

struct Row {
  std::string name;
  std::string map;
  std::string address;
  int status = 0;
  std::string said;
  std::string written;
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const std::size_t bar = line.find(" | ", start);
    fields.push_back(line.substr(start, bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 3;
  }
}

std::vector<Row> Table() {
  std::ifstream file(LOADERS_SOURCE_DIR "/tests/host/run/addresses.txt");
  std::vector<Row> rows;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = Fields(line);
    if (f.size() != 6) throw std::runtime_error("addresses.txt: not six fields: " + line);
    rows.push_back(
        {f[0], f[1], f[2], std::stoi(f[3]), f[4] == "-" ? "" : f[4], f[5] == "-" ? "" : f[5]});
  }
  return rows;
}

// The table's maps: 1000 or 65536 bytes of ((i * 7) >> 3) & 255.
void WriteMap(const std::string& kind, const fs::path& folder) {
  if (kind == "mkland") {
    ASSERT_EQ(testsupport::Run(testsupport::Quote(MKLAND_PROGRAM), folder).status, 0);
    return;
  }
  if (kind == "-") return;
  ASSERT_TRUE(kind == "short" || kind == "long") << kind;
  std::string bytes(kind == "short" ? 1000 : 65536, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(((i * 7) >> 3) & 255);
  std::ofstream(folder / "LANDSCAP.DTA", std::ios::binary) << bytes;
}

// The value of `name` in an address, "" when it has none.
std::string Value(const std::string& address, const std::string& name) {
  for (const char separator : {'?', '&'}) {
    const std::size_t at = address.find(separator + name + "=");
    if (at == std::string::npos) continue;
    const std::size_t start = at + name.size() + 2;
    return address.substr(start, address.find('&', start) - start);
  }
  return "";
}

class AddressTable : public testing::TestWithParam<Row> {};

TEST_P(AddressTable, TakenOrRefusedAsTheTableSays) {
  const Row& row = GetParam();
  const testsupport::TempDir dir;
  WriteMap(row.map, dir.path());
  const std::string program =
      Value(row.address, "program") == "landscape" ? "landscape" : "memorial";
  const testsupport::Result run = testsupport::Run(
      testsupport::Quote(program == "landscape" ? LANDSCAPE_PROGRAM : MEMORIAL_PROGRAM) +
          " --display=none --record=run.gif --record-hold=0 --replay=" +
          testsupport::Quote(row.address) + " >/dev/null",
      dir.path());
  EXPECT_EQ(run.status, row.status) << run.err;
  // The lines said besides the time-out's and the one that records the run again.
  std::vector<std::string> said;
  std::string written;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    const std::string again = program + ": to record this run again: ";
    if (line.starts_with(again)) {
      const std::size_t start = line.find("--replay='") + 10;
      written = line.substr(start, line.find('\'', start) - start);
    } else if (!line.starts_with("stopped after ")) {
      said.push_back(line);
    }
  }
  if (row.said.empty()) {
    EXPECT_TRUE(said.empty()) << run.err;
  } else {
    EXPECT_EQ(said, std::vector<std::string>{program + ": " + row.said}) << run.err;
  }
  if (row.status == 2) return;
  EXPECT_NE(written.find(row.written), std::string::npos) << written;
}

INSTANTIATE_TEST_SUITE_P(Runs, AddressTable, testing::ValuesIn(Table()),
                         testsupport::CaseName<Row>);

}  // namespace
