// Symbols of the picture tests' resources.
#define IDI_TWOSIZES 300
#define IDC_ZOOM_CURSOR 301
#define IDB_ARROWS 302
#define IDB_GRAPHS 303
#define IDD_PICTURES 304
#define IDC_PICTURE_ICON 1101
#define IDC_PICTURE_BUTTON 1102
#define IDC_PICTURE_BITMAP 1103
