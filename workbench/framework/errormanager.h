// A short list of numbered errors shown to the user in a modal list once new ones have arrived; a modal
// message for one error that keeps reminding the user with a beep until it is confirmed; and a small
// serialisable record of one integer, one text and three further integers.
#pragma once

#include "platform/base/archive.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msgmap.h"

class CErrorManager : public CObject {
 public:
  enum { kMaxErrors = 16, kMaxText = 131 };

  CErrorManager() { Clear(); }
  ~CErrorManager() override = default;

  // Clear, then Translate.
  void Signal(UINT code, const char* text);
  // Adds one error (a null text as an empty one; at most kMaxText characters are kept). A 17th error is
  // reported and dropped.
  void Translate(UINT code, const char* text);
  void Clear();
  int GetNumError() const { return m_nCount; }
  // Index 0 is the most recent error. Outside the list: reported, then 0 and "".
  UINT GetCode(int index) const;
  const char* GetText(int index) const;
  // Shows the error list when forced or when errors arrived since the last clearing or showing.
  void Report(int force);

 private:
  struct Entry {
    UINT code;
    char text[kMaxText + 1];
  };
  // The entry of an index counted from the most recent, or null (reported) outside the list.
  const Entry* At(int index) const;

  Entry m_entries[kMaxErrors];
  int m_nCount;
  BOOL m_bReported;
};

// Workbench's process-wide error manager, which the error list always shows; it lives as long as the library.
CErrorManager& KvtGetErrorManager();

// The modal error message (template 16598): the first beep after 5 s, then one every 3 s until OK. The
// window's close command only silences it.
class CErrDialog : public CDialog {
 public:
  enum { IDD = 16598 };
  // Always without an owner window; the parent is not used.
  CErrDialog(const char* text, CWnd* pParent = nullptr);

  void SetMessageText();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnClose();
  afx_msg void OnTimer(UINT_PTR nIDEvent);

  CString m_strText;

  DECLARE_MESSAGE_MAP()
};

// One integer, a text and three further integers; stored in the object stream as the first integer, the
// text, then the others (schema 10). No part of the suite gives the fields a meaning.
class CDestMsg : public CObject {
  DECLARE_SERIAL(CDestMsg)
 public:
  CDestMsg() = default;
  CDestMsg(const CDestMsg& other) = default;
  CDestMsg& operator=(const CDestMsg& other) = default;
  ~CDestMsg() override = default;

  void Serialize(CArchive& ar) override;
  // A new record with the same fields, owned by the caller.
  virtual CDestMsg* Copy() const { return new CDestMsg(*this); }

  int m_nFirst = 0;
  CString m_strText;
  int m_nSecond = 0;
  int m_nThird = 0;
  int m_nFourth = 0;
};
