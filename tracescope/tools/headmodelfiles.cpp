/*
 * Turns text files of the user folder into electrode and mesh tables, taking a file whole or not
 * at all. The two Load functions share LoadUserFile, which reads the bytes, hands them to the
 * matching parser and reports what the parser refused. Both parsers pull tokens in a fixed order
 * and treat line ends as plain white space. They fill a local table and swap it into the caller's
 * at the very end, which is what keeps the output untouched on failure.
 */
#include "tracescope/tools/headmodelfiles.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/cnumber.h"
#include "platform/base/file.h"

namespace headmodel {
namespace {

// White-space separated tokens of a text that need not end in a NUL.
class Tokens {
 public:
  // Keeps pointers into the caller's text, which must outlive this object.
  Tokens(const char* text, size_t length) : m_p(text), m_end(text + length) {}

  // The next token; false at the end of the text.
  bool Next(const char*& begin, size_t& size) {
    while (m_p < m_end && IsSpace(*m_p)) ++m_p;
    if (m_p == m_end) return false;
    begin = m_p;
    while (m_p < m_end && !IsSpace(*m_p)) ++m_p;
    size = static_cast<size_t>(m_p - begin);
    return true;
  }
  // A whole token that is an integer (optional sign, decimal digits) within the limits.
  bool Int(long low, long high, long& value, const char* what, CString& reason) {
    // The text need not have a NUL after the token, which strtol needs, so the token is copied
    // first; up to 31 characters fit.
    char buffer[32];
    if (!Copy(buffer, what, reason)) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(buffer, &end, 10);
    // A token must be used up to its end: 12x and 12.5 both stop strtol early and are refused.
    if (end == buffer || *end != '\0' || errno == ERANGE) return Fail(reason, "%s is not a whole number", what);
    if (value < low || value > high) return Fail(reason, "%s %ld lies outside %ld to %ld", what, value, low, high);
    return true;
  }
  // A whole token that is a number in the C notation.
  bool Float(float& value, const char* what, CString& reason) {
    char buffer[64];
    if (!Copy(buffer, what, reason)) return false;
    char* end = nullptr;
    const double number = platform::StrToDoubleC(buffer, &end);
    if (end == buffer || *end != '\0') return Fail(reason, "%s is not a number", what);
    value = static_cast<float>(number);
    return true;
  }

  // Returns false in every case, so that a caller can set the reason and leave in one statement.
  static bool Fail(CString& reason, const char* format, ...) {
    va_list args;
    va_start(args, format);
    reason.FormatV(format, args);
    va_end(args);
    return false;
  }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
  template <size_t N>
  bool Copy(char (&buffer)[N], const char* what, CString& reason) {
    const char* begin = nullptr;
    size_t size = 0;
    if (!Next(begin, size)) return Fail(reason, "the file ends before %s", what);
    if (size >= N) return Fail(reason, "%s is too long", what);
    std::memcpy(buffer, begin, size);
    buffer[size] = '\0';
    return true;
  }

