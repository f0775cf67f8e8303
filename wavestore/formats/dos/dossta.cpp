// The ".STA" status index of a recording the suite created in the legacy format (see doshdr.h for the
// layout): the header copy with the ten annotation labels, then the sections, detections and annotations
// as status records, written once by the first flush.
#include <algorithm>
#include <vector>

#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/formats/dos/dossigfile.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

// Groups whose events the index carries as flags of their own (identifiers compared case-sensitively).
constexpr char kSeizureSection[] = "7BC1900E-1F1A-493E-9A39-EA6E7A59EC8D";
constexpr char kSpikeSection[] = "232B1F0E-D9CB-4307-A22D-DA11A500A484";
constexpr char kDosStaOtherDetection[] = "3043C123-5BA0-45AC-BB8A-15508A89B917";
constexpr char kThirdDetection[] = "6F69D0AB-5C98-496C-81F7-577C816CFF6F";

enum : WORD {
  kDosStaSectionBegins = 0x0080,
  kDosStaSectionEnds = 0x0040,
  kPushButtonSectionFlag = 0x0020,
  kPushButtonDetectionFlag = 0x0010,
  kSeizureFlag = 0x0008,
  kOtherDetectionFlag = 0x0004,
  kSpikeFlag = 0x0002,
  kThirdDetectionFlag = 0x0001,
  kOtherSectionFlag = 0x8000,
};

constexpr size_t kLabels = 10;
constexpr size_t kLabelWidth = 9;
constexpr size_t kIndexUsed = 255;
constexpr size_t kIndexEntries = 256;
constexpr size_t kDataEntries = 256;
constexpr size_t kDataEntry = 6;

// Writes status records in index and data blocks; a block goes to the file when it is full.
class StatusIndexWriter {
 public:
  explicit StatusIndexWriter(CFile& file) : m_file(file) { Clear(); }

  void Write(const DOSSTAREC& record) {
    dosfmt::PutU32(m_index.data() + 4 * m_nIndex, static_cast<DWORD>(record.position));
    BYTE* entry = m_data.data() + kDataEntry * m_nData;
    entry[0] = record.hour;
    entry[1] = record.minute;
    entry[2] = record.second;
    entry[3] = record.hundredth;
    dosfmt::PutU16(entry + 4, record.flags);
    if (++m_nIndex == kIndexUsed) WriteIndex();
    if (++m_nData == kDataEntries) WriteData();
  }

  // The rest of the open index block ends the index; the pending blocks follow, the data block first when a
  // filled index block was the last one written.
  void Close() {
    if (m_lastWasIndex) {
      if (m_nData > 0) WriteData();
      WriteIndex();
    } else {
      WriteIndex();
      if (m_nData > 0) WriteData();
    }
  }

 private:
  void Clear() {
    m_index.assign(kIndexEntries * 4, 0xFF);
    m_data.assign(kDataEntries * kDataEntry, 0);
  }
  void WriteIndex() {
    m_file.Write(m_index.data(), static_cast<UINT>(m_index.size()));
    m_index.assign(kIndexEntries * 4, 0xFF);
    m_nIndex = 0;
    m_lastWasIndex = true;
  }
  void WriteData() {
    m_file.Write(m_data.data(), static_cast<UINT>(m_data.size()));
    m_data.assign(kDataEntries * kDataEntry, 0);
    m_nData = 0;
    m_lastWasIndex = false;
  }

  CFile& m_file;
  std::vector<BYTE> m_index, m_data;
  size_t m_nIndex = 0, m_nData = 0;
  bool m_lastWasIndex = false;
};

void SetTime(DOSSTAREC& record, const CSDateTime& time) {
  record.hour = static_cast<BYTE>(time.GetHour());
  record.minute = static_cast<BYTE>(time.GetMinute());
  record.second = static_cast<BYTE>(time.GetSecond());
  record.hundredth = static_cast<BYTE>(time.GetMilliSecond() / 10);
}

bool IsAnnotation(const CStatusGroup* group) {
  return group->GetGroupType() == 3 && group->GetGroupID().CompareNoCase(StsGroupId::kAnnotation) == 0;
}

}  // namespace

