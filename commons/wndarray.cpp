/*
 * Keeps a mutex-guarded list of window pointers, locking once per call. An index or count may be
 * outdated by the next call, so the indexed methods check the range again under their own lock.
 */
#include "commons/wndarray.h"

CArrayNewWindows::~CArrayNewWindows() { ReMoveAll(); }

void CArrayNewWindows::AddNewWindow(CWnd* window) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_windows.Add(window);
}

void CArrayNewWindows::RemoveNewWindow(CWnd* window) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (INT_PTR i = 0; i < m_windows.GetSize(); ++i) {
    if (m_windows.GetAt(i) == window) {
      // Later entries move down one place; a second entry for the same window stays.
      m_windows.RemoveAt(i);
      return;
    }
  }
}

void CArrayNewWindows::RemoveNewWindowAt(int index) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (index >= 0 && index < m_windows.GetSize()) m_windows.RemoveAt(index);
}

CWnd* CArrayNewWindows::GetNewWindowAt(int index) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (index < 0 || index >= m_windows.GetSize()) return nullptr;
  return static_cast<CWnd*>(m_windows.GetAt(index));
}

int CArrayNewWindows::GetNumWindows() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_windows.GetSize());
}

void CArrayNewWindows::SetNumWindows(int count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Shrinking drops entries from the end: going from 5 to 3 loses the last two.
  m_windows.SetSize(count);
}

void CArrayNewWindows::ReMoveAll() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_windows.RemoveAll();
}
