// CGroupTemplate: a group template, a file with the extension ".GRF" holding event group definitions
// (status groups without events), so that the groups a user defined travel from one recording, or one
// recording template, to the next.
//
// File format (version 8, the only one written; little-endian): WORD 8, LONG count, then count group
// bodies, each the status group's own stored form (CStatusGroup::Serialize) without class tag or object
// header. Versions 1 to 7, an older record layout, are read and rewritten as version 8 the first time they
// are loaded. A damaged file (a negative count, more than 36 default events in a group, a count beyond the
// bytes the file holds, a version of 0 or above 8) is refused as unreadable.
//
// Template groups are the groups a template keeps: every group that is not a section (type 1) and has the
// access value 1, and the bookmark group whatever its access, when its id is written exactly as the
// system writes it.
//
// A template is written through the platform's safe file replacement: a failed write leaves the previous
// file as it was and no partial file behind.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"

class CArchive;
class CSigFile;

class CGroupTemplate : public CObject {
 public:
  // Keeps drive, folder and base name of the path, with the extension ".GRF": "Night1.TEM" and "Night1"
  // both give "Night1.GRF" in the same folder.
  explicit CGroupTemplate(const char* path);
  CGroupTemplate(const CGroupTemplate&) = delete;
  CGroupTemplate& operator=(const CGroupTemplate&) = delete;

  // Appends a new group for every group of the file; the caller owns them. 1 on success, 0 on any failure
  // (groups read before the failure stay appended). An older file is rewritten in the current layout with
  // every group read; a failed rewrite leaves the file as it was and still hands back the groups.
  int LoadGroups(CObArray* groups);
  // Writes the template groups of the array (in array order) as the file, replacing it; the groups stay
  // the caller's. 1, or 0 with the previous file untouched.
  int SaveGroups(CObArray* groups);
  // Saves the recording's template groups as the template: the result of the save, or 1 when the
  // recording has none (the file is then left as it is).
  int CreateFrom(const CSigFile* recording);
  // Adds to the recording every group of the template whose name it does not hold yet (without regard to
  // case) and whose channel it has; the others are deleted. A read-only recording is left alone. 0 when
  // the template cannot be read (nothing is merged), else 1.
  int MergeWith(CSigFile* recording);
  // 1 when the recording holds a group of that name, compared without regard to case.
  int GroupExists(const CSigFile* recording, const char* name);

 private:
  // 1 when the label is empty or names a channel of the recording's first recording montage or of one of
  // its reformatted montages, compared without regard to case.
  int FindChannel(const CSigFile* recording, const char* label);
  // Reads the older layout after its version word; throws CArchiveException for a damaged file.
  void LoadOldGroups(CArchive& ar, CObArray* groups, WORD version);
  // Writes the groups with indexes [first, size) of the array, all of them or only the template groups.
  int WriteGroups(const CObArray& groups, INT_PTR first, bool templateGroupsOnly);

  CString m_strPath;
};
