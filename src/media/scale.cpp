// Separable resampling: per output sample a short list of source samples with 14-bit weights.
#include "media/scale.h"

#include <algorithm>
#include <new>
#include <vector>

namespace framelift::media {

namespace {

constexpr uint32_t kWeightBits = 14;
constexpr uint32_t kWeightOne = 1u << kWeightBits;

struct Tap {
  uint32_t index;   // source sample
  uint32_t weight;  // the taps of one output sample sum to kWeightOne
};

// Taps of output sample i are taps[start[i]] .. taps[start[i + 1] - 1].
struct AxisFilter {
  std::vector<uint32_t> start;
  std::vector<Tap> taps;
};

// Output sample i covers source interval [i * from / to, (i + 1) * from / to); each source sample
// weighs by the length it shares with it. Lengths are counted in units of 1 / to source samples.
void BuildShrink(uint32_t from, uint32_t to, AxisFilter& filter) {
  for (uint32_t i = 0; i < to; ++i) {
    filter.start.push_back(static_cast<uint32_t>(filter.taps.size()));
    const uint64_t low = uint64_t{i} * from;
    const uint64_t high = low + from;
    const size_t first = filter.taps.size();
    uint32_t total = 0;
    for (uint64_t j = low / to; j * to < high; ++j) {
      const uint64_t shared = std::min<uint64_t>(high, (j + 1) * to) - std::max<uint64_t>(low, j * to);
      const uint32_t weight = static_cast<uint32_t>(shared * kWeightOne / from);
      filter.taps.push_back({static_cast<uint32_t>(j), weight});
      total += weight;
    }
    size_t heaviest = first;
    for (size_t t = first; t < filter.taps.size(); ++t)
      if (filter.taps[t].weight > filter.taps[heaviest].weight) heaviest = t;
    filter.taps[heaviest].weight += kWeightOne - total;  // rounding remainder
  }
  filter.start.push_back(static_cast<uint32_t>(filter.taps.size()));
}

// Output sample centre (i + 1/2) * from / to - 1/2 in source samples, counted in units of
// 1 / (2 * to); it falls between two source samples, weighted by distance.
void BuildGrow(uint32_t from, uint32_t to, AxisFilter& filter) {
  const int64_t unit = 2 * int64_t{to};
  for (uint32_t i = 0; i < to; ++i) {
    filter.start.push_back(static_cast<uint32_t>(filter.taps.size()));
    const int64_t centre = (2 * int64_t{i} + 1) * from - to;
    uint32_t j = 0;
    uint32_t fraction = 0;
    if (centre > 0) {
      j = static_cast<uint32_t>(centre / unit);
      fraction = static_cast<uint32_t>((centre % unit) * kWeightOne / unit);
    }
    if (j >= from - 1) {
      j = from - 1;
      fraction = 0;
    }
    filter.taps.push_back({j, kWeightOne - fraction});
    if (fraction != 0) filter.taps.push_back({j + 1, fraction});
  }
  filter.start.push_back(static_cast<uint32_t>(filter.taps.size()));
}

void BuildFilter(uint32_t from, uint32_t to, AxisFilter& filter) {
  filter.start.reserve(size_t{to} + 1);
  if (to < from) {
    BuildShrink(from, to, filter);
  } else {
    BuildGrow(from, to, filter);
  }
}

inline uint8_t Weighted(uint32_t sum) { return static_cast<uint8_t>((sum + kWeightOne / 2) >> kWeightBits); }

}  // namespace

PictureSize FitWithin(PictureSize size, uint32_t limit) {
  if (limit == 0 || (size.width <= limit && size.height <= limit)) return size;
  PictureSize fitted;
  if (size.width >= size.height) {
    fitted.width = limit;
    fitted.height = static_cast<uint32_t>((uint64_t{size.height} * limit + size.width / 2) / size.width);
  } else {
    fitted.height = limit;
    fitted.width = static_cast<uint32_t>((uint64_t{size.width} * limit + size.height / 2) / size.height);
  }
  fitted.width = std::max<uint32_t>(fitted.width, 1);
  fitted.height = std::max<uint32_t>(fitted.height, 1);
  return fitted;
}

bool Resize(const RgbView& source, uint32_t width, uint32_t height, RgbImage& result) {
  if (source.width == 0 || source.height == 0 || width == 0 || height == 0) return false;
  try {
    AxisFilter across;
    AxisFilter down;
    BuildFilter(source.width, width, across);
    BuildFilter(source.height, height, down);

    // Horizontal pass into an intermediate picture of the new width and the old height.
    // Samples of a BGR source come out in RGB order.
    const uint32_t red = source.bgr ? 2 : 0;
    const uint32_t blue = 2 - red;
    RgbImage wide;
    wide.width = width;
    wide.height = source.height;
    wide.pixels.resize(size_t{width} * source.height * 3);
    for (uint32_t y = 0; y < source.height; ++y) {
      const uint8_t* in = source.Row(y);
      uint8_t* out = wide.Row(y);
      for (uint32_t x = 0; x < width; ++x) {
        uint32_t r = 0, g = 0, b = 0;
        for (uint32_t t = across.start[x]; t < across.start[x + 1]; ++t) {
          const uint8_t* p = in + size_t{across.taps[t].index} * 3;
          const uint32_t w = across.taps[t].weight;
          r += p[red] * w;
          g += p[1] * w;
          b += p[blue] * w;
        }
        out[3 * x] = Weighted(r);
        out[3 * x + 1] = Weighted(g);
        out[3 * x + 2] = Weighted(b);
      }
    }

    // Vertical pass, a row at a time.
    result.width = width;
    result.height = height;
    result.pixels.assign(size_t{width} * height * 3, 0);
    std::vector<uint32_t> sums(size_t{width} * 3);
    for (uint32_t y = 0; y < height; ++y) {
      std::fill(sums.begin(), sums.end(), 0u);
      for (uint32_t t = down.start[y]; t < down.start[y + 1]; ++t) {
        const uint8_t* in = wide.Row(down.taps[t].index);
        const uint32_t w = down.taps[t].weight;
        for (size_t i = 0; i < sums.size(); ++i) sums[i] += in[i] * w;
      }
      uint8_t* out = result.Row(y);
      for (size_t i = 0; i < sums.size(); ++i) out[i] = Weighted(sums[i]);
    }
  } catch (const std::bad_alloc&) {
    result = RgbImage();
    return false;
  }
  return true;
}

}  // namespace framelift::media
