// A host program built against an installed framelift: both public headers, both interfaces.
// With a stream file as argument it must get a bitmap of that stream; without, refused input.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include <framelift.h>
#include <framelift_planes.h>

int main(int argc, char** argv) {
  std::vector<unsigned char> stream = {0x47, 0x40, 0x00, 0x10, 1, 2, 3, 4};  // a transport stream packet start
  if (argc > 1) {
    std::ifstream file(argv[1], std::ios::binary);
    stream.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  const int32_t* flag = nullptr;
  std::vector<unsigned char> buffer(sizeof flag + stream.size());
  std::copy(stream.begin(), stream.end(), buffer.begin() + sizeof flag);
  void* block = FrameliftEx(buffer.data(), static_cast<uint32_t>(stream.size()), nullptr);
  const framelift::DecodedPicture planes = framelift::DecodeLastPicture(stream.data(), stream.size());
  const bool expectPicture = argc > 1;
  const bool ok = (block != nullptr) == expectPicture && planes.ok == expectPicture && GlobalSize(nullptr) == 0;
  if (block != nullptr) GlobalFree(block);
  std::printf("install host: %s\n", ok ? "ok" : "unexpected result");
  return ok ? 0 : 1;
}
