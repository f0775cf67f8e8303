// Fuzz target of the object stream reader: texts, counts, raw blocks and object references of two
// registered classes, read from a memory file over the input. Reading goes on after a failure, as a
// careless caller might, so that what a failure leaves behind is exercised too. Every object created is
// tracked and deleted after the input, so leaks and double deletes of the archive show up under the
// address sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/file.h"

class CFuzzNode : public CObject {
  DECLARE_SERIAL(CFuzzNode)
 public:
  CFuzzNode() { Live().insert(this); }
  ~CFuzzNode() override { Live().erase(this); }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << static_cast<WORD>(1) << m_name;
      ar.WriteCount(m_refs.size());
      for (CObject* ref : m_refs) ar << ref;
      ar << m_value;
      return;
    }
    WORD schema;
    ar >> schema >> m_name;
    DWORD_PTR count = ar.ReadCount();
    for (DWORD_PTR i = 0; i < count; ++i) {
      CObject* ref = ar.ReadObject(RUNTIME_CLASS(CFuzzNode));
      // Touching what comes back catches a reference to an object already deleted.
      if (ref) m_total += static_cast<CFuzzNode*>(ref)->m_name.GetLength();
      m_refs.push_back(ref);
    }
    ar >> m_value;
  }
  // Objects alive, owned by the harness; references between them are not owning.
  static std::set<CFuzzNode*>& Live() {
    static std::set<CFuzzNode*> live;
    return live;
  }
  CString m_name;
  std::vector<CObject*> m_refs;
  double m_value = 0;
  size_t m_total = 0;
};
IMPLEMENT_SERIAL(CFuzzNode, CObject, 1)

class CFuzzLeaf : public CFuzzNode {
  DECLARE_SERIAL(CFuzzLeaf)
 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      CFuzzNode::Serialize(ar);
      ar << m_extra;
      return;
    }
    UINT schema = ar.GetObjectSchema();
    CFuzzNode::Serialize(ar);
    if (schema >= 2) ar >> m_extra;
  }
  LONG m_extra = 0;
};
IMPLEMENT_SERIAL(CFuzzLeaf, CFuzzNode, VERSIONABLE_SCHEMA | 2)

namespace {

void ReadOne(CArchive& ar, BYTE op) {
  switch (op % 6) {
    case 0: {
      CString text;
      ar >> text;
      break;
    }
    case 1: {
      DWORD_PTR count = ar.ReadCount();
      ar.EnsureAvailable(static_cast<ULONGLONG>(count) * sizeof(WORD));
      std::vector<WORD> words(count);
      SerializeElements(ar, words.data(), count);
      break;
    }
    case 2: {
      CObject* object = ar.ReadObject(nullptr);
      if (object && object->IsKindOf(RUNTIME_CLASS(CFuzzNode))) (void)static_cast<CFuzzNode*>(object)->m_value;
      break;
    }
    case 3: {
      CFuzzLeaf* leaf;
      ar >> leaf;
      if (leaf) (void)leaf->m_extra;
      break;
    }
    case 4: {
      BYTE block[300];
      ar.Read(block, op);
      break;
    }
    default: {
      UINT schema;
      DWORD tag;
      ar.ReadClass(nullptr, &schema, &tag);
      break;
    }
  }
}

// A stream of operations and their data, written by the archive itself.
std::string SeedStream() {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    CFuzzNode node;
    CFuzzLeaf leaf;
    node.m_name = "node";
    leaf.m_name = "leaf";
    leaf.m_extra = 7;
    node.m_refs = {&leaf, &node, nullptr};
    leaf.m_refs = {&node};
    ar << static_cast<BYTE>(2) << &node;
    ar << static_cast<BYTE>(3) << &leaf;
    ar << static_cast<BYTE>(0) << CString("text");
    ar << static_cast<BYTE>(1);
    ar.WriteCount(3);
    ar << static_cast<WORD>(1) << static_cast<WORD>(2) << static_cast<WORD>(3);
    ar << static_cast<BYTE>(5);
    ar.WriteClass(RUNTIME_CLASS(CFuzzNode));
    ar << static_cast<BYTE>(4) << static_cast<BYTE>(0x10) << static_cast<BYTE>(0xFE) << static_cast<WORD>(0xFFFF);
    ar.Close();
  }
  std::string bytes(file.GetLength(), '\0');
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

}  // namespace

// Seeds the corpus folder (the first argument that is not an option) when it holds no seed yet, so that
// the fuzzer starts from streams that name the registered classes.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    const char* arg = (*argv)[i];
    if (arg[0] == '-') continue;
    std::string path = std::string(arg) + "/seed-objects";
    if (std::ifstream(path).good()) break;
    std::ofstream(path, std::ios::binary) << SeedStream();
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
  {
    CArchive ar(&file, CArchive::load);
    for (int i = 0; i < 64; ++i) {
      try {
        BYTE op;
        ar >> op;
        ReadOne(ar, op);
      } catch (CArchiveException* e) {
        bool end = e->m_cause == CArchiveException::endOfFile;
        e->Delete();
        if (end) break;
      } catch (CException* e) {
        e->Delete();
        break;
      }
    }
  }
  std::set<CFuzzNode*> left;
  left.swap(CFuzzNode::Live());
  for (CFuzzNode* node : left) delete node;
  return 0;
}
