// A staged recording of the module test kit for the hypnogram module and its window: stage events in the
// staging group laid over the sections of a kit recording.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "modulekit.h"
#include "wavestore/testsupport/nativerecording.h"

namespace hyptest {

// Stage events in the staging group (the third group of a kit recording), one per entry with its "Stage"
// and "Stage1" texts and its length in seconds, as epoch markers one after the other over the records of
// the sections (a staged recording's sections are made of its complete epochs; the module lays the events
// by their order, not by their times).
struct HypEvent {
  CString stage;
  CString stage1;
  LONG seconds = 30;
};
inline std::vector<nativerecording::ItemSpec> HypMarkers(const std::vector<HypEvent>& events,
                                                  const std::vector<modulekit::SectionSpec>& sections) {
  std::vector<nativerecording::ItemSpec> items;
  LONG record = 0;
  for (const HypEvent& event : events) {
    // The recording's time of the record: the pauses of the sections before its own count.
    double time = record;
    LONG first = 0;
    for (const modulekit::SectionSpec& section : sections) {
      if (record < first + section.seconds) break;
      first += section.seconds;
      time += section.pause;
    }
    nativerecording::ItemSpec item = nativerecording::Stage(2, time, {{"Stage", event.stage}, {"Stage1", event.stage1}});
    item.begin = record * modulekit::kSamplesRecord;
    item.end = (record + event.seconds) * modulekit::kSamplesRecord - 1;
    items.push_back(item);
    record += event.seconds;
  }
  return items;
}
// Events of 30 s with the same text in both properties.
inline std::vector<HypEvent> HypStages(const std::vector<const char*>& stages) {
  std::vector<HypEvent> events;
  for (const char* stage : stages) events.push_back({stage, stage});
  return events;
}

// A recording of the sections with the staging group (epochs of `epoch` s) and the events, in the kit's
// channels unless the shape changes them.
struct HypRecording {
  HypRecording(std::string path, std::vector<modulekit::SectionSpec> sections, const std::vector<HypEvent>& events,
               LONG records = -1, std::vector<std::pair<CString, CString>> staging = {{"EpochLength", "30"}},
               const modulekit::SignalShape& shape = nullptr)
      : recording(std::move(path), sections, nullptr, records, {nativerecording::StageGroup(std::move(staging))},
                  HypMarkers(events, sections), shape) {}
  modulekit::KitRecording recording;
};

}  // namespace hyptest
