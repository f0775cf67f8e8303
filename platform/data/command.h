// Commands with parameters. A text command holds "?" placeholders that take the input parameters in order.
// Two stored procedures exist, the application locks the catalogue takes on rows it edits:
//   sp_getapplock      @Resource (text, at most 255 characters), @LockMode ("Exclusive" or "Shared"),
//                      @LockOwner ("Session"), @LockTimeout (milliseconds; -1 waits without limit).
//                      @RETURN_VALUE: 0 granted, 1 granted after waiting, -1 time-out, -999 bad parameters.
//   sp_releaseapplock  @Resource, @LockOwner ("Session"). @RETURN_VALUE: 0 released, -999 not held.
// A lock belongs to the connection's session: it lasts until released, until the connection closes, or
// until the process that holds it ends. Any other procedure name is refused with kErrorsInCommand.
#pragma once

#include <memory>
#include <vector>

#include "platform/data/recordset.h"

namespace Ado {

enum ParameterDirectionEnum { adParamUnknown = 0, adParamInput = 1, adParamOutput = 2, adParamInputOutput = 3,
                              adParamReturnValue = 4 };

struct Parameter {
  CString name;
  int type = adVarWChar;
  int direction = adParamInput;
  LONG size = 0;
  Value value;
};

class Command {
 public:
  Command() = default;
  void PutActiveConnection(const Connection& connection) { m_connection = connection; }
  void PutCommandText(const CString& text) { m_text = text; }
  CString GetCommandText() const { return m_text; }
  void PutCommandType(LONG type) { m_type = type; }
  LONG GetCommandType() const { return m_type; }

  Parameter CreateParameter(const CString& name, int type, int direction, LONG size, const Value& value = Value());
  void AppendParameter(const Parameter& parameter) { m_parameters.push_back(parameter); }
  int GetParameterCount() const { return static_cast<int>(m_parameters.size()); }
  Parameter& GetParameter(int index);
  Parameter& GetParameter(LPCSTR name);  // without regard to case; throws kItemNotFound

  // Runs the command (options adCmdText, adCmdStoredProc, optionally with adExecuteNoRecords). Returns the
  // rows of a text command as a static, read-only set, or null.
  std::unique_ptr<Recordset> Execute(LONG* recordsAffected = nullptr, LONG options = adCmdUnspecified);

 private:
  void RunProcedure();

  Connection m_connection;
  CString m_text;
  LONG m_type = adCmdText;
  std::vector<Parameter> m_parameters;
};

}  // namespace Ado
