// Texts in Workbench's tests: string arrays as vectors of texts and back, and message texts loaded from
// Workbench's resources (formatted with a key where the message has one).
#pragma once

#include <string>
#include <vector>

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "workbench/framework/workbenchmodule.h"

namespace wbtest {

using Texts = std::vector<std::string>;

inline Texts Of(const CStringArray& array) {
  Texts texts;
  for (INT_PTR i = 0; i < array.GetSize(); ++i) texts.emplace_back(array[i].GetString());
  return texts;
}

inline CStringArray& Fill(CStringArray& array, const Texts& texts) {
  array.RemoveAll();
  for (const std::string& text : texts) array.Add(CString(text.c_str()));
  return array;
}

inline std::string Message(UINT id, const char* key = nullptr) {
  CString text = KvtLoadString(id);
  if (key) text.Format(KvtLoadString(id), key);
  return text.GetString();
}

}  // namespace wbtest
