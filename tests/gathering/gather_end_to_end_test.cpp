// The built certlist-gather run as its users run it: what it writes, what it leaves alone when
// it fails, and file names in any script, on Linux and on Windows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/get_entries_builder.h"
#include "support/pem_builder.h"
#include "support/run_tool.h"
#include "support/scratch_directory.h"

namespace certlist::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(CERTLIST_SOURCE_DIR) / "examples";

// A path from UTF-8, whatever the system's narrow code page.
fs::path utf8Path(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

void writeText(const fs::path& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
}

ToolRun run(const fs::path& directory, const std::string& program,
            std::vector<std::string> arguments) {
  ToolOptions options;
  options.program = program;
  options.arguments = std::move(arguments);
  return runTool(directory, options);
}

ToolRun gather(const fs::path& directory, std::vector<std::string> arguments) {
  return run(directory, CERTLIST_GATHER_BINARY, std::move(arguments));
}

std::string described(const ToolRun& run) {
  return run.ending() + "\nstdout: " + run.output + "\nstderr: " + run.error;
}

// The example bundle's four certificates.
std::vector<Octets> exampleCertificates() {
  const std::string bundle = fileText(kExamples / "cert.der");
  std::vector<Octets> certificates;
  std::size_t at = 0;
  while (at < bundle.size()) {
    // The example certificates' lengths take two octets: 30 82 HH LL.
    const std::size_t size =
        4 + (std::size_t(std::uint8_t(bundle[at + 2])) << 8) + std::uint8_t(bundle[at + 3]);
    const std::string certificate = bundle.substr(at, size);
    certificates.emplace_back(certificate.begin(), certificate.end());
    at += size;
  }
  return certificates;
}

// The example bundle as a PEM file: its four certificates in blocks, a key before them.
std::string examplePem() {
  std::string text = pem("PRIVATE KEY", der(0x30, Octets(20, 1)));
  for (const Octets& certificate : exampleCertificates()) {
    text += "subject text\r\n" + pem("CERTIFICATE", certificate, 64, "\r\n");
  }
  return text;
}

TEST(GatherEndToEndTest, WritesCertDerSilentlyAndListsAsTheBundle) {
  ScratchDirectory scratch;
  writeText(scratch.path() / "chain.pem", examplePem());
  const ToolRun gathered = gather(scratch.path(), {"chain.pem"});
  ASSERT_EQ(gathered.ending(), "exit 0") << described(gathered);
  EXPECT_EQ(gathered.output, "");
  EXPECT_EQ(gathered.error, "");
  EXPECT_EQ(fileText(scratch.path() / "cert.der"), fileText(kExamples / "cert.der"));
  const ToolRun listed = runTool(scratch.path());
  EXPECT_EQ(listed.output, fileText(kExamples / "expected-output.txt"));
  // Nothing but the input and the output.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), {}), 2);

  // --verbose: one line per input on standard error; -o - to standard output.
  const ToolRun verbose = gather(scratch.path(), {"--verbose", "-o", "-", "chain.pem"});
  ASSERT_EQ(verbose.ending(), "exit 0") << described(verbose);
  EXPECT_EQ(verbose.output, fileText(kExamples / "cert.der"));
  EXPECT_EQ(verbose.error,
            "certlist-gather: chain.pem: 4 certificates from PEM; skipped 1 block (PRIVATE KEY)\n");
}

TEST(GatherEndToEndTest, AnInputMayBeTheOutput) {
  ScratchDirectory scratch;
  writeText(scratch.path() / "cert.der", examplePem());
  const ToolRun gathered = gather(scratch.path(), {"cert.der", "-o", "cert.der"});
  ASSERT_EQ(gathered.ending(), "exit 0") << described(gathered);
  EXPECT_EQ(fileText(scratch.path() / "cert.der"), fileText(kExamples / "cert.der"));
}

TEST(GatherEndToEndTest, AFailedGatherLeavesTheOutputAsItWas) {
  ScratchDirectory scratch;
  writeText(scratch.path() / "cert.der", "as it was");
  writeText(scratch.path() / "good.pem", examplePem());
  writeText(scratch.path() / "bad.pem", "-----BEGIN CERTIFICATE-----\nMII*\n");
  fs::create_directory(scratch.path() / "folder");
  struct FailingRun {
    std::vector<std::string> arguments;
    std::string errorStart;  // the system's reason may follow
  };
  for (const FailingRun& row : std::vector<FailingRun>{
           {{"good.pem", "bad.pem"},
            "certlist-gather: bad.pem:1: CERTIFICATE block with '*', which is outside base64\n"},
           {{"good.pem", "missing.pem"}, "certlist-gather: open missing.pem: "},
           {{"good.pem", "folder"}, "certlist-gather: "},
           {{"good.pem", "-"}, "certlist-gather: standard input: no certificate\n"},
           {{"good.pem", "-o", "no/such/folder.der"}, "certlist-gather: create no/such/folder.der"},
           {{"--bogus"}, "certlist-gather: unknown option '--bogus'\nusage: certlist-gather "}}) {
    SCOPED_TRACE(row.errorStart);
    const ToolRun gathered = gather(scratch.path(), row.arguments);
    EXPECT_EQ(gathered.ending(), "exit 1");
    EXPECT_EQ(gathered.output, "");
    EXPECT_EQ(gathered.error.rfind(row.errorStart, 0), 0u) << gathered.error;
    EXPECT_EQ(fileText(scratch.path() / "cert.der"), "as it was");
  }
  // No companion file left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), {}), 4);
}

// The example bundle as a get-entries response, two x509 entries and two precert entries (the
// pre_certificate is what is listed): gathered octet for octet, and said to be unverified. One
// without "entries" is refused, and the output stays as it was.
TEST(GatherEndToEndTest, GathersAGetEntriesResponse) {
  ScratchDirectory scratch;
  std::vector<GetEntry> entries;
  for (const Octets& certificate : exampleCertificates()) {
    entries.push_back(entries.size() < 2
                          ? GetEntry{x509Leaf(certificate), certificateChain({})}
                          : GetEntry{precertLeaf(certificate), precertExtraData(certificate)});
  }
  writeText(scratch.path() / "entries.json", getEntriesJson(entries) + "\n");
  const ToolRun gathered = gather(scratch.path(), {"--verbose", "entries.json"});
  ASSERT_EQ(gathered.ending(), "exit 0") << described(gathered);
  EXPECT_EQ(gathered.error,
            "certlist-gather: entries.json: 4 certificates from a get-entries response (not "
            "verified: a file holds no proof)\n");
  EXPECT_EQ(fileText(scratch.path() / "cert.der"), fileText(kExamples / "cert.der"));
  const ToolRun listed = runTool(scratch.path());
  EXPECT_EQ(listed.output, fileText(kExamples / "expected-output.txt"));

  writeText(scratch.path() / "error.json", "{\"error\": \"rate limited\"}\n");
  const ToolRun refused = gather(scratch.path(), {"entries.json", "error.json"});
  EXPECT_EQ(refused.ending(), "exit 1");
  EXPECT_EQ(refused.error, "certlist-gather: error.json: not a JSON object with \"entries\"\n");
  EXPECT_EQ(fileText(scratch.path() / "cert.der"), fileText(kExamples / "cert.der"));
}

// File names outside any one code page: certlist-gather and certlist-split open them and name
// them in messages as UTF-8.
TEST(GatherEndToEndTest, OpensAndNamesFilesInAnyScript) {
  ScratchDirectory scratch;
  const std::string name = "Сертификат-證書.pem";
  writeText(scratch.path() / utf8Path(name), examplePem());
  const ToolRun gathered = gather(scratch.path(), {name, "-o", "Сертификат.der"});
  ASSERT_EQ(gathered.ending(), "exit 0") << described(gathered);
  EXPECT_EQ(fileText(scratch.path() / utf8Path("Сертификат.der")),
            fileText(kExamples / "cert.der"));

  const ToolRun split = run(scratch.path(), CERTLIST_SPLIT_BINARY, {"Сертификат.der", "Осколки"});
  ASSERT_EQ(split.ending(), "exit 0") << described(split);
  EXPECT_TRUE(fs::exists(scratch.path() / utf8Path("Осколки") / "shards"));

  const ToolRun missing = gather(scratch.path(), {"Пропавший.pem"});
  EXPECT_EQ(missing.ending(), "exit 1");
  EXPECT_EQ(missing.error.rfind("certlist-gather: open Пропавший.pem: ", 0), 0u) << missing.error;
  const ToolRun splitMissing = run(scratch.path(), CERTLIST_SPLIT_BINARY, {"Пропавший.der", "x"});
  EXPECT_EQ(splitMissing.error.rfind("certlist-split: open Пропавший.der: ", 0), 0u)
      << splitMissing.error;
}

}  // namespace
}  // namespace certlist::testing
