// Enhanced metafiles: pictures kept as the drawing calls that made them, in the Windows enhanced-metafile
// file format (EMR_* records), so that programs on either system read them.
//
// A metafile context (CreateEnhMetaFile) draws like its reference context: its device units, capabilities
// and fonts are the reference's, and each primitive is kept in those device units (the file's mapping is
// MM_TEXT) with the pen, brush, font, colours, modes and clip region it was drawn with. The header holds
// the reference device's size in pixels and millimetres, the frame in 0.01 mm as given (or the bounds of
// the picture), the bounds of what was drawn and the description.
//
// Playing (PlayEnhMetaFile) draws the records on any context: the frame, in the reference's device units,
// is mapped onto the rectangle given in the target's logical units (null: the recorded device coordinates
// as logical ones). Pictures read from outside (GetEnhMetaFile, SetEnhMetaFileBits) are checked record by
// record; a damaged record ends the playing with FALSE, what came before it drawn.
//
// Recorded: lines and polylines, filled rectangles and polygons (solid, hatched and pattern brushes; a
// monochrome pattern is kept in the colours it had when drawn), text with its font and clip, blits with
// their source pixels, transparent blits, pixels, and the clip region. Mask blits keep their foreground
// operation only.
#pragma once

#include <vector>

#include "platform/ui/dc.h"

QM_DECLARE_HANDLE(HENHMETAFILE);

struct RECTL {
  LONG left, top, right, bottom;
};
struct SIZEL {
  LONG cx, cy;
};

#define ENHMETA_SIGNATURE 0x464D4520

#define EMR_HEADER 1
#define EMR_POLYLINE 4
#define EMR_POLYPOLYGON 8
#define EMR_EOF 14
#define EMR_SETPIXELV 15
#define EMR_SETBKMODE 18
#define EMR_SETPOLYFILLMODE 19
#define EMR_SETROP2 20
#define EMR_SETSTRETCHBLTMODE 21
#define EMR_SETTEXTALIGN 22
#define EMR_SETTEXTCOLOR 24
#define EMR_SETBKCOLOR 25
#define EMR_SELECTOBJECT 37
#define EMR_CREATEPEN 38
#define EMR_CREATEBRUSHINDIRECT 39
#define EMR_DELETEOBJECT 40
#define EMR_FILLRGN 71
#define EMR_EXTSELECTCLIPRGN 75
#define EMR_STRETCHBLT 77
#define EMR_EXTCREATEFONTINDIRECTW 82
#define EMR_EXTTEXTOUTA 83
#define EMR_CREATEDIBPATTERNBRUSHPT 94
#define EMR_EXTCREATEPEN 95
#define EMR_TRANSPARENTBLT 116

struct ENHMETAHEADER {
  DWORD iType;  // EMR_HEADER
  DWORD nSize;  // of this record, the description included
  RECTL rclBounds;  // inclusive, device units of the reference
  RECTL rclFrame;   // inclusive, 0.01 mm
  DWORD dSignature;  // ENHMETA_SIGNATURE
  DWORD nVersion;
  DWORD nBytes;    // the whole metafile
  DWORD nRecords;
  WORD nHandles;  // object table entries, the metafile's own (0) included
  WORD sReserved;
  DWORD nDescription;  // UTF-16 units, both zeros included
  DWORD offDescription;
  DWORD nPalEntries;
  SIZEL szlDevice;       // the reference device in pixels
  SIZEL szlMillimeters;  // and in millimetres
  DWORD cbPixelFormat;
  DWORD offPixelFormat;
  DWORD bOpenGL;
  SIZEL szlMicrometers;
};
static_assert(sizeof(ENHMETAHEADER) == 108, "the header of the file format");

// A metafile context on the reference context (null: the screen), written to lpFilename when closed (null:
// kept in memory). lprc is the picture's frame in 0.01 mm (null: the bounds of what is drawn); lpDesc is
// the description ("application\0picture\0\0", or null). Null when the reference is not a context.
HDC CreateEnhMetaFile(HDC hdcRef, LPCSTR lpFilename, const RECT* lprc, LPCSTR lpDesc);
// Ends the recording and deletes the context; null when the context is not a metafile context or the file
// cannot be written (the last error tells why).
HENHMETAFILE CloseEnhMetaFile(HDC hdc);
BOOL DeleteEnhMetaFile(HENHMETAFILE hemf);
// A metafile from a file or from bytes; null (ERROR_INVALID_DATA) when the header is not one of an enhanced
// metafile or its sizes do not fit the bytes.
HENHMETAFILE GetEnhMetaFile(LPCSTR lpszMetaFile);
HENHMETAFILE SetEnhMetaFileBits(UINT nSize, const BYTE* pb);
// The file's bytes (null buffer: their number).
UINT GetEnhMetaFileBits(HENHMETAFILE hemf, UINT nSize, LPBYTE lpbBuffer);
UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, ENHMETAHEADER* lpemh);
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hemf, const RECT* lprect);

class CMetaFileDC : public CDC {
  DECLARE_DYNAMIC(CMetaFileDC)
 public:
  CMetaFileDC() = default;
  ~CMetaFileDC() override;
  BOOL CreateEnhanced(CDC* pDCRef, LPCSTR lpszFileName, LPCRECT lpBounds, LPCSTR lpszDescription);
  HENHMETAFILE CloseEnhanced();
};
