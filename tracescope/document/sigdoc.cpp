#include "tracescope/document/sigdoc.h"

#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"

IMPLEMENT_DYNCREATE(CSigDoc, CDocument)

namespace {

constexpr UINT kFreeTextText = 61318;

// The find group's value for "every group", beside null.
CStatusGroup* const kAllGroups = reinterpret_cast<CStatusGroup*>(static_cast<intptr_t>(-1));

}  // namespace

CSigDoc::CSigDoc() : m_strLastAnnotation(KvtLoadString(kFreeTextText)) {}

CSigDoc::~CSigDoc() { m_arrChannelOrder.RemoveAll(); }

void CSigDoc::UpdateAllViews(CView* sender, int hint, CObject* object) {
  CDocument::UpdateAllViews(sender, hint, object);
}

void CSigDoc::Serialize(CArchive&) {}

BOOL CSigDoc::IsFindAllGroups() const { return m_pFindGroup == nullptr || m_pFindGroup == kAllGroups; }

BOOL CSigDoc::IsInFindGroup(const CStatusItem* item) const {
  return IsFindAllGroups() || item->GetGroup() == m_pFindGroup;
}

void CSigDoc::MarkSpecialGroup(LPCSTR groupId) {
  const CString id(groupId);
  if (id.CompareNoCase(StsGroupId::kTracesAsObserved) == 0)
    m_bTracesAsObservedGroup = 1;
  else if (id.CompareNoCase(StsGroupId::kBookmark) == 0)
    m_bBookmarkGroup = 1;
}

int CSigDoc::IsSpecialGroupMarked(LPCSTR groupId) const {
  const CString id(groupId);
  if (id.CompareNoCase(StsGroupId::kTracesAsObserved) == 0) return m_bTracesAsObservedGroup;
  if (id.CompareNoCase(StsGroupId::kBookmark) == 0) return m_bBookmarkGroup;
  return 0;
}
