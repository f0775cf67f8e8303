// The archiver interface: how the review program takes a recording's video along when it saves a selection
// of the recording elsewhere, whatever the video's kind.
//
// Order of calls: Create (the factory below); BeginSection/EndSection pairs for the spans to keep, in rising
// time order; GetArchiveSize and/or Archive; Close, which ends the work and destroys the archiver (a caller
// that does not call Close deletes it). Reset forgets the spans given so far. Every operation runs on the
// caller's (user-interface) thread.
//
// The review program is built against this header and calls the operations through the virtual table: do
// not reorder, insert or remove any.
#pragma once

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CWnd;

class CDvArchiver : public CObject {
 public:
  CDvArchiver() = default;
  ~CDvArchiver() override = default;

  // The begin of the next span to keep.
  virtual void BeginSection(CSDateTime begin) = 0;
  // Ends the span begun; the parts of it that lie in recorded video are kept.
  virtual void EndSection(CSDateTime end) = 0;
  // The bytes of video Archive is expected to write for the spans given so far; 0 when there is nothing.
  virtual __int64 GetArchiveSize() = 0;
  // Writes the video of the spans beside the destination signal file (in its folder "DV", which the caller
  // has made, for a folder-based destination), with a progress dialog owned by parent (may be null). FALSE
  // with a user text in errorText: nothing was archived. TRUE: the work ran to its end; after a cancel or a
  // write failure no video file is left and Close reports -1. value: each implementation's own (0 or more).
  virtual BOOL Archive(const char* destination, CWnd* parent, CString& errorText, double value) = 0;
  // Stores the bytes of the files written (-1 when there are none) and destroys the archiver. TRUE.
  virtual BOOL Close(__int64* size) = 0;
  // Forgets the spans given so far.
  virtual void Reset() = 0;

  // Opens the recording's video index and makes the archiver of its kind: the MPEG-4 archiver for kind 2,
  // the MPEG-1/2 archiver otherwise. Null without a text when the index cannot be opened; null with the
  // reason in errorText when the archiver cannot be made. The caller owns the result.
  static CDvArchiver* Create(const char* recordingPath, CString& errorText);
};
