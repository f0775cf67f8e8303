// Fuzz target of the metafile player: the input is taken as a metafile's bytes (its header fixed up often
// enough that the records behind it are reached) and played onto a recording context and a small bitmap.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/ui/metafile.h"
#include "platform/ui/recordingbackend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  // With the first byte odd the header's type, signature and total size are set to fit, so that the
  // records are what varies.
  if (bytes.size() >= 108 && (bytes[0] & 1)) {
    const DWORD type = EMR_HEADER, signature = ENHMETA_SIGNATURE, headerSize = 108;
    const DWORD total = static_cast<DWORD>(bytes.size());
    std::memcpy(bytes.data(), &type, 4);
    std::memcpy(bytes.data() + 4, &headerSize, 4);
    std::memcpy(bytes.data() + 40, &signature, 4);
    std::memcpy(bytes.data() + 48, &total, 4);
  }
  HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  if (!metafile) return 0;
  ENHMETAHEADER header{};
  GetEnhMetaFileHeader(metafile, sizeof header, &header);

  CDC recording;
  platform::ui::DeviceCaps caps;
  caps.width = 640;
  caps.height = 480;
  recording.AttachBackend(std::make_shared<platform::ui::RecordingBackend>(), caps);
  PlayEnhMetaFile(recording.m_hDC, metafile, nullptr);

  CDC memory;
  memory.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateBitmap(32, 32, 1, 32, nullptr);
  memory.SelectObject(&bitmap);
  const RECT target{0, 0, 32, 32};
  PlayEnhMetaFile(memory.m_hDC, metafile, &target);
  DeleteEnhMetaFile(metafile);
  return 0;
}
