// CDspRec: one record of a recording prepared for drawing, as many float samples per channel as the
// drawing wants, in the physical units of the formatted record it was filled from.
//
// Filling takes each channel's n source samples to the m samples asked for. With fewer samples wanted
// (m < n) the channel is cut into windows and each pair of outputs is the lowest and the highest sample of
// a window, in the order they occur, so that peaks survive; an odd last output is the sample of the last
// window farthest from the output before it. With as many or more (m >= n) output j is source sample
// j * n / m, so samples repeat. Positions are whole-number quotients computed without overflow.
//
// The buffer (channels x samples floats, channel after channel) stays while the counts stay, so refilling
// a record of the same shape allocates nothing: the review program's page cache and the calibration trace
// window refill display records for every drawn record.
//
// A failed precondition (a channel or sample outside the counts, a channel map entry outside the record,
// slots outside the record) is reported under the unit DSPREC; the call then goes on without touching
// memory outside the buffers, and what could not be read is 0. One thread at a time per object.
#pragma once

#include <memory>

#include "commons/datetime.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CFmtSigRec;

class CDspRec : public CObject {
  DECLARE_DYNCREATE(CDspRec)
 public:
  CDspRec() = default;
  ~CDspRec() override = default;
  CDspRec(const CDspRec&) = delete;
  // Copies counts, times and samples into a buffer of its own.
  CDspRec& operator=(const CDspRec& other);

  // Fills `channels` channels of `samples` samples each; channel i from source channel map[i] (channel i
  // without a map). The record's time is the begin time; the end time lies S / frequency seconds later, S
  // the record's samples per record (its largest channel).
  void Assign(const CFmtSigRec* record, UINT samples, UINT channels, const UINT* map, float frequency);
  // The same with every channel of the record and no map.
  void Assign(const CFmtSigRec* record, UINT samples, float frequency);
  // Every channel of the record seen as `slots` equal slots, of which slots firstSlot .. firstSlot +
  // samples - 1 give the samples: slot by slot when a channel has at most `slots` samples, else one output
  // per slot as in Assign. Begin and end time are those of the first slot and of the end of the last.
  void AssignWithOffset(const CFmtSigRec* record, UINT slots, UINT samples, int firstSlot, float frequency);

  CSDateTime GetTime() const { return m_beginTime; }
  CSDateTime GetEndTime() const { return m_endTime; }
  UINT GetNumChannels() const { return m_nChannels; }
  UINT GetNumSamples() const { return m_nSamples; }

  // The channel's first sample (its samples follow); null after the report for a channel outside.
  float* GetAt(UINT channel);
  const float* GetAt(UINT channel) const;
  // One sample; 0 after the report for an index outside.
  float GetAt(UINT channel, UINT sample) const;
  void SetAll(float value);
  // Every sample of the channel.
  void SetAt(UINT channel, float value);
  void SetAt(UINT channel, UINT sample, float value);

 private:
  // A buffer for the counts: the one held when they are the same, else a new one.
  void Reshape(UINT channels, UINT samples);
  bool ChannelInRange(UINT channel) const;

  UINT m_nChannels = 0;
  UINT m_nSamples = 0;
  CSDateTime m_beginTime;
  CSDateTime m_endTime;
  std::unique_ptr<float[]> m_pData;
};
