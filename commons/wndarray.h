// CArrayNewWindows: the list of additional windows (modeless editors) a program has opened.
//
// Every operation takes the list's own mutex, so windows of several threads may register and unregister at
// the same time. The list holds the pointers only: it never creates, closes or destroys a window.
#pragma once

#include <mutex>

#include "platform/base/coll_ob.h"

class CWnd;

class CArrayNewWindows : public CObject {
 public:
  CArrayNewWindows() = default;
  ~CArrayNewWindows() override;
  CArrayNewWindows(const CArrayNewWindows&) = delete;
  CArrayNewWindows& operator=(const CArrayNewWindows&) = delete;

  void AddNewWindow(CWnd* window);
  // Removes the first entry equal to the pointer, if any.
  void RemoveNewWindow(CWnd* window);
  // An index out of range does nothing.
  void RemoveNewWindowAt(int index);
  // Null for an index out of range.
  CWnd* GetNewWindowAt(int index);
  int GetNumWindows();
  // New entries are null.
  void SetNumWindows(int count);
  void ReMoveAll();

 private:
  CPtrArray m_windows;
  std::mutex m_mutex;
};
