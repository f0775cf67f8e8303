#include "archivist/catalog/rights/permissions.h"

#include <algorithm>
#include <string>

#include "archivist/catalog/ado/dbsourceinfo.h"
#include "bedrock/worktools/worktools.h"
#include "platform/base/cstring.h"

LPCSTR CPermissions::GetDbPassword(LPCSTR connectText) {
  static char password[129];
  CString base = connectText ? connectText : "";
  if (base.IsEmpty()) {
    base = CDbSourceInfo::GetTrueServerName() + "$" +
           CDbSourceInfo::GetDatabaseName(CDbSourceInfo::GetDefaultConnectStr());
  }
  // Each character moves by 1 to 7 places after its position, within the byte values 1 to 255 so that no
  // character becomes the text's end. The scrambler reads the first 64 characters only.
  std::string shifted(base.GetString(), static_cast<size_t>(base.GetLength()));
  for (size_t i = 0; i < shifted.size(); ++i) {
    const unsigned value = static_cast<unsigned char>(shifted[i]);
    shifted[i] = static_cast<char>(1 + (value - 1 + 1 + i % 7) % 255);
  }
  ScrambleText(shifted.c_str(), password, sizeof password);
  std::fill(shifted.begin(), shifted.end(), '\0');
  return password;
}
