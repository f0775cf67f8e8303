// Dynamic data exchange between the user's processes: instances, string and data handles, name
// services, conversations and client transactions with the system's interface.
//
// Transport: a registered service is a local endpoint (ipcsocket.h) per instance and service; a
// conversation is one connection. Only processes of the same user can talk to each other.
//
// Threading. An instance belongs to the thread that called DdeInitialize: its callback runs on that
// thread only, inside GetMessage or PeekMessage (as messages sent from other threads were), so that
// thread must keep taking its messages (a message loop, or the window layer's event loop). A
// synchronous DdeClientTransaction or DdeConnect runs a modal loop until the answer comes or the time
// runs out: callbacks of the thread's instances, calls posted to the thread and window messages are
// handled meanwhile; messages posted to the thread itself (no window) are kept and queued again after
// the wait, in their order. A WM_QUIT taken during the wait ends it (the transaction fails) and is
// queued again. Time-outs (a transaction's, DdeConnect's 5 s) run on the platform's clock (systime.h), so
// a test clock decides when they run out, as it does for timers.
//
// Texts (service, topic, item names, CF_TEXT data) are Windows-1252 bytes and travel unchanged. String
// handles are shared by the process's instances: equal texts, ignoring case, give the same handle, and
// the text kept is the first one made.
//
// Not provided: asynchronous transactions (TIMEOUT_ASYNC), conversation lists, monitors, XTYP_WILDCONNECT,
// XTYP_REGISTER/UNREGISTER notifications and acknowledgements of advise data.
#pragma once

#include "platform/base/types.h"

#ifndef CALLBACK
#define CALLBACK
#endif

QM_DECLARE_HANDLE(HCONV);
QM_DECLARE_HANDLE(HSZ);
QM_DECLARE_HANDLE(HDDEDATA);

typedef HDDEDATA(CALLBACK* PFNCALLBACK)(UINT uType, UINT uFmt, HCONV hconv, HSZ hsz1, HSZ hsz2, HDDEDATA hdata,
                                        ULONG_PTR dwData1, ULONG_PTR dwData2);

#ifndef CF_TEXT
#define CF_TEXT 1
#endif

#define CP_WINANSI 1004
#define TIMEOUT_ASYNC 0xFFFFFFFF
#define HDATA_APPOWNED 0x0001

// Answers of the server's callback and result flags of transactions (low word of *pdwResult).
#define DDE_FACK 0x8000
#define DDE_FBUSY 0x4000
#define DDE_FNOTPROCESSED 0x0000

#define XTYPF_NOBLOCK 0x0002
#define XTYPF_NODATA 0x0004
#define XTYPF_ACKREQ 0x0008

#define XCLASS_MASK 0xFC00
#define XCLASS_BOOL 0x1000
#define XCLASS_DATA 0x2000
#define XCLASS_FLAGS 0x4000
#define XCLASS_NOTIFICATION 0x8000

#define XTYP_ERROR (0x0000 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_ADVDATA (0x0010 | XCLASS_FLAGS)
#define XTYP_ADVREQ (0x0020 | XCLASS_DATA | XTYPF_NOBLOCK)
#define XTYP_ADVSTART (0x0030 | XCLASS_BOOL)
#define XTYP_ADVSTOP (0x0040 | XCLASS_NOTIFICATION)
#define XTYP_EXECUTE (0x0050 | XCLASS_FLAGS)
#define XTYP_CONNECT (0x0060 | XCLASS_BOOL | XTYPF_NOBLOCK)
#define XTYP_CONNECT_CONFIRM (0x0070 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_XACT_COMPLETE (0x0080 | XCLASS_NOTIFICATION)
#define XTYP_POKE (0x0090 | XCLASS_FLAGS)
#define XTYP_REGISTER (0x00A0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_REQUEST (0x00B0 | XCLASS_DATA)
#define XTYP_DISCONNECT (0x00C0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_UNREGISTER (0x00D0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_WILDCONNECT (0x00E0 | XCLASS_DATA | XTYPF_NOBLOCK)
#define XTYP_MASK 0x00F0
#define XTYP_SHIFT 4

