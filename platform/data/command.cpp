/*
 * Runs a command's text with its parameters, either as a statement handed to the connection or as
 * one of two application-lock procedures carried out here. Execute picks the path from the command
 * type. Statements get their input values by position, while the lock procedures look theirs up by
 * name and report through return-value parameters instead of a record set.
 */
#include "platform/data/command.h"

#include "platform/data/connstate.h"
#include "platform/data/sqldialect.h"

namespace Ado {

Parameter Command::CreateParameter(const CString& name, int type, int direction, LONG size, const Value& value) {
  return Parameter{name, type, direction, size, value};
}

Parameter& Command::GetParameter(int index) {
  if (index < 0 || index >= GetParameterCount()) ThrowError(kItemNotFound, "No parameter of that number");
  return m_parameters[static_cast<size_t>(index)];
}

// Case is ignored and the first match wins when names repeat. The reference is to the stored
// parameter, so changes to it count in the next Execute.
Parameter& Command::GetParameter(LPCSTR name) {
  for (auto& p : m_parameters)
    if (p.name.CompareNoCase(name) == 0) return p;
  ThrowError(kItemNotFound, CString("No parameter named ") + name);
}

std::unique_ptr<Recordset> Command::Execute(LONG* recordsAffected, LONG options) {
  LONG type = options == adCmdUnspecified ? m_type : (options & ~static_cast<LONG>(adExecuteNoRecords));
  // Options holding nothing but adExecuteNoRecords leave 0 here, so the command's own type
  // decides.
  if (type <= 0) type = m_type;
  if (recordsAffected) *recordsAffected = 0;
  if (type == adCmdStoredProc) {
    m_connection.State()->errors.clear();
    RunProcedure();
    return nullptr;
  }
  std::vector<Value> inputs;
  // Values go in the order the parameters were added; their names play no part. Output and
  // return-value parameters are skipped.
  for (auto& p : m_parameters)
    if (p.direction == adParamInput || p.direction == adParamInputOutput) inputs.push_back(p.value);
  // Options pass on unmasked, so adExecuteNoRecords still reaches the connection.
  LONG flags = options == adCmdUnspecified ? type : options;
  return m_connection.Execute(m_text, recordsAffected, flags, inputs);
}

void Command::RunProcedure() {
  auto& state = *m_connection.State();
  CString name = m_text;
  name.Trim();
  bool get = name.CompareNoCase("sp_getapplock") == 0;
  bool release = name.CompareNoCase("sp_releaseapplock") == 0;
  if (!get && !release) {
    ComError error(Error{kErrorsInCommand, "Could not find stored procedure '" + name + "'", "Data", "", 0});
    state.errors.push_back(error.Detail());
    throw error;
  }
  // A parameter that is absent, null or empty yields the fallback.
  auto text = [&](LPCSTR key, LPCSTR fallback) {
    for (auto& p : m_parameters)
      if (p.name.CompareNoCase(key) == 0 && !p.value.IsNullOrEmpty()) return p.value.AsText();
    return CString(fallback);
  };
  CString resource = text("@Resource", "");
  CString mode = text("@LockMode", "");
  CString owner = text("@LockOwner", "Transaction");
  CString timeout = text("@LockTimeout", "-1");
  // Stays the result when the arguments are not valid: a call without @LockOwner falls back to
  // "Transaction", fails the owner test and reports -999 without throwing for it.
  int result = -999;
  // Locks belong to the session; the engines have no transaction-owned kind. Names are at most 255 long.
  bool valid = !resource.IsEmpty() && resource.GetLength() <= 255 && owner.CompareNoCase("Session") == 0;
  if (get) {
    bool shared = mode.CompareNoCase("Shared") == 0;
    valid = valid && (shared || mode.CompareNoCase("Exclusive") == 0);
    if (valid) {
      // The time-out is parsed from text, so the fallback "-1" becomes -1.
      int ms = static_cast<int>(Value(timeout).AsInt());
      result = state.Guard([&](detail::Engine& e) { return e.GetAppLock(resource, shared, ms); });
    }
  } else if (valid) {
    result = state.Guard([&](detail::Engine& e) { return e.ReleaseAppLock(resource); });
  } else {
    state.Require();
  }
  // The lock result reaches the caller through these parameters alone, so a command without one
  // learns nothing of a refusal.
  for (auto& p : m_parameters)
    if (p.direction == adParamReturnValue) p.value = Value(result);
}

}  // namespace Ado
