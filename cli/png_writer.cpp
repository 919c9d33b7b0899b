// PNG output (ISO/IEC 15948): the rows filtered and deflated in bands of rows on several threads,
// joined into one zlib stream, and written with the signature, IHDR, IDAT and IEND chunks.
//
// A thread filters a band's rows into a buffer of its own and deflates them there while they are
// in its cache. Each band is a raw deflate stream ended on a byte boundary by an empty stored block
// (a sync flush); the last band ends the stream. Bands with all matches go through DeflateMatches,
// which may reach into the last 32 KiB of the filtered bytes before them (so matches cross the join
// as in one stream), which the thread filters again into its buffer just before the band; bands of
// runs only through DeflateRuns. The bands follow from the picture's size alone, so the file is the
// same whatever the number of threads or cores.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "cpu_count.h"
#include "fast_deflate.h"
#include "image_writers.h"
#include "match_deflate.h"
#include "png_filter.h"
#include "png_trial.h"

namespace framelift_cli {

namespace {

// A band holds the whole rows that fit in kBandBytes of filtered bytes: at least one row, and more
// where the picture would otherwise need more than kMaxBands bands.
constexpr size_t kBandBytes = size_t{32} * 1024;
constexpr size_t kMaxBands = 64;
constexpr size_t kTrialBands = 3;        // see PngDeflate::kMeasured
constexpr size_t kWindowBytes = 32768;            // the deflate window (ISO/IEC 15948 10.2)
constexpr size_t kMaxChunkData = size_t{1} << 30;  // below the 2^31 - 1 bytes a chunk may hold
constexpr size_t kPixelBytes = kPngPixelBytes;
constexpr int kLevelFlag = 1;  // RFC 1950 FLEVEL, for information only: 1, "fast"
constexpr uint8_t kSignature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};

struct Band {
  uint32_t firstRow = 0;
  uint32_t rows = 0;
  size_t offset = 0;  // of its first filtered byte
  size_t length = 0;  // filtered bytes
  std::unique_ptr<uint8_t[]> deflated;
  size_t deflatedLength = 0;
  uLong adler = 1;
  uLong crc = 0;  // of the deflated bytes
  bool ok = false;
};

struct Job {
  const FrameliftImage* image;
  PngChoice choice;
  size_t rowBytes;  // filtered row: filter type byte and the samples
  size_t rowsPerBand;
  const PngFilterKernels* kernels;
};

// One row as filter type `type` (ISO/IEC 15948 9.2): the type byte, then the filtered samples.
void FilterRow(const PngFilterKernels& kernels, int type, const uint8_t* row, const uint8_t* prior, size_t n,
               uint8_t* out) {
  out[0] = static_cast<uint8_t>(type);
  FilterPngRow(kernels, type, row, prior, n, out + 1);
}

// A thread's bytes: the filtered rows of the band it works on, hot in its cache while they are
// deflated, after (for zlib) the up to kWindowBytes of filtered bytes before the band, filtered
// again from the picture's rows: one contiguous run, "window, then band".
class BandBuffer {
 public:
  explicit BandBuffer(const Job& job)
      : job_(job), bytes_(job.rowBytes + kWindowBytes + job.rowsPerBand * job.rowBytes),
        scratch_((job.rowBytes - 1) + (job.choice.filters == PngFilters::kAll ? 5 * job.rowBytes : 0)) {}

  // Filters the band's rows and, when `window`, those before it whose filtered bytes the up to
  // kWindowBytes before the band are; returns the band's first filtered byte.
  const uint8_t* Filter(const Band& band, bool window) {
    uint8_t* data = bytes_.data() + job_.rowBytes + kWindowBytes;
    const size_t history = window ? std::min(band.offset, kWindowBytes) : 0;
    const uint32_t first = static_cast<uint32_t>((band.offset - history) / job_.rowBytes);
    for (uint32_t y = first; y < band.firstRow + band.rows; ++y)
      FilterRowOf(y, data + (static_cast<ptrdiff_t>(y) - static_cast<ptrdiff_t>(band.firstRow)) *
                                static_cast<ptrdiff_t>(job_.rowBytes));
    return data;
  }

