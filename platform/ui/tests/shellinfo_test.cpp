// The shell's type names of files: the MIME database by default, a replaced lookup for tests, and the
// requests that are refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/filesystem.h"
#include "platform/ui/shellinfo.h"

namespace {

TEST(ShellFileInfo, TypeNamesByFileName) {
  SHFILEINFO info;
  // A name the database has never heard of has no type name.
  EXPECT_EQ(SHGetFileInfo("C:\\Berichte\\Befund.qmxyz", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                          SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES),
            0u);
  EXPECT_STREQ(info.szTypeName, "");
  // Plain text is a type every database describes; the file need not exist.
  EXPECT_NE(SHGetFileInfo("/nowhere/Notiz.txt", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                          SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES),
            0u);
  EXPECT_STRNE(info.szTypeName, "");

  // A replaced lookup sees the name without its folder; long names are cut to the field.
  CString asked;
  platform::ui::SetFileTypeNameLookup([&](const CString& name, CString* type) {
    asked = name;
    *type = name == "Befund.doc" ? CString("Word-Dokument f\xFCr Befunde") : CString(std::string(100, 'x').c_str());
    return name != "Befund.xyz";
  });
  struct Case {
    const char* path;
    DWORD_PTR result;
    std::string name;
  } cases[] = {
      {"C:\\Berichte\\Befund.doc", 1, "Word-Dokument f\xFCr Befunde"},
      {"Befund.xyz", 0, ""},
      {"/a/b/Lang.abc", 1, std::string(79, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SHGetFileInfo(c.path, FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                            SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES),
              c.result);
    EXPECT_EQ(std::string(info.szTypeName), c.name);
  }
  EXPECT_EQ(asked, "Lang.abc");

  // Requests the shell is not asked for here.
  EXPECT_EQ(SHGetFileInfo("Befund.doc", 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
  EXPECT_EQ(SHGetFileInfo("Befund.doc", 0, &info, sizeof info - 1, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES), 0u);
  EXPECT_EQ(SHGetFileInfo(nullptr, 0, &info, sizeof info, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES), 0u);
  platform::ui::SetFileTypeNameLookup(nullptr);
}

}  // namespace
