/*
 * Carries DDE conversations between programs over local sockets, behind the DDEML functions at the
 * end. A registered service listens on a socket file; DdeConnect tries the matching files and
 * sends a connect request. One detached I/O thread accepts and reads, then posts frames to the
 * thread that called DdeInitialize, where the application's callback runs. A synchronous client
 * call sends a frame and runs a modal loop on that thread until the posted answer fills in its
 * result. Core holds the shared tables under one lock, which is released around callbacks, sends
 * and waits. DdeInitialize comes first, since it prepares the message queue and starts the I/O
 * thread.
 */
#include "platform/base/dde.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/base/clockwait.h"
#include "platform/base/encoding.h"
#include "platform/base/ipcframe.h"
#include "platform/base/ipcsocket.h"
#include "platform/base/kernel.h"
#include "platform/base/modalloop.h"
#include "platform/base/msgqueue.h"
#include "platform/base/thread.h"

namespace platform {
namespace dde {

namespace {

// Time-outs run on the platform's clock (systime.h), in nanoseconds, so that a test clock governs them too.
constexpr ULONGLONG kNanosecondsPerMillisecond = 1'000'000ULL;
// How long DdeConnect waits for one server's answer to its connect request.
constexpr ULONGLONG kConnectWait = 5000 * kNanosecondsPerMillisecond;
// Longest text DdeCreateStringHandle takes, in bytes without the closing zero: 255 passes, 256 is
// refused.
constexpr size_t kMaxString = 255;

// Frames between the ends of a conversation (their fields as ipcframe.h writes them).
enum Frame : uint8_t {
  // These numbers travel between processes, so both ends must agree on them; renumbering breaks
  // talk with a program built on the old values.
  kHello = 1,     // client: service (may be empty), topic, process id, instance
  kAck = 2,       // server: accepted, service
  kExecute = 3,   // client: tx, data
  kRequest = 4,   // client: tx, format, item
  kPoke = 5,      // client: tx, format, item, data
  kAdvStart = 6,  // client: tx, format, item, flags
  kAdvStop = 7,   // client: tx, format, item
  kReply = 8,     // server: tx, status flags, has data, format, data
  kAdvData = 9,   // server: format, item, has data, data
};

using Writer = ipc::FrameWriter;
using Reader = ipc::FrameParser;

// Its address is the HDDEDATA handle. Core::data lists the live objects, so a handle is looked up
// there before it is dereferenced.
struct DataObject {
  std::string bytes;  // std::string keeps a zero byte after the data for DdeAccessData
  // Holds a reference to the atom, or is 0 when the data belongs to no item.
  uintptr_t item = 0;
  UINT format = 0;
  // When set, the object outlives being returned from a callback or passed to a transaction; it
  // goes with DdeFreeDataHandle or with its instance.
  bool appOwned = false;
  DWORD instance = 0;
};

// One entry per distinct text, ignoring case, shared by the instances of the process. It lives
// while refs is above zero.
struct Atom {
  std::string text;
  int refs = 0;
};

// An item a client wants to hear about. A link stored in Conv::links holds one reference to its
// item.
struct AdviseLink {
  uintptr_t item;
  UINT format;
  bool noData;
};

// The answer slot of one client transaction. It lives on the stack of DdeClientTransaction, which
// removes the pointer from Conv::pending before it returns.
struct Pending {
  bool done = false;
  DWORD status = 0;
  bool hasData = false;
  UINT format = 0;
  std::string data;
  UINT error = DMLERR_NO_ERROR;
};

// Both ends start in Connecting. The server's decision leads to Connected or Refused, and Drop
// sets Gone, so a wait for the connection ends on whatever is not Connecting.
enum class ConvState { Connecting, Connected, Refused, Gone };

// One end of a conversation; its id is the HCONV. It is shared because calls posted to the owner
// thread, and the poll list, may still hold it after it has left Core::convs.
struct Conv {
  uintptr_t id = 0;
  DWORD instance = 0;
  bool server = false;
  // Closed and set to -1 by the I/O thread under writeLock, so a sender holding that lock cannot
  // write to a number that has been closed.
  int socket = -1;
  bool dropped = false;  // the I/O thread closes the socket and forgets the conversation
  ConvState state = ConvState::Connecting;
  bool released = false;  // its string references are given back
  std::string offered;    // server: the service of the endpoint the client came through
  uintptr_t service = 0;
  uintptr_t topic = 0;
  ipc::FrameReader reader;
  // Taken after Core::lock when both are needed. Code that holds it must not ask for Core::lock,
  // or the two threads could wait for each other.
  std::mutex writeLock;
  // Numbers the transactions of this conversation; the server repeats the number in its reply so
  // that the client finds the right Pending.
  uint32_t nextTx = 1;
  std::map<uint32_t, Pending*> pending;  // client: transactions waiting on the owner thread
  std::vector<AdviseLink> links;         // server
};

// A registered service's endpoint. Once dropped is set, the service reference is given back and
// the I/O thread closes the socket and deletes the object.
struct Listener {
  int socket = -1;
  std::string path;
  DWORD instance = 0;
  uintptr_t service = 0;
  bool dropped = false;
};

struct Instance {
  DWORD id = 0;
  DWORD thread = 0;
  PFNCALLBACK callback = nullptr;
  DWORD flags = 0;
  UINT lastError = DMLERR_NO_ERROR;
  // A count and not a flag, because a callback that runs a modal loop, as DdeConnect does, can
  // have another callback start inside it.
  int callbacksRunning = 0;
  bool inSyncTransaction = false;
  // One entry per reference, so a string created twice appears twice and has to be freed twice.
  std::vector<uintptr_t> atoms;  // references the instance holds, released by DdeUninitialize
};

// The process's DDE state. One lock guards it; callbacks run without it. The I/O thread accepts,
// reads and closes sockets and hands every frame to the owner thread of the instance concerned.
class Core {
 public:
  static Core& Get() {
    static Core* core = new Core;  // never destroyed: the I/O thread runs until the process ends
    return *core;
  }

  // Not recursive: helpers that take it themselves, such as Call, Flags, SetError, TakeReturned
  // and TempAtom, must be called without it.
  std::mutex lock;
  std::unordered_map<DWORD, std::unique_ptr<Instance>> instances;
  std::unordered_map<uintptr_t, std::shared_ptr<Conv>> convs;
  std::vector<std::unique_ptr<Listener>> listeners;
  std::set<DataObject*> data;
  std::unordered_map<uintptr_t, Atom> atoms;
  std::unordered_map<std::string, uintptr_t> atomsByKey;
  std::multimap<ULONGLONG, DWORD> wakes;  // threads to wake for their time-outs, by the clock's due time
  DWORD nextInstance = 1;
  uintptr_t nextConv = 1;
  // Ids count upward and are not handed out again, so a stale string handle finds no atom instead
  // of another string.
  uintptr_t nextAtom = 0xC000;

