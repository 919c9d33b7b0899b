// zlib on raw deflate streams.
#include "zlib_raw.h"

#include <zlib.h>

#include <gtest/gtest.h>

namespace framelift_cli_test {

std::vector<uint8_t> InflateRaw(const std::vector<uint8_t>& stream, size_t expected, std::string& error) {
  std::vector<uint8_t> out(expected + 1);
  z_stream z{};
  // Negative window bits select raw deflate, here with a 32 KiB window. A failed start returns
  // empty and leaves error untouched.
  if (inflateInit2(&z, -15) != Z_OK) return {};
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  if (status != Z_STREAM_END) error = std::to_string(status) + " " + (z.msg != nullptr ? z.msg : "");
  if (z.avail_in != 0) error += " input left";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

void DeflateRawWithZlib(const std::vector<uint8_t>& data, int level, int strategy, std::vector<uint8_t>& stream) {
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  // The bound depends on the parameters just set, so it comes after deflateInit2; with that much
  // room one Z_FINISH call can end the stream.
  stream.resize(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = stream.data();
  z.avail_out = static_cast<uInt>(stream.size());
  const int status = deflate(&z, Z_FINISH);
  stream.resize(z.total_out);
  // The state is freed before the status is asserted, since a failing ASSERT returns at once.
  deflateEnd(&z);
  ASSERT_EQ(status, Z_STREAM_END);
}

}  // namespace framelift_cli_test