 private:
  void FilterRowOf(uint32_t y, uint8_t* out) {
    const PngFilterKernels& kernels = *job_.kernels;
    const size_t n = job_.rowBytes - 1;
    uint8_t* zeros = scratch_.data();  // the row above the first row
    uint8_t* trial = zeros + n;        // the five filtered forms of a row
    const uint8_t* row = RgbRow(*job_.image, y);
    const uint8_t* previous = y > 0 ? RgbRow(*job_.image, y - 1) : zeros;
    switch (job_.choice.filters) {
      case PngFilters::kNone: FilterRow(kernels, 0, row, previous, n, out); break;
      case PngFilters::kSub: FilterRow(kernels, 1, row, previous, n, out); break;
      case PngFilters::kUp: FilterRow(kernels, 2, row, previous, n, out); break;
      case PngFilters::kPaeth: FilterRow(kernels, 4, row, previous, n, out); break;
      case PngFilters::kAll: {
        int best = 0;
        size_t bestSum = 0;
        for (int type = 0; type < 5; ++type) {
          uint8_t* t = trial + static_cast<size_t>(type) * job_.rowBytes;
          FilterRow(kernels, type, row, previous, n, t);
          const size_t sum = kernels.sumOfMagnitudes(t + 1, n);
          if (type == 0 || sum < bestSum) best = type, bestSum = sum;
        }
        std::memcpy(out, trial + static_cast<size_t>(best) * job_.rowBytes, job_.rowBytes);
        break;
      }
    }
  }

  const Job& job_;
  std::vector<uint8_t> bytes_;    // a row of room, kWindowBytes, a band's rows
  std::vector<uint8_t> scratch_;  // zero row, and for kAll five trial rows
};

// Deflates the band's filtered bytes `in`; with all matches, these may reach into the up to
// kWindowBytes before `in`, which the caller has filled.
void DeflateBand(Band& band, const uint8_t* in, bool last, bool runsOnly) {
  band.ok = false;
  const size_t room = runsOnly ? DeflateRunsBound(band.length) : DeflateMatchesBound(band.length);
  band.deflated.reset(new (std::nothrow) uint8_t[room]);
  if (band.deflated == nullptr) return;
  const size_t history = std::min(band.offset, kWindowBytes);
  band.deflatedLength = runsOnly ? DeflateRuns(in, band.length, last, band.deflated.get())
                                 : DeflateMatches(in, history, band.length, last, band.deflated.get());
  if (band.deflatedLength == 0) return;
  band.adler = adler32(1, in, static_cast<uInt>(band.length));
  band.crc = crc32(0, band.deflated.get(), static_cast<uInt>(band.deflatedLength));
  band.ok = true;
}

// Filters the band on the thread's buffer and deflates it there.
void FilterAndDeflate(BandBuffer& buffer, Band& band, bool last, bool runsOnly) {
  DeflateBand(band, buffer.Filter(band, !runsOnly), last, runsOnly);
}

// Runs work(i) for i in 0..count-1 on up to `threads` threads, the calling one included; the others
// start off the calling thread's CPU and may go anywhere once their first task is done. When no
// further thread can be started, the ones running (or the calling one alone) do all the work.
template <typename Work>
void RunParallel(size_t count, size_t threads, const Work& work) {
  std::atomic<size_t> next{0};
  auto worker = [&](size_t slot) {
    bool placed = slot == 0;  // a helper is kept off the caller's CPU until its first task is done
    for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      work(i, slot);
      if (!placed) WidenToProcessCpus(), placed = true;
    }
  };
  std::vector<std::thread> started;
  try {
    started.reserve(threads);
    for (size_t t = 1; t < threads; ++t) {
      started.emplace_back(worker, t);
      KeepOffCallersCpu(started.back());
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  worker(0);
  for (std::thread& thread : started) thread.join();
}

// Filters and deflates every band on up to `threads` threads, one buffer each, with runs only or
// all matches as the choice says or, for a measured choice, as a trial on a few bands finds.
void DeflateBands(const Job& job, std::vector<Band>& bands, std::vector<BandBuffer>& buffers) {
  const size_t threads = buffers.size();
  const size_t bandCount = bands.size();
  // A measured choice: kTrialBands bands spread over the picture deflated both with runs only and
  // with all matches, first; every band follows the mode that made those smaller by more than
  // kTrialGainPercent (all matches) or not (runs only). A band taken before the trials end is
  // deflated with runs only, and again afterwards when all matches win, so the file never depends
  // on the threads' timing.
  const bool measured = job.choice.deflate == PngDeflate::kMeasured;
  std::vector<size_t> sampled;
  for (size_t k = 0; measured && k < kTrialBands; ++k) {
    const size_t b = (2 * k + 1) * bandCount / (2 * kTrialBands);
    if (sampled.empty() || sampled.back() != b) sampled.push_back(b);
  }
  std::vector<Band> trials(sampled.size());
  std::vector<size_t> others;
  for (size_t b = 0; b < bandCount; ++b)
    if (!std::binary_search(sampled.begin(), sampled.end(), b)) others.push_back(b);
  for (size_t k = 0; k < sampled.size(); ++k) {
    const Band& band = bands[sampled[k]];
    trials[k].firstRow = band.firstRow, trials[k].rows = band.rows;
    trials[k].offset = band.offset, trials[k].length = band.length;
  }
  enum : int { kUndecided, kRuns, kMatches };
  std::atomic<int> mode{measured ? kUndecided : job.choice.deflate == PngDeflate::kRunsOnly ? kRuns : kMatches};
  std::atomic<size_t> trialsLeft{2 * sampled.size()};
  std::vector<uint8_t> deflatedWith(bandCount, kUndecided);
  const auto decide = [&] {
    TrialBand withMatches[kTrialBands], withRuns[kTrialBands];
    for (size_t k = 0; k < sampled.size(); ++k) {
      const Band& runs = bands[sampled[k]];
      withMatches[k] = TrialBand{trials[k].ok, trials[k].deflatedLength};
      withRuns[k] = TrialBand{runs.ok, runs.deflatedLength};
    }
    const bool matches = MatchesWin(withMatches, withRuns, sampled.size());
    mode.store(matches ? kMatches : kRuns, std::memory_order_release);
  };
  const size_t tasks = 2 * sampled.size() + others.size();
  RunParallel(tasks, std::min(tasks, threads), [&](size_t t, size_t slot) {
    if (t < 2 * sampled.size()) {
      const size_t k = t % sampled.size();
      const size_t b = sampled[k];
      if (t < sampled.size()) {
        FilterAndDeflate(buffers[slot], trials[k], b + 1 == bandCount, false);
      } else {
        FilterAndDeflate(buffers[slot], bands[b], b + 1 == bandCount, true);
      }
      if (trialsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) decide();
      return;
    }
    const size_t b = others[t - 2 * sampled.size()];
    const int now = mode.load(std::memory_order_acquire);
    deflatedWith[b] = static_cast<uint8_t>(now == kMatches ? kMatches : kRuns);
    FilterAndDeflate(buffers[slot], bands[b], b + 1 == bandCount, now != kMatches);
  });
  if (mode.load() == kMatches) {
    for (size_t k = 0; k < sampled.size(); ++k) bands[sampled[k]] = std::move(trials[k]);
    std::vector<size_t> redo;  // bands deflated with runs only before the trials ended
    for (const size_t b : others)
      if (deflatedWith[b] != kMatches) redo.push_back(b);
    RunParallel(redo.size(), std::min(redo.size(), threads), [&](size_t i, size_t slot) {
      FilterAndDeflate(buffers[slot], bands[redo[i]], redo[i] + 1 == bandCount, false);
    });
  }
}

void PutBigEndian(std::vector<uint8_t>& file, uint32_t v) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v)};
  file.insert(file.end(), bytes, bytes + 4);
}