  // Under lock.
  void StartIo() {
    // The event descriptor doubles as the mark that the thread has started, so later instances
    // share it.
    if (m_wake >= 0) return;
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::thread([this] { IoLoop(); }).detach();
  }
  // The event's counter remembers a wake written before the I/O thread reaches poll, and several
  // wakes in a row merge into one pass of the loop.
  void WakeIo() {
    if (m_wake < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
  }

 private:
  void IoLoop();
  int m_wake = -1;
};

Instance* FindInstance(Core& c, DWORD id) {
  auto it = c.instances.find(id);
  return it == c.instances.end() ? nullptr : it->second.get();
}

void SetError(DWORD idInst, UINT error) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  if (Instance* inst = FindInstance(c, idInst)) inst->lastError = error;
}

// Upper-cased text under which atoms are found and services compared, so "Prices" and "PRICES" are
// the same string.
std::string AtomKey(const std::string& text) {
  std::string key = text;
  for (char& ch : key) ch = ToUpper1252(ch);
  return key;
}

// Under lock. Takes a reference.
uintptr_t AddAtom(Core& c, const std::string& text) {
  // An empty string has no atom. Its id 0 becomes a null HSZ, and ReleaseAtom ignores 0 because no
  // atom has that id.
  if (text.empty()) return 0;
  const std::string key = AtomKey(text);
  auto it = c.atomsByKey.find(key);
  uintptr_t id;
  if (it != c.atomsByKey.end()) {
    id = it->second;
  } else {
    id = c.nextAtom++;
    c.atomsByKey[key] = id;
    // The first spelling is kept: after "Prices", adding "PRICES" returns the same id, and a query
    // still gives "Prices".
    c.atoms[id].text = text;
  }
  ++c.atoms[id].refs;
  return id;
}

// Under lock. Gives back one reference; the last one removes the text from both maps, which must
// stay in step. An unknown id is ignored.
void ReleaseAtom(Core& c, uintptr_t id) {
  auto it = c.atoms.find(id);
  if (it == c.atoms.end() || --it->second.refs > 0) return;
  c.atomsByKey.erase(AtomKey(it->second.text));
  c.atoms.erase(it);
}

// Under lock. Returns a copy, so the caller can use it after the lock is released; an unknown id
// gives an empty string.
std::string AtomText(Core& c, uintptr_t id) {
  auto it = c.atoms.find(id);
  return it == c.atoms.end() ? std::string() : it->second.text;
}

HSZ ToHsz(uintptr_t id) { return reinterpret_cast<HSZ>(id); }
uintptr_t FromHsz(HSZ hsz) { return reinterpret_cast<uintptr_t>(hsz); }
HCONV ToHconv(uintptr_t id) { return reinterpret_cast<HCONV>(id); }

// 64-bit FNV-1a of the upper-cased service name: the file names of a service's endpoints start with it,
// so that a client finds them without reading every endpoint. Two services with the same hash are told
// apart by the name in the connect request.
std::string ServicePrefix(const std::string& service) {
  uint64_t hash = 14695981039346656037ULL;
  for (char ch : AtomKey(service)) {
    hash ^= static_cast<unsigned char>(ch);
    hash *= 1099511628211ULL;
  }
  // The result takes 21 characters: "dde.", sixteen hex digits and a dot. The fixed width keeps
  // one service's prefix from being the start of another's.
  char prefix[40];
  std::snprintf(prefix, sizeof prefix, "dde.%016llx.", static_cast<unsigned long long>(hash));
  return prefix;
}

// Under lock. Takes its own reference to the item. A non-zero item must name a live atom, because
// the map's operator[] would otherwise create an entry without text.
DataObject* NewData(Core& c, DWORD instance, std::string bytes, uintptr_t item, UINT format, bool appOwned) {
  auto* d = new DataObject;
  d->bytes = std::move(bytes);
  d->item = item;
  if (item) ++c.atoms[item].refs;
  d->format = format;
  d->appOwned = appOwned;
  d->instance = instance;
  c.data.insert(d);
  return d;
}

// Under lock.
bool FreeData(Core& c, DataObject* d) {
  // Erasing by address decides whether the handle is live before anything is read through it; an
  // unknown or null handle returns false.
  if (!c.data.erase(d)) return false;
  if (d->item) ReleaseAtom(c, d->item);
  delete d;
  return true;
}

// Under lock. The cast pointer is just a search key until the set confirms it.
DataObject* ValidData(Core& c, HDDEDATA h) {
  auto* d = reinterpret_cast<DataObject*>(h);
  return c.data.count(d) ? d : nullptr;
}

// Called without Core::lock. The write lock keeps frames from different threads whole and holds
// off the I/O thread's close until the send has returned.
bool Send(Conv& conv, const Writer& w) {
  std::lock_guard<std::mutex> guard(conv.writeLock);
  return conv.socket >= 0 && ipc::SendFrame(conv.socket, w.Bytes());
}

// Under lock: the conversation ends on this side; the I/O thread closes its socket.
void Drop(Core& c, Conv& conv) {
  if (conv.dropped) return;
  // The entry stays in Core::convs until the I/O thread's next pass, so code that finds a
  // conversation there has to check dropped as well.
  conv.dropped = true;
  conv.state = ConvState::Gone;
  ::shutdown(conv.socket, SHUT_RDWR);
  // Finishes the transactions still waiting, so that their modal loops end at once and not at
  // their time-out. The Pending objects belong to the waiting calls; the map just forgets them.
  for (auto& p : conv.pending) {
    p.second->done = true;
    p.second->error = DMLERR_SERVER_DIED;
  }
  conv.pending.clear();
  c.WakeIo();
}

// Under lock: drops the conversation and gives back its string references.
void EndConv(Core& c, Conv& conv) {
  Drop(c, conv);
  // The references go back once, although several paths can end the same conversation: a failed
  // send, DdeDisconnect, the partner closing, or DdeUninitialize.
  if (conv.released) return;
  conv.released = true;
  ReleaseAtom(c, conv.service);
  ReleaseAtom(c, conv.topic);
  for (const AdviseLink& link : conv.links) ReleaseAtom(c, link.item);
  conv.links.clear();
}

// Sends without the lock (a send may wait up to the socket's time-out); a conversation whose partner
// cannot take the frame ends. False then.
bool SendOrEnd(Core& c, Conv& conv, const Writer& w) {
  if (Send(conv, w)) return true;
  std::lock_guard<std::mutex> guard(c.lock);
  EndConv(c, conv);
  return false;
}

// Runs the instance's callback on its thread, without the lock.
HDDEDATA Call(DWORD idInst, UINT type, UINT format, uintptr_t conv, uintptr_t hsz1, uintptr_t hsz2, HDDEDATA data,
              ULONG_PTR data1, ULONG_PTR data2) {
  Core& c = Core::Get();
  PFNCALLBACK callback;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    Instance* inst = FindInstance(c, idInst);
    if (!inst) return nullptr;
    callback = inst->callback;
    // While this is above zero, DdeClientTransaction refuses with DMLERR_REENTRANCY.
    ++inst->callbacksRunning;
  }
  HDDEDATA result = callback(type, format, ToHconv(conv), ToHsz(hsz1), ToHsz(hsz2), data, data1, data2);
  std::lock_guard<std::mutex> guard(c.lock);
  // Looked up again, because the callback may have called DdeUninitialize and destroyed the
  // instance.
  if (Instance* inst = FindInstance(c, idInst)) --inst->callbacksRunning;
  return result;
}

// Returns a copy of the instance's flags, or 0 when the instance has ended in the meantime.
DWORD Flags(DWORD idInst) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  Instance* inst = FindInstance(c, idInst);
  return inst ? inst->flags : 0;
}

// Runs fn on the instance's thread (through its message queue).
void OnOwner(Core& c, DWORD instance, std::function<void()> fn) {
  Instance* inst = FindInstance(c, instance);
  if (inst) PostThreadCall(inst->thread, std::move(fn));
}

// A data object handed to a callback: the system frees it after the callback.
struct TransientData {
  HDDEDATA handle = nullptr;
  TransientData(DWORD instance, std::string bytes, uintptr_t item, UINT format) {
    Core& c = Core::Get();
    std::lock_guard<std::mutex> guard(c.lock);
    handle = reinterpret_cast<HDDEDATA>(NewData(c, instance, std::move(bytes), item, format, false));
  }
  ~TransientData() {
    Core& c = Core::Get();
    std::lock_guard<std::mutex> guard(c.lock);
    FreeData(c, reinterpret_cast<DataObject*>(handle));
  }
};

// The bytes of data a callback returned; the object is freed unless the application owns it.
bool TakeReturned(HDDEDATA h, std::string* bytes, UINT* format) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  DataObject* d = ValidData(c, h);
  // A callback that returns null, or something that is not a live handle, has supplied no data.
  if (!d) return false;
  *bytes = d->bytes;
  if (format) *format = d->format;
  // An application-owned object stays, so a server can return the same handle to many requests.
  if (!d->appOwned) FreeData(c, d);
  return true;
}

