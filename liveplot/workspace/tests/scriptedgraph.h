// A module of the kit whose graph has no window but answers as one would, for the tests of what the
// workspace does over its graphs' time axis and printing: it keeps the shown range, the cursor, the section
// and the tool its window would keep, answers the data range the test sets, and notes in a log the test
// shares between its graphs (their names before the calls) every call of the window operations that leave
// nothing to read back: time scale, time mode, keys, windows made and destroyed, print layout and pages.
// Its calculation starts without a recording (noted). Its colour can be refused (SetColor raises a user exception), as a module refuses one it cannot show.
#pragma once

#include <string>
#include <vector>

#include "kitmodule.h"
#include "platform/base/exceptions.h"

class CScriptedGraph : public CKitModule {
 public:
  // The graph's name, kind and placement; its calls go to the log.
  CScriptedGraph(const char* name, int graphType, std::vector<std::string>* log, double top = -1, double height = -1)
      : m_log(log) {
    SetDefaults();
    SetName(name);
    SetSource(0, 0, "C3");
    SetGraphType(graphType);
    SetPlacement(top, height);
    m_name = name;
  }

  // The data range the graph shows (first to last second).
  void SetData(double last) { m_dataEnd = last; }
  void SetShownRange(double from, double to) { m_from = from, m_to = to; }
  void SetSectionShown(double from, double to) { m_section = true, m_sectionFrom = from, m_sectionTo = to; }
  void SetAxisHeight(UINT pixels) { m_axis = pixels; }
  // The record its calculation reached, and a graph fed from no channel (source montage -1).
  void SetProcessedEnd(UINT end) { m_processedEnd = end; }
  void SetNoChannel() { m_noChannel = true; }
  void RefuseColors() { m_refuse = true; }
  // Its printing throws, as a graph that runs out of memory on the printer's page.
  void RefusePrinting() { m_refusePrinting = true; }
  int GetTool() const { return m_tool; }
  RECT GetPrintRect() const { return m_printRect; }

  void GetXRange(double* from, double* to) override { *from = m_from, *to = m_to; }
  void SetXRange(double from, double to) override { m_from = from, m_to = to; }
  void GetXDataRange(double* first, double* last, double* step) override { *first = 0, *last = m_dataEnd, *step = 1; }
  void DisplayCursor(double x, double) override { m_cursor = x, m_cursorShown = true; }
  int IsCursorVisible() override { return m_cursorShown ? 1 : 0; }
  double GetCursor() override { return m_cursor; }
  void MarkSection(double from, double to, int) override { SetSectionShown(from, to); }
  void HideSection() override { m_section = false, Note("HideSection"); }
  int IsSectionMarked() override { return m_section ? 1 : 0; }
  void GetRectSection(double* from, double* to) override { *from = m_sectionFrom, *to = m_sectionTo; }
  void SetCurrentTool(int tool) override { m_tool = tool; }
  void SetTimeScale(float hours) override { Note("SetTimeScale " + std::to_string(hours)); }
  void SetTimeMode(int mode) override { Note("SetTimeMode " + std::to_string(mode)); }
  void SendKeyDown(int key) override { Note("SendKeyDown " + std::to_string(key)); }
  int CreateGraphWindow(RECT, int last, CWnd*, int keep, int) override {
    Note(std::string("CreateGraphWindow") + (keep ? " keep" : "") + (last ? " last" : ""));
    return 1;
  }
  void DestroyGraphWindow() override { Note("DestroyGraphWindow"); }
  void MoveGraph(int, int, int, int) override {}
  UINT GetProcessedEnd() override { return m_processedEnd; }
  int GetTypeAndSource(int* type, int* montage, int* channel) override {
    const int result = CKitModule::GetTypeAndSource(type, montage, channel);
    if (m_noChannel) *montage = -1;
    return result;
  }
  // The calculation starts without a recording.
  int InitCalculation() override {
    Note("InitCalculation");
    m_initialised = 1;
    return 1;
  }
  int IsInitialized() override { return m_initialised; }
  void ClearInitialized() override { m_initialised = 0; }
  void SetColor(COLORREF color) override {
    if (m_refuse) AfxThrowUserException();
    CKitModule::SetColor(color);
  }
  UINT PrGetXAxisPlacement(CDC*) override { return m_axis; }
  void OnBeginPrinting(CDC*, CPrintInfo*, RECT rect, UINT) override { m_printRect = rect, Note("OnBeginPrinting"); }
  void OnPrint(CDC*, CPrintInfo*) override {
    Note("OnPrint");
    if (m_refusePrinting) AfxThrowUserException();
  }

 private:
  void Note(const std::string& call) {
    if (m_log) m_log->push_back(m_name + " " + call);
  }

  std::vector<std::string>* m_log;
  std::string m_name;
  double m_dataEnd = 0;
  double m_from = 0, m_to = 0;
  double m_cursor = 0;
  bool m_cursorShown = false;
  bool m_section = false;
  double m_sectionFrom = 0, m_sectionTo = 0;
  int m_tool = 0;
  UINT m_axis = 0;
  bool m_refuse = false;
  bool m_refusePrinting = false;
  int m_initialised = 0;
  UINT m_processedEnd = 0;
  bool m_noChannel = false;
  RECT m_printRect{};
};

// The log of CreateGraphWindows making every window anew: the read-outs, then the trend graphs with the time
// scale (8 hours) and time mode they are given, the last one with the time axis.
inline std::vector<std::string> MadeWindows(const std::vector<std::string>& digital,
                                            const std::vector<std::string>& trend) {
  std::vector<std::string> calls;
  for (const std::string& name : digital) calls.push_back(name + " CreateGraphWindow");
  for (size_t p = 0; p < trend.size(); ++p) {
    calls.push_back(trend[p] + " CreateGraphWindow" + (p + 1 == trend.size() ? " last" : ""));
    calls.push_back(trend[p] + " SetTimeScale 8.000000");
    calls.push_back(trend[p] + " SetTimeMode 1");
  }
  return calls;
}
