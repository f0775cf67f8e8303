#include "testsupport/environment.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace testsupport {
namespace {

// The C library's setenv and unsetenv change the process's table of entries in place, or move it and free
// the old one, while other threads of a test process may be walking it (the media framework and the sound
// library look their variables up on threads of their own). A change here makes a new table instead, and
// shows it with one store; the tables and entries made here are kept for the process's life, so a reader
// that took an earlier table still walks valid entries. The C library's own later changes start from the
// table shown. They outlive the static objects too (a variable set for the whole run is given back as the
// process ends), and so does their lock.
struct Kept {
  std::mutex lock;
  std::vector<std::unique_ptr<char*[]>> tables;
  std::vector<std::unique_ptr<char[]>> entries;
};
Kept& Keep() {
  static Kept* kept = new Kept;
  return *kept;
}

// The process's entry of the variable ("NAME=value"), or null.
char* Entry(const std::string& name) {
  for (char** entry = environ; entry && *entry; ++entry)
    if (std::strncmp(*entry, name.c_str(), name.size()) == 0 && (*entry)[name.size()] == '=') return *entry;
  return nullptr;
}

// Shows a table of the process's entries with the variable's replaced by `entry` (null: removed).
void Show(const std::string& name, char* entry) {
  std::vector<char*> entries;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, name.c_str(), name.size()) != 0 || (*e)[name.size()] != '=') entries.push_back(*e);
  if (entry) entries.push_back(entry);
  auto table = std::make_unique<char*[]>(entries.size() + 1);
  for (size_t i = 0; i < entries.size(); ++i) table[i] = entries[i];
  table[entries.size()] = nullptr;
  __atomic_store_n(&environ, table.get(), __ATOMIC_RELEASE);
  Keep().tables.push_back(std::move(table));
}

}  // namespace

ScopedVariable::ScopedVariable(const std::string& name, const std::string& value) : m_name(name) {
  std::lock_guard<std::mutex> lock(Keep().lock);
  m_old = Entry(name);
  const std::string text = name + "=" + value;
  auto entry = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(entry.get(), text.c_str(), text.size() + 1);
  Show(name, entry.get());
  Keep().entries.push_back(std::move(entry));
}

ScopedVariable::~ScopedVariable() {
  std::lock_guard<std::mutex> lock(Keep().lock);
  Show(m_name, m_old);
}

}  // namespace testsupport