// Keeps a string alive while a callback sees its handle; an application that wants it longer calls
// DdeKeepStringHandle. The destructor takes Core::lock, so declare a TempAtom before a lock_guard
// in the same scope, to have the guard go first.
struct TempAtom {
  uintptr_t id;
  explicit TempAtom(const std::string& text) {
    Core& c = Core::Get();
    std::lock_guard<std::mutex> guard(c.lock);
    id = AddAtom(c, text);
  }
  ~TempAtom() {
    Core& c = Core::Get();
    std::lock_guard<std::mutex> guard(c.lock);
    ReleaseAtom(c, id);
  }
};

// Server side, on the owner thread: the client's connect request.
void ServeHello(std::shared_ptr<Conv> conv, Reader& r) {
  Core& c = Core::Get();
  const std::string service = r.Str();
  const std::string topic = r.Str();
  const uint32_t clientProcess = r.U32();
  const uint32_t clientInstance = r.U32();
  if (!r.Done()) return;
  const DWORD instance = conv->instance;
  // Both numbers must match: process 1200, instance 1 connecting to its own service is a
  // self-connection, while instance 2 of that process is another partner.
  const BOOL self = clientProcess == static_cast<uint32_t>(::getpid()) && clientInstance == instance;
  const std::string serviceText = conv->offered;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    // A second connect request on a conversation already decided is ignored here.
    if (conv->dropped || conv->state != ConvState::Connecting || !FindInstance(c, instance)) return;
  }
  const DWORD flags = Flags(instance);
  // The flags and the name are settled first, so a request they rule out does not reach the
  // callback. An empty service name matches whatever this endpoint offers.
  bool accept = !(flags & CBF_FAIL_CONNECTIONS) && !(self && (flags & CBF_FAIL_SELFCONNECTIONS)) &&
                (service.empty() || AtomKey(service) == AtomKey(serviceText));
  TempAtom topicAtom(topic);
  TempAtom serviceAtom(serviceText);
  if (accept) accept = Call(instance, XTYP_CONNECT, 0, 0, topicAtom.id, serviceAtom.id, nullptr, 0, self) != nullptr;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    // The callback ran without the lock and may have ended the conversation, for instance through
    // DdeUninitialize.
    if (conv->dropped) return;
    if (accept) {
      // The conversation takes references of its own, since the temporary atoms end with this
      // function.
      conv->service = AddAtom(c, serviceText);
      conv->topic = AddAtom(c, topic);
      conv->state = ConvState::Connected;
    }
  }
  if (!accept) {
    // The refusal goes out before EndConv, which shuts the socket down. The client can then try
    // its next endpoint without sitting out the wait.
    Send(*conv, Writer(kAck).U32(0).Str(serviceText));
    std::lock_guard<std::mutex> guard(c.lock);
    EndConv(c, *conv);
    return;
  }
  if (!(flags & CBF_SKIP_CONNECT_CONFIRMS)) {
    // Queued before the answer goes out, so that it comes before anything the client does next (its
    // disconnect among them); it runs after this handler.
    std::lock_guard<std::mutex> guard(c.lock);
    OnOwner(c, instance, [conv, instance, self] {
      Core& core = Core::Get();
      {
        std::lock_guard<std::mutex> guard(core.lock);
        // This runs later from the queue, so the conversation may have ended since it was posted.
        if (conv->dropped) return;
      }
      Call(instance, XTYP_CONNECT_CONFIRM, 0, conv->id, conv->topic, conv->service, nullptr, 0, self);
    });
  }
  SendOrEnd(c, *conv, Writer(kAck).U32(1).Str(serviceText));
}

