// Symbols of the MDI and splitter tests' resources (the templates 178 and 4 are the frame tests').
#define IDR_MDIMAIN 128
#define IDR_MDIDOC 129
#define ID_FRAME_KEY 34567
