// Bedrock's module: its handle, its folder and its own string resources.
#pragma once

#include <string>

#include "platform/base/types.h"

// Bedrock's module handle, stored when the library is attached to the process; its dialogs and strings are
// loaded with it.
HINSTANCE BedrockGetInstance();

// Loads one of Bedrock's strings into the buffer (cut to size-1 characters); 0 when there is no such string.
int BedrockLoadString(UINT id, char* buffer, int size);

namespace bedrock {

// The folder that holds the Bedrock library, with a trailing separator: the program folder, where the
// version file and the default templates lie.
std::string ModuleFolder();
// Makes Bedrock take another folder as its own (empty: its real folder again), for tests that need a
// program folder of their own.
void SetModuleFolder(const std::string& folder);

// The file of a module (null: the program), in the suite's text; empty when unknown.
std::string ModuleFile(HMODULE module);

}  // namespace bedrock