// Server side, on the owner thread: one transaction of the client.
void ServeTransaction(std::shared_ptr<Conv> conv, Reader& r) {
  Core& c = Core::Get();
  const Frame type = static_cast<Frame>(r.Type());
  const uint32_t tx = r.U32();
  UINT format = 0;
  std::string item, data;
  uint32_t advFlags = 0;
  // The fields must be read in the order the client wrote them. An execute carries no format or
  // item, so its data follows the transaction number directly.
  if (type != kExecute) format = r.U32();
  if (type != kExecute) item = r.Str();
  if (type == kExecute || type == kPoke) data = r.Str();
  if (type == kAdvStart) advFlags = r.U32();
  if (!r.Done()) return;
  const DWORD instance = conv->instance;
  const DWORD flags = Flags(instance);
  TempAtom itemAtom(item);
  // Stays 0 when a flag forbids the transaction or the callback declines. The reply is still sent,
  // and the client turns 0 into DMLERR_NOTPROCESSED.
  DWORD status = 0;
  std::string replyData;
  bool hasData = false;
  UINT replyFormat = format;
  switch (type) {
    case kExecute:
    case kPoke: {
      // The instance's flags can refuse a whole kind of transaction without running the callback;
      // the other cases do the same.
      if (flags & (type == kExecute ? CBF_FAIL_EXECUTES : CBF_FAIL_POKES)) break;
      TransientData in(instance, data, itemAtom.id, format);
      const UINT xtyp = type == kExecute ? XTYP_EXECUTE : XTYP_POKE;
      // For these two types the callback returns flag bits in place of a handle. The acknowledge
      // and busy bits are kept and the rest is cut off.
      status = static_cast<DWORD>(reinterpret_cast<uintptr_t>(
                   Call(instance, xtyp, format, conv->id, conv->topic, itemAtom.id, in.handle, 0, 0))) &
               (DDE_FACK | DDE_FBUSY);
      break;
    }
    case kRequest: {
      if (flags & CBF_FAIL_REQUESTS) break;
      HDDEDATA out = Call(instance, XTYP_REQUEST, format, conv->id, conv->topic, itemAtom.id, nullptr, 0, 0);
      // The reply takes the format of the returned object, which may differ from the one asked
      // for.
      if (TakeReturned(out, &replyData, &replyFormat)) {
        hasData = true;
        status = DDE_FACK;
      }
      break;
    }
    case kAdvStart: {
      if (flags & CBF_FAIL_ADVISES) break;
      if (!Call(instance, XTYP_ADVSTART | (advFlags & XTYPF_NODATA), format, conv->id, conv->topic, itemAtom.id,
                nullptr, 0, 0))
        break;
      std::lock_guard<std::mutex> guard(c.lock);
      // Comparing ids is enough: itemAtom is alive, so the same text, ignoring case, has the same
      // id in the stored link.
      auto same = [&](const AdviseLink& l) { return l.item == itemAtom.id && l.format == format; };
      auto it = std::find_if(conv->links.begin(), conv->links.end(), same);
      if (it == conv->links.end()) {
        conv->links.push_back(AdviseLink{AddAtom(c, item), format, (advFlags & XTYPF_NODATA) != 0});
      } else {
        // A repeated start for the same item and format changes the existing link, so one change
        // of the item does not bring two notices.
        it->noData = (advFlags & XTYPF_NODATA) != 0;
      }
      status = DDE_FACK;
      break;
    }
    case kAdvStop: {
      bool found = false;
      {
        std::lock_guard<std::mutex> guard(c.lock);
        for (auto it = conv->links.begin(); it != conv->links.end(); ++it) {
          if (it->item == itemAtom.id && it->format == format) {
            // itemAtom still holds the string, so its handle stays good for the callback below.
            // The link goes first, so a DdePostAdvise from that callback no longer finds it.
            ReleaseAtom(c, it->item);
            conv->links.erase(it);
            found = true;
            break;
          }
        }
      }
      if (found) {
        Call(instance, XTYP_ADVSTOP, format, conv->id, conv->topic, itemAtom.id, nullptr, 0, 0);
        status = DDE_FACK;
      }
      break;
    }
    default:
      // An unknown frame type gets no reply.
      return;
  }
  {
    std::lock_guard<std::mutex> guard(c.lock);
    // The callback may have disconnected; there is then nobody to answer.
    if (conv->dropped) return;
  }
  SendOrEnd(c, *conv, Writer(kReply).U32(tx).U32(status).U32(hasData).U32(replyFormat).Str(replyData));
}

// Client side, on the owner thread.
void ClientFrame(std::shared_ptr<Conv> conv, Reader& r) {
  Core& c = Core::Get();
  switch (r.Type()) {
    case kAck: {
      const uint32_t ok = r.U32();
      const std::string service = r.Str();
      std::lock_guard<std::mutex> guard(c.lock);
      // Accepts an answer while the connection is still being made. One that arrives after
      // DdeConnect gave up finds the state Gone and takes no atom reference.
      if (!r.Done() || conv->state != ConvState::Connecting) return;
      if (ok) {
        // The server names the service, which matters when the client asked for whatever service
        // would answer.
        conv->service = AddAtom(c, service);
        conv->state = ConvState::Connected;
      } else {
        conv->state = ConvState::Refused;
      }
      return;
    }
    case kReply: {
      const uint32_t tx = r.U32();
      Pending answer;
      answer.status = r.U32();
      answer.hasData = r.U32() != 0;
      answer.format = r.U32();
      answer.data = r.Str();
      std::lock_guard<std::mutex> guard(c.lock);
      // DdeClientTransaction erases its number under the same lock before its Pending goes out of
      // scope, so a pointer found here is still good.
      auto it = conv->pending.find(tx);
      if (!r.Done() || it == conv->pending.end()) return;  // a late answer to a transaction that timed out
      answer.done = true;
      *it->second = std::move(answer);
      conv->pending.erase(it);
      return;
    }
    case kAdvData: {
      const UINT format = r.U32();
      const std::string item = r.Str();
      const bool hasData = r.U32() != 0;
      const std::string data = r.Str();
      if (!r.Done() || conv->state != ConvState::Connected) return;
      TempAtom itemAtom(item);
      if (hasData) {
        TransientData in(conv->instance, data, itemAtom.id, format);
        Call(conv->instance, XTYP_ADVDATA, format, conv->id, conv->topic, itemAtom.id, in.handle, 0, 0);
      } else {
        // A link started with XTYPF_NODATA brings a notice without data, which the callback sees
        // as a null handle.
        Call(conv->instance, XTYP_ADVDATA, format, conv->id, conv->topic, itemAtom.id, nullptr, 0, 0);
      }
      return;
    }
    default:
      return;
  }
}

void HandleFrame(std::shared_ptr<Conv> conv, const std::string& frame) {
  Reader r(frame);
  if (conv->server) {
    // Until the connect request is accepted, other frames from the client are ignored.
    if (r.Type() == kHello) {
      ServeHello(conv, r);
    } else if (conv->state == ConvState::Connected) {
      ServeTransaction(conv, r);
    }
  } else {
    ClientFrame(conv, r);
  }
}

// On the owner thread: the partner's end of the conversation closed.
void HandleGone(std::shared_ptr<Conv> conv) {
  Core& c = Core::Get();
  bool notify;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    // Decided before EndConv changes the state. The callback hears of a disconnect when the
    // partner ended an established conversation, not when this side did.
    notify = !conv->dropped && conv->state == ConvState::Connected;
    if (conv->state == ConvState::Connecting) conv->state = ConvState::Refused;
    EndConv(c, *conv);
  }
  if (notify && !(Flags(conv->instance) & CBF_SKIP_DISCONNECTS))
    Call(conv->instance, XTYP_DISCONNECT, 0, conv->id, 0, 0, nullptr, 0, FALSE);
  std::lock_guard<std::mutex> guard(c.lock);
  // The I/O thread may have removed the entry already; erasing an absent id does nothing.
  c.convs.erase(conv->id);
}

