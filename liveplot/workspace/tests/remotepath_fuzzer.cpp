// Fuzz target of the workspace paths in the peers' remote commands: the input up to its first zero byte is a
// command's text, read as the save commands read their path (after the first double quote, less the closing
// one); the text and that path are cut into folder and name as every command cuts its path, and the folder,
// taken as an observer's workspace folder, gives the graph-list folder and the root of the program's folders.
//
// The path lies in the text right after its first quote; a cut gives back the path whole, the folder with its
// last separator ("\" or "/") and a name without one; the derived folders keep the folder's beginning and never lose its
// drive or its first separator, and a workspace's file is the folder, the name and ".lpw".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bedrock/assertion.h"
#include "bedrock/testsupport/privateroot.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"

namespace {

int Quiet(const char*, LONG, BOOL) { return 0; }

CLivePlotDoc* g_document = nullptr;

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool BeginsWith(const CString& text, const CString& head) {
  return text.GetLength() >= head.GetLength() && text.Left(head.GetLength()) == head;
}

// The beginning of a folder that no derivation may cut: the drive with its separator, or the first separator.
CString Kept(const CString& folder) {
  const int length = folder.GetLength();
  if (length >= 2 && folder[1] == ':') return folder.Left(length > 2 && IsSeparator(folder[2]) ? 3 : 2);
  return length >= 1 && IsSeparator(folder[0]) ? folder.Left(1) : CString();
}

void CheckPath(const CString& path) {
  if (CLivePlotDoc::LastSeparator(path) < 0) return;
  CString folder, name;
  CLivePlotDoc::SplitPath(path, folder, name);
  Require(folder + name == path);
  Require(folder.GetLength() > 0 && IsSeparator(folder[folder.GetLength() - 1]));
  Require(CLivePlotDoc::LastSeparator(name) < 0);

  g_document->SetWorkspaceFolder(folder);
  const CString kept = Kept(folder);
  const CString root = g_document->GetObserverRootFolder();
  Require(BeginsWith(folder, root) && BeginsWith(root, kept));
  const CString graphList = g_document->GetGraphListFolder();
  const CString suffix = "GraphList\\";
  Require(graphList.GetLength() >= suffix.GetLength() && graphList.Right(suffix.GetLength()) == suffix);
  const CString head = graphList.Left(graphList.GetLength() - suffix.GetLength());
  Require(BeginsWith(folder, head) && BeginsWith(head, kept));
  if (name != "RestartWorkspace") Require(g_document->GetWorkspacePath(name) == folder + name + ".lpw");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KvtSetAssertHook(&Quiet);
  testsupport::PrivateUserRoot();
  CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
  g_document = new CLivePlotDoc;
  g_document->m_bAutoDelete = FALSE;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  bytes = bytes.substr(0, bytes.find('\0'));
  const CString text = bytes.c_str();
  CString path;
  const int quote = text.Find('"');
  if (CLivePlotDoc::ReadCommandPath(text, &path)) {
    Require(quote >= 0);
    Require(path.GetLength() <= text.GetLength() - quote - 1);
    Require(text.Mid(quote + 1, path.GetLength()) == path);
    CheckPath(path);
  } else {
    // No quote, or none that closes the path as the text's last character.
    const int last = text.GetLength() - 1;
    Require(quote < 0 || last <= quote || text[last] != '"');
  }
  CheckPath(text);
  return 0;
}
