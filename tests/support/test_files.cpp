// Fixture reading (plain and gzip-compressed), host input buffers and PSNR for the tests.
#include "support/test_files.h"

#include <zlib.h>

#include <cmath>
#include <cstring>

namespace framelift_test {

std::string DataPath(const std::string& relative) { return std::string(FRAMELIFT_TEST_DATA_DIR) + "/" + relative; }

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  // gzread reads plain files unchanged, so one reader serves both kinds.
  gzFile file = gzopen(path.c_str(), "rb");
  // A failed open returns before the clear, so the caller's old bytes stay.
  if (file == nullptr) return false;
  bytes.clear();
  uint8_t chunk[1 << 16];
  int got;
  while ((got = gzread(file, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  // gzread gives 0 at the end of the data and a negative value on error, so after a failure part
  // way bytes holds what was read until then.
  const bool ok = got == 0;
  gzclose(file);
  return ok;
}

std::vector<uint8_t> HostBuffer(const std::vector<uint8_t>& stream, const int32_t* cancelFlag) {
  std::vector<uint8_t> buffer(sizeof cancelFlag + stream.size());
  // The pointer's own value is copied, not the flag it points to, so the flag must outlive each
  // use of the buffer.
  std::memcpy(buffer.data(), &cancelFlag, sizeof cancelFlag);
  if (!stream.empty()) std::memcpy(buffer.data() + sizeof cancelFlag, stream.data(), stream.size());
  return buffer;
}

double Psnr(const uint8_t* a, const uint8_t* b, size_t count) {
  double sum = 0;
  for (size_t i = 0; i < count; ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  return PsnrOfSquaredError(sum, double(count));
}

double PsnrOfSquaredError(double squaredError, double count) {
  // Zero error would divide by zero, hence the fixed 99. A squared error of 100 over 100 samples
  // gives 10 * log10(65025), about 48.13 dB.
  return squaredError == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * count / squaredError);
}

uint64_t Fnv1a64(const void* data, size_t count) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

}  // namespace framelift_test