// Each pass closes what was dropped, posts the wakes that are due, rebuilds the poll set under the
// lock and polls without it. Accepting and reading then happen under the lock again.
void Core::IoLoop() {
  std::vector<pollfd> fds;
  std::vector<std::shared_ptr<Conv>> polled;
  std::vector<Listener*> polledListeners;
  for (;;) {
    int timeout = -1;
    {
      std::lock_guard<std::mutex> guard(lock);
      // Close what the owner threads dropped; only this thread closes sockets, so a number it polls is
      // never reused under it.
      for (auto it = listeners.begin(); it != listeners.end();) {
        if ((*it)->dropped) {
          ::close((*it)->socket);
          it = listeners.erase(it);
        } else {
          ++it;
        }
      }
      for (auto it = convs.begin(); it != convs.end();) {
        Conv& conv = *it->second;
        if (conv.dropped) {
          // Waits for a send in progress on another thread before the number is given up.
          std::lock_guard<std::mutex> write(conv.writeLock);
          if (conv.socket >= 0) ::close(conv.socket);
          conv.socket = -1;
          it = convs.erase(it);
        } else {
          ++it;
        }
      }
      const ULONGLONG now = ClockNanoseconds();
      while (!wakes.empty() && wakes.begin()->first <= now) {
        // The empty call has no work to do; its arrival makes the sleeping thread look at its
        // deadline again.
        PostThreadCall(wakes.begin()->second, [] {});
        wakes.erase(wakes.begin());
      }
      if (!wakes.empty()) {
        // Rounded up, since a remaining 0.3 ms cut down to 0 would make poll return at once, over
        // and over, until the deadline.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(RealWait(wakes.begin()->first - now));
        // poll takes an int, so the wait is capped at 1 << 30 ms, about twelve days. A longer one
        // is worked out again on the next pass.
        timeout = static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), 1 << 30));
      }
      // The layout the loops below rely on: entry 0 is the wake event, then the listeners, then
      // the conversations. With two listeners the first conversation is fds[3].
      fds.assign(1, pollfd{m_wake, POLLIN, 0});
      polled.clear();
      polledListeners.clear();
      for (auto& l : listeners) {
        fds.push_back(pollfd{l->socket, POLLIN, 0});
        // A plain pointer lasts until it is used below, because listeners are erased by this
        // thread alone and a growing vector moves the owning pointers, not the objects.
        polledListeners.push_back(l.get());
      }
      for (auto& entry : convs) {
        if (entry.second->socket < 0 || entry.second->dropped) continue;
        fds.push_back(pollfd{entry.second->socket, POLLIN, 0});
        // Holds a share, since an owner thread may erase the conversation from the map during the
        // poll.
        polled.push_back(entry.second);
      }
    }
    // A failed poll, such as one interrupted by a signal, starts over with a fresh set.
    if (::poll(fds.data(), fds.size(), timeout) < 0) continue;
    if (fds[0].revents) {
      uint64_t count;
      // Reading sets the event's counter back to zero; without it the next poll would return at
      // once.
      [[maybe_unused]] ssize_t n = ::read(m_wake, &count, sizeof count);
    }
    std::lock_guard<std::mutex> guard(lock);
    for (size_t i = 0; i < polledListeners.size(); ++i) {
      if (!fds[1 + i].revents) continue;
      Listener& l = *polledListeners[i];
      // The state may have changed while poll ran without the lock, so dropped is checked again
      // here and for the conversations.
      if (l.dropped) continue;
      // One readiness report can stand for several waiting clients, so accepting goes on until
      // Accept returns a negative number.
      for (int s; (s = ipc::Accept(l.socket)) >= 0;) {
        auto conv = std::make_shared<Conv>();
        conv->id = nextConv++;
        conv->instance = l.instance;
        conv->server = true;
        conv->socket = s;
        conv->offered = AtomText(*this, l.service);
        convs[conv->id] = conv;
      }
    }
    for (size_t i = 0; i < polled.size(); ++i) {
      if (!fds[1 + polledListeners.size() + i].revents) continue;
      std::shared_ptr<Conv> conv = polled[i];
      if (conv->dropped || conv->socket < 0) continue;
      std::vector<std::string> frames;
      const bool open = conv->reader.Read(conv->socket, &frames);
      // Posted before HandleGone below, so that what the partner sent just before closing is still
      // handled first.
      for (std::string& frame : frames) OnOwner(*this, conv->instance, [conv, frame] { HandleFrame(conv, frame); });
      if (!open) {
        // The partner is gone: the socket leaves the poll set now, the owner thread ends the conversation.
        {
          std::lock_guard<std::mutex> write(conv->writeLock);
          ::close(conv->socket);
          // Left in the set, a closed connection would keep poll returning at once until the owner
          // thread got round to it.
          conv->socket = -1;
        }
        OnOwner(*this, conv->instance, [conv] { HandleGone(conv); });
      }
    }
  }
}

// The modal loop of a synchronous call on the instance's thread: until done() or the deadline (the clock's
// nanoseconds).
bool ModalWait(const std::function<bool()>& done, ULONGLONG deadline) {
  ModalLoopScope modal;
  Core& c = Core::Get();
  const DWORD self = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> guard(c.lock);
    // Has the I/O thread wake this one at the deadline, as WaitThreadQueue is given no time limit.
    // An entry left over from an early finish just brings an empty call later.
    c.wakes.emplace(deadline, self);
    c.WakeIo();
  }
  // Thread messages have no window to go to. They are put back after the wait for the
  // application's own loop; put back earlier, they would be picked up here again.
  std::vector<MSG> kept;
  bool quit = false;
  int quitCode = 0;
  while (!done() && ClockNanoseconds() < deadline) {
    MSG msg;
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quitCode = static_cast<int>(msg.wParam);
        // A quit ends the wait early and is posted again below, so that the outer message loop
        // sees it too.
        break;
      }
      if (msg.hwnd) {
        DispatchWindowMessage(msg);
      } else {
        kept.push_back(msg);
      }
      continue;
    }
    if (done()) break;
    WaitThreadQueue();
  }
  for (const MSG& msg : kept) PostQueuedMessage(self, msg);
  if (quit) PostQuitMessage(quitCode);
  // Asked once more, so an answer that arrived together with the deadline or a quit still counts.
  return done();
}

}  // namespace

}  // namespace dde
}  // namespace platform

using namespace platform::dde;

UINT DdeInitialize(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD) {
  if (!pidInst || !pfnCallback) return DMLERR_INVALIDPARAMETER;
  Core& c = Core::Get();
  std::string folder;
  if (!platform::ipc::EndpointFolder(&folder)) return DMLERR_SYS_ERROR;
  // The thread's queue, through which callbacks arrive. Made without looking into it: a program that makes
  // an instance while it starts is not yet waiting for input (WaitForInputIdle, winprocess.h).
  platform::PrepareThreadMessageQueue(GetCurrentThreadId());
  std::lock_guard<std::mutex> guard(c.lock);
  // A non-zero id means the instance exists and just its flags change, which its own thread alone
  // may do. Ids start at 1, so 0 can ask for a new instance.
  if (*pidInst) {
    Instance* inst = FindInstance(c, *pidInst);
    if (!inst || inst->thread != GetCurrentThreadId()) return DMLERR_INVALIDPARAMETER;
    inst->flags = afCmd;
    return DMLERR_NO_ERROR;
  }
  auto inst = std::make_unique<Instance>();
  inst->id = c.nextInstance++;
  inst->thread = GetCurrentThreadId();
  inst->callback = pfnCallback;
  inst->flags = afCmd;
  *pidInst = inst->id;
  c.instances[inst->id] = std::move(inst);
  c.StartIo();
  return DMLERR_NO_ERROR;
}

