// Two independent decoders (and one encoder) of imploded data, from Debian's packages, used only to check
// the library's streams. Declared apart from the library's header: one of them exports C functions of the
// same names as the library's.
#pragma once

#include <string>
#include <vector>

namespace oracle {

// Each returns false when the decoder refuses the stream.
bool DynamiteExplode(const std::vector<unsigned char>& stream, std::vector<unsigned char>& out);
bool StormExplode(const std::vector<unsigned char>& stream, std::vector<unsigned char>& out);
// The other implementation's compressor, in binary (coded = false) or coded literal mode.
bool StormImplode(const std::vector<unsigned char>& data, unsigned int dictionarySize, bool coded,
                  std::vector<unsigned char>& stream);

}  // namespace oracle