// A chunk (ISO/IEC 15948 5.3) of the type's data pieces, which `file` has room for.
void PutChunk(std::vector<uint8_t>& file, const char* type, const uint8_t* data, size_t length) {
  PutBigEndian(file, static_cast<uint32_t>(length));
  const size_t start = file.size();
  file.insert(file.end(), type, type + 4);
  if (length > 0) file.insert(file.end(), data, data + length);
  PutBigEndian(file, static_cast<uint32_t>(crc32(0, file.data() + start, static_cast<uInt>(length + 4))));
}

// The file of the deflated bands: signature, IHDR, the zlib stream (RFC 1950: header, the bands,
// Adler-32 of all filtered bytes) in IDAT chunks, IEND.
void PutFile(uint32_t width, uint32_t height, const std::vector<Band>& bands, size_t streamLength,
             std::vector<uint8_t>& file) {
  unsigned header = 0x7800u | unsigned(kLevelFlag) << 6;
  header += (31 - header % 31) % 31;
  const uint8_t head[2] = {static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header)};
  uLong adler = 1;
  for (const Band& band : bands) adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
  const uint8_t tail[4] = {static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                           static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)};

  uint8_t ihdr[13];
  for (int i = 0; i < 4; ++i) {
    ihdr[i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    ihdr[4 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  ihdr[8] = 8;   // bit depth
  ihdr[9] = 2;   // colour type: RGB
  ihdr[10] = 0;  // deflate
  ihdr[11] = 0;  // adaptive filtering, five types
  ihdr[12] = 0;  // not interlaced
  const size_t idatChunks = (streamLength + kMaxChunkData - 1) / kMaxChunkData;
  file.reserve(sizeof kSignature + 25 + streamLength + 12 * idatChunks + 12);
  file.insert(file.end(), kSignature, kSignature + sizeof kSignature);
  PutChunk(file, "IHDR", ihdr, sizeof ihdr);
  if (idatChunks == 1) {
    // One IDAT chunk, its CRC joined from the bands' (computed on their threads).
    PutBigEndian(file, static_cast<uint32_t>(streamLength));
    const size_t start = file.size();
    file.insert(file.end(), {'I', 'D', 'A', 'T'});
    file.insert(file.end(), head, head + 2);
    uLong crc = crc32(0, file.data() + start, 6);
    for (const Band& band : bands) {
      file.insert(file.end(), band.deflated.get(), band.deflated.get() + band.deflatedLength);
      crc = crc32_combine(crc, band.crc, static_cast<z_off_t>(band.deflatedLength));
    }
    file.insert(file.end(), tail, tail + 4);
    crc = crc32(crc, tail, 4);
    PutBigEndian(file, static_cast<uint32_t>(crc));
  } else {
    std::vector<uint8_t> stream;
    stream.reserve(streamLength);
    stream.insert(stream.end(), head, head + 2);
    for (const Band& band : bands) stream.insert(stream.end(), band.deflated.get(), band.deflated.get() + band.deflatedLength);
    stream.insert(stream.end(), tail, tail + 4);
    for (size_t at = 0; at < stream.size(); at += kMaxChunkData)
      PutChunk(file, "IDAT", stream.data() + at, std::min(kMaxChunkData, stream.size() - at));
  }
  PutChunk(file, "IEND", nullptr, 0);
}

bool Encode(const FrameliftImage& picture, const PngChoice& choice, std::vector<uint8_t>& file, std::string& message) {
  if (!IsRgbPicture(picture)) {
    message = "not an RGB24 picture";
    return false;
  }
  const uint32_t width = static_cast<uint32_t>(picture.width);
  const uint32_t height = static_cast<uint32_t>(picture.height);
  if (width > 0x7FFFFFFFu / kPixelBytes) {
    message = "picture size not supported";
    return false;
  }
  const uint64_t rows64 = uint64_t{width} * kPixelBytes + 1, total64 = rows64 * height;
  // zlib's counts are 32-bit; a thread's buffer holds a band, a row and the window besides.
  if (total64 > 0x7FFFFFFFu || total64 + 2 * rows64 + kWindowBytes > SIZE_MAX) {
    message = "picture too large";
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(rows64);
  const size_t rowsPerBand = std::max<size_t>(1, std::max(kBandBytes / rowBytes, (height + kMaxBands - 1) / kMaxBands));
  const size_t bandCount = (height + rowsPerBand - 1) / rowsPerBand;
  const size_t threads = std::max<size_t>(1, std::min<size_t>(bandCount, UsableCpuCount()));

  std::vector<Band> bands(bandCount);
  for (size_t b = 0; b < bandCount; ++b) {
    Band& band = bands[b];
    band.firstRow = static_cast<uint32_t>(b * rowsPerBand);
    band.rows = static_cast<uint32_t>(std::min<size_t>(rowsPerBand, height - band.firstRow));
    band.offset = size_t{band.firstRow} * rowBytes;
    band.length = size_t{band.rows} * rowBytes;
  }
  const Job job{&picture, choice, rowBytes, rowsPerBand, &BestPngFilterKernels()};
  std::vector<BandBuffer> buffers;
  buffers.reserve(threads);
  for (size_t t = 0; t < threads; ++t) buffers.emplace_back(job);
  DeflateBands(job, bands, buffers);

  size_t streamLength = 2 + 4;  // the zlib header, the bands, Adler-32
  for (const Band& band : bands) {
    if (!band.ok) {
      message = "compression failed";
      return false;
    }
    streamLength += band.deflatedLength;
  }
  PutFile(width, height, bands, streamLength, file);
  return true;
}

}  // namespace

bool EncodePng(const FrameliftImage& image, std::vector<uint8_t>& file, std::string& error, const PngChoice& choice) {
  file.clear();
  std::string message;
  bool encoded = false;
  try {
    encoded = Encode(image, choice, file, message);
  } catch (const std::bad_alloc&) {
    message.clear();
  } catch (const std::length_error&) {
    message = "picture too large";
  }
  if (encoded) return true;
  try {
    error = "PNG encoding failed: " + (message.empty() ? std::string("out of memory") : message);
  } catch (const std::bad_alloc&) {
  }
  file = std::vector<uint8_t>();
  return false;
}

}  // namespace framelift_cli
