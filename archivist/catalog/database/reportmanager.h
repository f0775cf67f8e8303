// The report manager: the outside in-process server that writes, shows, prints, imports and removes the
// documents of the catalogue's reports. The catalogue object and the report dialogs reach it only through
// these interfaces.
//
// Every interface is an automation interface whose first own method sits at slot 7: slots 3 to 6 belong to
// the automation dispatch methods, which the suite never calls (declared here as placeholders only so that
// the slots line up). Methods are declared in slot order; a comment gives each method's slot. Every method
// returns an HRESULT, a negative one being a failure. Texts are BSTRs: those passed in are allocated and
// freed by the caller, those given out are the caller's to free. Interfaces given out carry a reference the
// caller releases.
#pragma once

#include "platform/base/com.h"
#include "platform/base/oleauto.h"

// The manager's class, created in process.
constexpr CLSID CLSID_ReportManager = platform::GuidFromText("{4E6EFC08-B3C2-11D3-81D9-00C04F7C196B}");
// The result of creating the manager that means it found no report template.
constexpr HRESULT RPTMGR_E_NOTEMPLATES = static_cast<HRESULT>(0x8004100F);

// Open and print flags.
constexpr LONG kReportOpenReadOnly = 1;
constexpr LONG kReportOpenOption = 2;

// Template flags: the template accepts at most one marked range.
constexpr DWORD kTemplateSingleRange = 4;

// Slots 3 to 6.
struct IReportAutomation : IUnknown {
  STDMETHOD(AutomationSlot3)() PURE;
  STDMETHOD(AutomationSlot4)() PURE;
  STDMETHOD(AutomationSlot5)() PURE;
  STDMETHOD(AutomationSlot6)() PURE;
};

// One report template.
struct IReportTemplate : IReportAutomation {
  STDMETHOD(get_Name)(BSTR* name) PURE;  // 7
  STDMETHOD(TemplateSlot8)() PURE;
  STDMETHOD(TemplateSlot9)() PURE;
  STDMETHOD(TemplateSlot10)() PURE;
  STDMETHOD(TemplateSlot11)() PURE;
  STDMETHOD(TemplateSlot12)() PURE;
  STDMETHOD(TemplateSlot13)() PURE;
  STDMETHOD(TemplateSlot14)() PURE;
  STDMETHOD(TemplateSlot15)() PURE;
  STDMETHOD(get_Flags)(LONG* flags) PURE;  // 16: 32 bits whose meaning is the manager's
};

// The templates, indexed from 0.
struct IReportTemplates : IReportAutomation {
  STDMETHOD(get_Item)(LONG index, IReportTemplate** item) PURE;  // 7
  STDMETHOD(get_Count)(LONG* count) PURE;                        // 8
};

// The report interface of a report item (asked for with QueryInterface).
struct IReport : IReportAutomation {
  STDMETHOD(put_Name)(BSTR name) PURE;  // 7: renames the report
};
QM_DEFINE_IID(IReport, "{426E4E04-B468-11D3-81D9-00C04F7C196B}");

// One report of a file's reports.
struct IReportItem : IReportAutomation {
  STDMETHOD(ItemSlot7)() PURE;
  STDMETHOD(get_ReportId)(BSTR* id) PURE;  // 8: the report's object id
};

// The reports of one file, in the order they were added, indexed from 0.
struct IFileReports : IReportAutomation {
  STDMETHOD(get_Item)(LONG index, IReportItem** item) PURE;  // 7
  STDMETHOD(get_Count)(LONG* count) PURE;                    // 8
  // 9: the file at path as a new report of fileId; the fourth text is the manager's.
  STDMETHOD(Import)(BSTR path, BSTR fileId, BSTR fourthText) PURE;
  STDMETHOD(Remove)(LONG index) PURE;  // 10: deletes the report
};

struct IReportManager : IReportAutomation {
  STDMETHOD(Connect)(BSTR connect, LONG reserved) PURE;  // 7: the catalogue of the connect text
  STDMETHOD(Disconnect)() PURE;                          // 8
  STDMETHOD(CanDisconnect)(LONG reserved) PURE;          // 9: S_OK asks for Disconnect before the release
  // 10: a report of the object from the template; wholeFile 1 or the marked range's start and end.
  STDMETHOD(CreateReport)(LONG templateIndex, BSTR objectId, BSTR authorId, LONG reserved, LONG wholeFile,
                          BSTR rangeStart, BSTR rangeEnd) PURE;
  STDMETHOD(OpenReport)(BSTR reportId, LONG flags) PURE;   // 11
  STDMETHOD(PrintReport)(BSTR reportId, LONG flags) PURE;  // 12
  STDMETHOD(ManagerSlot13)() PURE;
  STDMETHOD(ManagerSlot14)() PURE;
  STDMETHOD(ManagerSlot15)() PURE;
  STDMETHOD(ManagerSlot16)() PURE;
  STDMETHOD(ManagerSlot17)() PURE;
  STDMETHOD(ManagerSlot18)() PURE;
  STDMETHOD(get_FileReports)(BSTR fileId, IFileReports** reports) PURE;  // 19
  STDMETHOD(get_Templates)(IReportTemplates** templates) PURE;           // 20
};
QM_DEFINE_IID(IReportManager, "{2DBD609C-BEAD-4BED-97D4-EA62001C0658}");