bool CDosSigFile::WriteStatusIndex() {
  HDR copy = m_hdrCopy;
  // The annotation labels: the first ten distinct names of the annotations, in event order.
  std::vector<CString> labels;
  const UINT count = GetNumStatusItems();
  for (UINT i = 0; i < count && labels.size() < kLabels; ++i) {
    const CStatusItem* item = GetStatusItemAt(i);
    if (item->GetGroup() == nullptr || !IsAnnotation(item->GetGroup())) continue;
    if (std::find(labels.begin(), labels.end(), item->GetName()) == labels.end()) labels.push_back(item->GetName());
  }
  for (size_t n = 0; n < kLabels; ++n) {
    char* slot = reinterpret_cast<char*>(copy.bytes + dosfmt::kAnnotationLabels + kLabelWidth * n);
    CString text;
    text.Format("ANNOTE%d", static_cast<int>(n));
    dosfmt::PutText(slot, kLabelWidth, n < labels.size() ? labels[n] : text, false);
  }

  const LONG channels = static_cast<LONG>(GetNumChannels());
  auto position = [&](LONG sample) { return static_cast<LONG>(dosfmt::HeaderSize(1) + 2 * channels * sample); };
  CFile file;
  CFileException error;
  if (!file.Open(m_strBasePath + ".STA", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error))
    return false;
  try {
    file.Write(copy.bytes, sizeof copy.bytes);
    StatusIndexWriter writer(file);
    DOSSTAREC current{}, sectionEnd{};
    bool newSegment = true;
    bool firstStart = true;
    for (UINT i = 0; i < count; ++i) {
      const CStatusItem* item = GetStatusItemAt(i);
      const CStatusGroup* group = item->GetGroup();
      if (group == nullptr) continue;
      const CString& id = group->GetGroupID();
      switch (group->GetGroupType()) {
        case 0:
          if (firstStart) {
            sectionEnd.position = 0;
            firstStart = false;
          } else {
            writer.Write(sectionEnd);
            newSegment = true;
          }
          break;
        case 1: {
          if (newSegment) {
            current.position = position(item->GetBeginSample());
            current.flags = kDosStaSectionBegins;
            if (id == StsGroupId::kPushButtonSection) current.flags |= kPushButtonSectionFlag;
            else if (id == kSeizureSection) current.flags |= kSeizureFlag;
            else if (id == kSpikeSection) current.flags |= kSpikeFlag;
            else current.flags |= kOtherSectionFlag;
            SetTime(current, item->GetBeginTime());
            writer.Write(current);
            newSegment = false;
          }
          const LONG end = position(item->GetEndSample() - 63);
          if (end > sectionEnd.position) {
            sectionEnd.position = end;
            sectionEnd.flags = kDosStaSectionEnds;
            SetTime(sectionEnd, item->GetEndTime());
          }
          break;
        }
        case 2:
          current.position = position(item->GetBeginSample());
          SetTime(current, item->GetBeginTime());
          current.flags = id == StsGroupId::kPushButtonDetection ? kPushButtonDetectionFlag
                          : id == kDosStaOtherDetection                ? kOtherDetectionFlag
                          : id == kThirdDetection                ? kThirdDetectionFlag
                                                                 : 0;
          if (current.flags != 0) writer.Write(current);
          break;
        case 3: {
          if (!IsAnnotation(group)) break;
          current.position = position(item->GetBeginSample());
          SetTime(current, item->GetBeginTime());
          auto label = std::find(labels.begin(), labels.end(), item->GetName());
          if (label == labels.end()) {
            if (labels.size() >= kLabels) break;
            labels.push_back(item->GetName());
            label = labels.end() - 1;
          }
          current.flags = static_cast<WORD>(((label - labels.begin()) + 1) << 8);
          writer.Write(current);
          break;
        }
        default:
          break;
      }
    }
    writer.Write(sectionEnd);
    writer.Close();
    file.Close();
  } catch (CException* e) {
    // The index is left as far as it was written; the next flush writes it again from the start.
    e->Delete();
    file.Abort();
    return false;
  }
  return true;
}
