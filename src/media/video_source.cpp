// Reading an input's video in chunks until the cut is known.
#include "media/video_source.h"

#include "media/iso_media.h"
#include "media/matroska.h"
#include "media/memory_access.h"
#include "media/sequence_header_scan.h"
#include "media/start_code.h"
#include "media/stream_cut.h"
#include "media/stream_search.h"
#include "media/time_start.h"

namespace framelift::media {

namespace {

// A file read at any offset through the reader.
class FileAccess : public RandomAccess {
 public:
  explicit FileAccess(ByteReader& reader) : reader_(reader) {}
  bool ReadAt(uint64_t offset, size_t size, std::vector<uint8_t>& out) override {
    std::string error;
    if (offset > reader_.Size() || size > reader_.Size() - offset || !reader_.SeekTo(offset, error)) return false;
    out.resize(size);
    size_t got = 0;
    while (got < size) {
      const long n = reader_.Read(out.data() + got, size - got, error);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }
  uint64_t Size() const override { return reader_.Size(); }

 private:
  ByteReader& reader_;
};

// The container's name with an article ("a transport stream", "an MXF file").
std::string WithArticle(const std::string& name) {
  if (name.rfind("a ", 0) == 0 || name.rfind("an ", 0) == 0) return name;
  return (name.empty() || std::string("aeiou").find(name[0]) == std::string::npos ? "a " : "an ") + name;
}

bool StartsWithSequenceHeader(const std::vector<uint8_t>& data) {
  size_t at = 0;
  while (at < data.size() && at < 8 && data[at] == 0) ++at;
  return at >= 2 && at + 1 < data.size() && data[at] == 1 && data[at + 1] == kSequenceHeaderCode;
}

}  // namespace

MediaResult VideoSource::Open(int programNumber) {
  std::string error;
  if (!reader_.Open(kHeadSize, error)) return Failure(FRAMELIFT_MEDIA_UNREADABLE, error);
  if (reader_.Head().empty()) return Failure(FRAMELIFT_MEDIA_NO_PICTURE, "empty input");
  probe_ = ProbeContainer(reader_.Head().data(), reader_.Head().size());
  if (!probe_.refusal.empty())
    return Failure(FRAMELIFT_MEDIA_UNSUPPORTED, probe_.refusal);
  if (probe_.demuxer) {
    probe_.demuxer->SelectProgram(programNumber);
    return MediaResult();
  }
  // Containers read through their index: at any offset of a file, or of a pipe read whole.
  if (reader_.Seekable()) {
    access_.reset(new FileAccess(reader_));
  } else {
    // A pipe is read whole (up to kVideoLimit) into memory.
    std::vector<uint8_t> chunk(kReadChunk);
    for (;;) {
      const long got = reader_.Read(chunk.data(), chunk.size(), error);
      if (got < 0) return Failure(FRAMELIFT_MEDIA_UNREADABLE, error);
      if (got == 0 || pipeBytes_.size() >= kVideoLimit) break;
      pipeBytes_.insert(pipeBytes_.end(), chunk.data(), chunk.data() + got);
    }
    access_.reset(new MemoryAccess(pipeBytes_));
  }
  indexed_ = probe_.container == Container::kMatroska ? MakeMatroskaVideo(probe_.name) : MakeIsoMediaVideo(probe_.name);
  if (!indexed_->Open(*access_, error))
    return Failure(FRAMELIFT_MEDIA_UNSUPPORTED, error);
  return MediaResult();
}

MediaResult VideoSource::NothingToDecode(const std::string& where) const {
  const bool elementary = probe_.container == Container::kElementaryStream;
  const std::string tail = where.empty() ? where : " " + where;
  if (!gaveVideo_ && !elementary)
    return Failure(FRAMELIFT_MEDIA_UNSUPPORTED, WithArticle(probe_.name) + " with no MPEG-1/MPEG-2 video" + tail);
  if (!sawSequence_)
    return Failure(FRAMELIFT_MEDIA_NO_PICTURE,
                   (elementary ? std::string("no MPEG-1/MPEG-2 sequence header")
                               : WithArticle(probe_.name) + " with no MPEG-1/MPEG-2 sequence header") + tail);
  if (empty_ == Empty::kBeforeTime) return Failure(FRAMELIFT_MEDIA_NO_PICTURE, "the input ended before the seek position");
  if (empty_ == Empty::kNoSequenceAfterTime)
    return Failure(FRAMELIFT_MEDIA_NO_PICTURE, "no sequence header at or after the seek position to start from");
  if (empty_ == Empty::kNoPicture)
    return Failure(FRAMELIFT_MEDIA_NO_PICTURE, "no picture header follows the sequence header");
  return Failure(FRAMELIFT_MEDIA_NO_PICTURE,
                 "no intra picture follows the sequence header: the pictures found predict from pictures not there");
}

void VideoSource::NoteEmpty(const SeekStart& start) {
  unusedSequence_.clear();
  if (!start.SawSequence()) {
    empty_ = Empty::kNoSequence;
    return;
  }
  empty_ = start.Dropped() == 0 ? Empty::kNoPicture : Empty::kNoIntra;
  if (!start.Started()) unusedSequence_ = start.HeldSequence();
}

// One Read's way from the demultiplexed bytes to the stream handed on.
struct VideoSource::Gathering {
  Gathering(const ReadRequest& request, uint64_t inputSize)
      : search(request.pictures, request.firstIntraFrame, inputSize, !request.anyPicture),
        timeStart(request.startSeconds),
        byTime(request.startSeconds >= 0) {}
  StreamSearch search;
  TimeStart timeStart;
  bool byTime;
  std::vector<uint8_t> raw;    // demultiplexed bytes not yet passed on
  std::vector<uint8_t> timed;  // those TimeStart handed on
  DamageList fresh;            // losses reported, at offsets of the demultiplexed bytes
  DamageList damage;           // every loss, at offsets of the elementary stream the search takes
  uint64_t rawTotal = 0;       // demultiplexed bytes passed on before raw's first

