/*
 * Keeps a repository object's name and location in two fixed 256-byte arrays, which are cleared,
 * copied and handed out whole.
 */
#include "dossier/medinforepository.h"

#include <cstring>

namespace {

void CopyText(char (&field)[256], const char* text) {
  std::memset(field, 0, sizeof field);
  // Stops one byte short of the field, so the last zero written by memset stays as the terminator.
  std::strncpy(field, text, sizeof field - 1);
}

}  // namespace

CMedInfoRepository::CMedInfoRepository() {
  std::memset(m_szName, 0, sizeof m_szName);
  std::memset(m_szLocation, 0, sizeof m_szLocation);
}

CMedInfoRepository::CMedInfoRepository(const char*, const char*) : CMedInfoRepository() {}

CMedInfoRepository::CMedInfoRepository(const CMedInfoRepository& other) { *this = other; }

CMedInfoRepository& CMedInfoRepository::operator=(const CMedInfoRepository& other) {
  std::memcpy(m_szName, other.m_szName, sizeof m_szName);
  std::memcpy(m_szLocation, other.m_szLocation, sizeof m_szLocation);
  return *this;
}

CMedInfoRepository::~CMedInfoRepository() = default;

void CMedInfoRepository::SetLocationString(const char* text) {
  if (text) CopyText(m_szLocation, text);
}

void CMedInfoRepository::SetName(const char* text) {
  if (text) CopyText(m_szName, text);
}

void CMedInfoRepository::GetLocationString(char* buffer) {
  // Writes all 256 bytes however short the text is, so the buffer must have room for them.
  if (buffer) std::memcpy(buffer, m_szLocation, sizeof m_szLocation);
}

int CMedInfoRepository::HasInfoPending() { return 0; }

char* CMedInfoRepository::GetName(char* buffer) {
  if (buffer) std::memcpy(buffer, m_szName, sizeof m_szName);
  // Points into the object: it is valid only while the object lives, and a later SetName changes
  // the text behind it.
  return m_szName;
}
