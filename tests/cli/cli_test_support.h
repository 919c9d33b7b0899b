// Helpers of the tool's tests: files, synthetic streams, running the built tool.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace framelift_cli_test {

std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);
// Names of the entries of a directory, sorted, without . and ..
std::vector<std::string> ListDirectory(const std::string& path);
// A fresh empty directory under the test temporary directory.
std::string MakeTempDir();
// A corpus fixture under FRAMELIFT_TEST_DATA_DIR.
std::string Corpus(const std::string& name);
// A container fixture (tests/data/containers) under FRAMELIFT_TEST_DATA_DIR.
std::string Containers(const std::string& name);

// Width and height from a PNG's IHDR chunk; {0, 0} when the file is not a PNG.
struct ImageSize {
  uint32_t width = 0;
  uint32_t height = 0;
};
ImageSize PngSize(const std::string& path);

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// Runs the built tool with `args`; standard input comes from `stdinPath` (/dev/null when empty).
ToolRun RunTool(const std::vector<std::string>& args, const std::string& stdinPath = "");
// The same with standard input a pipe that `stdinPath` is written into (its size unknown to the tool).
ToolRun RunToolFromPipe(const std::vector<std::string>& args, const std::string& stdinPath);

// Synthetic elementary streams: start codes with the bytes that follow them.
class StreamBuilder {
 public:
  StreamBuilder& StartCode(uint8_t code, std::vector<uint8_t> payload = {});
  // A sequence header of the given size and aspect code.
  StreamBuilder& Sequence(uint16_t width, uint16_t height, uint8_t aspect);
  // A picture header, then for MPEG-2 a picture coding extension with `structure` (0: none), and one slice.
  StreamBuilder& Picture(uint8_t structure = 0);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace framelift_cli_test