// Ends what the instance owns: endpoints, conversations, data objects and string references. Its
// own callback hears nothing; the partners see their connections close.
BOOL DdeUninitialize(DWORD idInst) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  Instance* inst = FindInstance(c, idInst);
  if (!inst) return FALSE;
  for (auto& l : c.listeners) {
    if (l->instance != idInst || l->dropped) continue;
    ::unlink(l->path.c_str());
    // The socket file is removed at once so that no new client finds it, while the socket itself
    // is left to the I/O thread.
    l->dropped = true;
    ReleaseAtom(c, l->service);
  }
  for (auto it = c.convs.begin(); it != c.convs.end();) {
    Conv& conv = *it->second;
    // EndConv marks the entry without erasing it, so the iterator stays good.
    if (conv.instance == idInst) EndConv(c, conv);
    ++it;
  }
  for (auto it = c.data.begin(); it != c.data.end();) {
    // Stepped forward before FreeData erases the element the iterator stood on.
    DataObject* d = *it++;
    if (d->instance == idInst) FreeData(c, d);
  }
  for (uintptr_t atom : inst->atoms) ReleaseAtom(c, atom);
  c.instances.erase(idInst);
  c.WakeIo();
  return TRUE;
}

UINT DdeGetLastError(DWORD idInst) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  Instance* inst = FindInstance(c, idInst);
  if (!inst) return DMLERR_DLL_NOT_INITIALIZED;
  const UINT error = inst->lastError;
  // Reading the error clears it, so a second call returns DMLERR_NO_ERROR.
  inst->lastError = DMLERR_NO_ERROR;
  return error;
}

HSZ DdeCreateStringHandle(DWORD idInst, LPCSTR psz, int iCodePage) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  Instance* inst = FindInstance(c, idInst);
  if (!inst) return nullptr;
  if (!psz || (iCodePage != 0 && iCodePage != CP_WINANSI) || std::strlen(psz) > kMaxString) {
    inst->lastError = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  const uintptr_t id = AddAtom(c, psz);
  // An empty string gives a null handle without setting an error, and there is no reference to
  // record.
  if (id) inst->atoms.push_back(id);
  return ToHsz(id);
}

BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  Instance* inst = FindInstance(c, idInst);
  if (!inst) return FALSE;
  // An instance can give back just the references it holds, so a handle it was merely shown in a
  // callback is refused.
  auto it = std::find(inst->atoms.begin(), inst->atoms.end(), FromHsz(hsz));
  if (it == inst->atoms.end()) return FALSE;
  inst->atoms.erase(it);
  ReleaseAtom(c, FromHsz(hsz));
  return TRUE;
}

BOOL DdeKeepStringHandle(DWORD idInst, HSZ hsz) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  Instance* inst = FindInstance(c, idInst);
  // The check comes before operator[], which would create an atom for an unknown handle.
  if (!inst || !c.atoms.count(FromHsz(hsz))) return FALSE;
  ++c.atoms[FromHsz(hsz)].refs;
  inst->atoms.push_back(FromHsz(hsz));
  return TRUE;
}

DWORD DdeQueryString(DWORD idInst, HSZ hsz, LPSTR psz, DWORD cchMax, int iCodePage) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  Instance* inst = FindInstance(c, idInst);
  if (!inst) return 0;
  if ((iCodePage != 0 && iCodePage != CP_WINANSI) || !c.atoms.count(FromHsz(hsz))) {
    inst->lastError = DMLERR_INVALIDPARAMETER;
    return 0;
  }
  const std::string& text = c.atoms[FromHsz(hsz)].text;
  // Without a buffer the call gives the length, not counting the closing zero.
  if (!psz) return static_cast<DWORD>(text.size());
  if (cchMax == 0) return 0;
  // Leaves room for the closing zero: "Prices" with cchMax 4 stores "Pri" and returns 3.
  const size_t n = std::min<size_t>(text.size(), cchMax - 1);
  std::memcpy(psz, text.data(), n);
  psz[n] = 0;
  return static_cast<DWORD>(n);
}

int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2) {
  if (hsz1 == hsz2) return 0;
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  const int order = platform::CompareNoCase1252(AtomText(c, FromHsz(hsz1)), AtomText(c, FromHsz(hsz2)));
  if (order != 0) return order < 0 ? -1 : 1;
  // Handles without a live atom both read as empty text. Their values then settle the order, so
  // different handles do not compare as equal.
  return FromHsz(hsz1) < FromHsz(hsz2) ? -1 : 1;
}

HDDEDATA DdeNameService(DWORD idInst, HSZ hsz1, HSZ, UINT afCmd) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  Instance* inst = FindInstance(c, idInst);
  if (!inst) return nullptr;
  if (inst->flags & APPCMD_CLIENTONLY) {
    inst->lastError = DMLERR_DLL_USAGE;
    return nullptr;
  }
  const uintptr_t service = FromHsz(hsz1);
  if (afCmd & DNS_REGISTER) {
    if (!c.atoms.count(service)) {
      inst->lastError = DMLERR_INVALIDPARAMETER;
      return nullptr;
    }
    // Registering a service again succeeds and keeps the one endpoint.
    for (auto& l : c.listeners)
      if (l->instance == idInst && l->service == service && !l->dropped) return reinterpret_cast<HDDEDATA>(1);
    // The process id and instance keep endpoints apart when several programs offer the same
    // service, for example "dde.", the hash, then ".p1200.1".
    const std::string name =
        ServicePrefix(c.atoms[service].text) + "p" + std::to_string(::getpid()) + "." + std::to_string(idInst);
    auto l = std::make_unique<Listener>();
    l->socket = platform::ipc::Listen(name, &l->path);
    if (l->socket < 0) {
      inst->lastError = DMLERR_SYS_ERROR;
      return nullptr;
    }
    l->instance = idInst;
    l->service = service;
    // The endpoint's own reference keeps the name alive even if the application frees its handle.
    ++c.atoms[service].refs;
    c.listeners.push_back(std::move(l));
    c.WakeIo();
    return reinterpret_cast<HDDEDATA>(1);
  }
  if (afCmd & DNS_UNREGISTER) {
    bool any = false;
    for (auto& l : c.listeners) {
      // A null service handle matches every endpoint of the instance. Conversations already made
      // through an endpoint go on.
      if (l->instance != idInst || l->dropped || (service && l->service != service)) continue;
      ::unlink(l->path.c_str());
      l->dropped = true;
      ReleaseAtom(c, l->service);
      any = true;
    }
    c.WakeIo();
    if (!any) {
      inst->lastError = DMLERR_INVALIDPARAMETER;
      return nullptr;
    }
    return reinterpret_cast<HDDEDATA>(1);
  }
  return reinterpret_cast<HDDEDATA>(1);  // filter switches: every connect request reaches the callback
}

