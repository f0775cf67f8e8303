// The fonts of LivePlot's graph windows: "Arial" of their base and caption fonts (normal weight, the ANSI
// character set, the Swiss family, default precisions and quality) and "Arial Bold" of large mode's titles
// and digits (bold, the default character set, proof quality), each of a cell height in pixels; and the
// heights of the two modes from the vertical pixels per inch of a context.
#pragma once

class CDC;
class CFont;

// (int)(the context's vertical pixels per inch x 0.15625), in large mode x 0.3125.
int GraphFontHeight(CDC& dc, bool large);
// A new font of that height, which the caller owns.
CFont* MakeGraphFont(int height);
CFont* MakeGraphBoldFont(int height);
