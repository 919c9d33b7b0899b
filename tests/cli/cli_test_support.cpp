// Helpers of the tool's tests.
#include "cli_test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

// Runs the command-line tool as a child process, collects what it prints, and prepares the files
// and byte streams it is fed. Both ways of running the tool meet in RunProgram, which sends the
// child's output to files in a fresh temporary directory, waits for it to exit and reads them
// back. StreamBuilder appends to one byte vector and returns itself, so chained calls lay out the
// stream in call order.
extern char** environ;

namespace framelift_cli_test {

// A file that cannot be opened yields an empty vector, just like an empty file; FileExists tells
// the two apart.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order, so sorting makes listings comparable. A directory that cannot be
  // opened gives an empty list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string MakeTempDir() {
  std::string base = ::testing::TempDir();
  if (base.empty() || base.back() != '/') base += '/';
  std::string pattern = base + "framelift_cli_XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated buffer.
  name.push_back('\0');
  const char* made = mkdtemp(name.data());
  EXPECT_NE(made, nullptr);
  // EXPECT_NE does not stop the test, so after a failure the shared base directory is returned.
  return made != nullptr ? std::string(made) : base;
}

std::string Corpus(const std::string& name) { return std::string(FRAMELIFT_TEST_DATA_DIR) + "/corpus/" + name; }

std::string Containers(const std::string& name) { return std::string(FRAMELIFT_TEST_DATA_DIR) + "/containers/" + name; }

ImageSize PngSize(const std::string& path) {
  const std::vector<uint8_t> file = ReadFile(path);
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ImageSize size;
  // The length test must come first to keep the later reads in bounds: the width ends at byte 20
  // and the height at byte 24. A mismatch returns the default ImageSize.
  if (file.size() < 24 || !std::equal(kSignature, kSignature + 8, file.begin()) ||
      std::string(file.begin() + 12, file.begin() + 16) != "IHDR")
    return size;
  auto be32 = [&](size_t at) {
    // Each byte is widened before its shift, since a promoted int could overflow at 24 bits. Bytes
    // 00 00 02 D0 give 720.
    return uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 | file[at + 3];
  };
  size.width = be32(16);
  size.height = be32(20);
  return size;
}

// Runs `program` with `args`; standard input from `stdinPath` (/dev/null when empty).
static ToolRun RunProgram(const char* program, const std::vector<std::string>& args, const std::string& stdinPath);

ToolRun RunTool(const std::vector<std::string>& args, const std::string& stdinPath) {
  return RunProgram(FRAMELIFT_CLI_PATH, args, stdinPath);
}

static ToolRun RunProgram(const char* program, const std::vector<std::string>& args, const std::string& stdinPath) {
  ToolRun run;
  const std::string dir = MakeTempDir();
  // With files instead of pipes, the child can write any amount without blocking on a reader.
  const std::string outPath = dir + "/stdout";
  const std::string errPath = dir + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into `all`, which must stay unchanged until the spawn.
  for (std::string& arg : all) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by signal maps to 128 plus its number, as shells report it: SIGABRT (6) gives 134. If
    // the spawn fails, exitCode keeps its default.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  const std::vector<uint8_t> out = ReadFile(outPath);
  const std::vector<uint8_t> err = ReadFile(errPath);
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  // rmdir removes only empty directories, so both files go first.
  rmdir(dir.c_str());
  return run;
}

// A pipeline's status is that of its last command, so exitCode still reflects the tool, not cat.
ToolRun RunToolFromPipe(const std::vector<std::string>& args, const std::string& stdinPath) {
  // sh -c 'cat "$0" | exec "$@"' PATH TOOL ARGS...: no quoting of the arguments needed.
  std::vector<std::string> shell = {"-c", "cat \"$0\" | exec \"$@\"", stdinPath, FRAMELIFT_CLI_PATH};
  shell.insert(shell.end(), args.begin(), args.end());
  return RunProgram("/bin/sh", shell, "");
}

StreamBuilder& StreamBuilder::StartCode(uint8_t code, std::vector<uint8_t> payload) {
  bytes_.insert(bytes_.end(), {0, 0, 1, code});
  bytes_.insert(bytes_.end(), payload.begin(), payload.end());
  return *this;
}

// Width and height are packed as 12 bits each: 720x576 (0x2D0, 0x240) becomes 2D 02 40. A height
// above 4095 would spill into the width's low bits.
StreamBuilder& StreamBuilder::Sequence(uint16_t width, uint16_t height, uint8_t aspect) {
  return StartCode(0xB3, {static_cast<uint8_t>(width >> 4), static_cast<uint8_t>((width & 15) << 4 | height >> 8),
                          static_cast<uint8_t>(height), static_cast<uint8_t>(aspect << 4 | 3), 0xFF, 0xFF, 0xE0, 0x18});
}

// Structure 0 leaves out the extension. Other values must fit the low two bits, so 3 gives 0xF3;
// larger ones would change intra_dc_precision.
StreamBuilder& StreamBuilder::Picture(uint8_t structure) {
  StartCode(0x00, {0x00, 0x0F, 0xFF, 0xF8});
  // 6.2.3.1: identifier 8, f_codes 0xFFFF, intra_dc_precision 0, picture_structure, flags.
  if (structure != 0) StartCode(0xB5, {0x8F, 0xFF, static_cast<uint8_t>(0xF0 | structure), 0x80});
  return StartCode(0x01, {0x12, 0x34, 0x56});
}

}  // namespace framelift_cli_test
