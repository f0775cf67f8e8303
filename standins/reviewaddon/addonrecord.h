// The review add-on stand-in's classes and what it records of their use, for the tests that load it.
//
// The library serves three add-on classes whose answers are fixed per class:
//   index  class                     category flags  GetID texts                                   CanUnload
//   0      CLSID_SpikeAddOn          2 (epilepsy)    "Spike-Erkennung", "Spitzen", "1.0"           TRUE
//   1      CLSID_SpindleAddOn        4 (sleep)       "Spindel-Analyse", "Spindeln", "2.1"          FALSE
//   2      CLSID_PlainAddOn          0               fails (E_FAIL) without giving texts           TRUE
// DllRegisterServer registers the three classes as in-process servers; listing them in a registry category
// is the installer's work (the tests do it).
#pragma once

#include "platform/base/com.h"

struct HWND__;
typedef HWND__* HWND;
struct ITraceScopeServices;

constexpr CLSID CLSID_SpikeAddOn = platform::GuidFromText("{7A3D5C10-2E4B-4F61-9C8A-1B2D3E4F5A60}");
constexpr CLSID CLSID_SpindleAddOn = platform::GuidFromText("{7A3D5C11-2E4B-4F61-9C8A-1B2D3E4F5A60}");
constexpr CLSID CLSID_PlainAddOn = platform::GuidFromText("{7A3D5C12-2E4B-4F61-9C8A-1B2D3E4F5A60}");
constexpr int kAddOnClasses = 3;

// What happened to the objects of one class since the library was loaded.
struct AddOnRecord {
  IID createdFor;         // the interface the last creation of an object asked for (served or not)
  LONG objects;           // objects alive now
  LONG references;        // references held on them now, all together
  LONG releases;          // Release calls of its clients
  LONG inits;             // Init calls
  HWND initWindow;        // the window of the last Init
  LONG initSequence;      // when the last Init came among all classes' Init calls (1: the first)
  LONG activations;       // ActivateUI calls
  ITraceScopeServices* services;  // the services of the last ActivateUI
  HWND activationView;    // the view of the last ActivateUI
  LONG unloadQuestions;   // CanUnload calls
};

// The library's export "AddOnRecordOf": the record of class `index` (0 to 2); false for another index.
typedef bool (*AddOnRecordOfFunction)(int index, AddOnRecord* record);

// Called inside every ActivateUI, after it was recorded, with the services and the view it got: what a test
// wants to see of the review program while an add-on runs, or an add-on keeping a reference of its own.
typedef void (*AddOnActivationProbe)(ITraceScopeServices* services, HWND view);
// The library's export "SetActivationProbe": the probe from now on (null: none).
typedef void (*SetActivationProbeFunction)(AddOnActivationProbe probe);
