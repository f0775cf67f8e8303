#include "videolink/record/dshowrecorder.h"

CDShowRecorder::~CDShowRecorder() {
  if (m_pDroppedFrames) m_pDroppedFrames->Release();
}

void CDShowRecorder::GetFrameCounts(int* notDropped, int* dropped) {
  long kept = 0, lost = 0;
  if (m_pDroppedFrames) {
    if (FAILED(m_pDroppedFrames->GetNumNotDropped(&kept))) kept = 0;
    if (FAILED(m_pDroppedFrames->GetNumDropped(&lost))) lost = 0;
  }
  if (notDropped) *notDropped = static_cast<int>(kept);
  if (dropped) *dropped = static_cast<int>(lost);
}
