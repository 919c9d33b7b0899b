// The planned grab loop: a header pass, the decode set, and a decode pass that decodes only the
// decode set. Picture boundaries depend on the start codes alone (a slice's reads end at the next
// start code, CPictureDecoder::AttachSliceReader), so the full loop, which decodes every picture,
// steps through the same pictures as the header pass, and the pass's outcome is final: the
// pictures outside the decode set are stepped over by their start codes, their slices unread, and
// an outcome without a picture (too many pictures, a frame number that fails, the cancel flag)
// needs no decode at all. One thing still makes the two loops' pictures differ: macroblocks that
// a decoded picture leaves unwritten show what its store held before, which in the full loop may
// be a picture that the plan skips. A decoded picture must replace every macroblock or find in its
// store only pictures of the decode set; otherwise those pictures join the set and the decode pass
// runs again (a file cut inside its last B picture).
#include "api/decode_plan.h"

#include <cstring>
#include <memory>

#include "api/video_decoder.h"
#include "decode/store_rotation.h"
#include "platform/allocation.h"
#include "syntax/picture_coding.h"
#include "syntax/video_headers.h"
#include "syntax/video_parser.h"

namespace framelift {

namespace {

// Decode passes before the full loop takes over: the first, and two with a wider decode set.
constexpr int kMaxDecodePasses = 3;

// Fields of a store a picture writes: bit 0 the top field (even lines), bit 1 the bottom field.
// Like RotateFrames and the predictions, anything but a frame or a bottom field (the reserved
// value 0 too) is decoded as a top field.
uint8_t FieldsOf(uint8_t structure) {
  if (structure == kFramePicture) return 3;
  return structure == kBottomField ? 2 : 1;
}

// The frame stores as the full loop rotates them: for each physical store and field, the picture
// that last wrote it (-1: the black fill of AllocateFrames).
struct StoreModel {
  int16_t writer[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
  int newRef = 0, oldRef = 1, auxFrame = 2;

  // As CVideoDecoder::NextPicture rotates the stores.
  void Rotate(const PlannedPicture& p) {
    if (MovesReferences(p.codingType, p.secondField)) {
      const int held = newRef;
      newRef = oldRef;
      oldRef = held;
    }
  }
  int Target(const PlannedPicture& p) const { return DecodesIntoAuxiliary(p.codingType) ? auxFrame : newRef; }
};

// Outcome of the decode pass. kWiden: a decoded picture left macroblocks unwritten over a picture
// outside the decode set, which has been added to the set; the pass can be run again. kFailed: a
// picture failed to decode (a read failure), which the full loop reports in its own way.
enum class DecodePass : uint8_t { kPicture, kCancelled, kFailed, kWiden };

// Every macroblock of the picture was replaced; a field picture in a store with an odd number of
// macroblock rows never reaches the field lines of the last row.
bool CoversStore(const CPictureDecoder& d, const PlannedPicture& p, const uint8_t* written) {
  uint32_t limit = static_cast<uint32_t>(d.Store().mbCount);
  if (p.structure != kFramePicture) {
    if (d.Store().mbHeight % 2 != 0) return false;
    limit /= 2;
  }
  for (uint32_t i = 0; i < limit; ++i)
    if (written[i] == 0) return false;
  return true;
}

DecodePass DecodePlannedPictures(CVideoDecoder& decoder, DecodePlan& plan, const int32_t* cancelFlag,
                                 GrabReport& report) {
  CPictureDecoder& pictures = decoder.pictureDecoder;
  std::unique_ptr<uint8_t[]> written = NewArray<uint8_t>(static_cast<size_t>(pictures.Store().mbCount));
  if (!written) return DecodePass::kFailed;
  for (int32_t i = 0; i < plan.pictures; ++i) {
    const PlannedPicture& p = plan.picture[i];
    // As the full loop does before every picture (it also clears the stream status).
    int32_t frameNumber = 0;
    decoder.FrameNumber(&frameNumber, 0);
    if (p.needed) {
      std::memset(written.get(), 0, static_cast<size_t>(pictures.Store().mbCount));
      pictures.RecordWrittenMacroblocks(written.get());
      const StatusCode result = decoder.DecodePicture();
      pictures.RecordWrittenMacroblocks(nullptr);
      ++report.decodedPictures;
      if (result < 0) return DecodePass::kFailed;
      if (p.decodes && !CoversStore(pictures, p, written.get())) {
        // What shows through must be the same picture in both loops.
        bool widened = false;
        for (int field = 0; field < 2; ++field) {
          if ((FieldsOf(p.structure) & (1 << field)) == 0) continue;
          const int16_t before = p.previousWriter[field];
          if (before >= 0 && !plan.picture[before].needed) {
            AddToDecodeSet(plan, before);
            widened = true;
          }
        }
        if (widened) return DecodePass::kWiden;
      }
    }
    if (IsCancelled(cancelFlag) != 0) return DecodePass::kCancelled;
    // Steps over the picture's slices by their start codes, as the header pass did.
    const StatusCode result = decoder.NextPicture();
    if (i + 1 == plan.pictures) {
      report.status = result;
      return DecodePass::kPicture;
    }
  }
  return DecodePass::kFailed;  // a plan whose outcome is kPicture ends with its last picture
}

}  // namespace

StatusCode PlanCall(const uint8_t* stream, int32_t length, const int32_t* cancelFlag, DecodePlan& plan) {
  std::unique_ptr<CVideoParser> parser = NewObject<CVideoParser>();
  if (!parser) return kNoMemory;
  const StatusCode opened = parser->Open(stream, length, grabRingSize);
  if (opened != kOk) return opened;
  const VideoHeaders& h = *parser->Headers();
  plan.pictures = 0;
  for (int32_t count = 0; count < maxPictures;) {
    int32_t frameNumber = 0;
    StatusCode result = parser->FrameNumber(&frameNumber);
    if (result != kOk) {
      plan.status = result;
      plan.outcome = GrabOutcome::kFrameNumberFailed;
      return kOk;
    }
    PlannedPicture& p = plan.picture[count];
    p = PlannedPicture();
    p.codingType = h.picture_coding_type;
    p.structure = h.picture_structure;
    p.secondField = parser->secondField;
    // CPictureDecoder::DecodePicture refuses spatially scalable enhancement pictures.
    p.decodes = !(h.hasPictureSpatialScalableExtension != 0 && p.secondField == 0);
    plan.pictures = count + 1;
    if (IsCancelled(cancelFlag) != 0) {
      plan.outcome = GrabOutcome::kCancelled;
      return kOk;
    }
    result = parser->NextPicture();
    if (result != kOk) {
      plan.status = result;
      plan.outcome = GrabOutcome::kPicture;
      return kOk;
    }
    ++count;
  }
  plan.outcome = GrabOutcome::kTooManyPictures;
  return kOk;
}

void ChooseDecodeSet(DecodePlan& plan) {
  // Forward through the rotation: who wrote what each picture reads, and what it overwrites.
  StoreModel stores;
  for (int32_t i = 0; i < plan.pictures; ++i) {
    PlannedPicture& p = plan.picture[i];
    if (i > 0) stores.Rotate(p);  // Open selects the first store without a swap
    int16_t (&reads)[4] = p.reads;
    for (int16_t& r : reads) r = -1;
    const int target = stores.Target(p);
    const uint8_t fields = FieldsOf(p.structure);
    p.needed = false;
    for (int field = 0; field < 2; ++field) p.previousWriter[field] = stores.writer[target][field];
    // Pictures of other coding types fault at their first macroblock and write nothing.
    const bool writes = p.decodes && p.codingType >= kIntraCoded && p.codingType <= kDcIntraCoded;
    if (!writes) continue;
    if (p.codingType == kPredictiveCoded || p.codingType == kBidirectionallyCoded) {
      reads[0] = stores.writer[stores.oldRef][0];
      reads[1] = stores.writer[stores.oldRef][1];
    }
    if (p.codingType == kBidirectionallyCoded) {
      reads[2] = stores.writer[stores.newRef][0];
      reads[3] = stores.writer[stores.newRef][1];
    } else if (p.codingType == kPredictiveCoded && p.secondField != 0 && p.structure != kFramePicture) {
      // The second field of a P frame may predict from the first field, in its own store.
      const int other = p.structure == kBottomField ? 0 : 1;
      reads[2] = stores.writer[stores.newRef][other];
    }
    for (int field = 0; field < 2; ++field)
      if ((fields & (1 << field)) != 0) stores.writer[target][field] = static_cast<int16_t>(i);
  }

  // Back from the bitmap: the last picture's store, both fields, and everything they predict from.
  const int output = stores.Target(plan.picture[plan.pictures - 1]);
  plan.needed = 0;
  AddToDecodeSet(plan, stores.writer[output][0]);
  AddToDecodeSet(plan, stores.writer[output][1]);
}

void AddToDecodeSet(DecodePlan& plan, int16_t index) {
  int16_t pending[maxPictures * 4 + 1];
  int32_t top = 0;
  pending[top++] = index;
  while (top > 0) {
    const int16_t i = pending[--top];
    if (i < 0 || plan.picture[i].needed) continue;
    plan.picture[i].needed = true;
    ++plan.needed;
    for (int16_t r : plan.picture[i].reads) pending[top++] = r;
  }
}

PlannedLoop RunPlannedLoop(CVideoDecoder& decoder, const uint8_t* stream, int32_t length, const int32_t* cancelFlag,
                           GrabReport& report) {
  std::unique_ptr<DecodePlan> plan = NewObject<DecodePlan>();
  if (!plan || PlanCall(stream, length, cancelFlag, *plan) != kOk || plan->pictures == 0) return PlannedLoop::kNoPlan;

  report.pictures = plan->pictures;
  for (int32_t i = 0; i < plan->pictures; ++i) report.pictureTypes[i] = PictureTypeLetter(plan->picture[i].codingType);
  report.pictureTypes[plan->pictures] = '\0';
  if (plan->outcome != GrabOutcome::kPicture) {
    // Cancelled: null in the full loop too, whatever the pictures hold. Too many pictures or a
    // frame number that fails: the full loop decodes its way to the same end.
    report.status = plan->status;
    report.outcome = plan->outcome;
    return PlannedLoop::kSettled;
  }
  ChooseDecodeSet(*plan);
  // A picture cut short (the usual end of a truncated file) shows through its gaps the picture its
  // store held: the pass runs again with that picture in the set, a few times at most.
  for (int attempt = 0; attempt < kMaxDecodePasses; ++attempt) {
    if (attempt > 0) {
      decoder.Close();
      if (decoder.Open(stream, length, grabRingSize) != kOk) break;
    }
    ++report.decodePasses;
    const DecodePass pass = DecodePlannedPictures(decoder, *plan, cancelFlag, report);
    if (pass == DecodePass::kPicture || pass == DecodePass::kCancelled) {
      report.outcome = pass == DecodePass::kPicture ? GrabOutcome::kPicture : GrabOutcome::kCancelled;
      return PlannedLoop::kSettled;
    }
    if (pass == DecodePass::kFailed) break;
  }
  return PlannedLoop::kHandOver;
}

}  // namespace framelift