  const char* m_p;
  const char* m_end;
};

}  // namespace

bool ParseHeadElectrodes(const char* text, size_t length, std::vector<HeadElectrodeLine>& electrodes,
                         CString& reason) {
  Tokens tokens(text, length);
  long count = 0;
  if (!tokens.Int(0, kMaxHeadElectrodes, count, "the electrode count", reason)) return false;
  // The count was held to its limit before this, so a wrong number in the file cannot ask for a
  // huge table.
  std::vector<HeadElectrodeLine> read(static_cast<size_t>(count));
  for (long i = 0; i < count; ++i) {
    HeadElectrodeLine& line = read[static_cast<size_t>(i)];
    const char* token = nullptr;
    size_t size = 0;
    if (!tokens.Next(token, size)) return Tokens::Fail(reason, "the file ends before electrode %ld", i + 1);
    if (size > static_cast<size_t>(kMaxLabelToken))
      return Tokens::Fail(reason, "the label of electrode %ld is longer than %d characters", i + 1, kMaxLabelToken);
    // The label stands between one delimiter on each side (a token of one character gives an empty label).
    line.label = size > 2 ? CString(token + 1, static_cast<int>(size - 2)) : CString();
    // The pointers stand in the order of the numbers in the file.
    float* fields[] = {&line.x, &line.y, &line.z, &line.radius, &line.theta, &line.phi};
    for (float* field : fields)
      if (!tokens.Float(*field, "a coordinate of an electrode", reason)) return false;
  }
  electrodes.swap(read);
  return true;
}

bool ParseMesh(const char* text, size_t length, Mesh& mesh, CString& reason) {
  Tokens tokens(text, length);
  long vertices = 0;
  if (!tokens.Int(0, kMaxMeshVertices, vertices, "the vertex count", reason)) return false;
  Mesh read;
  read.vertices.resize(static_cast<size_t>(vertices), tagKVTSCALPV{});
  for (tagKVTSCALPV& v : read.vertices) {
    float* fields[] = {&v.x, &v.y, &v.z, &v.nx, &v.ny, &v.nz};
    for (float* field : fields)
      if (!tokens.Float(*field, "a coordinate of a vertex", reason)) return false;
  }
  long triangles = 0;
  // Every triangle takes at least six characters of the text: a larger count cannot be there.
  if (!tokens.Int(0, static_cast<long>(length / 6), triangles, "the triangle count", reason)) return false;
  // For a file within ReadUserFile's limit of 67,108,864 bytes the count is at most 11,184,810,
  // and three times that still fits a 32-bit long.
  read.indices.reserve(static_cast<size_t>(triangles) * 3);
  for (long t = 0; t < triangles * 3; ++t) {
    long index = 0;
    // Without this test the limits below would read 0 to -1 and the reason would mislead.
    if (vertices == 0) return Tokens::Fail(reason, "a triangle without vertices");
    if (!tokens.Int(0, vertices - 1, index, "a vertex index", reason)) return false;
    read.indices.push_back(static_cast<unsigned short>(index));
  }
  mesh.vertices.swap(read.vertices);
  mesh.indices.swap(read.indices);
  return true;
}

bool ReadUserFile(const char* name, std::string& text, CString& reason) {
  const CString path = CString(KvtGetUserPath()) + name;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) {
    reason = "it cannot be opened";
    return false;
  }
  try {
    const ULONGLONG size = file.GetLength();
    // Tested before the size is used for the allocation and narrowed to UINT for the read.
    if (size > kMaxFileBytes) {
      reason = "it is too long";
      return false;
    }
    std::string read(static_cast<size_t>(size), '\0');
    const UINT got = size ? file.Read(read.data(), static_cast<UINT>(size)) : 0;
    // Read may deliver fewer bytes than asked for; the unread rest would otherwise reach the
    // parser as NUL characters.
    read.resize(got);
    text.swap(read);
  } catch (CException* e) {
    // The exception arrives as a pointer, and the handler has to free it.
    e->Delete();
    reason = "it cannot be read";
    return false;
  }
  return true;
}

namespace {

template <class Output, class Parse>
bool LoadUserFile(const char* name, Output& output, Parse parse) {
  std::string text;
  CString reason;
  // A file that could not be read ends here without a report, and its reason is dropped; the
  // report below is for parser refusals.
  if (!ReadUserFile(name, text, reason)) return false;
  if (parse(text.data(), text.size(), output, reason)) return true;
  CString report;
  report.Format("The head model file %s is not used: %s.", name, reason.GetString());
  KvtReportEvent(report);
  return false;
}

}  // namespace

bool LoadHeadElectrodes(const char* name, std::vector<HeadElectrodeLine>& electrodes) {
  return LoadUserFile(name, electrodes, ParseHeadElectrodes);
}

bool LoadMesh(const char* name, Mesh& mesh) { return LoadUserFile(name, mesh, ParseMesh); }

}  // namespace headmodel