  // The demultiplexed bytes and their losses on to the search (through TimeStart for a seek by
  // time); `position`: the input read so far.
  void Pass(uint64_t position, std::vector<uint8_t>& stream) {
    rawTotal += raw.size();
    if (byTime) timeStart.Push(raw.data(), raw.size(), timed);
    for (const ByteRange& r : fresh) {
      if (!byTime) {
        damage.push_back(r);
      } else if (timeStart.Open() && r.end >= timeStart.StartOffset()) {
        const uint64_t from = timeStart.StartOffset();
        damage.push_back({r.begin > from ? r.begin - from : 0, r.end - from});
      }
    }
    fresh.clear();
    const std::vector<uint8_t>& bytes = byTime ? timed : raw;
    search.Push(bytes.data(), bytes.size(), damage, position, stream);
    raw.clear();
    timed.clear();
  }
};

MediaResult VideoSource::Read(const ReadRequest& request, std::vector<uint8_t>& stream, bool& reachedEnd) {
  stream.clear();
  reachedEnd = false;
  damage_ = StreamDamage();
  if (indexed_) return ReadIndexed(request, stream, reachedEnd);
  const MediaResult started = StartReading(request.offset);
  if (!started.Ok()) return started;
  Gathering gathering(request, reader_.Size());
  return Gather(request, gathering, stream, reachedEnd);
}

MediaResult VideoSource::StartReading(uint64_t offset) {
  VideoDemuxer& demuxer = *probe_.demuxer;
  std::string error;
  uint64_t start = offset == 0 ? 0 : demuxer.AlignSeek(offset);
  if (!reader_.SeekTo(start, error)) {
    // A pipe already read past the offset: go on from where it is.
    if (reader_.Seekable()) return Failure(FRAMELIFT_MEDIA_UNREADABLE, error);
    start = reader_.Position();
  }
  if (!used_ && start != 0) {
    // The stream's layout (program tables, stream headers) is at the start: learn it first.
    std::vector<uint8_t> discard;
    const std::vector<uint8_t>& head = reader_.Head();
    if (!demuxer.Push(head.data(), head.size(), discard, error))
      return Failure(FRAMELIFT_MEDIA_UNSUPPORTED, error);
    SequenceHeaderScan headScan;
    headScan.Push(discard.data(), discard.size());
    sawSequence_ = sawSequence_ || headScan.Found();
    gaveVideo_ = gaveVideo_ || !discard.empty();
  }
  if (used_ || start != 0) demuxer.Resync();
  DamageList before;
  demuxer.TakeDamage(0, before);  // losses of earlier reads
  readElsewhere_ = readElsewhere_ || start != 0;
  used_ = true;
  return MediaResult();
}

MediaResult VideoSource::Gather(const ReadRequest& request, Gathering& g, std::vector<uint8_t>& stream,
                                bool& reachedEnd) {
  VideoDemuxer& demuxer = *probe_.demuxer;
  const uint64_t stopAt = request.stopAt;
  std::string error;
  std::vector<uint8_t> chunk(kReadChunk);
  SequenceHeaderScan scan;
  for (;;) {
    size_t want = chunk.size();
    if (!g.search.Start().Started() && stopAt != ~uint64_t{0}) {
      if (reader_.Position() >= stopAt) {
        // Nothing kept (what the demultiplexer and SeekStart hold is not whole): no stream here,
        // unless a damaged one was kept while looking for an intact one.
        g.search.Stop(stream);
        damage_ = g.search.Damage();
        NoteEmpty(g.search.Start());
        return MediaResult();
      }
      if (stopAt - reader_.Position() < want) want = static_cast<size_t>(stopAt - reader_.Position());
    }
    const uint64_t chunkStart = reader_.Position();
    const long got = reader_.Read(chunk.data(), want, error);
    if (got < 0) return Failure(FRAMELIFT_MEDIA_UNREADABLE, error);
    if (got == 0) {
      reachedEnd = true;
      break;
    }
    if (!demuxer.Push(chunk.data(), static_cast<size_t>(got), g.raw, error))
      return Failure(FRAMELIFT_MEDIA_UNSUPPORTED, error);
    demuxer.TakeDamage(g.rawTotal, g.fresh);
    gaveVideo_ = gaveVideo_ || !g.raw.empty();
    if (!sawSequence_ && !scan.Found()) {
      scan.Push(g.raw.data(), g.raw.size());
      sawSequence_ = sawSequence_ || scan.Found();
      // The input taken from the reader so far, the first bytes included (not what the blocks
      // kept for a seek give again).
      if (!sawSequence_ && reader_.BytesRead() >= kSequenceSearchLimit)
        return NothingToDecode(readElsewhere_ ? "in the 16 MiB read" : "in the first 16 MiB");
    }
    const bool timed = g.timeStart.Open();
    g.Pass(reader_.Position(), stream);
    if (!timed && g.timeStart.Open()) timeStartOffset_ = chunkStart;
    if (g.search.Found()) {
      damage_ = g.search.Damage();
      return MediaResult();
    }
    if (stream.size() + g.search.Start().Held() >= kVideoLimit) break;
  }
  demuxer.Finish(g.raw);
  demuxer.TakeDamage(g.rawTotal, g.fresh);
  g.Pass(reader_.Position(), stream);
  g.search.Finish(g.damage, reader_.Position(), stream);
  damage_ = g.search.Damage();
  NoteEmpty(g.search.Start());
  if (request.startSeconds >= 0 && !g.timeStart.Open())
    empty_ = g.timeStart.Reached() ? Empty::kNoSequenceAfterTime : Empty::kBeforeTime;
  return MediaResult();
}

MediaResult VideoSource::ReadIndexed(const ReadRequest& request, std::vector<uint8_t>& stream, bool& reachedEnd) {
  indexed_->StartAt(request.offset);
  SeekStart seekStart;
  PictureCutter cutter(request.pictures);
  if (request.firstIntraFrame) cutter.StopAtFirstIntraFrame();
  std::vector<uint8_t> sample;
  for (bool first = true;; first = false) {
    sample.clear();
    if (!indexed_->Next(sample)) {
      reachedEnd = true;
      break;
    }
    if (first && !StartsWithSequenceHeader(sample))
      sample.insert(sample.begin(), indexed_->CodecPrivate().begin(), indexed_->CodecPrivate().end());
    gaveVideo_ = gaveVideo_ || !sample.empty();
    if (!sawSequence_) {
      SequenceHeaderScan scan;
      scan.Push(sample.data(), sample.size());
      sawSequence_ = scan.Found();
    }
    seekStart.Push(sample.data(), sample.size(), stream);
    const size_t cut = cutter.Scan(stream.data(), stream.size());
    if (cutter.Found()) {
      stream.resize(cut);
      return MediaResult();
    }
    if (stream.size() + seekStart.Held() >= kVideoLimit) break;
  }
  seekStart.Finish(stream);
  stream.resize(cutter.Scan(stream.data(), stream.size()));
  NoteEmpty(seekStart);
  return MediaResult();
}

}  // namespace framelift::media