#define APPCLASS_STANDARD 0x00000000
#define APPCLASS_MASK 0x0000000F
#define APPCMD_CLIENTONLY 0x00000010
#define APPCMD_FILTERINITS 0x00000020
#define APPCMD_MASK 0x00000FF0

#define CBF_FAIL_SELFCONNECTIONS 0x00001000
#define CBF_FAIL_CONNECTIONS 0x00002000
#define CBF_FAIL_ADVISES 0x00004000
#define CBF_FAIL_EXECUTES 0x00008000
#define CBF_FAIL_POKES 0x00010000
#define CBF_FAIL_REQUESTS 0x00020000
#define CBF_FAIL_ALLSVRXACTIONS 0x0003F000
#define CBF_SKIP_CONNECT_CONFIRMS 0x00040000
#define CBF_SKIP_REGISTRATIONS 0x00080000
#define CBF_SKIP_UNREGISTRATIONS 0x00100000
#define CBF_SKIP_DISCONNECTS 0x00200000
#define CBF_SKIP_ALLNOTIFICATIONS 0x003C0000

#define DNS_REGISTER 0x0001
#define DNS_UNREGISTER 0x0002
#define DNS_FILTERON 0x0004
#define DNS_FILTEROFF 0x0008

#define DMLERR_NO_ERROR 0
#define DMLERR_FIRST 0x4000
#define DMLERR_ADVACKTIMEOUT 0x4000
#define DMLERR_BUSY 0x4001
#define DMLERR_DATAACKTIMEOUT 0x4002
#define DMLERR_DLL_NOT_INITIALIZED 0x4003
#define DMLERR_DLL_USAGE 0x4004
#define DMLERR_EXECACKTIMEOUT 0x4005
#define DMLERR_INVALIDPARAMETER 0x4006
#define DMLERR_LOW_MEMORY 0x4007
#define DMLERR_MEMORY_ERROR 0x4008
#define DMLERR_NOTPROCESSED 0x4009
#define DMLERR_NO_CONV_ESTABLISHED 0x400A
#define DMLERR_POKEACKTIMEOUT 0x400B
#define DMLERR_POSTMSG_FAILED 0x400C
#define DMLERR_REENTRANCY 0x400D
#define DMLERR_SERVER_DIED 0x400E
#define DMLERR_SYS_ERROR 0x400F
#define DMLERR_UNADVACKTIMEOUT 0x4010
#define DMLERR_UNFOUND_QUEUE_ID 0x4011
#define DMLERR_LAST 0x4011

struct CONVCONTEXT {
  UINT cb;
  UINT wFlags;
  UINT wCountryID;
  int iCodePage;
  DWORD dwLangID;
  DWORD dwSecurity;
};
typedef CONVCONTEXT* PCONVCONTEXT;

// A new instance for the calling thread (*pidInst 0), or new callback-filter flags for an existing one
// of this thread (*pidInst its id). Returns DMLERR_NO_ERROR or DMLERR_INVALIDPARAMETER (no callback,
// an unknown instance) or DMLERR_SYS_ERROR (the runtime folder is unusable).
UINT DdeInitialize(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD ulRes);
// Ends the instance: its services, its conversations (peers see XTYP_DISCONNECT) and its data handles.
BOOL DdeUninitialize(DWORD idInst);
// The instance's last error, which is then reset.
UINT DdeGetLastError(DWORD idInst);

