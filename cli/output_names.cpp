// Naming the picture files of a batch.
#include "output_names.h"

#include <map>

namespace framelift_cli {

// Derives the output paths of a batch from the input file names and refuses a batch in which two
// of them are equal. PlanOutputs calls OutputPathFor for each input in turn: "in/clip.mpg" with
// "out" and PNG gives "out/clip.png".
std::string OutputPathFor(const std::string& input, const std::string& outputDir, ImageFormat format) {
  std::string name = input == "-" ? "stdin" : input;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // Requiring dot > 0 keeps a name such as ".mpg" whole instead of leaving it empty.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  std::string path = outputDir;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + name + "." + FormatExtension(format);
}

bool PlanOutputs(const std::vector<std::string>& inputs, const std::string& outputDir, ImageFormat format,
                 std::vector<BatchItem>& items, std::string& error) {
  std::map<std::string, std::string> claimed;  // output path -> input
  items.clear();
  for (const std::string& input : inputs) {
    const std::string output = OutputPathFor(input, outputDir, format);
    const auto found = claimed.find(output);
    // "a/clip.mpg" and "b/clip.avi" collide here, as directory and extension are dropped. On
    // failure `items` holds the inputs before the clash.
    if (found != claimed.end()) {
      error = "inputs " + found->second + " and " + input + " would both write " + output;
      return false;
    }
    claimed.emplace(output, input);
    items.push_back({input, output});
  }
  return true;
}

}  // namespace framelift_cli
