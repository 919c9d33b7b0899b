// Separable resampling: per output sample a short list of source samples with 14-bit weights.
#include "media/scale.h"

#include "dsp/dsp_tables.h"

#include <algorithm>
#include <new>
#include <vector>

namespace framelift::media {

namespace {

constexpr uint32_t kWeightBits = kScaleWeightBits;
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

// The taps of an axis laid out for the kernels (dsp/scale_dsp.h): as many per output sample as the
// most any has, rounded up to a multiple of `multiple`, the extra ones weighing 0.
struct FixedAxis {
  std::vector<uint32_t> first;
  std::vector<int16_t> weights;
  ScaleAxis View() const { return ScaleAxis{taps, first.data(), weights.data()}; }
  uint32_t taps = 0;
};

void BuildFixed(uint32_t from, uint32_t to, uint32_t multiple, FixedAxis& axis) {
  AxisFilter filter;
  BuildFilter(from, to, filter);
  uint32_t most = 1;
  for (uint32_t i = 0; i < to; ++i) most = std::max(most, filter.start[i + 1] - filter.start[i]);
  axis.taps = (most + multiple - 1) / multiple * multiple;
  axis.first.resize(to);
  axis.weights.assign(size_t{to} * axis.taps, 0);
  for (uint32_t i = 0; i < to; ++i) {
    // The taps of a sample are consecutive source samples.
    axis.first[i] = filter.taps[filter.start[i]].index;
    for (uint32_t t = filter.start[i]; t < filter.start[i + 1]; ++t)
      axis.weights[size_t{i} * axis.taps + (filter.taps[t].index - axis.first[i])] =
          static_cast<int16_t>(filter.taps[t].weight);
  }
}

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
    // The horizontal kernel takes 4 taps at a time.
    FixedAxis across;
    FixedAxis down;
    BuildFixed(source.width, width, 4, across);
    BuildFixed(source.height, height, 1, down);
    const ScaleDsp& dsp = GetScaleDsp();

    // Horizontal pass into an intermediate picture of the new width and the old height.
    RgbImage wide;
    wide.width = width;
    wide.height = source.height;
    wide.pixels.resize(size_t{width} * source.height * 3);
    const ScaleAxis acrossView = across.View();
    for (uint32_t y = 0; y < source.height; ++y)
      dsp.across(source.Row(y), size_t{source.width} * 3, wide.Row(y), width, acrossView);

    // Vertical pass, a row at a time; a tap of weight 0 past the last row reads the last row.
    result.width = width;
    result.height = height;
    result.pixels.assign(size_t{width} * height * 3, 0);
    std::vector<const uint8_t*> rows(down.taps);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t k = 0; k < down.taps; ++k) rows[k] = wide.Row(std::min(down.first[y] + k, source.height - 1));
      dsp.down(rows.data(), down.weights.data() + size_t{y} * down.taps, down.taps, result.Row(y),
               size_t{width} * 3);
    }
    // Samples of a BGR source come out in RGB order.
    if (source.bgr)
      for (size_t i = 0; i < result.pixels.size(); i += 3) std::swap(result.pixels[i], result.pixels[i + 2]);
  } catch (const std::bad_alloc&) {
    result = RgbImage();
    return false;
  }
  return true;
}

}  // namespace framelift::media