// Texts up to 255 bytes; code page 0 or CP_WINANSI. An empty text gives no handle (0).
HSZ DdeCreateStringHandle(DWORD idInst, LPCSTR psz, int iCodePage);
BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz);
BOOL DdeKeepStringHandle(DWORD idInst, HSZ hsz);
// The text's length; with psz it copies at most cchMax - 1 bytes and a terminating zero.
DWORD DdeQueryString(DWORD idInst, HSZ hsz, LPSTR psz, DWORD cchMax, int iCodePage);
// 0 when both name the same text ignoring case; otherwise -1 or 1 by the texts' order ignoring case
// (a null handle comes first).
int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2);

// DNS_REGISTER makes hsz1 reachable as a service of the instance; DNS_UNREGISTER ends it (hsz1 null:
// every service of the instance). Returns non-zero on success.
HDDEDATA DdeNameService(DWORD idInst, HSZ hsz1, HSZ hsz2, UINT afCmd);

// A conversation with the service (null: any service) on the topic: the first server whose callback
// accepts XTYP_CONNECT. Null with DMLERR_NO_CONV_ESTABLISHED when none does (a server that does not
// answer within 5 s counts as refusing). Allowed inside callbacks and transactions' waits: it waits in a
// modal loop of its own.
HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, PCONVCONTEXT pCC);
// Ends the conversation; the partner receives XTYP_DISCONNECT, this side does not.
BOOL DdeDisconnect(HCONV hConv);

// Synchronous transactions (dwTimeout in milliseconds). pData is the data of XTYP_EXECUTE and XTYP_POKE:
// cbData bytes, or a data handle when cbData is (DWORD)-1 (the handle then belongs to the system unless
// made with HDATA_APPOWNED). Returns TRUE (1) for an acknowledged execute, poke, advise start or stop;
// the data of a request, which the caller frees; 0 on failure, with the instance's last error: the
// time-out of the type (DMLERR_EXECACKTIMEOUT, DMLERR_POKEACKTIMEOUT, DMLERR_DATAACKTIMEOUT,
// DMLERR_ADVACKTIMEOUT, DMLERR_UNADVACKTIMEOUT), DMLERR_NOTPROCESSED or DMLERR_BUSY (the server's
// answer), DMLERR_SERVER_DIED (the partner went away), DMLERR_REENTRANCY (called from a callback or
// during another synchronous transaction of the instance). pdwResult (may be null) receives the DDE_F
// flags of the answer. A conversation that ended gives DMLERR_NO_CONV_ESTABLISHED, set on every
// instance of the calling thread (the handle no longer tells which).
HDDEDATA DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, LPDWORD pdwResult);

// Sends XTYP_ADVREQ to the callback for every advise link of the instance's conversations on the topic
// and item (null: any) and the data it returns to the clients. Call it on the instance's thread.
BOOL DdePostAdvise(DWORD idInst, HSZ hszTopic, HSZ hszItem);

// A data object of cb bytes copied from pSrc + cbOff (zeros without pSrc).
HDDEDATA DdeCreateDataHandle(DWORD idInst, LPBYTE pSrc, DWORD cb, DWORD cbOff, HSZ hszItem, UINT wFmt, UINT afCmd);
// Copies up to cbMax bytes from offset cbOff; without pDst returns the object's size.
DWORD DdeGetData(HDDEDATA hData, LPBYTE pDst, DWORD cbMax, DWORD cbOff);
// The object's bytes (followed by a zero byte that is not counted) and their number.
LPBYTE DdeAccessData(HDDEDATA hData, LPDWORD pcbDataSize);
BOOL DdeUnaccessData(HDDEDATA hData);
BOOL DdeFreeDataHandle(HDDEDATA hData);

namespace platform {

// Tests only: what the process holds now. Conversations count until they are ended on this side (an ending
// the partner started counts once the I/O thread has seen it); strings are the distinct texts of live string
// handles, whoever holds them (instances, conversations, services).
struct DdeObjectCounts {
  size_t instances = 0;
  size_t conversations = 0;
  size_t strings = 0;
};
DdeObjectCounts DdeObjectCountsForTesting();

}  // namespace platform
