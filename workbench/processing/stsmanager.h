// The registries of event-group handlers: CStsGrpManager maps group ids to group editors, CStsItmManager
// maps them to the editor and the painter of the group's events. Callers ask a manager to edit or paint by
// group id; the manager hands the request to the handler registered for that id, compared without regard
// to case, or to the default handler.
//
// A manager owns every handler given to AddHandler and deletes each distinct object once when it is
// destroyed, so one object must not be registered with two managers, nor serve as both the editor and the
// painter of one CStsItmManager. Failed preconditions are reported with the source name "StsManager"; the
// call then goes on where it can: a null id or handler is not registered (0), and a dispatch without an
// entry and a default, or for a null event, calls nothing (0). Managers are used on the user-interface
// thread only.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/object.h"

class CWnd;
class CView;
class CDC;
class CStatusItem;
class CArrayNewWindows;

// A group editor. The meaning of the target and the two ints belongs to the implementation (for the
// standard editors: the array of groups, the index of the group or a negative value for a new one, and
// nothing). CanCreate answers whether a group of the kind may be created, and on 0 writes the reason to
// show.
//
// The handler interfaces keep their operations in the first slots; the virtual destructor comes after
// them, so that a manager deleting a handler through the interface destroys the whole object.
class CStsGrpEdit {
 public:
  virtual int Edit(CObject* target, int a, int b, CWnd* parent) = 0;
  virtual int CanCreate(const char* groupId, CObject* context, CString& reason) = 0;
  virtual ~CStsGrpEdit() = default;
};

// The editor of an event of a group.
class CStsItmEdit {
 public:
  virtual int Edit(CStatusItem* item, int a, CView* view, CArrayNewWindows* windows) = 0;
  virtual ~CStsItmEdit() = default;
};

// The painter of an event of a group. The four values belong to the implementation.
class CStsItmDraw {
 public:
  virtual void Draw(const CStatusItem* item, CDC* dc, CView* view, LONG a, LONG b, LONG c, LONG d) = 0;
  virtual ~CStsItmDraw() = default;
};

struct tagSTSGRPMAP {
  CString strGroupId;
  CStsGrpEdit* pHandler;
};

struct tagSTSITMMAP {
  CString strGroupId;
  CStsItmEdit* pEditor;
  CStsItmDraw* pPainter;
};

class CStsGrpManager {
 public:
  CStsGrpManager() = default;
  CStsGrpManager(const CStsGrpManager&) = delete;
  CStsGrpManager& operator=(const CStsGrpManager&) = delete;
  // Deletes every distinct handler once.
  virtual ~CStsGrpManager();

  // Registers the handler for the id, and as the default when isDefault is non-zero (a second default is
  // reported and then replaces the first). 1, or 0 with nothing changed when the id is registered already.
  int AddHandler(const char* groupId, CStsGrpEdit* handler, int isDefault);
  // The result of the handler's Edit; the id itself is not passed on.
  int Edit(const char* groupId, CObject* target, int a, int b, CWnd* parent);
  // The result of the handler's CanCreate, given the id as it was registered (the default handler gets
  // the id asked for).
  int CanCreate(const char* groupId, CObject* context, CString& reason);

 private:
  // The entry whose id equals groupId without regard to case; null when none does.
  const tagSTSGRPMAP* Find(const char* groupId) const;

  std::vector<tagSTSGRPMAP> m_entries;
  std::vector<CStsGrpEdit*> m_handlers;
  CStsGrpEdit* m_pDefault = nullptr;
};

class CStsItmManager {
 public:
  CStsItmManager() = default;
  CStsItmManager(const CStsItmManager&) = delete;
  CStsItmManager& operator=(const CStsItmManager&) = delete;
  // Deletes every distinct editor and every distinct painter once.
  virtual ~CStsItmManager();

  // Registers the pair for the id, and as the default pair when isDefault is non-zero. 1, or 0 with
  // nothing changed when the id is registered already.
  int AddHandler(const char* groupId, CStsItmEdit* editor, CStsItmDraw* painter, int isDefault);
  // Paints the event with the painter of its group's id, or with the default painter. The device context
  // may be null.
  void Draw(const CStatusItem* item, CDC* dc, CView* view, LONG a, LONG b, LONG c, LONG d);
  // Edits the event with the editor of its group's id, or with the default editor; the editor's result.
  // The window list may be null.
  int Edit(CStatusItem* item, int a, CView* view, CArrayNewWindows* windows);

 private:
  const tagSTSITMMAP* Find(const CStatusItem* item) const;

  std::vector<tagSTSITMMAP> m_entries;
  std::vector<CStsItmEdit*> m_editors;
  std::vector<CStsItmDraw*> m_painters;
  CStsItmEdit* m_pDefaultEditor = nullptr;
  CStsItmDraw* m_pDefaultPainter = nullptr;
};
