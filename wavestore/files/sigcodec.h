// CSigCoDec: the shape of the stored records of one recording and the conversion between a raw record in
// memory and its stored bytes.
//
// Every signal file keeps one codec. Its record cache holds stored bytes (GetCompRecSize bytes per
// record); reading or writing a record runs the codec between those bytes and the caller's CRawSigRec.
// The samples are AD counts both ways; calibration is applied by the signal file around the codec.
//
// The base class holds no data and cannot be stored or created from a stream; the format of a recording
// derives its own codec (CStdCoDec for the native .SIG file). Compress and DeCompress are on the read and
// write path of every record: implementations allocate nothing per call once the byte array has the record
// size.
#pragma once

#include <vector>

#include "platform/base/archive.h"
#include "platform/base/coll_ob.h"
#include "platform/base/object.h"
#include "platform/base/types.h"
#include "wavestore/model/sigrec.h"

class CSigCoDec : public CObject {
  DECLARE_DYNAMIC(CSigCoDec)

 public:
  // Every codec class overrides it. The base reports a precondition violation (unit SIGCODEC) and leaves
  // the codec unchanged.
  virtual CSigCoDec& operator=(const CSigCoDec& other);

  // Bytes of one stored record.
  virtual UINT GetCompRecSize() const = 0;
  virtual UINT GetNumChannels() const = 0;
  // Samples of the base rate in one record.
  virtual UINT GetSamplesRecord() const = 0;
  // Samples of each channel in one record, GetNumChannels entries (null when there are none). The codec
  // keeps the table; it stays valid until the codec is assigned, loaded or destroyed.
  virtual const WORD* GetSamplesChannel() const = 0;

  // Byte offset of record i in a sample file of such records, one record after the other from offset 0.
  // 64-bit: a long recording passes 4 GiB.
  ULONGLONG GetRecordOffset(DWORD record) const { return static_cast<ULONGLONG>(record) * GetCompRecSize(); }

  // New records of this shape, owned by the caller.
  virtual CRawSigRec* CreateCompatibleRawCapturon() const = 0;
  virtual CFmtSigRec* CreateCompatibleFmtCapturon() const = 0;

  // Record to stored bytes; the byte array is sized to GetCompRecSize first.
  virtual void Compress(const CRawSigRec* record, CByteArray* bytes) const = 0;
  // Stored bytes to record; the byte array is sized to GetCompRecSize first (added bytes are 0).
  virtual void DeCompress(CByteArray* bytes, CRawSigRec* record) const = 0;
  // The stored samples themselves, where the bytes (of GetCompRecSize) hold them as a record of the given
  // layout does, one 16-bit sample after the other with channel c from start[c] on: then the first
  // sample's address within the bytes (valid while they are) and the record's time stamp in time;
  // otherwise nullptr, and DeCompress must convert them. The base returns nullptr.
  virtual const short* StoredSamples(const CByteArray& bytes, const std::vector<WORD>& start, CSDateTime& time) const;

 protected:
  CSigCoDec() = default;
  CSigCoDec(const CSigCoDec&) = default;

  // The stored head of the codecs with a samples-per-channel table: WORD schema 1, WORD channels (the
  // table's size), WORD record size, WORD samples per record, one WORD per channel. Loading refuses a schema
  // above 1 (bad schema) and samples per record 0 (the archive's generic failure: the signal files divide
  // sample positions by it), and checks that the archive holds the table before it is allocated.
  static void StoreTable(CArchive& ar, WORD recSize, WORD samplesRecord, const std::vector<WORD>& table);
  static void LoadTable(CArchive& ar, WORD* recSize, WORD* samplesRecord, std::vector<WORD>* table);
};