// Tries the endpoints one after another and keeps the first that accepts. Each gets its own
// conversation object and its own wait, so silent servers add up.
HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, PCONVCONTEXT) {
  Core& c = Core::Get();
  std::string service, topic;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    Instance* inst = FindInstance(c, idInst);
    if (!inst) return nullptr;
    if (inst->thread != GetCurrentThreadId() || !hszTopic || !c.atoms.count(FromHsz(hszTopic)) ||
        (hszService && !c.atoms.count(FromHsz(hszService)))) {
      inst->lastError = DMLERR_INVALIDPARAMETER;
      return nullptr;
    }
    // Copied while the lock is held, because the handles may be freed by code that runs during the
    // waits below.
    topic = AtomText(c, FromHsz(hszTopic));
    if (hszService) service = AtomText(c, FromHsz(hszService));
  }
  // Without a service the prefix "dde." fits the endpoints of all services, and the topic alone
  // decides.
  for (const std::string& path : platform::ipc::Endpoints(hszService ? ServicePrefix(service) : "dde.")) {
    const int s = platform::ipc::Connect(path);
    if (s < 0) continue;
    auto conv = std::make_shared<Conv>();
    conv->instance = idInst;
    conv->socket = s;
    {
      std::lock_guard<std::mutex> guard(c.lock);
      // Checked again on each round, since messages handled in the previous wait may have
      // uninitialized the instance.
      Instance* inst = FindInstance(c, idInst);
      if (!inst) {
        ::close(s);
        return nullptr;
      }
      conv->id = c.nextConv++;
      conv->topic = AddAtom(c, topic);
      // Entered before the request is sent and followed by a wake, so that the I/O thread is
      // polling the socket for the answer.
      c.convs[conv->id] = conv;
      c.WakeIo();
    }
    const bool sent =
        Send(*conv, Writer(kHello).Str(service).Str(topic).U32(static_cast<uint32_t>(::getpid())).U32(idInst));
    if (sent) {
      ModalWait(
          [&] {
            std::lock_guard<std::mutex> guard(c.lock);
            return conv->state != ConvState::Connecting;
          },
          platform::ClockNanoseconds() + kConnectWait);
    }
    std::lock_guard<std::mutex> guard(c.lock);
    if (conv->state == ConvState::Connected && !conv->dropped) return ToHconv(conv->id);
    // Covers refusal, time-out and a failed send. The state becomes Gone, and an answer that comes
    // later is ignored.
    EndConv(c, *conv);
  }
  SetError(idInst, DMLERR_NO_CONV_ESTABLISHED);
  return nullptr;
}

// Works from either end. The partner learns of it when its socket closes, and the I/O thread
// removes the entry here.
BOOL DdeDisconnect(HCONV hConv) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.convs.find(reinterpret_cast<uintptr_t>(hConv));
  if (it == c.convs.end() || it->second->dropped || it->second->state != ConvState::Connected) return FALSE;
  EndConv(c, *it->second);
  return TRUE;
}

// Checks the call and registers a Pending under the lock, sends the frame, waits in the modal loop
// for ClientFrame to fill the Pending in, and then turns status or time-out into a result.
HDDEDATA DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, LPDWORD pdwResult) {
  Core& c = Core::Get();
  if (pdwResult) *pdwResult = 0;
  std::shared_ptr<Conv> conv;
  DWORD idInst = 0;
  std::string item, data;
  uint32_t tx = 0;
  Pending pending;
  const UINT type = wType & ~(XTYPF_NODATA | XTYPF_ACKREQ);
  {
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.convs.find(reinterpret_cast<uintptr_t>(hConv));
    // A server's handle is turned away as well: transactions go from client to server.
    if (it == c.convs.end() || it->second->server) {
      // An ended conversation names no instance: the error goes to the calling thread's.
      for (auto& entry : c.instances)
        if (entry.second->thread == GetCurrentThreadId()) entry.second->lastError = DMLERR_NO_CONV_ESTABLISHED;
      return nullptr;
    }
    conv = it->second;
    idInst = conv->instance;
    Instance* inst = FindInstance(c, idInst);
    if (!inst) return nullptr;
    if (conv->dropped || conv->state != ConvState::Connected) {
      inst->lastError = DMLERR_NO_CONV_ESTABLISHED;
      return nullptr;
    }
    const bool needsItem = type != XTYP_EXECUTE;
    const bool known = type == XTYP_EXECUTE || type == XTYP_REQUEST || type == XTYP_POKE || type == XTYP_ADVSTART ||
                       type == XTYP_ADVSTOP;
    if (!known || dwTimeout == TIMEOUT_ASYNC || inst->thread != GetCurrentThreadId() ||
        (needsItem && !c.atoms.count(FromHsz(hszItem)))) {
      inst->lastError = DMLERR_INVALIDPARAMETER;
      return nullptr;
    }
    // One transaction at a time per instance, and none from inside a callback. The modal loop
    // below handles messages, through which the application could call in again.
    if (inst->inSyncTransaction || inst->callbacksRunning) {
      inst->lastError = DMLERR_REENTRANCY;
      return nullptr;
    }
    if (needsItem) item = AtomText(c, FromHsz(hszItem));
    if (type == XTYP_EXECUTE || type == XTYP_POKE) {
      // A length of -1 means that pData is a data handle and not a pointer to bytes. Unless the
      // application owns the object, it is used up here, even if the send fails afterwards.
      if (cbData == static_cast<DWORD>(-1)) {
        DataObject* d = ValidData(c, reinterpret_cast<HDDEDATA>(pData));
        if (!d) {
          inst->lastError = DMLERR_INVALIDPARAMETER;
          return nullptr;
        }
        data = d->bytes;
        if (!d->appOwned) FreeData(c, d);
      } else if (pData) {
        data.assign(reinterpret_cast<const char*>(pData), cbData);
      }
    }
    tx = conv->nextTx++;
    // Registered before the frame is sent, so even a very quick reply finds its place.
    conv->pending[tx] = &pending;
    inst->inSyncTransaction = true;
    inst->lastError = DMLERR_NO_ERROR;
  }
  Writer w(kExecute);
  switch (type) {
    case XTYP_EXECUTE:
      w = Writer(kExecute);
      w.U32(tx).Str(data);
      break;
    case XTYP_POKE:
      w = Writer(kPoke);
      w.U32(tx).U32(wFmt).Str(item).Str(data);
      break;
    case XTYP_REQUEST:
      w = Writer(kRequest);
      w.U32(tx).U32(wFmt).Str(item);
      break;
    case XTYP_ADVSTART:
      w = Writer(kAdvStart);
      w.U32(tx).U32(wFmt).Str(item).U32(wType & (XTYPF_NODATA | XTYPF_ACKREQ));
      break;
    default:
      w = Writer(kAdvStop);
      w.U32(tx).U32(wFmt).Str(item);
      break;
  }
  UINT error = DMLERR_NO_ERROR;
  if (!Send(*conv, w)) {
    error = DMLERR_POSTMSG_FAILED;
  } else {
    const bool done = ModalWait(
        [&] {
          std::lock_guard<std::mutex> guard(c.lock);
          return pending.done;
        },
        platform::ClockNanoseconds() + dwTimeout * kNanosecondsPerMillisecond);
    if (!done) {
      error = type == XTYP_EXECUTE    ? DMLERR_EXECACKTIMEOUT
              : type == XTYP_POKE     ? DMLERR_POKEACKTIMEOUT
              : type == XTYP_REQUEST  ? DMLERR_DATAACKTIMEOUT
              : type == XTYP_ADVSTART ? DMLERR_ADVACKTIMEOUT
                                      : DMLERR_UNADVACKTIMEOUT;
    }
  }
  std::lock_guard<std::mutex> guard(c.lock);
  // pending is a local variable, so its pointer must leave the map on the way out; a late reply
  // then finds no entry.
  conv->pending.erase(tx);
  Instance* inst = FindInstance(c, idInst);
  if (!inst) return nullptr;
  inst->inSyncTransaction = false;
  // Set by Drop when the conversation ended during the wait.
  if (error == DMLERR_NO_ERROR && pending.error != DMLERR_NO_ERROR) error = pending.error;
  // With DDE_FACK set the transaction succeeded. Without it, DDE_FBUSY gives DMLERR_BUSY, and a
  // status of 0 gives DMLERR_NOTPROCESSED.
  if (error == DMLERR_NO_ERROR && !(pending.status & DDE_FACK))
    error = (pending.status & DDE_FBUSY) ? DMLERR_BUSY : DMLERR_NOTPROCESSED;
  if (pdwResult) *pdwResult = pending.status & 0xFFFF;
  if (error != DMLERR_NO_ERROR) {
    inst->lastError = error;
    return nullptr;
  }
  // A request returns a new data object for the application to free; the other types return 1 as a
  // plain sign of success, which is not a handle.
  if (type == XTYP_REQUEST) {
    return reinterpret_cast<HDDEDATA>(
        NewData(c, idInst, std::move(pending.data), FromHsz(hszItem), pending.format, false));
  }
  return reinterpret_cast<HDDEDATA>(1);
}

