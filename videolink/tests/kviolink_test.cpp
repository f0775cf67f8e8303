#include "videolink/record/kviolink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mpxfixture.h"
#include "pipefixture.h"
#include "platform/base/debugoutput.h"

namespace {

// Queues a data buffer with the bytes.
void PutData(CKvIOLink& link, const std::string& bytes) {
  LinkBuffer* buffer = link.GetFreeBuffer(0);
  ASSERT_NE(buffer, nullptr);
  std::memcpy(buffer->data(), bytes.data(), bytes.size());
  buffer->length = static_cast<int>(bytes.size());
  ASSERT_TRUE(link.PutUsedBuffer(buffer));
}

// How many free buffers can be had at once now (they are given back).
int FreeBuffers(CKvIOLink& link) {
  std::vector<LinkBuffer*> taken;
  while (LinkBuffer* buffer = link.GetFreeBuffer(0)) taken.push_back(buffer);
  for (LinkBuffer* buffer : taken) link.ReleaseBuffer(buffer);
  return static_cast<int>(taken.size());
}

TEST(KvIOLink, ALinkWithoutBuffersGivesNullAfterItsTimeOut) {
  CKvIOLink link(0, 16);
  EXPECT_EQ(link.GetBufferCount(), 0);
  EXPECT_EQ(link.GetFreeBuffer(5), nullptr);
  EXPECT_EQ(link.GetUsedBuffer(5), nullptr);
  EXPECT_EQ(link.PeekUsedBuffer(0), nullptr);
}

// A free buffer goes before the event; with none free, the event set ends the wait at once.
TEST(KvIOLink, AWaitForAFreeBufferEndsWhenTheEventIsSetAndNoneIsFree) {
  CKvIOLink link(1, 16);
  HANDLE event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  LinkBuffer* buffer = link.GetFreeBufferUnless(event, INFINITE);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(link.GetFreeBufferUnless(event, INFINITE), nullptr);
  EXPECT_TRUE(link.ReleaseBuffer(buffer));
  ResetEvent(event);
  buffer = link.GetFreeBufferUnless(event, 0);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(link.GetFreeBufferUnless(event, 0), nullptr) << "none free and the event not set: the time-out";
  EXPECT_TRUE(link.PutUsedBuffer(buffer));
  EXPECT_EQ(FreeBuffers(link), 0);
  EXPECT_TRUE(link.ReleaseBuffer(link.GetUsedBuffer(0)));
  EXPECT_EQ(FreeBuffers(link), 1);
  CloseHandle(event);
}

TEST(KvIOLink, APriorityMessageOvertakesQueuedData) {
  CKvIOLink link(5, 16);
  PutData(link, "one");
  PutData(link, "two");
  PutData(link, "three");
  EXPECT_EQ(link.WriteMessage(7, "stop", 4), 0);
  EXPECT_EQ(link.WriteMessage(8, nullptr, 0), 0);
  const std::vector<std::pair<int, std::string>> expected = {
      {7, "stop"}, {8, ""}, {0, "one"}, {0, "two"}, {0, "three"}};
  for (const auto& [code, text] : expected) {
    LinkBuffer* buffer = link.GetUsedBuffer(0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->code, code);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->read), buffer->length), text);
    EXPECT_TRUE(link.ReleaseBuffer(buffer));
  }
  EXPECT_EQ(FreeBuffers(link), 5);
}

TEST(KvIOLink, AnOversizeMessageIsDropped) {
  CKvIOLink link(2, 4);
  EXPECT_EQ(link.WriteMessage(3, "12345", 5), 0);
  EXPECT_EQ(link.GetUsedBuffer(0), nullptr);
  EXPECT_EQ(FreeBuffers(link), 2);
}

TEST(KvIOLink, ReadStreamCrossesBuffersAndKeepsTheRestFirst) {
  CKvIOLink link(4, 4);
  PutData(link, "abcd");
  PutData(link, "efgh");
  PutData(link, "ijkl");
  char out[16] = {};
  EXPECT_EQ(link.ReadStream(out, 10, 0), 10);
  EXPECT_EQ(std::string(out, 10), "abcdefghij");
  EXPECT_EQ(FreeBuffers(link), 3);  // the first two came back
  LinkBuffer* rest = link.PeekUsedBuffer(0);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rest->read), rest->length), "kl");
  EXPECT_EQ(link.ReadStream(out, 10, 0), 2);  // then the time-out ends the read
}

TEST(KvIOLink, ReadStreamStopsAtAMessageWhichPeekThenTakes) {
  CKvIOLink link(4, 4);
  PutData(link, "abcd");
  char out[16] = {};
  ASSERT_EQ(link.ReadStream(out, 2, 0), 2);
  link.WriteMessage(9, nullptr, 0);  // goes ahead of the rest of "abcd"
  EXPECT_EQ(link.ReadStream(out, 10, 0), 0);
  LinkBuffer* message = link.PeekUsedBuffer(0);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->code, 9);
  EXPECT_TRUE(link.ReleaseBuffer(message));
  EXPECT_EQ(link.ReadStream(out, 10, 0), 2);
  EXPECT_EQ(std::string(out, 2), "cd");
}

