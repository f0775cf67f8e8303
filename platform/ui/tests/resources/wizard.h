// Symbols of the property sheet tests: three wizard pages and a tabbed page.
#define IDD_WIZ_IDENT 150
#define IDD_WIZ_ANALYSIS 148
#define IDD_WIZ_DISPLAY 152
#define IDD_TAB_PAGE 153
#define IDS_WIZ_SHEET 41358
#define IDC_WIZ_NAME 1501
#define IDC_WIZ_KIND 1502
#define IDC_WIZ_UNIT 1503
