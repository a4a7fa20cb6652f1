/* Plays an enhanced metafile or a placeable Windows metafile with the system's own player and
 * writes the result as a 32-bit BMP: the reference the program's playback is measured against.
 *
 *   gdi_render.exe IN.emf|IN.wmf OUT.bmp
 *
 * The picture gets its own size at 96 pixels per inch, as the program gives it: the frame of an
 * EMF (hundredths of a millimetre), or the bounding box of a placeable WMF over its units per
 * inch, each rounded to the nearest pixel (an EMF whose frame is empty takes its inclusive
 * bounds). It is played onto a white 32-bit DIB section of that size:
 *   - an EMF with PlayEnhMetaFile's own record player (EnumEnhMetaFile and
 *     PlayEnhMetaFileRecord) into the rectangle (0, 0, width, height);
 *   - a placeable WMF with its 22-byte header stripped, turned into an EMF by SetWinMetaFileBits
 *     with MM_ANISOTROPIC and extents of (right - left) x 2540 / inch in HIMETRIC, then played
 *     the same way.
 * Wine's 64-bit player refuses every EMR_EXTCREATEPEN record: it reads the record through the
 * system's EXTLOGPEN, whose elpHatch is pointer-sized there, so elpNumEntries comes from the bytes
 * after the record, and ExtCreatePen fails with ERROR_INVALID_PARAMETER; the pen is missing and
 * whatever pen was selected before draws instead. So this program makes those pens itself, from
 * the record's 32-bit EXTLOGPEN32 fields, with ExtCreatePen, as the system's player does.
 * Exit codes: 0 written, 1 the file is not a metafile or cannot be read, 2 usage, 3 the system
 * refused the metafile, 4 playing it reported a failure (the picture is still written).
 *
 * Built with mingw-w64: x86_64-w64-mingw32-gcc -O2 -o gdi_render.exe gdi_render.c -lgdi32 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static unsigned char* ReadAll(const char* path, size_t* size) {
    FILE* f = fopen(path, "rb");
    if (!f) return NULL;
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    unsigned char* data = n > 0 ? malloc((size_t)n) : NULL;
    if (data && fread(data, 1, (size_t)n, f) != (size_t)n) {
        free(data);
        data = NULL;
    }
    fclose(f);
    *size = data ? (size_t)n : 0;
    return data;
}

static unsigned U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (unsigned)p[3] << 24; }
static int S32(const unsigned char* p) { return (int)U32(p); }
static int S16(const unsigned char* p) { return (short)(p[0] | p[1] << 8); }
static unsigned U16(const unsigned char* p) { return p[0] | p[1] << 8; }

/* length x 96 / unitsPerInch, rounded to the nearest pixel, halves away from zero. */
static int ToPixels(long long length, long long unitsPerInch) {
    long long n = (length < 0 ? -length : length) * 96;
    return (int)((2 * n + unitsPerInch) / (2 * unitsPerInch));
}

static int WriteBmp(const char* path, const void* pixels, int width, int height) {
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    BITMAPFILEHEADER fh = {0};
    BITMAPINFOHEADER ih = {0};
    const DWORD bytes = (DWORD)width * (DWORD)height * 4;
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + bytes;
    ih.biSize = sizeof ih;
    ih.biWidth = width;
    ih.biHeight = -height; /* rows top-down, as the DIB section holds them */
    ih.biPlanes = 1;
    ih.biBitCount = 32;
    ih.biCompression = BI_RGB;
    int ok = fwrite(&fh, sizeof fh, 1, f) == 1 && fwrite(&ih, sizeof ih, 1, f) == 1 &&
             fwrite(pixels, 1, bytes, f) == bytes;
    return fclose(f) == 0 && ok;
}

/* EMR_EXTCREATEPEN: ihPen, offBmi, cbBmi, offBits, cbBits, then EXTLOGPEN32: elpPenStyle,
 * elpWidth, elpBrushStyle, elpColor, elpHatch, elpNumEntries, elpStyleEntry[]. */
