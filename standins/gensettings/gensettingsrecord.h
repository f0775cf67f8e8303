// The general-settings stand-in's class and what its component was run with, for the tests that load it.
// DllRegisterServer registers the class as an in-process server; listing it in the category "General
// Settings" is the installer's work (the tests do it). The record crosses the library's edge as a C++
// object: the stand-in and its tests are built together, by one compiler.
#pragma once

#include <string>
#include <vector>

#include "platform/base/com.h"
#include "workbench/processing/settingsmgr.h"

constexpr CLSID CLSID_GeneralSettingsStandIn = platform::GuidFromText("{5D2E7B40-1C3A-4F6B-9E2D-7A1B3C4D5E60}");

// The component's identification strings.
constexpr const char* kGeneralSettingsIds[3] = {"Allgemein", "Einstellungen", "1.0"};

struct GeneralSettingsRun {
  std::string settingsPath;
  tagKVTMTG display;
  tagKVTMTG recording;
};

struct GeneralSettingsRecord {
  std::vector<GeneralSettingsRun> runs;
  int idCalls = 0;
};

// Export: what the component was run with (one record for the library).
typedef GeneralSettingsRecord* (*GeneralSettingsRecordFunction)();
