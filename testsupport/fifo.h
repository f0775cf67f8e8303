// A named pipe standing in for a device that does not answer: a reader that opens it waits until a writer
// comes, as a read of a hung drive or share waits inside the file system.
#pragma once

#include <chrono>
#include <string>

namespace testsupport {

// Makes a named pipe at the local path; false when it cannot be made.
bool MakeFifo(const std::string& path);
// Opens the pipe's writing end as soon as a reader holds it (waiting up to `limit` for one), writes the
// bytes and closes it, so the reader goes on, reads them and then the end of the file. false when no reader
// came in time or the bytes could not be written.
bool FeedFifo(const std::string& path, const std::string& bytes,
              std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
// Waits up to `limit` until no reader holds the pipe open; true when none does.
bool AwaitFifoUnread(const std::string& path, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

}  // namespace testsupport
