/*
 * Words the time between an event's begin and end, choosing the unit by its length.
 */
#include "tracescope/groups/durationtext.h"

#include "commons/datetime.h"
#include "wavestore/model/stsitm.h"

CString EventDurationText(const CStatusItem& item) {
  const CSDateTime begin = item.GetBeginTime();
  const CSDateTime end = item.GetEndTime();
  if (begin == end) return CString();
  // An event whose end precedes its begin gets the same text as one in order.
  const CSTimeSpan span = end < begin ? begin - end : end - begin;
  const LONG seconds = span.GetTotalSeconds();
  CString text;
  if (seconds > 1799) {
    text = span.AsString(5);
  } else if (seconds > 59) {
    text.Format("%s min", span.AsString(9));
  } else {
    text.Format("%s sec", span.AsString(12));
  }
  return text;
}
