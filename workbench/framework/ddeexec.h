// The suite's DDE client utilities: text commands sent as execute transactions to other programs, with the
// program started when no server answers.
//
// Every execute carries the command and its terminating zero as CF_TEXT, without an item name, and waits at
// most 10,000 ms for the partner's acknowledgement (real time: the DDE layer's transactions do not follow the
// platform's test clock). A started program is waited for at most 20,000 ms until it is ready for input (the
// platform's clock); it is then addressed whether or not it became ready. Programs start from their command
// line as a whole, the program word resolved by the system (CreateProcess), with the show command given.
//
// All functions run on the thread that owns the DDE instance concerned (the user-interface thread); nothing is
// shown or logged here, every failure ends in FALSE or null.
#pragma once

#include "platform/base/dde.h"
#include "platform/base/types.h"

// One command to the service's "system" topic on a private DDE instance that ends with the call. When no
// server answers, the program is started, waited for, and the command sent again. TRUE when the command was
// acknowledged. A server that answers but refuses the command gives FALSE and starts nothing.
BOOL DdeExec(const char* commandLine, const char* service, const char* command, int show);

// The same on the caller's instance, except that without a server the program is only started: TRUE when it
// started, with nothing sent.
BOOL DdeExecExe(const char* commandLine, const char* service, const char* command, int show, DWORD instance);

// Initialises a DDE instance for the calling thread, client and server, whose every transaction and
// notification goes to `callback`, and registers the service name. TRUE with the instance's identifier in
// `instance` when both succeeded; otherwise FALSE with `instance` 0 and no instance left behind (one whose
// service could not be registered is ended again).
BOOL KvtDdeInitialize(DWORD& instance, PFNCALLBACK callback, const char* service);

// A conversation with the service (null: any server that offers the topic) on the topic, or null. Null at once
// for instance 0. When no server answers and `start` is TRUE, the command line is started, waited for, and one
// more connection tried.
HCONV KvtDdeConnect(DWORD instance, const char* commandLine, const char* service, const char* topic, BOOL start,
                    int show);

// Sends one command over the conversation and waits for its acknowledgement. With `fourth` 0 (as every caller
// of the suite passes) TRUE when the partner acknowledged it; otherwise TRUE when the status flags of the
// partner's answer are not 0. A command issued while another one of the process waits for its answer (from a
// handler that runs during that wait) returns FALSE at once and is not sent, nor kept.
BOOL KvtDdeCommand(DWORD instance, HCONV conversation, const char* command, BOOL fourth);

// Ends the conversation when there is one, then the instance.
void KvtDdeClose(DWORD instance, HCONV conversation);
