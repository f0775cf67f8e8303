// The framework's standard command, window and string ids. Programs name them in their resources and
// message maps, and several compute with them (pane and scroll-bar ids), so they keep their numbers.
#pragma once

// File commands.
#define ID_FILE_NEW 0xE100            // 57600
#define ID_FILE_OPEN 0xE101           // 57601
#define ID_FILE_CLOSE 0xE102          // 57602
#define ID_FILE_SAVE 0xE103           // 57603
#define ID_FILE_SAVE_AS 0xE104        // 57604
#define ID_FILE_PAGE_SETUP 0xE105     // 57605
#define ID_FILE_PRINT_SETUP 0xE106    // 57606
#define ID_FILE_PRINT 0xE107          // 57607
#define ID_FILE_PRINT_DIRECT 0xE108   // 57608: print without asking (shell print commands)
#define ID_FILE_PRINT_PREVIEW 0xE109  // 57609
#define ID_FILE_MRU_FILE1 0xE110      // 57616, the first of 16 recent-file entries
#define ID_FILE_MRU_FIRST 0xE110
#define ID_FILE_MRU_LAST 0xE11F

// Window commands (MDI).
#define ID_WINDOW_NEW 0xE130      // 57648
#define ID_WINDOW_ARRANGE 0xE131  // 57649
#define ID_WINDOW_CASCADE 0xE132  // 57650
#define ID_WINDOW_TILE_HORZ 0xE133
#define ID_WINDOW_TILE_VERT 0xE134
#define ID_WINDOW_SPLIT 0xE135

// Application and help commands.
#define ID_APP_ABOUT 0xE140     // 57664
#define ID_APP_EXIT 0xE141      // 57665
#define ID_HELP_INDEX 0xE142    // 57666
#define ID_HELP_FINDER 0xE143   // 57667: Help Topics
#define ID_HELP_USING 0xE144
#define ID_CONTEXT_HELP 0xE145
#define ID_HELP 0xE146
#define ID_DEFAULT_HELP 0xE147

// Pane commands of splitter windows.
#define ID_NEXT_PANE 0xE150  // 57680
#define ID_PREV_PANE 0xE151  // 57681

// View commands: the show/hide-bar commands of the standard tool bar and status bar (their bars' ids).
#define ID_VIEW_TOOLBAR 0xE800     // 59392
#define ID_VIEW_STATUS_BAR 0xE801  // 59393

// Window ids.
#define AFX_IDW_STATUS_BAR 0xE801  // 59393
#define AFX_IDW_PANE_FIRST 0xE900  // 59648; a splitter's pane (row, column) is 59648 + 16 x row + column
#define AFX_IDW_PANE_LAST 0xE9FF
#define AFX_IDW_HSCROLL_FIRST 0xEA00  // 59904 + column
#define AFX_IDW_VSCROLL_FIRST 0xEA10  // 59920 + row

// Strings of the status bar: the idle prompt.
#define AFX_IDS_IDLEMESSAGE 0xE001