// Collects the matching links under the lock and serves them without it, since the callbacks may
// start, stop or end links in the meantime. A null topic or item matches all.
BOOL DdePostAdvise(DWORD idInst, HSZ hszTopic, HSZ hszItem) {
  Core& c = Core::Get();
  struct Due {
    std::shared_ptr<Conv> conv;
    AdviseLink link;
  };
  std::vector<Due> due;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    Instance* inst = FindInstance(c, idInst);
    if (!inst) return FALSE;
    if (inst->thread != GetCurrentThreadId()) {
      inst->lastError = DMLERR_INVALIDPARAMETER;
      return FALSE;
    }
    for (auto& entry : c.convs) {
      Conv& conv = *entry.second;
      if (!conv.server || conv.instance != idInst || conv.dropped || conv.state != ConvState::Connected) continue;
      if (hszTopic && conv.topic != FromHsz(hszTopic)) continue;
      for (const AdviseLink& link : conv.links) {
        if (hszItem && link.item != FromHsz(hszItem)) continue;
        // Keeps the item's handle good through the callbacks even if its link is removed; given
        // back at the end.
        ++c.atoms[link.item].refs;
        due.push_back(Due{entry.second, link});
      }
    }
  }
  for (size_t i = 0; i < due.size(); ++i) {
    Due& d = due[i];
    std::string bytes;
    bool hasData = false;
    // A link without data skips the callback and sends a bare notice. With three links due, the
    // callbacks for the first, second and third are told 2, 1 and 0.
    if (!d.link.noData) {
      // dwData1: how many more XTYP_ADVREQ this call will bring.
      HDDEDATA out = Call(idInst, XTYP_ADVREQ, d.link.format, d.conv->id, d.conv->topic, d.link.item, nullptr,
                          static_cast<ULONG_PTR>(due.size() - 1 - i), 0);
      hasData = TakeReturned(out, &bytes, nullptr);
      // The callback had nothing to give, so this client hears nothing this time.
      if (!hasData) continue;
    }
    std::string item;
    {
      std::lock_guard<std::mutex> guard(c.lock);
      if (d.conv->dropped) continue;
      item = AtomText(c, d.link.item);
    }
    SendOrEnd(c, *d.conv, Writer(kAdvData).U32(d.link.format).Str(item).U32(hasData).Str(bytes));
  }
  std::lock_guard<std::mutex> guard(c.lock);
  for (Due& d : due) ReleaseAtom(c, d.link.item);
  return TRUE;
}

HDDEDATA DdeCreateDataHandle(DWORD idInst, LPBYTE pSrc, DWORD cb, DWORD cbOff, HSZ hszItem, UINT wFmt, UINT afCmd) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  Instance* inst = FindInstance(c, idInst);
  if (!inst) return nullptr;
  if (hszItem && !c.atoms.count(FromHsz(hszItem))) {
    inst->lastError = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  // cbOff counts into the source: cb 10 with cbOff 4 copies bytes 4 to 13, so pSrc must hold 14.
  // Without a source the object starts as cb zero bytes for the application to fill.
  std::string bytes = pSrc ? std::string(reinterpret_cast<const char*>(pSrc) + cbOff, cb) : std::string(cb, '\0');
  return reinterpret_cast<HDDEDATA>(
      NewData(c, idInst, std::move(bytes), FromHsz(hszItem), wFmt, (afCmd & HDATA_APPOWNED) != 0));
}

DWORD DdeGetData(HDDEDATA hData, LPBYTE pDst, DWORD cbMax, DWORD cbOff) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  DataObject* d = ValidData(c, hData);
  if (!d) return 0;
  // Without a buffer the call gives the full size, whatever cbOff is.
  if (!pDst) return static_cast<DWORD>(d->bytes.size());
  if (cbOff >= d->bytes.size()) return 0;
  // Copies what is left after the offset at most: of 10 bytes, offset 8 and cbMax 5 give 2.
  const size_t n = std::min<size_t>(cbMax, d->bytes.size() - cbOff);
  std::memcpy(pDst, d->bytes.data() + cbOff, n);
  return static_cast<DWORD>(n);
}

LPBYTE DdeAccessData(HDDEDATA hData, LPDWORD pcbDataSize) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  DataObject* d = ValidData(c, hData);
  if (!d) return nullptr;
  if (pcbDataSize) *pcbDataSize = static_cast<DWORD>(d->bytes.size());
  // Points into the object itself, so writes change the data. Its bytes are not resized after
  // creation, and the pointer lasts until the object is freed.
  return reinterpret_cast<LPBYTE>(d->bytes.data());
}

BOOL DdeUnaccessData(HDDEDATA hData) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  // Access takes no lock on the object, so there is nothing to undo beyond checking the handle.
  return ValidData(c, hData) ? TRUE : FALSE;
}

BOOL DdeFreeDataHandle(HDDEDATA hData) {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  return FreeData(c, reinterpret_cast<DataObject*>(hData)) ? TRUE : FALSE;
}

platform::DdeObjectCounts platform::DdeObjectCountsForTesting() {
  Core& c = Core::Get();
  std::lock_guard<std::mutex> guard(c.lock);
  DdeObjectCounts counts;
  counts.instances = c.instances.size();
  // Dropped conversations are left out because they merely wait for the I/O thread to remove them.
  // The strings counted next are distinct atoms, not references.
  for (const auto& entry : c.convs)
    if (!entry.second->dropped) ++counts.conversations;
  counts.strings = c.atoms.size();
  return counts;
}