static void CreateExtPen(HANDLETABLE* table, const ENHMETARECORD* record, int handles) {
    const DWORD* d = record->dParm;
    if (record->nSize < 52) return;
    const DWORD ih = d[0], offBmi = d[1], cbBmi = d[2], offBits = d[3], cbBits = d[4];
    const DWORD entries = d[10];
    /* index 0 is the metafile itself */
    if (ih == 0 || ih >= (DWORD)handles || entries > (record->nSize - 52) / 4) return;
    LOGBRUSH brush;
    brush.lbStyle = d[7];
    brush.lbColor = d[8];
    brush.lbHatch = d[9];
    if ((brush.lbStyle == BS_DIBPATTERN || brush.lbStyle == BS_DIBPATTERNPT) && cbBmi && cbBits &&
        offBits == offBmi + cbBmi && (unsigned long long)offBits + cbBits <= record->nSize) {
        brush.lbStyle = BS_DIBPATTERNPT; /* the bitmap and its bits as one packed DIB */
        brush.lbColor = DIB_RGB_COLORS;
        brush.lbHatch = (ULONG_PTR)((const BYTE*)record + offBmi);
    } else if (brush.lbStyle == BS_DIBPATTERN || brush.lbStyle == BS_DIBPATTERNPT ||
               brush.lbStyle == BS_PATTERN) {
        brush.lbStyle = BS_SOLID;
    }
    HPEN pen = ExtCreatePen(d[5], d[6], &brush, entries, entries ? d + 11 : NULL);
    if (!pen) return;
    if (table->objectHandle[ih]) DeleteObject(table->objectHandle[ih]);
    table->objectHandle[ih] = pen;
}

static int CALLBACK PlayRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles,
                               LPARAM unused) {
    (void)unused;
    if (record->iType == EMR_EXTCREATEPEN) {
        CreateExtPen(table, record, handles); /* a pen it cannot make is left out, and playing goes on */
        return TRUE;
    }
    return PlayEnhMetaFileRecord(dc, table, record, (UINT)handles);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: gdi_render IN.emf|IN.wmf OUT.bmp\n");
        return 2;
    }
    size_t size;
    unsigned char* data = ReadAll(argv[1], &size);
    if (!data || size < 40) {
        fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    HENHMETAFILE emf = NULL;
    int width = 0, height = 0;
    if (size > 100 && U32(data) == 1 && U32(data + 40) == 0x464D4520) {
        const int bl = S32(data + 8), bt = S32(data + 12), br = S32(data + 16), bb = S32(data + 20);
        const int fl = S32(data + 24), ft = S32(data + 28), fr = S32(data + 32), fb = S32(data + 36);
        if ((long long)fr > fl && (long long)fb > ft) {
            width = ToPixels((long long)fr - fl, 2540);
            height = ToPixels((long long)fb - ft, 2540);
        } else {
            width = br - bl + 1;
            height = bb - bt + 1;
        }
        emf = SetEnhMetaFileBits((UINT)size, data);
    } else if (U32(data) == 0x9AC6CDD7 && size > 22 + 18) {
        const int left = S16(data + 6), top = S16(data + 8), right = S16(data + 10), bottom = S16(data + 12);
        const unsigned inch = U16(data + 14);
        if (inch == 0) return 1;
        width = ToPixels((long long)right - left, inch);
        height = ToPixels((long long)bottom - top, inch);
        METAFILEPICT pict = {MM_ANISOTROPIC, (LONG)(((long long)right - left) * 2540 / inch),
                             (LONG)(((long long)bottom - top) * 2540 / inch), NULL};
        emf = SetWinMetaFileBits((UINT)(size - 22), data + 22, NULL, &pict);
    } else {
        fprintf(stderr, "%s: not an EMF or placeable WMF\n", argv[1]);
        return 1;
    }
    if (width <= 0 || height <= 0 || (long long)width * height > 64LL << 20) {
        fprintf(stderr, "%s: size %d x %d out of range\n", argv[1], width, height);
        return 1;
    }
    if (!emf) {
        fprintf(stderr, "%s: the system refused the metafile\n", argv[1]);
        return 3;
    }
    BITMAPINFO bi = {0};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* pixels = NULL;
    HDC dc = CreateCompatibleDC(NULL);
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &pixels, NULL, 0);
    if (!dc || !dib) return 1;
    HGDIOBJ old = SelectObject(dc, dib);
    memset(pixels, 0xFF, (size_t)width * (size_t)height * 4);
    RECT rect = {0, 0, width, height};
    const BOOL played = EnumEnhMetaFile(dc, emf, PlayRecord, NULL, &rect);
    GdiFlush();
    const int written = WriteBmp(argv[2], pixels, width, height);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    DeleteEnhMetaFile(emf);
    free(data);
    if (!written) return 1;
    return played ? 0 : 4;
}
