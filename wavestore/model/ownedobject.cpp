#include "wavestore/model/ownedobject.h"

#include <exception>
#include <utility>
#include <vector>

#include "platform/base/exceptions.h"

namespace {

// What runs on this thread while archives are read, innermost last.
struct Context {
  enum Kind {
    kMember,     // a new object of a list is being read
    kOwnerRead,  // the owner reference of `object` is being read; a new owner may borrow it
    kGuard,      // an object reads lists that may borrow (COwnedListGuard)
    kHeld,       // a COwnerReference is alive (not looked at by the rules)
  };
  Context(const CArchive* a, Kind k, CObject* o = nullptr) : archive(a), kind(k), object(o) {}

  const CArchive* archive;
  Kind kind;
  CObject* object;            // kOwnerRead
  CObArray* list = nullptr;   // kOwnerRead: the list that borrowed the object
  std::vector<std::pair<CObArray*, Context*>> borrowed;  // kGuard: lists that borrowed, and from which read
};

thread_local std::vector<Context*> t_contexts;
// Objects that a new owner took while their owner reference was read: object -> that owner, per archive.
thread_local std::vector<std::pair<const CArchive*, std::pair<CObject*, CObject*>>> t_owners;

void Push(Context& context) { t_contexts.push_back(&context); }

void Pop(Context& context) {
  for (size_t i = t_contexts.size(); i-- > 0;) {
    if (t_contexts[i] == &context) {
      t_contexts.erase(t_contexts.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  // No read of the archive runs any more: what was kept for it is of no use.
  for (const Context* c : t_contexts)
    if (c->archive == context.archive) return;
  std::erase_if(t_owners, [&](const auto& entry) { return entry.first == context.archive; });
}

// The innermost contexts of the archive that the rules look at: [0] innermost, [1] the one around it.
std::pair<Context*, Context*> Innermost(const CArchive& ar) {
  Context* found[2] = {nullptr, nullptr};
  int n = 0;
  for (size_t i = t_contexts.size(); i-- > 0 && n < 2;) {
    Context* c = t_contexts[i];
    if (c->archive == &ar && c->kind != Context::kHeld) found[n++] = c;
  }
  return {found[0], found[1]};
}

// The object that owns `object` at the top, following the new owners that took objects.
CObject* RootOf(const CArchive& ar, CObject* object) {
  for (bool moved = true; moved;) {
    moved = false;
    for (const auto& entry : t_owners) {
      if (entry.first == &ar && entry.second.first == object) {
        object = entry.second.second;
        moved = true;
        break;
      }
    }
  }
  return object;
}

void RemoveFromList(CObArray& list, const CObject* object) {
  for (INT_PTR i = list.GetSize() - 1; i >= 0; --i) {
    if (list.GetAt(i) == object) {
      list.RemoveAt(i);
      return;
    }
  }
}

// Reads a reference as a list member; created tells whether it made a new object.
CObject* ReadMember(CArchive& ar, const CRuntimeClass* objectClass, bool& created) {
  Context member(&ar, Context::kMember);
  Push(member);
  // The archive sets the object schema only when it creates an object; a back-reference or a null
  // reference leaves this mark in place. Reading the schema clears the mark again.
  constexpr UINT kNotCreated = 0xFFFFFFFE;
  ar.SetObjectSchema(kNotCreated);
  CObject* object = nullptr;
  try {
    object = ar.ReadObject(objectClass);
  } catch (...) {
    Pop(member);
    throw;
  }
  Pop(member);
  created = ar.GetObjectSchema() != kNotCreated;
  return object;
}

}  // namespace

CObject* ReadOwnedObject(CArchive& ar, const CRuntimeClass* objectClass) {
  bool created = false;
  CObject* object = ReadMember(ar, objectClass, created);
  if (object && !created) AfxThrowArchiveException(CArchiveException::badIndex);
  return object;
}

CObject* ReadOwnedObject(CArchive& ar, const CRuntimeClass* objectClass, CObArray& list, bool& borrowed) {
  bool created = false;
  borrowed = false;
  CObject* object = ReadMember(ar, objectClass, created);
  if (!object) return nullptr;
  if (!created) {
    // Only the new owner being read for the object may take it, and only once.
    auto [guard, read] = Innermost(ar);
    if (!guard || guard->kind != Context::kGuard || !read || read->kind != Context::kOwnerRead ||
        read->object != object || read->list != nullptr)
      AfxThrowArchiveException(CArchiveException::badIndex);
    read->list = &list;
    guard->borrowed.emplace_back(&list, read);
    borrowed = true;
  }
  list.Add(object);
  return object;
}

// The guard and the owner reference keep their context in a member; the context must not move, so it is
// made on the heap.
COwnedListGuard::COwnedListGuard(CArchive& ar) : m_ar(ar), m_uncaught(std::uncaught_exceptions()) {
  Push(*new Context(&ar, Context::kGuard));
}

COwnedListGuard::~COwnedListGuard() {
  Context* guard = nullptr;
  for (size_t i = t_contexts.size(); i-- > 0 && !guard;)
    if (t_contexts[i]->archive == &m_ar && t_contexts[i]->kind == Context::kGuard) guard = t_contexts[i];
  if (!guard) return;
  if (std::uncaught_exceptions() > m_uncaught) {
    // The holder is about to be freed with its lists: what it borrowed belongs to a read further out.
    for (auto& [list, read] : guard->borrowed) {
      RemoveFromList(*list, read->object);
      read->list = nullptr;
    }
  }
  Pop(*guard);
  delete guard;
}

COwnerReference::COwnerReference(CArchive& ar, CObject* self, const CRuntimeClass* ownerClass)
    : m_ar(ar), m_self(self), m_uncaught(std::uncaught_exceptions()) {
  // A new member of a list names its owner by a back-reference; only other objects may be borrowed.
  const Context* innermost = Innermost(ar).first;
  const bool mayBeBorrowed = !innermost || innermost->kind != Context::kMember;
  Context read(&ar, Context::kOwnerRead, self);
  if (mayBeBorrowed) Push(read);
  constexpr UINT kNotCreated = 0xFFFFFFFE;
  ar.SetObjectSchema(kNotCreated);
  CObject* owner = nullptr;
  try {
    owner = ar.ReadObject(ownerClass);
  } catch (...) {
    if (mayBeBorrowed) Pop(read);
    throw;
  }
  const bool created = ar.GetObjectSchema() != kNotCreated;
  CObArray* list = read.list;
  // The held context keeps the archive's bookkeeping (which new owner took what) until this reference
  // ends; it goes in before the read's own context goes out.
  Context* held = new Context(&ar, Context::kHeld);
  Push(*held);
  if (mayBeBorrowed) Pop(read);
  if (owner && created && !list) {
    // A new object that did not take self would be owned by nobody. It may itself belong to a new owner
    // read for it (a recording montage read for a reformatted one): the top one goes, with all it owns.
    delete RootOf(ar, owner);
    Pop(*held);
    delete held;
    AfxThrowArchiveException(CArchiveException::badIndex);
  }
  m_owner = owner;
  if (owner && created) m_list = list;
}

COwnerReference::~COwnerReference() {
  if (m_list) {
    if (std::uncaught_exceptions() > m_uncaught) {
      // Self is freed by the read that fails; the new owner and what owns it are freed here.
      RemoveFromList(*m_list, m_self);
      delete RootOf(m_ar, m_owner);
    } else {
      t_owners.push_back({&m_ar, {m_self, m_owner}});
    }
  }
  Context* held = nullptr;
  for (size_t i = t_contexts.size(); i-- > 0 && !held;)
    if (t_contexts[i]->archive == &m_ar && t_contexts[i]->kind == Context::kHeld) held = t_contexts[i];
  if (held) {
    Pop(*held);
    delete held;
  }
}
