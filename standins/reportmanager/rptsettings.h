// The report manager stand-in's settings, values of one key of the current user's registry store. Tests
// and installations write them; the server reads them whenever it is created.
//
//   SharedTemplates, LocalTemplates   folders of the templates (with or without closing separator); the
//                                     local one is used when "ForceLocalRptTemplates" of section "Options"
//                                     in the user's "KvDBase.Ini" is 1
//   Viewer, Printer                   programs started with the exported document as their one argument
//   CallLog                           file to which every call is appended as a line (none: no log)
//
// A templates folder holds the template documents (every file but "Templates.ini"), in the order of their
// names; a template's name is its file name without extension, and "Templates.ini" gives its flags as the
// number "Flags" of the section named after it (0 when missing).
//
// A call-log line is the object ("manager", "templates", "template", "reports", "item" or "report"), a
// blank and the slot, then each argument after a tab; a new manager writes "manager created".
#pragma once

namespace rptmgr {

constexpr char kSettingsKey[] = "Software\\Quilmara\\ReportManager";
constexpr char kSharedTemplates[] = "SharedTemplates";
constexpr char kLocalTemplates[] = "LocalTemplates";
constexpr char kViewer[] = "Viewer";
constexpr char kPrinter[] = "Printer";
constexpr char kCallLog[] = "CallLog";
constexpr char kTemplatesIni[] = "Templates.ini";

}  // namespace rptmgr
