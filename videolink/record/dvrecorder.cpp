#include "videolink/record/dvrecorder.h"

CDvRecorder::CDvRecorder() = default;

CDvRecorder::~CDvRecorder() = default;

BOOL CDvRecorder::ShowPreview(BOOL, const char*) { return FALSE; }
