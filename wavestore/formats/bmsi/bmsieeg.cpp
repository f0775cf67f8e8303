#include "wavestore/formats/bmsi/bmsieeg.h"

#include <limits>

namespace bmsi {

namespace {

const SFileTypeInfo kFileTypes[] = {
    {3, 768, 1, 0, 0, 12, 0, 0.0f},
    {5, 1341, 1, 4, kProtocolSize4, 10, 5000, 3.0f},
    {6, 1341, 1, 4, kProtocolSize4, 10, 5000, 3.0f},
    {7, 1405, 2, 4, kProtocolSize4, 12, 1350, 3.0f},
    {8, 1405, 2, 4, kProtocolSize4, 12, 1350, 3.0f},
    {9, 860, 2, 6, kProtocolSize6, 12, 1350, 3.0f},
    {10, 860, 2, 6, kProtocolSize6, 12, 1350, 3.0f},
    {11, 796, 2, 6, kProtocolSize6, 10, 5000, 3.0f},
    {12, 796, 2, 6, kProtocolSize6, 10, 5000, 3.0f},
    {15, 0, 2, 0, 0, 0, 0, 0.0f},
};

// File type 3 keeps its gain and volt range in the block after the first 256 bytes.
constexpr size_t kType3Gain = 494;
constexpr size_t kType3VoltRange = 496;

}  // namespace

const SFileTypeInfo* GetFileTypeInfo(int fileType) {
  for (const SFileTypeInfo& type : kFileTypes)
    if (type.nFileType == fileType) return &type;
  return nullptr;
}

bool ParseEegHeader(CByteView bytes, SEegHeader& header) {
  if (!bytes.Has(0, kEegHeaderBytes)) return false;
  header.strName = bytes.Text(0, 18);
  header.strId = bytes.Text(18, 12);
  header.strComment = bytes.Text(30, 30);
  header.strProtocolCode = bytes.Text(60, 2);
  header.strDate = bytes.Text(62, 12);
  header.strTime = bytes.Text(74, 11);
  header.nFileType = bytes.U8(85);
  header.nFrequency = bytes.I16(202);
  header.nChannels = bytes.I16(230);
  return true;
}

bool ParseEegTypeInfo(CByteView bytes, int fileType, SEegTypeInfo& info, CString& error) {
  info = SEegTypeInfo();
  const SFileTypeInfo* type = GetFileTypeInfo(fileType);
  if (!type || type->nHeaderSize == 0) {
    error = "Unsupported BMSI file type";
    return false;
  }
  if (!bytes.Has(0, type->nHeaderSize)) {
    error.Format("BMSI file type %d needs a header of %u bytes; the file holds %u", fileType,
                 static_cast<unsigned>(type->nHeaderSize), static_cast<unsigned>(bytes.Size()));
    return false;
  }
  info.pType = type;
  info.nBits = type->nBits;
  if (fileType == 3) {
    info.nGain = bytes.I16(kType3Gain);
    info.fVoltRange = static_cast<float>(bytes.I16(kType3VoltRange));
  } else {
    info.nGain = type->nGain;
    info.fVoltRange = type->fVoltRange;
    info.protocol.nVersion = type->nProtocolVersion;
    info.protocol.bytes.assign(bytes.Data() + kEegHeaderBytes, bytes.Data() + kEegHeaderBytes + type->nProtocolSize);
  }
  return true;
}

// ---- Data layout ------------------------------------------------------------------------------------------

CDataLayout::CDataLayout(int coding, int channels, int frequency) : m_nCoding(coding), m_nChannels(channels) {
  if (channels < 1 || channels > kMaxChannels) return;
  if (coding == 1) {
    m_nUnitSamples = kRecordSamples;
    m_nUnitBytes = static_cast<size_t>(channels) * 2 * kRecordSamples;
  } else if (coding == 2) {
    // Below 5 Hz a block would hold no sample.
    if (frequency < 5) return;
    m_nUnitSamples = frequency / 5;
    m_nUnitBytes = static_cast<size_t>(channels) * (static_cast<size_t>(m_nUnitSamples) + 1);
  } else {
    return;
  }
  m_bValid = true;
}

LONGLONG CDataLayout::SampleAt(LONGLONG offset) const {
  const LONGLONG channels = m_nChannels;
  if (m_nCoding == 1) return offset / (2 * channels);
  // In a block the first samples take 2 bytes per channel, every later one 1 byte per channel.
  const LONGLONG block = static_cast<LONGLONG>(m_nUnitBytes);
  const LONGLONG rest = offset % block;
  return offset / block * m_nUnitSamples + (rest < 2 * channels ? 0 : (rest - 2 * channels) / channels + 1);
}

LONG CDataLayout::ComputeOffsetSample(LONGLONG offset) const {
  if (!m_bValid || offset < 0) return -1;
  const LONGLONG sample = SampleAt(offset);
  return sample > std::numeric_limits<LONG>::max() ? -1 : static_cast<LONG>(sample);
}

LONG CDataLayout::ComputeMaxSample(LONGLONG dataLength) const {
  if (!m_bValid || dataLength <= 0) return -1;
  // Whole samples only: the sample that holds the last byte may be cut short. The sample that would
  // begin at offset dataLength is the count of those before it.
  LONGLONG samples = SampleAt(dataLength);
  samples -= samples % kRecordSamples;
  const LONGLONG limit = std::numeric_limits<LONG>::max() / kRecordSamples * kRecordSamples;
  if (samples > limit) samples = limit;
  return static_cast<LONG>(samples - 1);
}

bool CDataLayout::DecodeUnit(CByteView unit, int bits, short* values, size_t valueCount) const {
  const size_t channels = static_cast<size_t>(m_nChannels);
  const size_t samples = static_cast<size_t>(m_nUnitSamples);
  if (!m_bValid || bits < 1 || bits > 16 || !values || unit.Size() < m_nUnitBytes || valueCount < samples * channels)
    return false;
  const unsigned mask = (1u << bits) - 1;
  const int zero = 1 << (bits - 1);
  auto word = [&](size_t offset) { return static_cast<short>(static_cast<int>(unit.U16(offset) & mask) - zero); };
  if (m_nCoding == 1) {
    for (size_t i = 0; i < samples * channels; ++i) values[i] = word(2 * i);
    return true;
  }
  for (size_t c = 0; c < channels; ++c) values[c] = word(2 * c);
  // Row j (1 to n - 1) holds one signed difference per channel to sample j - 1; the first samples take
  // 2 x channels bytes, so row j starts at channels x (j + 1).
  for (size_t j = 1; j < samples; ++j)
    for (size_t c = 0; c < channels; ++c)
      values[j * channels + c] =
          static_cast<short>(values[(j - 1) * channels + c] + unit.I8(channels * (j + 1) + c));
  return true;
}

}  // namespace bmsi
