/*
 * Runs a modal dialog that edits two texts, passing them through a pair of static buffers. The
 * entry function fills these from the caller, the dialog loads its controls from them and stores
 * the edited texts on OK, and the entry function then copies them back and wipes both. The buffers
 * are shared, so only one call may be in progress at a time.
 */
#include "bedrock/credentials.h"

#include <cstring>

#include "bedrock/bedrockmodule.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resource.h"

namespace {

const UINT kCredentialsDialog = 101;
const int kUserNameEdit = 1003;
const int kPasswordEdit = 1004;
const int kBufferSize = 475;

// The texts while the dialog runs; wiped as soon as it has ended.
char g_userName[kBufferSize];
char g_password[kBufferSize];

// The volatile pointer keeps the compiler from dropping stores into memory that is not read
// afterwards.
void Wipe(char* buffer) {
  volatile char* p = buffer;
  for (int i = 0; i < kBufferSize; ++i) p[i] = 0;
}

void CopyIn(char* to, const char* from) {
  std::strncpy(to, from ? from : "", kBufferSize - 1);
  // strncpy writes no terminator when the source has 474 or more characters, so the last byte is
  // set here.
  to[kBufferSize - 1] = '\0';
}

class CCredentialsDlg : public CDialog {
 public:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetDlgItemText(kUserNameEdit, g_userName);
    SetDlgItemText(kPasswordEdit, g_password);
    return TRUE;
  }
  void OnOK() override {
    GetDlgItemText(kUserNameEdit, g_userName, kBufferSize);
    GetDlgItemText(kPasswordEdit, g_password, kBufferSize);
    EndDialog(IDOK);
  }
};

}  // namespace

int GetUserNamePwd(HWND owner, char* userName, char* password) {
  CopyIn(g_userName, userName);
  CopyIn(g_password, password);
  // The template comes from Bedrock's own resources, whatever module the application loads by default.
  HINSTANCE bedrock = BedrockGetInstance();
  HRSRC found = FindResource(bedrock, MAKEINTRESOURCE(kCredentialsDialog), RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(bedrock, found) : nullptr;
  int result = 0;
  if (loaded) {
    CCredentialsDlg dialog;
    dialog.m_nIDHelp = kCredentialsDialog;
    if (dialog.InitModalIndirect(loaded, CWnd::FromHandle(owner))) {
      if (!owner) dialog.m_pParentWnd = nullptr;
      result = dialog.DoModal() == IDOK ? 1 : 0;
    }
  }
  if (result) {
    if (userName) std::memcpy(userName, g_userName, std::strlen(g_userName) + 1);
    if (password) std::memcpy(password, g_password, std::strlen(g_password) + 1);
  }
  // OK, Cancel and a template that cannot be loaded all arrive here.
  Wipe(g_userName);
  Wipe(g_password);
  return result;
}