TEST(KvIOLink, WriteStreamFillsBuffersToTheirCapacity) {
  CKvIOLink link(4, 4);
  EXPECT_EQ(link.WriteStream("0123456789", 10, 0), 10);
  std::vector<std::string> buffers;
  while (LinkBuffer* buffer = link.GetUsedBuffer(0)) {
    buffers.emplace_back(reinterpret_cast<char*>(buffer->read), buffer->length);
    link.ReleaseBuffer(buffer);
  }
  EXPECT_EQ(buffers, (std::vector<std::string>{"0123", "4567", "89"}));
  // Without enough free buffers the stream stops at the time-out.
  EXPECT_EQ(link.WriteStream("0123456789abcdefghij", 20, 0), 16);
}

TEST(KvIOLink, FlushUsedGivesEveryQueuedBufferBack) {
  CKvIOLink link(3, 8);
  EXPECT_TRUE(link.FlushUsed());  // an empty queue: one short wait
  EXPECT_EQ(FreeBuffers(link), 3);
  link.WriteStream("0123456789", 10, 0);
  link.WriteMessage(1, nullptr, 0);
  EXPECT_TRUE(link.FlushUsed());
  EXPECT_EQ(link.GetUsedBuffer(0), nullptr);
  EXPECT_EQ(FreeBuffers(link), 3);
}

// A buffer that is not the link's, or not held by the caller, would end in a queue twice or be freed by the
// wrong owner: it is refused.
TEST(KvIOLink, BuffersTheCallerDoesNotHoldAreRefused) {
  vltest::AssertCounter asserts;
  CKvIOLink link(2, 8);
  LinkBuffer* buffer = link.GetFreeBuffer(0);
  ASSERT_NE(buffer, nullptr);
  EXPECT_TRUE(link.ReleaseBuffer(buffer));
  EXPECT_FALSE(link.ReleaseBuffer(buffer));
  LinkBuffer foreign{};
  EXPECT_FALSE(link.PutUsedBuffer(&foreign));
  buffer = link.GetFreeBuffer(0);
  ASSERT_TRUE(link.PutUsedBuffer(buffer));
  EXPECT_FALSE(link.PutUsedBuffer(buffer));
  EXPECT_EQ(asserts.count(), 3);
  EXPECT_EQ(FreeBuffers(link), 1);
}

// Producers and consumers on their own threads hand every buffer over once; each consumer stops at one
// producer's end. Also run under ThreadSanitizer.
TEST(KvIOLinkThreads, TwoProducersAndTwoConsumersHandOverEveryBuffer) {
  constexpr int kPerProducer = 5000;
  CKvIOLink link(8, sizeof(int));
  std::vector<int> seen[2];
  std::vector<std::unique_ptr<vltest::Worker>> workers;
  for (int p = 0; p < 2; ++p) {
    workers.push_back(std::make_unique<vltest::Worker>([&link, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        LinkBuffer* buffer = link.GetFreeBuffer(INFINITE);
        const int value = p * kPerProducer + i;
        std::memcpy(buffer->data(), &value, sizeof value);
        buffer->length = sizeof value;
        link.PutUsedBuffer(buffer);
      }
      // Each producer's end: an empty data buffer, queued behind its data (a message would overtake it).
      LinkBuffer* end = link.GetFreeBuffer(INFINITE);
      link.PutUsedBuffer(end);
    }));
  }
  for (int c = 0; c < 2; ++c) {
    workers.push_back(std::make_unique<vltest::Worker>([&link, &seen, c] {
      for (;;) {
        LinkBuffer* buffer = link.GetUsedBuffer(INFINITE);
        const bool end = buffer->length == 0;
        int value = 0;
        if (!end) std::memcpy(&value, buffer->read, sizeof value);
        link.ReleaseBuffer(buffer);
        if (end) break;
        seen[c].push_back(value);
      }
    }));
  }
  for (auto& worker : workers) ASSERT_TRUE(worker->Start());
  for (auto& worker : workers) worker->Join();
  std::vector<int> all = seen[0];
  all.insert(all.end(), seen[1].begin(), seen[1].end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), 2u * kPerProducer);
  for (int i = 0; i < 2 * kPerProducer; ++i) ASSERT_EQ(all[i], i);
}

TEST(DebugPrintf, DeliversAtMost1023Characters) {
  std::vector<std::string> texts;
  const platform::DebugOutputSink previous =
      platform::SetDebugOutputSink([&](const std::string& text) { texts.push_back(text); });
  DebugPrintf("frame %d of %s\n", 12, "DV.MPG");
  DebugPrintf("%s", std::string(2000, 'x').c_str());
  platform::SetDebugOutputSink(previous);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "frame 12 of DV.MPG\n");
  EXPECT_EQ(texts[1], std::string(1023, 'x'));
}

}  // namespace
